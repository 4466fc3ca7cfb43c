#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A piece of SQL text and the values of its "?" placeholders, in order.
struct SqlFragment
{
    QString text;
    QVariantList values;

    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

// Conditions joined by AND or by OR, each kept with its own values; a group
// may hold other groups, so "a AND (b OR c)" is built without editing text.
class ConditionGroup
{
public:
    enum class Join { All, Any };

    explicit ConditionGroup(Join join = Join::All)
        : m_join(join)
    {
    }
    static ConditionGroup allOf() { return ConditionGroup(Join::All); }
    static ConditionGroup anyOf() { return ConditionGroup(Join::Any); }

    // An empty condition is left out.
    ConditionGroup &add(const QString &condition, const QVariantList &values = {});
    ConditionGroup &add(const ConditionGroup &group);

    bool isEmpty() const { return m_terms.isEmpty(); }
    Join join() const { return m_join; }
    // Every term in parentheses, joined by AND or OR; empty when no terms.
    SqlFragment fragment() const;

private:
    Join m_join;
    QList<SqlFragment> m_terms;
};

// A SELECT kept as parts, so windows can add conditions, change the order or
// drop the conditions again without editing SQL text. Values are always
// bound: every part carries "?" placeholders and its values in order, and
// values() lists them in the order the placeholders stand in sql().
//
// The conditions come in two kinds: the fixed condition of a dataset (the
// bill kind of a list, say) and the operator's filter. clearWhere() drops
// only the operator's filter, so a search never widens a list beyond its kind.
//
// Further SELECTs joined with unionAll()/unionDistinct() are branches of a
// compound: this builder's conditions belong to its own branch, while its
// ORDER BY and LIMIT apply to the whole result. To filter a whole union,
// select from it as a derived table: SelectBuilder().from(unionQuery, "u").
class SelectBuilder
{
public:
    SelectBuilder() = default;
    SelectBuilder(QString columns, QString from)
        : m_columns({std::move(columns), {}})
        , m_from({std::move(from), {}})
    {
    }

    // 'values' bind the placeholders of the select list or the FROM clause
    // (a computed column with a parameter, a subquery in FROM).
    SelectBuilder &select(const QString &columns, const QVariantList &values = {});
    SelectBuilder &from(const QString &from, const QVariantList &values = {});
    // FROM (subquery) AS alias; 'alias' is a fixed name of the code.
    SelectBuilder &from(const SelectBuilder &subquery, const QString &alias);
    // A JOIN clause appended after FROM, in the order given, e.g.
    // "LEFT JOIN ZlSpInfo s ON s.SpCode = d.SpCode AND s.SpState = ?".
    SelectBuilder &join(const QString &joinClause, const QVariantList &values = {});
    SelectBuilder &clearJoins();

    // The dataset's own condition, appended with AND; kept by clearWhere().
    SelectBuilder &fixedWhere(const QString &condition, const QVariantList &values = {});
    SelectBuilder &fixedWhere(const ConditionGroup &group);
    SelectBuilder &clearFixedWhere();

    // The operator's filter, appended with AND; 'condition' holds one "?" per value.
    SelectBuilder &where(const QString &condition, const QVariantList &values = {});
    SelectBuilder &where(const ConditionGroup &group);
    SelectBuilder &groupBy(const QString &groupBy);
    SelectBuilder &having(const QString &condition, const QVariantList &values = {});
    SelectBuilder &having(const ConditionGroup &group);
    SelectBuilder &orderBy(const QString &orderBy);
    // 0 means no limit.
    SelectBuilder &limit(int rows);

    // Drops the operator's filter (and its values) but keeps the rest,
    // the fixed condition included.
    SelectBuilder &clearWhere();

    // Adds a branch of a compound SELECT (UNION ALL keeps duplicate rows).
    SelectBuilder &unionAll(const SelectBuilder &other);
    SelectBuilder &unionDistinct(const SelectBuilder &other);
    SelectBuilder &clearUnions();

    // True when the operator's filter is set.
    bool hasWhere() const { return !m_conditions.isEmpty(); }
    bool hasFixedWhere() const { return !m_fixedConditions.isEmpty(); }
    bool hasUnions() const { return !m_unions.isEmpty(); }
    int rowLimit() const { return m_limit; }
    QString columns() const { return m_columns.text; }
    QString fromClause() const { return m_from.text; }
    QString orderByClause() const { return m_orderBy; }

    QString sql() const;
    QVariantList values() const;
    // The statement in parentheses with its values, to stand in another
    // statement: where("SpCode IN " + sub.text, sub.values).
    SqlFragment asSubquery() const;

    // This statement's rows, except those whose 'keyColumn' is one of 'keys',
    // followed by the rows of those keys that exist (under the fixed
    // condition only): records just stored are listed at the end, whatever
    // the filter or the limit leaves out. Only a SELECT * from one table
    // without joins, grouping or unions is changed; any other statement comes
    // back as it is.
    SelectBuilder withRowsAppended(const QString &keyColumn, const QVariantList &keys) const;

    // Prepares the query on 'query' and binds the values; throws DbError.
    void prepare(QSqlQuery &query) const;

private:
    struct UnionBranch
    {
        bool all = true;
        SqlFragment query;
    };

    // The whole statement with its values.
    SqlFragment statement() const;
    // SELECT ... HAVING of this branch alone, without unions, order or limit.
    SqlFragment branch() const;
    // A branch of another builder as it may stand inside a compound.
    static SqlFragment compoundMember(const SelectBuilder &other);

    SqlFragment m_columns{QStringLiteral("*"), {}};
    SqlFragment m_from;
    QList<SqlFragment> m_joins;
    QList<SqlFragment> m_fixedConditions;
    QList<SqlFragment> m_conditions;
    QString m_groupBy;
    QList<SqlFragment> m_having;
    QList<UnionBranch> m_unions;
    QString m_orderBy;
    int m_limit = 0;
};
