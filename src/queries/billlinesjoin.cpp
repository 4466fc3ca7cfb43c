#include "queries/billlinesjoin.h"

namespace BillLinesJoin {

QString from(const SqlDialect &dialect, const QString &headerTable, const QString &headerAlias,
             const QString &lineTable, const QString &lineAlias, const QString &lineColumns)
{
    if (dialect.isSQLite())
        return QStringLiteral("%1 %2 CROSS JOIN %3 %4 ON %4.BillCode = %2.BillCode")
            .arg(headerTable, headerAlias, lineTable, lineAlias);
    // OFFSET 0 keeps the planner from pulling the subquery up into a plain join.
    return QStringLiteral("%1 %2 CROSS JOIN LATERAL (SELECT %5 FROM %3 WHERE %3.BillCode = %2.BillCode OFFSET 0) %4")
        .arg(headerTable, headerAlias, lineTable, lineAlias, lineColumns);
}

} // namespace BillLinesJoin
