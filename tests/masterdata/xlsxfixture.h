#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Writes small .xlsx workbooks for the import tests with libxlsxwriter:
// texts, numbers, dates (QDate) and moments (QDateTime) in date formats,
// formulas with their cached results (a Formula in the QVariant), and gaps
// (an invalid QVariant) where a cell stays empty.
namespace XlsxFixture {

using Row = QVariantList;

// A formula cell and the result a spreadsheet program cached for it: a
// number or a text.
struct Formula
{
    QString formula;
    QVariant cached;
};

struct Sheet
{
    QString name;
    QList<Row> rows; // the first is the title row
};

// 'inlineStrings' writes texts into the cells instead of the shared table,
// as streaming writers do.
bool write(const QString &path, const QList<Sheet> &sheets, bool inlineStrings = false);

} // namespace XlsxFixture

Q_DECLARE_METATYPE(XlsxFixture::Formula)
