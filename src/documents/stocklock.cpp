#include "documents/stocklock.h"


#include "data/dberror.h"

void lockStock(const QSqlDatabase &db, StockLockMode mode)
{
    if (db.driverName() == QLatin1String("QPSQL")) {
        // ROW EXCLUSIVE does not conflict with itself, so movements run in
        // parallel; SHARE ROW EXCLUSIVE conflicts with it and with itself.
        // Not prepared: PostgreSQL cannot prepare a LOCK statement.
        Sql::execUnprepared(db, mode == StockLockMode::Recount
                                    ? QStringLiteral("LOCK TABLE ZlSpInfo IN SHARE ROW EXCLUSIVE MODE")
                                    : QStringLiteral("LOCK TABLE ZlSpInfo IN ROW EXCLUSIVE MODE"));
        return;
    }
    // SQLite has one writer at a time; taking the write lock now, before the
    // lines are read, keeps another process from changing them in between.
    Sql::execUnprepared(db, QStringLiteral("UPDATE ZlSpInfo SET SpCount = SpCount WHERE 0"));
}
