#include "admintestdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
#include "support/testdb.h"

AdminTestDb::AdminTestDb(const QString &tag)
    : m_liteName(tag + QStringLiteral("-lite"))
    , m_pgConnection(tag + QStringLiteral("-pg"))
{
    TestDb::createSqlite(m_liteName, m_dir.filePath(tag + QStringLiteral(".db")));
    if (TestDb::postgresAvailable()) {
        m_pgName = TestDb::uniqueName(tag);
        TestDb::createPostgres(m_pgConnection, m_pgName);
    }
}

AdminTestDb::~AdminTestDb()
{
    Connections::remove(m_liteName);
    Connections::remove(m_pgConnection);
    if (!m_pgName.isEmpty())
        TestDb::dropPostgres(m_pgName);
}

QSqlDatabase AdminTestDb::database(const QString &backend) const
{
    if (backend == QLatin1String("postgresql"))
        return m_pgName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_pgConnection);
    return QSqlDatabase::database(m_liteName);
}

void AdminTestDb::run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // Thrown rather than QFAIL, so the calling test stops as well.
    if (!q.exec(sql))
        throw DbError(sql, q.lastError());
}

void AdminTestDb::reset(const QSqlDatabase &db)
{
    for (const char *sql : {"DELETE FROM ZlUserInfo WHERE UserCode <> 'admin'",
                            "DELETE FROM ZlUserModule WHERE UserCode <> 'admin'",
                            "UPDATE ZlUserInfo SET UserName = '超级管理员', UserPassWord = '', UseState = 1, "
                            "UserWenTi = '', UserDaan = '' WHERE UserCode = 'admin'",
                            "DELETE FROM ZlFunModule WHERE MainKey > 90000",
                            "DELETE FROM ZlUserModule WHERE MainKey > 90000",
                            "UPDATE ZlUserModule SET CanPop = 1"})
        run(db, QString::fromUtf8(sql));
}

static QString triggerName(const QString &table, const QString &event)
{
    return QStringLiteral("refuse_%1_%2").arg(table, event).toLower();
}

void AdminTestDb::refuse(const QSqlDatabase &db, const QString &table, const QString &event,
                         const QString &condition)
{
    const QString name = triggerName(table, event);
    if (db.driverName() == QLatin1String("QPSQL")) {
        run(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                               "IF %2 THEN RAISE EXCEPTION 'refused by test'; END IF; RETURN COALESCE(NEW, OLD); END $$ "
                               "LANGUAGE plpgsql")
                    .arg(name, condition.isEmpty() ? QStringLiteral("TRUE") : condition));
        run(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(name, event, table));
    } else {
        run(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 BEGIN "
                               "SELECT RAISE(ABORT, 'refused by test'); END")
                    .arg(name, event, table,
                         condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition));
    }
}

void AdminTestDb::dropRefusal(const QSqlDatabase &db, const QString &table, const QString &event)
{
    const QString name = triggerName(table, event);
    if (db.driverName() == QLatin1String("QPSQL"))
        run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
    else
        run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
}
