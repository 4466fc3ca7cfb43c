#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QSqlQuery;

// Rows handed to a report: column names and every row's values, copied out
// of a dataset, a model or a query so that the report no longer depends on
// where the grid or the dataset stands afterwards.
struct ReportTable
{
    QStringList columns;
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    // Without regard to case; -1 when absent.
    int columnIndex(const QString &name) const;
    QVariant value(int row, const QString &column) const;

    // Every row of the model, fetching what a lazy model has not read yet.
    // Column names are the horizontal header texts (the field names of a
    // query model).
    static ReportTable fromModel(QAbstractItemModel *model);
    // One row of the model (no rows when 'row' is out of range).
    static ReportTable fromModelRow(QAbstractItemModel *model, int row);
    // Every row the (executed) query still delivers.
    static ReportTable fromQuery(QSqlQuery &query);

    // Renames columns that match one of 'spellings' without regard to case to
    // that spelling (PostgreSQL delivers unquoted names in lower case).
    void canonicalize(const QStringList &spellings);
};
