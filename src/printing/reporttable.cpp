/*
 * Copies rows from item models and executed queries into plain ReportTable values and looks cells
 * up by column name. Models are asked for their edit values, not display texts, so formatting and
 * totals can be worked out later. Canonicalizing the column names is a separate step for the
 * caller after the copy.
 */
#include "printing/reporttable.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QStringList modelColumns(QAbstractItemModel *model)
{
    QStringList columns;
    for (int c = 0; c < model->columnCount(); ++c)
        columns << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return columns;
}

QVariantList modelRow(QAbstractItemModel *model, int row)
{
    QVariantList values;
    values.reserve(model->columnCount());
    for (int c = 0; c < model->columnCount(); ++c)
        values << model->data(model->index(row, c), Qt::EditRole);
    return values;
}

} // namespace

int ReportTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportTable::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    // A row may be shorter than the column list; a cell out of range gives an invalid QVariant.
    if (row < 0 || row >= rows.size() || c < 0 || c >= rows[row].size())
        return {};
    return rows[row][c];
}

ReportTable ReportTable::fromModel(QAbstractItemModel *model)
{
    ReportTable table;
    if (!model)
        return table;
    // This must precede rowCount(): a QSqlQueryModel counts only the rows fetched so far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    table.columns = modelColumns(model);
    const int rowCount = model->rowCount();
    table.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r)
        table.rows << modelRow(model, r);
    return table;
}

ReportTable ReportTable::fromModelRow(QAbstractItemModel *model, int row)
{
    ReportTable table;
    if (!model)
        return table;
    table.columns = modelColumns(model);
    // Only rows the model has already loaded count; otherwise the table keeps its columns and
    // stays without rows.
    if (row >= 0 && row < model->rowCount())
        table.rows << modelRow(model, row);
    return table;
}

ReportTable ReportTable::fromQuery(QSqlQuery &query)
{
    ReportTable table;
    const QSqlRecord record = query.record();
    for (int c = 0; c < record.count(); ++c)
        table.columns << record.fieldName(c);
    // next() moves before reading, so a row the query already stands on is not copied.
    while (query.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int c = 0; c < record.count(); ++c)
            values << query.value(c);
        table.rows << values;
    }
    return table;
}

void ReportTable::canonicalize(const QStringList &spellings)
{
    for (QString &column : columns) {
        for (const QString &spelling : spellings) {
            // "billcode" becomes "BillCode"; a column matching no spelling keeps its name.
            if (column.compare(spelling, Qt::CaseInsensitive) == 0) {
                column = spelling;
                break;
            }
        }
    }
}
