#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "common/cellvalues.h"

class QAbstractItemModel;

// Writing a list to an .xlsx workbook: one title row, then one row per record,
// numbers as numbers and everything else as text.
namespace XlsxExport {

struct Column
{
    int modelColumn = -1;
    QString title;
    CellKind kind = CellKind::Text;
    QString mask; // display mask of numbers ("0.00"); empty writes them unformatted
    // How the list shows a value of this column (a grid shows flags as
    // words); empty: CellValues::shown by 'kind'. A number is written as
    // the value itself, anything else as the text.
    std::function<ShownValue(const QVariant &value)> shown;
};

// The file an export with this name writes: ".xlsx" is appended when the name
// does not contain it (case-sensitive, anywhere in the name).
QString fileNameFor(const QString &name);

// Writes every row of 'model' (fetching rows a lazy model has not delivered
// yet) in the order the model gives them. Returns false on any failure, with
// the reason in 'error' when given; never throws.
bool write(const QString &fileName, QAbstractItemModel *model, const QList<Column> &columns,
           const QString &sheetName = {}, QString *error = nullptr);

} // namespace XlsxExport
