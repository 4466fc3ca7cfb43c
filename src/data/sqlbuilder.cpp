#include "data/sqlbuilder.h"

#include "data/dberror.h"

SelectBuilder &SelectBuilder::select(const QString &columns)
{
    m_columns = columns;
    return *this;
}

SelectBuilder &SelectBuilder::from(const QString &from)
{
    m_from = from;
    return *this;
}

SelectBuilder &SelectBuilder::where(const QString &condition, const QVariantList &values)
{
    if (!condition.trimmed().isEmpty()) {
        m_conditions << condition;
        m_conditionValues << values;
    }
    return *this;
}

SelectBuilder &SelectBuilder::groupBy(const QString &groupBy)
{
    m_groupBy = groupBy;
    return *this;
}

SelectBuilder &SelectBuilder::having(const QString &condition, const QVariantList &values)
{
    if (!condition.trimmed().isEmpty()) {
        m_having << condition;
        m_havingValues << values;
    }
    return *this;
}

SelectBuilder &SelectBuilder::orderBy(const QString &orderBy)
{
    m_orderBy = orderBy;
    return *this;
}

SelectBuilder &SelectBuilder::limit(int rows)
{
    m_limit = rows > 0 ? rows : 0;
    return *this;
}

SelectBuilder &SelectBuilder::clearWhere()
{
    m_conditions.clear();
    m_conditionValues.clear();
    return *this;
}

QString SelectBuilder::sql() const
{
    QString s = QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + m_from;
    if (!m_conditions.isEmpty())
        s += QStringLiteral(" WHERE (") + m_conditions.join(QStringLiteral(") AND (")) + u')';
    if (!m_groupBy.isEmpty())
        s += QStringLiteral(" GROUP BY ") + m_groupBy;
    if (!m_having.isEmpty())
        s += QStringLiteral(" HAVING (") + m_having.join(QStringLiteral(") AND (")) + u')';
    if (!m_orderBy.isEmpty())
        s += QStringLiteral(" ORDER BY ") + m_orderBy;
    if (m_limit > 0)
        s += QStringLiteral(" LIMIT ") + QString::number(m_limit);
    return s;
}

QVariantList SelectBuilder::values() const
{
    return m_conditionValues + m_havingValues;
}

void SelectBuilder::prepare(QSqlQuery &query) const
{
    if (!query.prepare(sql()))
        throw DbError(QString(), query.lastError());
    for (const QVariant &v : values())
        query.addBindValue(v);
}
