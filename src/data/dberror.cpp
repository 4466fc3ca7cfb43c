#include "data/dberror.h"

#include <QMutex>
#include <QSqlDatabase>

#include "data/connection.h"
#include "data/fieldcatalogue.h"
#include "data/transaction.h"

namespace {

QString describe(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral("：") + text;
    return text;
}

QString compose(const QString &context, const QSqlError &error, DbError::Kind kind)
{
    if (kind == DbError::ConnectionLost)
        return context.isEmpty() ? DbError::ConnectionLostText
                                 : DbError::ConnectionLostText + QStringLiteral("（") + context + QStringLiteral("）");
    const QString text = describe(error);
    if (text.isEmpty())
        return (context.isEmpty() ? QStringLiteral("数据库操作失败") : context)
            + QStringLiteral("：数据库没有给出原因。");
    return context.isEmpty() ? text : context + QStringLiteral("：") + text;
}

// What a statement was doing, for a failure the database gives no text for.
QString whatWasDone(const QString &sql)
{
    const QString verb = sql.trimmed().section(u' ', 0, 0).toUpper();
    if (verb == QLatin1String("SELECT") || verb == QLatin1String("WITH"))
        return QStringLiteral("读取数据");
    if (verb == QLatin1String("INSERT"))
        return QStringLiteral("添加数据");
    if (verb == QLatin1String("UPDATE"))
        return QStringLiteral("修改数据");
    if (verb == QLatin1String("DELETE"))
        return QStringLiteral("删除数据");
    return QStringLiteral("执行数据库命令");
}

bool isQuery(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

} // namespace

bool isConnectionLost(const QSqlError &error, const QSqlDatabase &db)
{
    const bool server = db.isValid() && db.driverName() == QLatin1String("QPSQL");
    if (server && !db.isOpen())
        return true;
    // Not by the error's type: the SQLite driver files every failed step
    // under ConnectionError, and a refused login is no lost connection.
    if (error.type() == QSqlError::NoError)
        return false;
    // SQLSTATE class 08 (connection exception) and the server ending
    // sessions (57P01 admin shutdown, 57P02 crash shutdown).
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02"))
        return true;
    // Without a result libpq gives no SQLSTATE, only its message.
    const QString text = error.databaseText() + u' ' + error.driverText();
    static const char *const phrases[] = {
        "server closed the connection", "no connection to the server", "terminating connection",
        "could not send data", "could not receive data", "connection not open",
    };
    for (const char *phrase : phrases)
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

QMutex handlerMutex;
std::function<void()> lostHandler;
std::function<bool()> closedCheck;

DbError::Kind kindOf(const QSqlError &error)
{
    if (isConnectionLost(error))
        return DbError::ConnectionLost;
    if (error.type() == QSqlError::NoError) {
        QMutexLocker lock(&handlerMutex);
        if (closedCheck && closedCheck())
            return DbError::ConnectionLost;
    }
    return DbError::Failure;
}

} // namespace

void setConnectionLostHandler(std::function<void()> handler)
{
    QMutexLocker lock(&handlerMutex);
    lostHandler = std::move(handler);
}

void setClosedConnectionCheck(std::function<bool()> check)
{
    QMutexLocker lock(&handlerMutex);
    closedCheck = std::move(check);
}

DbError::DbError(const QString &message, Kind kind)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_kind(kind)
{
    if (kind == ConnectionLost) {
        QMutexLocker lock(&handlerMutex);
        if (lostHandler)
            lostHandler();
    }
}

DbError::DbError(const QString &context, const QSqlError &error)
    : DbError(context, error, kindOf(error))
{
}

DbError::DbError(const QString &context, const QSqlError &error, Kind kind)
    : DbError(compose(context, error, kind), kind)
{
}

namespace Sql {

namespace {

// A text holding U+0000 is refused before it reaches either engine:
// PostgreSQL answers with a syntax error of its own, SQLite would store it.
// The input checks name the field; this stops whatever way they miss.
void refuseNul(const QVariantList &values)
{
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QString && FieldCatalogue::holdsNul(*static_cast<const QString *>(v.constData())))
            throw DbError(FieldCatalogue::nulText());
}

bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

// The registered connection a query runs on.
QSqlDatabase databaseOf(const QSqlQuery &query)
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driver() == query.driver())
            return db;
    }
    return QSqlDatabase();
}

// A query outside any transaction whose connection broke (a server restart)
// is run again on a fresh connection: reading twice does no harm, and
// nothing of a unit of work can be lost. Changes are never repeated.
bool rerunAfterReconnect(QSqlDatabase db, QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!db.isValid() || !isConnectionLost(query.lastError(), db) || !isQuery(sql) || Transaction::depth(db) > 0)
        return false;
    if (!Connections::reopen(db))
        return false;
    QSqlQuery again(db);
    const bool done = run(again, sql, values);
    query = std::move(again);
    return done;
}

[[noreturn]] void fail(const QSqlDatabase &db, const QSqlQuery &query, const QString &sql)
{
    const QSqlError error = query.lastError();
    if (isConnectionLost(error, db))
        throw DbError(QString(), error, DbError::ConnectionLost);
    // A closed connection makes Qt refuse the statement without any text.
    if (error.type() == QSqlError::NoError && db.isValid() && !db.isOpen())
        throw DbError(whatWasDone(sql) + QStringLiteral("失败：数据库连接没有打开。"));
    // The database's own text stands alone, as the windows add their context.
    throw DbError(describe(error).isEmpty() ? whatWasDone(sql) + QStringLiteral("失败") : QString(), error);
}

} // namespace

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    refuseNul(values);
    // Not forward-only: the PostgreSQL driver then streams rows and loses
    // them as soon as another statement runs on the connection.
    QSqlQuery query(db);
    if (run(query, sql, values) || rerunAfterReconnect(db, query, sql, values))
        return query;
    fail(db, query, sql);
}

void exec(QSqlQuery &query)
{
    refuseNul(query.boundValues());
    if (query.exec())
        return;
    const QString sql = query.lastQuery();
    // Looked up only when needed: connections of other threads warn.
    const QSqlDatabase db = isConnectionLost(query.lastError()) ? databaseOf(query) : QSqlDatabase();
    if (rerunAfterReconnect(db, query, sql, query.boundValues()))
        return;
    fail(db, query, sql);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

int execAffected(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(db, sql, values);
    return query.numRowsAffected();
}

void execUnprepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        fail(db, query, sql);
}

} // namespace Sql
