#include "queries/stockrecount.h"

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "documents/stocklock.h"

namespace StockRecount {

// The headers drive the joins (CROSS JOIN keeps SQLite from starting at the
// lines' product index, which is several times slower on a large set);
// PostgreSQL plans the join itself. Empty quantities count as 0.
QString stockAggregate()
{
    return QStringLiteral(
        "SELECT code, SUM(q) AS q FROM ("
        "SELECT b.SpCode AS code, CASE WHEN a.BillType = 1 THEN -COALESCE(b.SpQty, 0) ELSE COALESCE(b.SpQty, 0) END AS q "
        "FROM SXCH a CROSS JOIN SXCH_2 b WHERE b.BillCode = a.BillCode AND a.IsSH = TRUE AND a.BillType IN (1, 2) "
        "UNION ALL "
        "SELECT n.SpCode, COALESCE(n.SpQty, 0) FROM KCPD m CROSS JOIN KCPD_2 n "
        "WHERE n.BillCode = m.BillCode AND m.IsSH = TRUE"
        ") t GROUP BY code");
}

QString costAggregate()
{
    return QStringLiteral(
        "SELECT b.SpCode AS code, SUM(COALESCE(b.SpQty, 0)) AS q, SUM(COALESCE(b.SpMoney, 0)) AS m "
        "FROM SXCH a CROSS JOIN SXCH_2 b WHERE b.BillCode = a.BillCode AND a.IsSH = TRUE AND a.BillType = 2 "
        "GROUP BY b.SpCode");
}

static int run(QSqlDatabase db, const QString &update)
{
    Transaction transaction(db);
    lockStock(db, StockLockMode::Recount);
    const int rows = Sql::execAffected(db, update);
    transaction.commit();
    return rows;
}

int recountStock(QSqlDatabase db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    return run(db, QStringLiteral("UPDATE ZlSpInfo SET SpCount = %1 FROM (%2) s WHERE ZlSpInfo.SpCode = s.code")
                       .arg(d.round4(QStringLiteral("s.q")), stockAggregate()));
}

int recountCost(QSqlDatabase db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    return run(db, QStringLiteral("UPDATE ZlSpInfo SET SpCosQty = %1, SpCosPrice = %2 FROM (%3) s "
                                  "WHERE ZlSpInfo.SpCode = s.code")
                       .arg(d.round4(QStringLiteral("s.q")), d.round4(QStringLiteral("s.m")), costAggregate()));
}

} // namespace StockRecount
