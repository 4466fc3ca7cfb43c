#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Writes small .xlsx workbooks for the import tests with libxlsxwriter:
// texts, numbers, dates (QDate) and moments (QDateTime) in date formats,
// and gaps (an invalid QVariant) where a cell stays empty.
namespace XlsxFixture {

using Row = QVariantList;

struct Sheet
{
    QString name;
    QList<Row> rows; // the first is the title row
};

// 'inlineStrings' writes texts into the cells instead of the shared table,
// as streaming writers do.
bool write(const QString &path, const QList<Sheet> &sheets, bool inlineStrings = false);

} // namespace XlsxFixture
