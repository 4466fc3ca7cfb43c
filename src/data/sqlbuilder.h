#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A SELECT kept as parts, so windows can add conditions, change the order or
// drop the conditions again without editing SQL text. Values are always
// bound: every condition carries "?" placeholders and its values in order.
class SelectBuilder
{
public:
    SelectBuilder() = default;
    SelectBuilder(QString columns, QString from)
        : m_columns(std::move(columns))
        , m_from(std::move(from))
    {
    }

    SelectBuilder &select(const QString &columns);
    SelectBuilder &from(const QString &from);
    // Appended with AND; 'condition' holds one "?" per value.
    SelectBuilder &where(const QString &condition, const QVariantList &values = {});
    SelectBuilder &groupBy(const QString &groupBy);
    SelectBuilder &having(const QString &condition, const QVariantList &values = {});
    SelectBuilder &orderBy(const QString &orderBy);
    // 0 means no limit.
    SelectBuilder &limit(int rows);

    // Drops the conditions (and their values) but keeps the rest.
    SelectBuilder &clearWhere();

    bool hasWhere() const { return !m_conditions.isEmpty(); }
    int rowLimit() const { return m_limit; }
    QString columns() const { return m_columns; }
    QString fromClause() const { return m_from; }
    QString orderByClause() const { return m_orderBy; }

    QString sql() const;
    QVariantList values() const;

    // Prepares the query on 'query' and binds the values; throws DbError.
    void prepare(QSqlQuery &query) const;

private:
    QString m_columns = QStringLiteral("*");
    QString m_from;
    QStringList m_conditions;
    QVariantList m_conditionValues;
    QString m_groupBy;
    QStringList m_having;
    QVariantList m_havingValues;
    QString m_orderBy;
    int m_limit = 0;
};
