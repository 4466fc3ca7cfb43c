#include "data/connection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "data/dberror.h"

namespace Connections {

QSqlDatabase openSqlite(const QString &connectionName, const QString &filePath)
{
    if (!QFileInfo(filePath).isFile())
        throw DbError(QStringLiteral("数据库文件不存在：") + filePath);

    remove(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        remove(connectionName);
        throw DbError(QStringLiteral("打开数据库失败"), error);
    }
    // A file that is not a database opens fine and fails on first use.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QSqlError error = probe.lastError();
        probe = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        remove(connectionName);
        throw DbError(QStringLiteral("打开数据库失败"), error);
    }
    return db;
}

QSqlDatabase openPostgres(const QString &connectionName, const ServerLogin &login,
                          const QString &database)
{
    remove(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(login.host);
    db.setPort(login.port);
    db.setUserName(login.user);
    db.setPassword(login.password);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("connect_timeout=15"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        remove(connectionName);
        throw DbError(QStringLiteral("连接数据库服务器失败"), error);
    }
    return db;
}

bool reopen(QSqlDatabase &db)
{
    if (!db.isValid())
        return false;
    // Tried on a copy first: while the server is still away the connection
    // stays as it is, so the next statement fails with the lost-connection
    // text again instead of Qt's silent refusal on a closed connection.
    const QString probeName = db.connectionName() + QStringLiteral("-probe");
    bool reachable = false;
    {
        QSqlDatabase probe = QSqlDatabase::cloneDatabase(db, probeName);
        reachable = probe.open();
        probe.close();
    }
    QSqlDatabase::removeDatabase(probeName);
    if (!reachable)
        return false;
    // Closing discards the broken session; the host, login and database
    // stay set on the connection.
    db.close();
    return db.open();
}

bool canConnect(const Settings &settings)
{
    const QString name = QStringLiteral("reach-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setDatabaseName(settings.database);
        db.setConnectOptions(settings.options);
        ok = db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

Settings settingsOf(const QSqlDatabase &db)
{
    return {db.driverName(), db.hostName(), db.port(), db.userName(), db.password(), db.databaseName(),
            db.connectOptions()};
}

void remove(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace Connections
