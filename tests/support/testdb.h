#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include "data/dialect.h"

// Account sets for tests, built from the real schema scripts.
namespace TestDb {

QString sqlDir();
QString templateDb();

// True when the test cluster answers; 'why' says what failed.
bool postgresAvailable(QString *why = nullptr);
// REQUIRE_POSTGRES=1 turns a missing server into a failure.
bool postgresRequired();

// A fresh SQLite account set at 'path' (schema, plus seed when asked).
QSqlDatabase createSqlite(const QString &connectionName, const QString &path, bool seed = true);

// A fresh PostgreSQL database 'dbName' in the test cluster (dropped first
// when it exists), with schema and optionally seed.
QSqlDatabase createPostgres(const QString &connectionName, const QString &dbName, bool seed = true);
// Runs the PostgreSQL catalogue script in a fresh database.
QSqlDatabase createPostgresCatalogue(const QString &connectionName, const QString &dbName);
void dropPostgres(const QString &dbName);

// The login of the test cluster.
struct PgLogin
{
    QString host;
    int port = 5432;
    QString user;
};
PgLogin pgLogin();

// A unique database name for this process and tag.
QString uniqueName(const QString &tag);

// A throwaway program folder; sets VANTREL_HOME to it while it lives.
class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const; // with a trailing "/"
    // Makes it the running program's folder (AppPath) and reads its
    // settings file, written with the defaults.
    void useForProgram() const;
    // Copies the built template into data/ under 'setName'.db.
    QString addAccountSet(const QString &setName);
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};

} // namespace TestDb

// Skips (or fails under REQUIRE_POSTGRES=1) a test when PostgreSQL is missing.
#define VANTREL_REQUIRE_PG()                                                          \
    do {                                                                              \
        QString why_;                                                                 \
        if (!TestDb::postgresAvailable(&why_)) {                                      \
            if (TestDb::postgresRequired())                                           \
                QFAIL(qPrintable(QStringLiteral("PostgreSQL required: ") + why_));    \
            QSKIP(qPrintable(QStringLiteral("PostgreSQL not available: ") + why_));   \
        }                                                                             \
    } while (false)
