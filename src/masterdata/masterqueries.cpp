/*
 * Builds the WHERE conditions for looking up products, partners and employees. The public
 * functions choose the columns and hand over to a few private helpers, which put only placeholders
 * into the SQL text and pass the values beside it. Column names come from this code, not from the
 * caller, and the number and order of the values must match the placeholders. Missing input is not
 * treated alike: an empty list matches no row, while an unknown search caption sets no condition.
 */
#include "masterdata/masterqueries.h"

#include "data/dialect.h"
#include "data/sqlbuilder.h"

namespace MasterQueries {

namespace {

// Any of the columns contains the key.
WhereCondition containsInAny(const SqlDialect &dialect, const QStringList &columns, const QString &key)
{
    // The same pattern is bound once per column, so a product search over seven columns carries
    // seven values.
    const QString pattern = SqlDialect::likeContains(key.trimmed());
    ConditionGroup any = ConditionGroup::anyOf();
    for (const QString &column : columns)
        any.add(dialect.likeCondition(column), {pattern});
    const SqlFragment f = any.fragment();
    // Parenthesised, so a further condition joined with AND binds to all of it.
    WhereCondition w;
    w.andAlso(u'(' + f.text + u')', f.values);
    return w;
}

// The column holds one of the values; no values match no row.
WhereCondition oneOf(const QString &column, const QVariantList &values)
{
    WhereCondition w;
    // SQL has no empty IN list, so a condition that is false for every row takes its place.
    // Leaving the condition out would return the whole table.
    if (values.isEmpty()) {
        w.andAlso(QStringLiteral("1 = 0"));
        return w;
    }
    // Three values give IN (?,?,?), one parameter each, so a very long list can reach the
    // parameter limit of the database.
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    w.andAlso(column + QStringLiteral(" IN (") + marks.join(u',') + u')', values);
    return w;
}

WhereCondition stateIs(const QString &column, const QString &state)
{
    WhereCondition w;
    w.andAlso(column + QStringLiteral(" = ?"), {state});
    return w;
}

} // namespace

WhereCondition classFilter(const QList<int> &classIds)
{
    QVariantList ids;
    for (int id : classIds)
        ids << id;
    return oneOf(QStringLiteral("SpClass"), ids);
}

WhereCondition productCodes(const QStringList &codes)
{
    QVariantList values;
    for (const QString &code : codes)
        values << code.trimmed();
    return oneOf(QStringLiteral("SpCode"), values);
}

WhereCondition activeProducts()
{
    return stateIs(QStringLiteral("SpState"), ProductActive);
}

WhereCondition activePartners()
{
    return stateIs(QStringLiteral("CusState"), PartnerActive);
}

WhereCondition activeEmployees()
{
    return stateIs(QStringLiteral("EmpState"), EmployeeActive);
}

WhereCondition productKeyword(const SqlDialect &dialect, const QString &key)
{
    return containsInAny(dialect,
                         {QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"),
                          QStringLiteral("SpSn"), QStringLiteral("IMCode"), QStringLiteral("SpPinPai"),
                          QStringLiteral("SpColor")},
                         key);
}

WhereCondition partnerKeyword(const SqlDialect &dialect, const QString &key)
{
    return containsInAny(dialect,
                         {QStringLiteral("CusCode"), QStringLiteral("CusName"), QStringLiteral("CusMan"),
                          QStringLiteral("CusPhone"), QStringLiteral("CusAddr"), QStringLiteral("IMCode")},
                         key);
}

// Compares the whole barcode, ignoring case, whereas productKeyword also finds a part of it.
WhereCondition barcode(const SqlDialect &dialect, const QString &code)
{
    WhereCondition w;
    w.andAlso(dialect.equalsIgnoreCase(QStringLiteral("SpSn")), {code.trimmed()});
    return w;
}

const QList<FieldChoice> &employeeSearchFields()
{
    static const QList<FieldChoice> fields = {
        {QStringLiteral("拼音简码"), QStringLiteral("IMCode")}, {QStringLiteral("工号"), QStringLiteral("EmpCode")},
        {QStringLiteral("姓名"), QStringLiteral("EmpName")},    {QStringLiteral("性别"), QStringLiteral("EmpSex")},
        {QStringLiteral("电话"), QStringLiteral("EmpPhone")},   {QStringLiteral("地址"), QStringLiteral("EmpAddr")},
    };
    return fields;
}

WhereCondition employeeField(const SqlDialect &dialect, const QString &caption, const QString &key)
{
    // The caption only selects an entry of the list, so its text never gets into the SQL.
    for (const FieldChoice &f : employeeSearchFields()) {
        if (f.caption == caption.trimmed())
            return containsInAny(dialect, {f.column}, key);
    }
    // With an unknown caption the key is ignored and nothing is restricted.
    return WhereCondition();
}

} // namespace MasterQueries
