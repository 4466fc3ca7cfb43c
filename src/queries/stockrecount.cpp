#include "queries/stockrecount.h"

#include <QStringList>

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "documents/billkind.h"
#include "documents/stocklock.h"

namespace StockRecount {

namespace {

constexpr BillKind Kinds[] = {BillKind::StockOut, BillKind::StockIn, BillKind::StockCount};

// The audited lines of one bill kind with 'columns' over the line alias l.
// The headers drive the join (CROSS JOIN keeps SQLite from starting at the
// lines' product index, several times slower on a large set); PostgreSQL
// plans the join itself.
QString auditedLines(const BillKindInfo &kind, const QString &columns)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 h CROSS JOIN %3 l WHERE l.BillCode = h.BillCode AND h.IsSH = TRUE")
                      .arg(columns, QLatin1String(kind.headerTable), QLatin1String(kind.lineTable));
    if (kind.hasBillTypeColumn())
        sql += QStringLiteral(" AND h.BillType = %1").arg(kind.billType);
    return sql;
}

} // namespace

// Every kind moves the stock by its sign times the line quantity; the kinds
// that move the cost add quantity and amount. Empty values count as 0.
QString stockAggregate()
{
    QStringList parts;
    for (BillKind k : Kinds) {
        const BillKindInfo &kind = billKindInfo(k);
        parts << auditedLines(kind, QStringLiteral("l.SpCode AS code, %1COALESCE(l.SpQty, 0) AS q")
                                        .arg(kind.countSign < 0 ? QStringLiteral("-") : QString()));
    }
    return QStringLiteral("SELECT code, SUM(q) AS q FROM (%1) t GROUP BY code").arg(parts.join(QStringLiteral(" UNION ALL ")));
}

QString costAggregate()
{
    QStringList parts;
    for (BillKind k : Kinds) {
        const BillKindInfo &kind = billKindInfo(k);
        if (kind.movesCost)
            parts << auditedLines(kind, QStringLiteral("l.SpCode AS code, COALESCE(l.SpQty, 0) AS q, "
                                                       "COALESCE(l.SpMoney, 0) AS m"));
    }
    return QStringLiteral("SELECT code, SUM(q) AS q, SUM(m) AS m FROM (%1) t GROUP BY code")
        .arg(parts.join(QStringLiteral(" UNION ALL ")));
}

static int run(QSqlDatabase db, const QString &update)
{
    Transaction transaction(db);
    lockStock(db, StockLockMode::Recount);
    const int rows = Sql::execAffected(db, update);
    transaction.commit();
    return rows;
}

// Rows that already hold the right figures are left alone: a recount that
// finds nothing wrong writes nothing.
int recountStock(QSqlDatabase db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    const QString q = d.round4(QStringLiteral("s.q"));
    return run(db, QStringLiteral("UPDATE ZlSpInfo SET SpCount = %1 FROM (%2) s WHERE ZlSpInfo.SpCode = s.code "
                                  "AND (ZlSpInfo.SpCount <> %1 OR ZlSpInfo.SpCount IS NULL)")
                       .arg(q, stockAggregate()));
}

int recountCost(QSqlDatabase db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    const QString q = d.round4(QStringLiteral("s.q"));
    const QString m = d.round4(QStringLiteral("s.m"));
    return run(db, QStringLiteral("UPDATE ZlSpInfo SET SpCosQty = %1, SpCosPrice = %2 FROM (%3) s "
                                  "WHERE ZlSpInfo.SpCode = s.code AND (ZlSpInfo.SpCosQty <> %1 OR ZlSpInfo.SpCosQty IS NULL "
                                  "OR ZlSpInfo.SpCosPrice <> %2 OR ZlSpInfo.SpCosPrice IS NULL)")
                       .arg(q, m, costAggregate()));
}

} // namespace StockRecount
