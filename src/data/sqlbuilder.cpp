/*
 * Assembles SELECT statements from parts whose text and "?" values travel together, so the nth
 * value belongs to the nth placeholder. The setters only store parts; statement() puts the text
 * together on each call, taking SELECT to HAVING from branch() and then adding unions, ORDER BY
 * and LIMIT. sql(), values(), asSubquery() and prepare() all go through statement(), so their
 * results agree while the builder is unchanged. Groups, subqueries and union members are turned
 * into text when they are added, so later changes to them have no effect here.
 */
#include "data/sqlbuilder.h"

#include <QRegularExpression>

#include "data/dberror.h"

namespace {

// Non-empty parts, each in parentheses, joined by 'glue'.
SqlFragment joined(const QList<SqlFragment> &parts, const QString &glue)
{
    SqlFragment f;
    for (const SqlFragment &p : parts) {
        if (!f.text.isEmpty())
            f.text += glue;
        // The parentheses keep an OR inside one part from mixing with the glue: "a = ?" and "b = ?
        // OR c = ?" with " AND " give "(a = ?) AND (b = ? OR c = ?)".
        f.text += u'(' + p.text + u')';
        f.values << p.values;
    }
    return f;
}

void append(QList<SqlFragment> &parts, const QString &condition, const QVariantList &values)
{
    // A blank condition is dropped together with its values; values without a placeholder would
    // shift those bound after them.
    if (!condition.trimmed().isEmpty())
        parts << SqlFragment{condition, values};
}

void append(QList<SqlFragment> &parts, const ConditionGroup &group)
{
    const SqlFragment f = group.fragment();
    // A group without terms gives empty text, which the other overload drops, so no "()" reaches
    // the SQL.
    append(parts, f.text, f.values);
}

void add(SqlFragment &to, const QString &keyword, const SqlFragment &part)
{
    to.text += keyword + part.text;
    to.values << part.values;
}

} // namespace

ConditionGroup &ConditionGroup::add(const QString &condition, const QVariantList &values)
{
    append(m_terms, condition, values);
    return *this;
}

ConditionGroup &ConditionGroup::add(const ConditionGroup &group)
{
    append(m_terms, group);
    return *this;
}

SqlFragment ConditionGroup::fragment() const
{
    return joined(m_terms, m_join == Join::Any ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
}

SelectBuilder &SelectBuilder::select(const QString &columns, const QVariantList &values)
{
    m_columns = {columns, values};
    return *this;
}

SelectBuilder &SelectBuilder::from(const QString &from, const QVariantList &values)
{
    m_from = {from, values};
    return *this;
}

SelectBuilder &SelectBuilder::from(const SelectBuilder &subquery, const QString &alias)
{
    const SqlFragment sub = subquery.asSubquery();
    m_from = {sub.text + QStringLiteral(" AS ") + alias, sub.values};
    return *this;
}

SelectBuilder &SelectBuilder::join(const QString &joinClause, const QVariantList &values)
{
    if (!joinClause.trimmed().isEmpty())
        m_joins << SqlFragment{joinClause, values};
    return *this;
}

SelectBuilder &SelectBuilder::clearJoins()
{
    m_joins.clear();
    return *this;
}

SelectBuilder &SelectBuilder::fixedWhere(const QString &condition, const QVariantList &values)
{
    append(m_fixedConditions, condition, values);
    return *this;
}

SelectBuilder &SelectBuilder::fixedWhere(const ConditionGroup &group)
{
    append(m_fixedConditions, group);
    return *this;
}

SelectBuilder &SelectBuilder::clearFixedWhere()
{
    m_fixedConditions.clear();
    return *this;
}

SelectBuilder &SelectBuilder::where(const QString &condition, const QVariantList &values)
{
    append(m_conditions, condition, values);
    return *this;
}

SelectBuilder &SelectBuilder::where(const ConditionGroup &group)
{
    append(m_conditions, group);
    return *this;
}

SelectBuilder &SelectBuilder::groupBy(const QString &groupBy)
{
    m_groupBy = groupBy;
    return *this;
}

SelectBuilder &SelectBuilder::having(const QString &condition, const QVariantList &values)
{
    append(m_having, condition, values);
    return *this;
}

SelectBuilder &SelectBuilder::having(const ConditionGroup &group)
{
    append(m_having, group);
    return *this;
}

SelectBuilder &SelectBuilder::orderBy(const QString &orderBy)
{
    m_orderBy = orderBy;
    return *this;
}

SelectBuilder &SelectBuilder::limit(int rows)
{
    // compoundMember() and statement() read 0 as no limit, so a negative count is stored as 0.
    m_limit = rows > 0 ? rows : 0;
    return *this;
}

SelectBuilder &SelectBuilder::clearWhere()
{
    m_conditions.clear();
    return *this;
}

SelectBuilder &SelectBuilder::unionAll(const SelectBuilder &other)
{
    m_unions << UnionBranch{true, compoundMember(other)};
    return *this;
}

SelectBuilder &SelectBuilder::unionDistinct(const SelectBuilder &other)
{
    m_unions << UnionBranch{false, compoundMember(other)};
    return *this;
}

SelectBuilder &SelectBuilder::clearUnions()
{
    m_unions.clear();
    return *this;
}

SqlFragment SelectBuilder::compoundMember(const SelectBuilder &other)
{
    // A member with its own order, limit or union is wrapped, because SQLite
    // takes neither parentheses nor ORDER BY inside a compound member.
    if (other.m_orderBy.isEmpty() && other.m_limit == 0 && other.m_unions.isEmpty())
        return other.branch();
    // A member limited to 5 rows becomes "SELECT * FROM (SELECT ... LIMIT 5) AS u", so its limit
    // counts its own rows and not those of the compound.
    const SqlFragment sub = other.asSubquery();
    return {QStringLiteral("SELECT * FROM ") + sub.text + QStringLiteral(" AS u"), sub.values};
}

SqlFragment SelectBuilder::branch() const
{
    SqlFragment s;
    // The clauses must be added in the order they stand in the SQL, because add() lines up their
    // values in the same order.
    add(s, QStringLiteral("SELECT "), m_columns);
    if (!m_from.isEmpty())
        add(s, QStringLiteral(" FROM "), m_from);
    for (const SqlFragment &j : m_joins)
        add(s, QStringLiteral(" "), j);
    // Each condition has its own parentheses, so a filter "a = ? OR b = ?" can only narrow what
    // the fixed conditions let through.
    const SqlFragment conditions = joined(m_fixedConditions + m_conditions, QStringLiteral(" AND "));
    if (!conditions.isEmpty())
        add(s, QStringLiteral(" WHERE "), conditions);
    if (!m_groupBy.isEmpty())
        s.text += QStringLiteral(" GROUP BY ") + m_groupBy;
    if (!m_having.isEmpty())
        add(s, QStringLiteral(" HAVING "), joined(m_having, QStringLiteral(" AND ")));
    return s;
}

SqlFragment SelectBuilder::statement() const
{
    SqlFragment s = branch();
    for (const UnionBranch &u : m_unions)
        add(s, u.all ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "), u.query);
    if (!m_orderBy.isEmpty())
        s.text += QStringLiteral(" ORDER BY ") + m_orderBy;
    if (m_limit > 0)
        s.text += QStringLiteral(" LIMIT ") + QString::number(m_limit);
    return s;
}

QString SelectBuilder::sql() const
{
    return statement().text;
}

QVariantList SelectBuilder::values() const
{
    return statement().values;
}

SqlFragment SelectBuilder::asSubquery() const
{
    SqlFragment s = statement();
    s.text = u'(' + s.text + u')';
    return s;
}

SelectBuilder SelectBuilder::withRowsAppended(const QString &keyColumn, const QVariantList &keys) const
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString table = m_from.text.trimmed();
    // The table name is used again as a qualifier and keyColumn goes into the text unbound, so
    // both must be plain identifiers; a FROM with an alias, a schema prefix or a subquery gives
    // back an unchanged copy.
    if (keys.isEmpty() || m_columns.text.trimmed() != u"*" || !m_joins.isEmpty() || !m_groupBy.isEmpty()
        || !m_unions.isEmpty() || !plainName.match(table).hasMatch() || !plainName.match(keyColumn).hasMatch())
        return *this;
    // Three keys give "Id IN (?,?,?)"; the text is used twice below, each time with the keys bound
    // again.
    const QString inKeys = keyColumn + QStringLiteral(" IN (") + QStringList(keys.size(), QStringLiteral("?")).join(u',')
                           + u')';

    // The keys of the rows listed, in their order and within the limit, and
    // after them the appended keys; a sort key keeps the two parts apart,
    // since neither engine keeps the order of UNION ALL branches by rule.
    SelectBuilder own = *this;
    // The keys are excluded before the limit applies, so a limit of 10 still leaves room for 10
    // other rows besides the appended ones.
    own.where(QStringLiteral("NOT ") + inKeys, keys);
    SelectBuilder rows(keyColumn + QStringLiteral(" AS vtKey, 0 AS vtAppended"), QString());
    rows.from(own, QStringLiteral("vtListed"));
    // A union takes its column names from the first branch, so this one needs no aliases.
    SelectBuilder appended(keyColumn + QStringLiteral(", 1"), table);
    appended.m_fixedConditions = m_fixedConditions;
    appended.where(inKeys, keys);
    rows.unionAll(appended);

    const SqlFragment keyRows = rows.asSubquery();
    SelectBuilder out(table + QStringLiteral(".*"), table);
    out.join(QStringLiteral("JOIN ") + keyRows.text + QStringLiteral(" AS vtRows ON vtRows.vtKey = ") + table + u'.'
                 + keyColumn,
             keyRows.values);
    // The order is stated again because a subquery's order does not carry over to the outer
    // statement. vtRows offers only vtKey and vtAppended, so other column names in m_orderBy still
    // mean the table's.
    out.orderBy(m_orderBy.isEmpty() ? QStringLiteral("vtRows.vtAppended")
                                    : QStringLiteral("vtRows.vtAppended, ") + m_orderBy);
    return out;
}

void SelectBuilder::prepare(QSqlQuery &query) const
{
    // The text is prepared before the values are added, since addBindValue() fills placeholders by
    // position. Executing the query is left to the caller.
    const SqlFragment s = statement();
    if (!query.prepare(s.text))
        throw DbError(QString(), query.lastError());
    for (const QVariant &v : s.values)
        query.addBindValue(v);
}
