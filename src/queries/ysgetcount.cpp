/*
 * Selects the audited bill headers of a period that are not settled exactly, and reads partner
 * codes and bill kinds out of displayed text.
 */
#include "queries/ysgetcount.h"

namespace YsGetCount {

SelectBuilder query(const SqlDialect &dialect, const Filter &filter)
{
    SelectBuilder q(QStringLiteral("*, COALESCE(YsMoney, 0) - COALESCE(GetedMoney, 0) AS NoGet"),
                    QStringLiteral("SXCH"));
    // The end is exclusive and one day later, so a bill with a time of day on the last day still
    // counts.
    q.where(QStringLiteral("dDate >= ? AND dDate < ?"),
            {dialect.date(filter.period.from), dialect.date(filter.period.dayAfterTo())});
    if (!filter.unitCode.trimmed().isEmpty())
        q.where(dialect.equalsIgnoreCase(QStringLiteral("UnitCode")), {filter.unitCode.trimmed()});
    if (!filter.sxMan.trimmed().isEmpty())
        q.where(dialect.equalsIgnoreCase(QStringLiteral("SXMan")), {filter.sxMan.trimmed()});
    q.where(QStringLiteral("IsSH = TRUE"));
    // Unequal rather than greater, so an overpaid bill is listed too, with a negative NoGet.
    q.where(QStringLiteral("COALESCE(YsMoney, 0) <> COALESCE(GetedMoney, 0)"));
    q.orderBy(QStringLiteral("dDate, BillCode"));
    return q;
}

QString partnerCode(const QString &boxText)
{
    // The first bracket ends the code: "K1)A(B)" gives "K1".
    const qsizetype bracket = boxText.indexOf(u')');
    return (bracket < 0 ? boxText : boxText.left(bracket)).trimmed();
}

int billTypeOfCode(const QString &billCode)
{
    const QString prefix = billCode.trimmed().left(2).toUpper();
    if (prefix == QLatin1String("CK"))
        return 1;
    if (prefix == QLatin1String("RK"))
        return 2;
    return 0;
}

} // namespace YsGetCount
