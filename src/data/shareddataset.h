#pragma once

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>

#include "data/sqlbuilder.h"

// A dataset that several windows share: a read-only query model with its
// query kept as parts, open/close/refresh, field access by name and a current
// row. The grid bound to it moves the current row; other windows (the print
// dialogs, the line grids of the bill lists) read "the current record".
// Writes never go through the model: they run as statements and the model is
// reloaded after the commit.
class SharedDataset : public QSqlQueryModel
{
    Q_OBJECT

public:
    SharedDataset(const QString &name, QObject *parent = nullptr);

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

    // Runs the query; throws DbError. The current row becomes the first row
    // (or -1 when there are none).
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

    // Fetches every row the query returns (the model fetches lazily).
    void fetchAll();
    // All rows, fetched completely.
    int recordCount();
    bool isEmpty() const { return rowCount() == 0; }

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Column index of a field name, without regard to case; -1 when absent.
    int fieldIndex(const QString &field) const;
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    // The value of a field of the current row (invalid when there is none).
    QVariant field(const QString &field) const;
    QVariant value(int row, const QString &field) const;

signals:
    void currentRowChanged(int row);
    void opened();
    void closed();

private:
    QSqlDatabase m_db;
    SelectBuilder m_query;
    QString m_keptField;
    QVariantList m_kept;
    bool m_open = false;
    int m_currentRow = -1;
};
