#pragma once

#include <functional>
#include <stdexcept>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A failed database operation. Carries the database's own message so that the
// windows can show "保存失败，错误信息：" followed by it.
class DbError : public std::runtime_error
{
public:
    enum Kind { Failure, ConnectionLost };

    // What the operator reads when the server connection broke (a restart,
    // the network); the database's own text for it is English and says less.
    static inline const QString ConnectionLostText =
        QStringLiteral("与服务器的连接已中断，请确认数据库服务器已启动、网络畅通后再试一次。");

    explicit DbError(const QString &message, Kind kind = Failure);
    // The kind is read from 'error'. When the database gives no text, the
    // message still says what was being done ('context').
    DbError(const QString &context, const QSqlError &error);
    DbError(const QString &context, const QSqlError &error, Kind kind);

    QString message() const { return m_message; }
    bool connectionLost() const { return m_kind == ConnectionLost; }

private:
    QString m_message;
    Kind m_kind = Failure;
};

// A row the operation needed is no longer there: another workstation deleted
// it meanwhile. Lists tell the operator so and read their rows again.
class RecordGone : public DbError
{
public:
    using DbError::DbError;
};

// Called, on the thread that met it, whenever a lost server connection
// becomes a DbError; the data module uses it to reconnect in the background.
// The handler may only take note (post an event): no database work.
void setConnectionLostHandler(std::function<void()> handler);
// Asked when a statement failed without any text: true when the calling
// thread's server connection is closed (the driver closes it when the
// server goes away, and Qt then refuses statements silently).
void setClosedConnectionCheck(std::function<bool()> check);

// True when 'error' means the connection to the server is gone (a restart,
// a broken network), as opposed to a refused statement. With 'db' given, a
// server connection that is no longer open counts as lost too.
bool isConnectionLost(const QSqlError &error, const QSqlDatabase &db = QSqlDatabase());

namespace Sql {

// Prepares 'sql' on 'db', binds 'values' in order (positional "?" or named
// ":name" placeholders in order of appearance) and executes it; throws DbError.
// A query (SELECT) outside any transaction that finds the server connection
// lost reconnects and runs once more; a change is never sent twice.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Executes an already prepared and bound query; throws DbError.
void exec(QSqlQuery &query);

// The first column of the first row, or an invalid QVariant when no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Rows changed by one statement; throws DbError.
int execAffected(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Executes 'sql' without preparing it, for the statements PostgreSQL cannot
// prepare (LOCK, CREATE TABLE AS, DROP); takes no values; throws DbError.
void execUnprepared(const QSqlDatabase &db, const QString &sql);

} // namespace Sql
