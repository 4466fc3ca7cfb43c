#include "data/shareddataset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/dberror.h"

SharedDataset::SharedDataset(const QString &name, QObject *parent)
    : QSqlQueryModel(parent)
{
    setObjectName(name);
}

void SharedDataset::open()
{
    QSqlQuery q(m_db);
    if (m_kept.isEmpty())
        m_query.prepare(q);
    else
        m_query.withRowsAppended(m_keptField, m_kept).prepare(q);
    Sql::exec(q);
    QSqlQueryModel::setQuery(std::move(q));
    if (lastError().isValid())
        throw DbError(QString(), lastError());
    m_open = true;
    emit opened();
    m_currentRow = -2; // forces the signal
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void SharedDataset::close()
{
    if (!m_open)
        return;
    clear();
    m_kept.clear();
    m_open = false;
    m_currentRow = -1;
    emit closed();
    emit currentRowChanged(-1);
}

void SharedDataset::refresh()
{
    const int row = m_currentRow;
    open();
    if (row >= 0) {
        while (row >= rowCount() && canFetchMore())
            fetchMore();
        setCurrentRow(std::min(row, rowCount() - 1));
    }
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
    const QString wanted = value.toString().trimmed();
    fetchAll();
    for (int row = 0; row < rowCount(); ++row) {
        if (record(row).value(column).toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void SharedDataset::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

int SharedDataset::recordCount()
{
    fetchAll();
    return rowCount();
}

void SharedDataset::setCurrentRow(int row)
{
    row = std::clamp(row, -1, rowCount() - 1);
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

int SharedDataset::fieldIndex(const QString &field) const
{
    return record().indexOf(field);
}

QVariant SharedDataset::field(const QString &field) const
{
    return value(m_currentRow, field);
}

QVariant SharedDataset::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= rowCount() || column < 0)
        return QVariant();
    return record(row).value(column);
}
