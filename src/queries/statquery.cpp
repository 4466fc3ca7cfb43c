#include "queries/statquery.h"

#include "common/commonproc.h"
#include "data/dialect.h"

namespace StatQueries {

namespace {

// Bill headers with their lines.
SelectBuilder headersAndLines(const QString &columns)
{
    SelectBuilder q(columns, QStringLiteral("SXCH a"));
    q.join(QStringLiteral("JOIN SXCH_2 b ON b.BillCode = a.BillCode"));
    return q;
}

// The conditions every window shares, in the order the windows list them.
// The bill type (the window's own) and the period come first: they are what
// the index on SXCH (BillType, dDate) serves.
void addConditions(SelectBuilder &q, const SqlDialect &d, const Filter &f)
{
    q.fixedWhere(QStringLiteral("a.BillType = ?"), {f.billType});
    // Half-open, so a bill stamped late on the last day still counts.
    q.where(QStringLiteral("a.dDate >= ? AND a.dDate < ?"),
            {d.date(f.range.from), d.date(f.range.dayAfterTo())});
    const auto text = [&](const std::optional<QString> &value, const char *column) {
        if (value)
            q.where(d.equalsIgnoreCase(QLatin1String(column)), {*value});
    };
    text(f.unitCode, "a.UnitCode");
    text(f.handler, "a.SXMan");
    text(f.inOutType, "a.InOutType");
    text(f.spCode, "b.SpCode");
    text(f.spName, "b.SpName");
    text(f.spKg, "b.SpKg");
    if (f.spClass)
        q.where(QStringLiteral("c.SpClass = ?"), {*f.spClass});
    if (f.audit != AuditFilter::All)
        q.where(QStringLiteral("a.IsSH = ?"), {d.boolean(f.audit == AuditFilter::Audited)});
}

QString periodExpression(const SqlDialect &d, Period period)
{
    const QString column = QStringLiteral("a.dDate");
    switch (period) {
    case Period::Day:
        return d.dayOf(column);
    case Period::Month:
        return d.monthOf(column);
    case Period::Year:
        return d.yearOf(column);
    }
    return d.dayOf(column);
}

QString sumOf(const SqlDialect &d, const QString &column)
{
    // REAL sums in SQLite drift in the last bits; the stored values have four decimals.
    return d.round4(QStringLiteral("SUM(%1)").arg(column));
}

// Text columns the sums are grouped by, each with the name it is shown
// under (as written after AS).
struct GroupColumn
{
    const char *column;
    const char *alias;
};

const GroupColumn ProductColumns[] = {{"b.SpCode", "SpCode"}, {"b.SpName", "SpName"}, {"b.SpKg", "SpKg"}, {"b.SpDW", "SpDW"}};

// A grouping by texts: one row per key (texts equal but for ASCII case fall
// together, as in SQLite's NOCASE columns), showing one spelling.
struct Grouping
{
    QStringList columns; // for the select list
    QStringList keys;    // for GROUP BY and ORDER BY
};

template <std::size_t N>
Grouping groupingOf(const SqlDialect &d, const GroupColumn (&columns)[N])
{
    Grouping g;
    for (const GroupColumn &c : columns) {
        g.columns << QStringLiteral("%1 AS %2").arg(d.firstSpelling(QLatin1String(c.column)), QString::fromUtf8(c.alias));
        g.keys << d.textKey(QLatin1String(c.column));
    }
    return g;
}

// The partner, handler and product sums: the two totals per group, in that
// order.
template <std::size_t N>
SelectBuilder groupSums(const SqlDialect &d, const Filter &filter, const GroupColumn (&columns)[N])
{
    const Grouping g = groupingOf(d, columns);
    SelectBuilder q = headersAndLines(QStringLiteral("%1, %2 AS SpQty, %3 AS SpMoney")
                                          .arg(g.columns.join(QStringLiteral(", ")), sumOf(d, QStringLiteral("b.SpQty")),
                                               sumOf(d, QStringLiteral("b.SpMoney"))));
    addConditions(q, d, filter);
    q.groupBy(g.keys.join(QStringLiteral(", ")));
    q.orderBy(g.keys.join(QStringLiteral(", ")));
    return q;
}

} // namespace

QStringList kindItems()
{
    return {OutKindText, InKindText};
}

int billTypeOfKind(const QString &kindText)
{
    return kindText == OutKindText ? StockOut : StockIn;
}

QString partnerCodeOf(const QString &boxText)
{
    return LeftOf(boxText, QStringLiteral(")"));
}

std::optional<int> classKeyOf(const QString &boxText)
{
    bool ok = false;
    const int key = LeftOf(boxText, QStringLiteral(")")).trimmed().toInt(&ok);
    return ok ? std::optional<int>(key) : std::nullopt;
}

QString periodColumn(Period period)
{
    switch (period) {
    case Period::Day:
        return QStringLiteral("日期");
    case Period::Month:
        return QStringLiteral("月份");
    case Period::Year:
        return QStringLiteral("年份");
    }
    return {};
}

SelectBuilder periodSale(const SqlDialect &d, Period period, const Filter &filter)
{
    const QString when = periodExpression(d, period);
    const GroupColumn products[] = {{"b.SpCode", "\"商品编码\""},
                                    {"b.SpName", "\"商品名称\""},
                                    {"b.SpKg", "\"规格型号\""},
                                    {"b.SpDW", "\"单位\""}};
    const Grouping g = groupingOf(d, products);
    SelectBuilder q = headersAndLines(QStringLiteral("%1 AS \"%2\", %3, %4 AS \"总金额\", %5 AS \"总数量\"")
                                          .arg(when, periodColumn(period), g.columns.join(QStringLiteral(", ")),
                                               sumOf(d, QStringLiteral("b.SpMoney")), sumOf(d, QStringLiteral("b.SpQty"))));
    addConditions(q, d, filter);
    const QString groups = when + QStringLiteral(", ") + g.keys.join(QStringLiteral(", "));
    q.groupBy(groups);
    q.orderBy(groups);
    return q;
}

SelectBuilder partnerSum(const SqlDialect &d, const Filter &filter)
{
    const GroupColumn columns[] = {{"a.UnitCode", "UnitCode"}, {"a.TheUnit", "TheUnit"}, {"a.InOutType", "InOutType"}};
    return groupSums(d, filter, columns);
}

SelectBuilder handlerSum(const SqlDialect &d, const Filter &filter)
{
    const GroupColumn columns[] = {{"a.SXMan", "SXMan"}, {"a.InOutType", "InOutType"}};
    return groupSums(d, filter, columns);
}

SelectBuilder productSum(const SqlDialect &d, const Filter &filter)
{
    return groupSums(d, filter, ProductColumns);
}

SelectBuilder lineDetail(const SqlDialect &d, const Filter &filter)
{
    SelectBuilder q = headersAndLines(QStringLiteral("a.BillCode, a.dDate, a.InOutType, a.UnitCode, a.TheUnit, "
                                                     "a.SXMan, a.DBillCode, c.SpClass, a.IsSH, a.BillType, b.SpCode, "
                                                     "b.SpName, b.SpKg, b.SpDW, b.SpQty, b.SpPrice, b.SpMoney, b.SpNote"));
    q.join(QStringLiteral("JOIN ZlSpInfo c ON %1").arg(d.sameText(QStringLiteral("c.SpCode"), QStringLiteral("b.SpCode"))));
    addConditions(q, d, filter);
    q.orderBy(QStringLiteral("a.dDate, a.BillCode, b.SH"));
    return q;
}

} // namespace StatQueries
