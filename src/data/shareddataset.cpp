/*
 * Runs the query into a RowStore and serves views and by-name callers from that store. Opening,
 * refreshing and refiltering an open dataset all pass through open(), which swaps the rows inside
 * a model reset and then announces the current row. Closing swaps in an empty store, so the fields
 * disappear along with the rows.
 */
#include "data/shareddataset.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include "common/cellvalues.h"
#include "data/dberror.h"

SharedDataset::SharedDataset(const QString &name, QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
}

SharedDataset::~SharedDataset() = default;

void SharedDataset::open()
{
    QSqlQuery q(m_db);
    // Read straight through and let go: the rows live in the store.
    q.setForwardOnly(true);
    if (m_kept.isEmpty())
        m_query.prepare(q);
    else
        m_query.withRowsAppended(m_keptField, m_kept).prepare(q);
    Sql::exec(q);
    RowStore rows = RowStore::read(q);
    // Ends the statement before the reset and the signals let listeners run. A throw from exec or
    // read comes earlier still, so the old rows and the current row remain.
    q = QSqlQuery();
    replaceRows(std::move(rows));
    m_open = true;
    emit opened();
    // No real row is -2, so setCurrentRow emits even when the index stays 0 or -1: the record
    // behind it may have changed.
    m_currentRow = -2; // forces the signal
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void SharedDataset::replaceRows(RowStore rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Raised before endResetModel, so whoever recalculates on the reset already sees the new
    // number.
    ++m_generation;
    endResetModel();
}

void SharedDataset::close()
{
    if (!m_open)
        return;
    replaceRows(RowStore());
    m_kept.clear();
    m_open = false;
    // Set directly, so that closed() goes out before the row signal, which is sent even if the row
    // was already -1.
    m_currentRow = -1;
    emit closed();
    emit currentRowChanged(-1);
}

void SharedDataset::refresh()
{
    const int row = m_currentRow;
    open();
    // open() has already announced row 0; this moves back. Row 7 becomes 4 when only five rows
    // return, and -1 when none do.
    if (row >= 0)
        setCurrentRow(std::min(row, rowCount() - 1));
}

void SharedDataset::setFilter(const QString &condition, const QVariantList &values)
{
    m_kept.clear();
    m_query.clearWhere().where(condition, values);
    if (m_open)
        open();
}

void SharedDataset::setFilter(const ConditionGroup &filter)
{
    const SqlFragment f = filter.fragment();
    setFilter(f.text, f.values);
}

void SharedDataset::keepListed(const QString &keyField, const QVariant &key)
{
    // The kept keys share one field, so a different field drops those collected so far.
    if (keyField.compare(m_keptField, Qt::CaseInsensitive) != 0) {
        m_keptField = keyField;
        m_kept.clear();
    }
    if (!m_kept.contains(key))
        m_kept << key;
}

bool SharedDataset::locate(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return false;
    // Compared as text, so a number 12 matches "12 ", and a null matches a blank cell. The first
    // match wins.
    const QString wanted = value.toString().trimmed();
    for (int row = 0; row < rowCount(); ++row) {
        if (m_rows.value(row, column).toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void SharedDataset::setCurrentRow(int row)
{
    // With no rows both bounds are -1, so any request gives -1.
    row = std::clamp(row, -1, rowCount() - 1);
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

int SharedDataset::fieldIndex(const QString &field) const
{
    return m_rows.fields().indexOf(field);
}

QVariant SharedDataset::field(const QString &field) const
{
    return value(m_currentRow, field);
}

QVariant SharedDataset::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    // A current row of -1 ends here too, which is how field() returns an invalid value.
    if (row < 0 || row >= rowCount() || column < 0)
        return QVariant();
    return m_rows.value(row, column);
}

QSqlRecord SharedDataset::record(int row) const
{
    QSqlRecord rec = m_rows.fields();
    if (row < 0 || row >= rowCount())
        return rec;
    for (int c = 0; c < rec.count(); ++c)
        rec.setValue(c, m_rows.value(row, c));
    return rec;
}

int SharedDataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int SharedDataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.columnCount();
}

QVariant SharedDataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_rows.value(index.row(), index.column());
}

QVariant SharedDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_rows.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == CellRoles::FieldNameRole)
        return m_rows.fields().fieldName(section);
    if (role == CellRoles::FieldTypeRole)
        return m_rows.fields().field(section).metaType().id();
    return QVariant();
}
