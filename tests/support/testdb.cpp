/*
 * Builds throwaway SQLite and PostgreSQL databases and a temporary program folder for tests, with
 * scripts, cluster and template taken from environment variables. A PostgreSQL database is dropped
 * and created over a short-lived admin connection, then opened under the caller's connection name
 * and filled by script. ProgramFolder redirects VANTREL_HOME while it lives; useForProgram() then
 * loads the settings from there.
 */
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/sqlscript.h"
#include "data/syssettings.h"

namespace TestDb {

QString sqlDir()
{
    // An empty variable counts as unset, and the directory compiled into the tests is used.
    const QString dir = qEnvironmentVariable("VANTREL_SQL_DIR");
    return dir.isEmpty() ? QStringLiteral(VANTREL_TEST_SQL_DIR) : dir;
}

QString templateDb()
{
    return qEnvironmentVariable("VANTREL_TEMPLATE_DB");
}

PgLogin pgLogin()
{
    PgLogin login;
    login.host = qEnvironmentVariable("VANTREL_PG_SOCKET");
    login.port = qEnvironmentVariableIntValue("VANTREL_PG_PORT");
    // An unset variable and one that is not a number both read as 0.
    if (login.port == 0)
        login.port = 5432;
    login.user = QStringLiteral("tester");
    return login;
}

static Connections::ServerLogin serverLogin()
{
    const PgLogin pg = pgLogin();
    Connections::ServerLogin login;
    login.host = pg.host;
    login.port = pg.port;
    login.user = pg.user;
    return login;
}

bool postgresRequired()
{
    return qEnvironmentVariable("REQUIRE_POSTGRES") == QLatin1String("1");
}

bool postgresAvailable(QString *why)
{
    // The answer and its reason last for the whole process, so the cluster is probed once at most
    // and later changes to the environment go unnoticed.
    static int state = -1; // -1 unknown, 0 no, 1 yes
    static QString reason;
    if (state < 0) {
        if (pgLogin().host.isEmpty()) {
            state = 0;
            reason = QStringLiteral("no test cluster configured");
        } else if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            state = 0;
            reason = QStringLiteral("QPSQL driver missing");
        } else {
            try {
                // The returned handle is dropped at once, so no copy is in use when the probe
                // connection is removed below.
                Connections::openPostgres(QStringLiteral("pg-probe"), serverLogin(), QStringLiteral("postgres"));
                state = 1;
            } catch (const DbError &e) {
                state = 0;
                reason = e.message();
            }
            Connections::remove(QStringLiteral("pg-probe"));
        }
    }
    if (why)
        *why = reason;
    return state == 1;
}

QSqlDatabase createSqlite(const QString &connectionName, const QString &path, bool seed)
{
    // An old file would still hold its tables when the schema script runs. The folder must exist
    // before the empty file is created, as opening a file does not make directories; SQLite takes
    // a zero-length file as a new database.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    QSqlDatabase db = Connections::openSqlite(connectionName, path);
    SqlScript::runFile(db, sqlDir() + QStringLiteral("/sqlite/schema.sql"));
    if (seed)
        SqlScript::runFile(db, sqlDir() + QStringLiteral("/seed.sql"));
    return db;
}

// Connects to the postgres database because the target of a DROP cannot be the database in use.
// The inner block destroys the query and the handle before the connection is removed, as Qt
// requires.
static void adminExec(const QString &sql)
{
    const QString conn = QStringLiteral("pg-admin");
    {
        QSqlDatabase admin = Connections::openPostgres(conn, serverLogin(), QStringLiteral("postgres"));
        QSqlQuery q(admin);
        if (!q.exec(sql))
            throw DbError(sql, q.lastError());
    }
    Connections::remove(conn);
}

void dropPostgres(const QString &dbName)
{
    // IF EXISTS lets the first run pass, and FORCE ends sessions still connected, which would
    // otherwise block the drop. The name goes in unquoted, so it must be a plain identifier.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName));
}

static QSqlDatabase freshPostgres(const QString &connectionName, const QString &dbName)
{
    dropPostgres(dbName);
    // template0 accepts an encoding other than that of the cluster's default template.
    adminExec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(dbName));
    return Connections::openPostgres(connectionName, serverLogin(), dbName);
}

QSqlDatabase createPostgres(const QString &connectionName, const QString &dbName, bool seed)
{
    QSqlDatabase db = freshPostgres(connectionName, dbName);
    SqlScript::runFile(db, sqlDir() + QStringLiteral("/postgresql/schema.sql"));
    if (seed)
        SqlScript::runFile(db, sqlDir() + QStringLiteral("/seed.sql"));
    return db;
}

QSqlDatabase createPostgresCatalogue(const QString &connectionName, const QString &dbName)
{
    QSqlDatabase db = freshPostgres(connectionName, dbName);
    SqlScript::runFile(db, sqlDir() + QStringLiteral("/postgresql/catalogue.sql"));
    return db;
}

// Lower case matters: PostgreSQL folds the unquoted name in CREATE DATABASE but not the name given
// when connecting. The process id separates parallel runs and the counter separates calls, so tag
// Bills in process 4321 first gives t_bills_4321_1.
QString uniqueName(const QString &tag)
{
    static int counter = 0;
    return QStringLiteral("t_%1_%2_%3")
        .arg(tag.toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

ProgramFolder::ProgramFolder()
{
    // Stored apart from the value because qgetenv() returns an empty array for an unset variable
    // too, and the destructor has to tell the two cases apart.
    m_hadHome = qEnvironmentVariableIsSet("VANTREL_HOME");
    m_previousHome = qgetenv("VANTREL_HOME");
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    qputenv("VANTREL_HOME", QFile::encodeName(m_dir.path()));
}

ProgramFolder::~ProgramFolder()
{
    if (m_hadHome)
        qputenv("VANTREL_HOME", m_previousHome);
    else
        qunsetenv("VANTREL_HOME");
}

QString ProgramFolder::path() const
{
    return m_dir.path() + u'/';
}

void ProgramFolder::useForProgram() const
{
    // path() ends in a slash, so file names can be appended to it directly.
    vars().AppPath = path();
    SysSettings::loadSettings(vars().AppPath);
}

QString ProgramFolder::addAccountSet(const QString &setName)
{
    const QString target = path() + QStringLiteral("data/") + setName + QStringLiteral(".db");
    QFile::remove(target);
    // A failed copy only logs a warning, and the target path is returned all the same.
    if (!QFile::copy(templateDb(), target))
        qWarning() << "cannot copy the template account set" << templateDb();
    // QFile::copy() carries the permissions over, so the copy of a read-only template could not be
    // written without this.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace TestDb
