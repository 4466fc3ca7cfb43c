#include "queries/yssum.h"

namespace YsSum {

// Partners group by their codes' keys, as on SQLite's NOCASE columns, and
// the sums are rounded: SQLite's REAL sums drift in the last bits.
SelectBuilder query(const SqlDialect &dialect, const Dates &dates)
{
    const QString billed = dialect.round4(QStringLiteral("SUM(COALESCE(BillMoney, 0))"));
    const QString received = dialect.round4(QStringLiteral("SUM(COALESCE(GetedMoney, 0))"));
    SelectBuilder q(QStringLiteral("%1 AS UnitCODE, %2 AS TheUnit, %3 AS BillMoney, %4 AS GetedMoney, %5 AS NoGetMoney")
                        .arg(dialect.firstSpelling(QStringLiteral("UnitCode")),
                             dialect.firstSpelling(QStringLiteral("TheUnit")), billed, received,
                             dialect.round4(billed + QStringLiteral(" - ") + received)),
                    QStringLiteral("SXCH"));
    q.where(QStringLiteral("BillType = 1 AND IsSH = TRUE"));
    q.where(QStringLiteral("dDate >= ? AND dDate < ?"), {dialect.date(dates.dDate1), dialect.date(dates.dDate2.addDays(1))});
    q.where(QStringLiteral("dDate >= ? AND dDate < ?"), {dialect.date(dates.dDate3), dialect.date(dates.dDate4.addDays(1))});
    const QString keys = dialect.textKey(QStringLiteral("UnitCode")) + QStringLiteral(", ")
                         + dialect.textKey(QStringLiteral("TheUnit"));
    q.groupBy(keys);
    q.orderBy(keys);
    return q;
}

} // namespace YsSum
