/*
 * Prepares the test databases on construction and gives the tests static helpers that act on
 * whichever connection they pass. The helpers send their SQL through run(), so a failing statement
 * throws and ends the calling test. refuse() and dropRefusal() form a pair: both derive the
 * trigger's name from table and event, so they must be given the same two.
 */
#include "admintestdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "data/dberror.h"

AdminTestDb::AdminTestDb(const QString &tag)
    : TwoBackends(tag)
{
    create();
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
    // Added module rows are recognised by their key alone: a test row with a MainKey of 90000 or
    // less would stay.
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
    // ZlCompany and UPDATE give "refuse_zlcompany_update".
    return QStringLiteral("refuse_%1_%2").arg(table, event).toLower();
}

// The trigger works per row, so a statement that meets no row passes. A second refusal for the
// same table and event fails until the first is dropped.
void AdminTestDb::refuse(const QSqlDatabase &db, const QString &table, const QString &event,
                         const QString &condition)
{
    const QString name = triggerName(table, event);
    if (db.driverName() == QLatin1String("QPSQL")) {
        // A BEFORE trigger that returns NULL makes PostgreSQL skip the row silently. NEW is empty
        // on DELETE, so OLD is returned there and rows outside the condition go through.
        run(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                               "IF %2 THEN RAISE EXCEPTION 'refused by test'; END IF; RETURN COALESCE(NEW, OLD); END $$ "
                               "LANGUAGE plpgsql")
                    .arg(name, condition.isEmpty() ? QStringLiteral("TRUE") : condition));
        run(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(name, event, table));
    } else {
        // SQLite takes the condition as a WHEN clause, which must be absent altogether when there
        // is none.
        run(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 BEGIN "
                               "SELECT RAISE(ABORT, 'refused by test'); END")
                    .arg(name, event, table,
                         condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition));
    }
}

void AdminTestDb::dropRefusal(const QSqlDatabase &db, const QString &table, const QString &event)
{
    const QString name = triggerName(table, event);
    // PostgreSQL trigger names belong to a table, hence the ON. The function stays behind; the
    // next refuse() replaces it.
    if (db.driverName() == QLatin1String("QPSQL"))
        run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
    else
        run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
}
