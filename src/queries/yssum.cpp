#include "queries/yssum.h"

namespace YsSum {

SelectBuilder query(const SqlDialect &dialect, const Dates &dates)
{
    SelectBuilder q(QStringLiteral("UnitCode AS UnitCODE, TheUnit, SUM(COALESCE(BillMoney, 0)) AS BillMoney, "
                                   "SUM(COALESCE(GetedMoney, 0)) AS GetedMoney, "
                                   "SUM(COALESCE(BillMoney, 0)) - SUM(COALESCE(GetedMoney, 0)) AS NoGetMoney"),
                    QStringLiteral("SXCH"));
    q.where(QStringLiteral("BillType = 1 AND IsSH = TRUE"));
    q.where(QStringLiteral("dDate >= ? AND dDate < ?"), {dialect.date(dates.dDate1), dialect.date(dates.dDate2.addDays(1))});
    q.where(QStringLiteral("dDate >= ? AND dDate < ?"), {dialect.date(dates.dDate3), dialect.date(dates.dDate4.addDays(1))});
    q.groupBy(QStringLiteral("UnitCode, TheUnit"));
    q.orderBy(QStringLiteral("UnitCode, TheUnit"));
    return q;
}

} // namespace YsSum
