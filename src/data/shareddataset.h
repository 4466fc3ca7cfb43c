#pragma once

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include "common/money.h"
#include "data/rowstore.h"
#include "data/sqlbuilder.h"

// A dataset that several windows share: a read-only table model with its
// query kept as parts, open/close/refresh, field access by name and a current
// row. The grid bound to it moves the current row; other windows (the print
// dialogs, the line grids of the bill lists) read "the current record".
// Writes never go through the model: they run as statements and the model is
// reloaded after the commit.
//
// Opening reads every row at once into a compact store (RowStore) and ends
// the statement, so a result of a year's lines costs about what its data
// weighs, values are converted only where they are shown, and no statement
// stays open behind a window.
class SharedDataset : public QAbstractTableModel
{
    Q_OBJECT

public:
    SharedDataset(const QString &name, QObject *parent = nullptr);
    ~SharedDataset() override;

    QString name() const { return objectName(); }

    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase database() const { return m_db; }

    // The query parts; change them while the dataset is closed, then open().
    SelectBuilder &query() { return m_query; }
    const SelectBuilder &query() const { return m_query; }
    void setQuery(const SelectBuilder &query) { m_query = query; }

    // Replaces the operator's filter; the fixed condition of the query stays.
    // An open dataset runs again (throws DbError) from its first row.
    void setFilter(const QString &condition, const QVariantList &values = {});
    void setFilter(const ConditionGroup &filter);
    void clearFilter() { setFilter(QString()); }

    // Runs the query and reads its rows; throws DbError (and then keeps what
    // it held). The current row becomes the first row (or -1 when there are
    // none).
    void open();
    void close();
    // Runs the query again and keeps the current row where it can.
    void refresh();
    bool isOpen() const { return m_open; }

    // Lists the row of 'key' after the query's own rows, whatever its
    // condition or limit selects: a record just stored stays in view. Kept
    // until the dataset closes or its filter changes; shown from the next
    // open or refresh.
    void keepListed(const QString &keyField, const QVariant &key);
    // Makes the row whose 'field' holds 'value' current (texts compared
    // trimmed and without regard to case); false when no row holds it.
    bool locate(const QString &field, const QVariant &value);

    // Every row is read when the dataset opens; kept for the callers that
    // make sure of it.
    void fetchAll() {}
    int recordCount() const { return rowCount(); }
    bool isEmpty() const { return rowCount() == 0; }

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Column index of a field name, without regard to case; -1 when absent.
    int fieldIndex(const QString &field) const;
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    // The value of a field of the current row (invalid when there is none).
    QVariant field(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const { return m_rows.value(row, column); }

    // The fields of the result, and one row with its values.
    QSqlRecord record() const { return m_rows.fields(); }
    QSqlRecord record(int row) const;

    // Exact sums of columns over every row, in one pass.
    QList<Money> columnSums(const QList<int> &columns) const { return m_rows.sums(columns); }
    // Orders two rows by a column as CellValues::compare does for 'kind',
    // and the rows in that order with each row's place (empty when the
    // column cannot be ordered by keys).
    int compareRows(int rowA, int rowB, int column, int kind) const { return m_rows.compare(rowA, rowB, column, kind); }
    RowStore::Order sortOrder(int column, int kind) const { return m_rows.sortOrder(column, kind); }
    // Counts the loads of rows, so that what was worked out from them can
    // tell it is out of date.
    quint64 generation() const { return m_generation; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The field names, and the fields' types under CellRoles::FieldTypeRole.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);
    void opened();
    void closed();

private:
    void replaceRows(RowStore rows);

    QSqlDatabase m_db;
    SelectBuilder m_query;
    RowStore m_rows;
    QString m_keptField;
    QVariantList m_kept;
    bool m_open = false;
    int m_currentRow = -1;
    quint64 m_generation = 0;
};
