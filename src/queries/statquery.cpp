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

const QString ProductColumns = QStringLiteral("b.SpCode, b.SpName, b.SpKg, b.SpDW");

// The partner, handler and product sums: the two totals per 'groups', in
// that order.
SelectBuilder groupSums(const SqlDialect &d, const Filter &filter, const QString &groups)
{
    SelectBuilder q = headersAndLines(QStringLiteral("%1, %2 AS SpQty, %3 AS SpMoney")
                                          .arg(groups, sumOf(d, QStringLiteral("b.SpQty")),
                                               sumOf(d, QStringLiteral("b.SpMoney"))));
    addConditions(q, d, filter);
    q.groupBy(groups);
    q.orderBy(groups);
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
    SelectBuilder q = headersAndLines(
        QStringLiteral("%1 AS \"%2\", b.SpCode AS \"商品编码\", b.SpName AS \"商品名称\", b.SpKg AS \"规格型号\", "
                       "b.SpDW AS \"单位\", %3 AS \"总金额\", %4 AS \"总数量\"")
            .arg(when, periodColumn(period), sumOf(d, QStringLiteral("b.SpMoney")),
                 sumOf(d, QStringLiteral("b.SpQty"))));
    addConditions(q, d, filter);
    const QString groups = when + QStringLiteral(", ") + ProductColumns;
    q.groupBy(groups);
    q.orderBy(groups);
    return q;
}

SelectBuilder partnerSum(const SqlDialect &d, const Filter &filter)
{
    return groupSums(d, filter, QStringLiteral("a.UnitCode, a.TheUnit, a.InOutType"));
}

SelectBuilder handlerSum(const SqlDialect &d, const Filter &filter)
{
    return groupSums(d, filter, QStringLiteral("a.SXMan, a.InOutType"));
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
    q.join(QStringLiteral("JOIN ZlSpInfo c ON c.SpCode = b.SpCode"));
    addConditions(q, d, filter);
    q.orderBy(QStringLiteral("a.dDate, a.BillCode, b.SH"));
    return q;
}

} // namespace StatQueries
