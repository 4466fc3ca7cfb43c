#include "data/transaction.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "data/connection.h"
#include "data/dberror.h"

Q_LOGGING_CATEGORY(lcTransaction, "vantrel.transaction")

namespace {

// Open guards per connection name. Connections of other threads have other
// names, so a guard only ever counts its own thread's work.
QMutex depthMutex;
QHash<QString, int> depths;

int adjustDepth(const QString &connection, int delta)
{
    QMutexLocker lock(&depthMutex);
    int &d = depths[connection];
    d = std::max(0, d + delta);
    const int result = d;
    if (d == 0)
        depths.remove(connection);
    return result;
}

// Savepoint statements cannot be prepared on PostgreSQL.
void command(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(QStringLiteral("事务保存点操作失败"), q.lastError());
}

// Every unit of work here writes. SQLite takes the write lock at the start
// of the unit: a unit that began reading and then wants to write while
// another connection writes would fail at once with "database is locked",
// where waiting for the lock (the connection's busy timeout) lets both finish.
QSqlError begin(QSqlDatabase &db)
{
    if (db.driver() && db.driver()->dbmsType() == QSqlDriver::SQLite) {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("BEGIN IMMEDIATE")) ? QSqlError() : q.lastError();
    }
    if (db.transaction())
        return QSqlError();
    const QSqlError error = db.lastError();
    return error.isValid() ? error
                           : QSqlError(QStringLiteral("transaction refused"), QString(), QSqlError::TransactionError);
}

} // namespace

int Transaction::depth(const QSqlDatabase &db)
{
    QMutexLocker lock(&depthMutex);
    return depths.value(db.connectionName(), 0);
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    const int outer = depth(m_db);
    if (outer > 0) {
        m_level = outer + 1;
        command(m_db, QStringLiteral("SAVEPOINT ") + savepoint());
    } else {
        m_level = 1;
        const QSqlError error = begin(m_db);
        if (error.isValid()) {
            // A server restarted since the last statement: nothing of this
            // unit is lost by connecting again and beginning afresh.
            QSqlError again = error;
            if (isConnectionLost(error, m_db) && Connections::reopen(m_db))
                again = begin(m_db);
            if (again.isValid()) {
                if (isConnectionLost(error, m_db) || isConnectionLost(again, m_db))
                    throw DbError(QStringLiteral("无法开始事务"), error, DbError::ConnectionLost);
                throw DbError(QStringLiteral("无法开始事务"), error);
            }
        }
    }
    adjustDepth(m_db.connectionName(), +1);
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        rollback();
    } catch (const std::exception &e) {
        qCWarning(lcTransaction) << "rollback failed:" << e.what();
    }
}

QString Transaction::savepoint() const
{
    return QStringLiteral("unit_%1").arg(m_level);
}

void Transaction::close()
{
    m_open = false;
    adjustDepth(m_db.connectionName(), -1);
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (m_level > 1) {
        try {
            command(m_db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint());
        } catch (...) {
            rollback();
            throw;
        }
        close();
        return;
    }
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        close();
        throw DbError(QStringLiteral("提交事务失败"), error);
    }
    close();
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    if (m_level == 1) {
        close();
        m_db.rollback();
        return;
    }
    // Closed first: a failure here must not leave the depth counting a
    // guard that no longer exists.
    close();
    command(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint());
    command(m_db, QStringLiteral("RELEASE SAVEPOINT ") + savepoint());
}
