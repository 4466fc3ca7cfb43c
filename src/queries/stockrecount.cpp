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
QString stockAggregate(const SqlDialect &dialect)
{
    QStringList parts;
    for (BillKind k : Kinds) {
        const BillKindInfo &kind = billKindInfo(k);
        parts << auditedLines(kind, QStringLiteral("%1 AS code, %2COALESCE(l.SpQty, 0) AS q")
                                        .arg(dialect.textKey(QStringLiteral("l.SpCode")),
                                             kind.countSign < 0 ? QStringLiteral("-") : QString()));
    }
    return QStringLiteral("SELECT code, SUM(q) AS q FROM (%1) t GROUP BY code").arg(parts.join(QStringLiteral(" UNION ALL ")));
}

QString costAggregate(const SqlDialect &dialect)
{
    QStringList parts;
    for (BillKind k : Kinds) {
        const BillKindInfo &kind = billKindInfo(k);
        if (kind.movesCost)
            parts << auditedLines(kind, QStringLiteral("%1 AS code, COALESCE(l.SpQty, 0) AS q, "
                                                       "COALESCE(l.SpMoney, 0) AS m")
                                            .arg(dialect.textKey(QStringLiteral("l.SpCode"))));
    }
    return QStringLiteral("SELECT code, SUM(q) AS q, SUM(m) AS m FROM (%1) t GROUP BY code")
        .arg(parts.join(QStringLiteral(" UNION ALL ")));
}

namespace {

// Writes the figures of 'aggregate' (columns code, q[, m]) into the products
// whose figures differ, under the stock lock. 'assignments' sets the columns
// from s.q and s.m; 'differs' tells a row that needs them.
//
// PostgreSQL runs no parallel workers for a statement that writes, so there
// the aggregate first fills a temporary table (a CREATE TABLE AS may read in
// parallel) and the update joins it; the table goes with the transaction or
// the savepoint it was made in.
int writeFigures(QSqlDatabase db, const QString &aggregate, const QString &assignments, const QString &differs)
{
    const SqlDialect &dialect = SqlDialect::forDriver(db.driverName());
    const bool materialise = !dialect.isSQLite();
    Transaction transaction(db);
    lockStock(db, StockLockMode::Recount);
    QString source = QStringLiteral("(%1)").arg(aggregate);
    if (materialise) {
        Sql::execUnprepared(db, QStringLiteral("CREATE TEMP TABLE recount_figures AS %1").arg(aggregate));
        source = QStringLiteral("recount_figures");
    }
    const int rows = Sql::execAffected(db, QStringLiteral("UPDATE ZlSpInfo SET %1 FROM %2 s WHERE %3 = s.code AND (%4)")
                                               .arg(assignments, source, dialect.textKey(QStringLiteral("ZlSpInfo.SpCode")),
                                                    differs));
    if (materialise)
        Sql::execUnprepared(db, QStringLiteral("DROP TABLE recount_figures"));
    transaction.commit();
    return rows;
}

} // namespace

// Rows that already hold the right figures are left alone: a recount that
// finds nothing wrong writes nothing. The figures are never NULL, so '<>'
// with the NULL test is the null-safe comparison on both engines.
int recountStock(QSqlDatabase db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    const QString q = d.round4(QStringLiteral("s.q"));
    return writeFigures(db, stockAggregate(d), QStringLiteral("SpCount = %1").arg(q),
                        QStringLiteral("ZlSpInfo.SpCount <> %1 OR ZlSpInfo.SpCount IS NULL").arg(q));
}

int recountCost(QSqlDatabase db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    const QString q = d.round4(QStringLiteral("s.q"));
    const QString m = d.round4(QStringLiteral("s.m"));
    return writeFigures(db, costAggregate(d), QStringLiteral("SpCosQty = %1, SpCosPrice = %2").arg(q, m),
                        QStringLiteral("ZlSpInfo.SpCosQty <> %1 OR ZlSpInfo.SpCosQty IS NULL "
                                       "OR ZlSpInfo.SpCosPrice <> %2 OR ZlSpInfo.SpCosPrice IS NULL")
                            .arg(q, m));
}

} // namespace StockRecount
