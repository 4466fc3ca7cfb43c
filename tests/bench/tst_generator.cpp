// The generated account sets behind the benchmarks: their stock and cost
// are what the audits of their bills leave, they repeat from a seed, and
// the program opens them.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "accountsetgenerator.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using namespace AccountSetGenerator;

// Each test writes a whole account set and then reads it back with plain SQL, so the generator's
// own counters are held against what is really in the tables.
class TestGenerator : public QObject
{
    Q_OBJECT

private slots:
    void smallSqliteSet();
    void smallPostgresSet();
    void sameSeedSameSet();
    void opensInTheDataModule();

private:
    // Runs on SQLite and PostgreSQL alike, so its SQL has to be valid in both. A failed QCOMPARE
    // normally leaves only this function; the caller goes on and still removes its connection.
    static void checkSet(const QSqlDatabase &db, const Result &result, const Counts &counts);
    static QString fingerprint(const QString &path, quint64 seed);
};

static qint64 count(const QSqlDatabase &db, const QString &sql)
{
    return Sql::scalar(db, sql).toLongLong();
}

void TestGenerator::checkSet(const QSqlDatabase &db, const Result &result, const Counts &counts)
{
    QCOMPARE(result.products, counts.products);
    QCOMPARE(result.lines, counts.lines);
    // The counts asked for and the counts reported are both compared, since a wrong report could
    // otherwise hide behind a correct set.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ZlSpInfo"), qint64(counts.products));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ZlCustom"), qint64(counts.partners));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ZlEmployee"), qint64(counts.employees));
    QCOMPARE(count(db, "SELECT (SELECT COUNT(*) FROM SXCH_2) + (SELECT COUNT(*) FROM KCPD_2)"),
             qint64(counts.lines));
    QCOMPARE(count(db, "SELECT (SELECT COUNT(*) FROM SXCH) + (SELECT COUNT(*) FROM KCPD)"), qint64(result.bills));

    // Every kind is there, mostly audited, over three years.
    QVERIFY(count(db, "SELECT COUNT(*) FROM SXCH WHERE BillType = 1") > result.bills / 3);
    // The limits are integer shares of the bills. For 1000 bills this means more than 333 of type
    // 1, more than 200 of type 2 and more than 20 in KCPD, with more than 900 but not all of them
    // audited.
    QVERIFY(count(db, "SELECT COUNT(*) FROM SXCH WHERE BillType = 2") > result.bills / 5);
    QVERIFY(count(db, "SELECT COUNT(*) FROM KCPD") > result.bills / 50);
    QVERIFY(result.auditedBills > result.bills * 9 / 10 && result.auditedBills < result.bills);
    QCOMPARE(count(db, "SELECT (SELECT COUNT(*) FROM SXCH WHERE IsSH = TRUE) + (SELECT COUNT(*) FROM KCPD WHERE IsSH = TRUE)"),
             qint64(result.auditedBills));
    // Ten characters keep the date and drop any time part. Dates written year first compare as
    // text in the order of time, which the check of the latest date relies on.
    QCOMPARE(Sql::scalar(db, "SELECT MIN(dDate) FROM SXCH").toString().left(10), QString("2024-01-01"));
    QVERIFY(Sql::scalar(db, "SELECT MAX(dDate) FROM SXCH").toString().left(10) >= QString("2026-12-20"));

    // Three class levels; products sit on the lowest.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ZlSpInfo p JOIN ZlSpClass c ON c.MainID = p.SpClass "
                       "JOIN ZlSpClass m ON m.MainID = c.ParentID JOIN ZlSpClass t ON t.MainID = m.ParentID "
                       "WHERE t.ParentID = 0"),
             qint64(counts.products));
    // NULL needs its own condition, because neither the comparison with an empty text nor LIKE is
    // true for it.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ZlSpInfo WHERE IMCode IS NULL OR IMCode = '' OR IMCode LIKE '%?%'"), 0);

    // Headers agree with their lines; counted = system + difference.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM SXCH a JOIN (SELECT BillCode, SUM(SpMoney) AS m, SUM(SpQty) AS q "
                       "FROM SXCH_2 GROUP BY BillCode) b ON b.BillCode = a.BillCode "
                       "WHERE ROUND(a.BillMoney - b.m, 4) <> 0 OR ROUND(a.BillQty - b.q, 4) <> 0 "
                       "OR ROUND(a.YsMoney - (a.BillMoney - a.YhMoney), 4) <> 0"),
             0);
    // Quantities on these lines are positive and the direction comes from the bill type. On KCPD_2
    // the quantity is a signed difference: 10 in the system and 8 counted give -2, and 10 - 2 - 8
    // is 0.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM SXCH_2 WHERE ROUND(SpQty * SpPrice - SpMoney, 4) <> 0 OR SpQty <= 0"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM KCPD_2 WHERE ROUND(SpSysQty + SpQty - SpPdQty, 4) <> 0 OR SpPdQty < 0"),
             0);

    // Stock and cost of every product are the sums of its audited movements.
    const QString movements =
        "SELECT b.SpCode, CASE WHEN a.BillType = 1 THEN -b.SpQty ELSE b.SpQty END AS q, "
        "CASE WHEN a.BillType = 2 THEN b.SpMoney ELSE 0 END AS m, "
        "CASE WHEN a.BillType = 2 THEN b.SpQty ELSE 0 END AS cq "
        "FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode WHERE a.IsSH = TRUE "
        "UNION ALL SELECT b.SpCode, b.SpQty, 0, 0 FROM KCPD a JOIN KCPD_2 b ON b.BillCode = a.BillCode "
        "WHERE a.IsSH = TRUE";
    // Type 1 takes from stock and the other movements add to it, while only type 2 feeds the cost
    // columns. With 10 received for 50, 3 sold and a count difference of -1, SpCount is 6,
    // SpCosPrice 50 and SpCosQty 10; SpCosPrice thus holds a sum of money, not a price per piece.
    // The left join keeps products without movements, which must then have zeros.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM ZlSpInfo p LEFT JOIN (SELECT SpCode, SUM(q) AS q, SUM(m) AS m, "
                       "SUM(cq) AS cq FROM ("
                           + movements
                           + ") t GROUP BY SpCode) s ON s.SpCode = p.SpCode "
                             "WHERE ROUND(p.SpCount - COALESCE(s.q, 0), 4) <> 0 "
                             "OR ROUND(p.SpCosPrice - COALESCE(s.m, 0), 4) <> 0 "
                             "OR ROUND(p.SpCosQty - COALESCE(s.cq, 0), 4) <> 0"),
             0);
    // A shop that sells from stock: few products end below zero.
    QVERIFY(count(db, "SELECT COUNT(*) FROM ZlSpInfo WHERE SpCount < 0") < counts.products / 20);
    // More than half of the products must have an audited type 2 bill behind their cost, or the
    // comparison above would mostly compare zeros.
    QVERIFY(count(db, "SELECT COUNT(*) FROM ZlSpInfo WHERE SpCosQty > 0") > counts.products / 2);
}

void TestGenerator::smallSqliteSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("small.db");
    // Default options are expected to produce the small size, as the counts compared below show.
    Options options;
    const Result result = writeSqlite(path, TestDb::templateDb(), options);
    {
        // The block ends the life of the database handle before its connection is removed; Qt
        // warns about a connection that is still in use at that point.
        QSqlDatabase db = Connections::openSqlite("gen-check", path);
        checkSet(db, result, countsFor(Size::Small));
    }
    Connections::remove("gen-check");
    // The temporary name beside the target must be gone once the set is complete.
    QVERIFY(!QFile::exists(path + ".tmp"));
}

void TestGenerator::smallPostgresSet()
{
    VANTREL_REQUIRE_PG();
    const QString name = TestDb::uniqueName("gen");
    const TestDb::PgLogin pg = TestDb::pgLogin();
    Connections::ServerLogin login;
    login.host = pg.host;
    login.port = pg.port;
    login.user = pg.user;
    Options options;
    const Result result = writePostgres(login, name, TestDb::sqlDir(), options);
    {
        QSqlDatabase db = Connections::openPostgres("gen-check-pg", login, name);
        checkSet(db, result, countsFor(Size::Small));
        // Vacuumed: every page of the tables is all-visible, so index-only plans
        // need not wait for autovacuum to visit them.
        for (const char *table : {"sxch", "sxch_2", "kcpd_2", "zlspinfo"}) {
            // PostgreSQL folds unquoted names to lower case, so the catalogue lists the tables in
            // lower case and the lookup has to use that spelling.
            const QVariantList relation{QString(table)};
            const int pages = Sql::scalar(db, "SELECT relpages FROM pg_class WHERE relname = ?", relation).toInt();
            const int visible = Sql::scalar(db, "SELECT relallvisible FROM pg_class WHERE relname = ?", relation).toInt();
            // The test for more than 0 pages matters: a table without any recorded pages would
            // otherwise pass with 0 of 0.
            QVERIFY2(pages > 0 && visible == pages,
                     qPrintable(QString("%1: %2 of %3 pages all-visible").arg(table).arg(visible).arg(pages)));
        }
        // The program's next class gets a fresh key.
        Sql::exec(db, "INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '新类别')");
    }
    // The connection has to be closed before the database is dropped at the end, because
    // PostgreSQL refuses to drop one that still has sessions.
    Connections::remove("gen-check-pg");
    // An existing set is never overwritten by accident.
    QVERIFY_THROWS_EXCEPTION(DbError, writePostgres(login, name, TestDb::sqlDir(), options));
    // CREATE DATABASE takes no bound parameters, so a name holding a second statement has to end
    // in an error.
    QVERIFY_THROWS_EXCEPTION(DbError, writePostgres(login, "x; DROP DATABASE postgres", TestDb::sqlDir(), options));
    TestDb::dropPostgres(name);
}

// Writes a set from the seed and condenses it to one text: code, name, stock and cost of the
// products, then bill, product and quantity of the SXCH_2 lines. The counts are fixed, so two
// calls differ only in path and seed.
QString TestGenerator::fingerprint(const QString &path, quint64 seed)
{
    Options options;
    options.counts = {300, 40, 5, 3000};
    options.seed = seed;
    writeSqlite(path, TestDb::templateDb(), options);
    QString text;
    {
        QSqlDatabase db = Connections::openSqlite("gen-print", path);
        // The query object lives inside the block as well, since it too holds on to the connection
        // that is removed afterwards.
        QSqlQuery q = Sql::exec(db, "SELECT group_concat(x, '|') FROM (SELECT SpCode || SpName || SpCount || SpCosPrice "
                                    "AS x FROM ZlSpInfo ORDER BY SpCode)");
        q.next();
        text = q.value(0).toString();
        text += Sql::scalar(db, "SELECT group_concat(BillCode || SpCode || SpQty, '|') FROM SXCH_2").toString();
    }
    Connections::remove("gen-print");
    return text;
}

void TestGenerator::sameSeedSameSet()
{
    QTemporaryDir dir;
    const QString first = fingerprint(dir.filePath("a.db"), 7);
    // Two empty texts would also be equal, so the first one has to hold something.
    QVERIFY(!first.isEmpty());
    QCOMPARE(fingerprint(dir.filePath("b.db"), 7), first);
    // Another seed must change the content; without this check a generator that ignored the seed
    // would pass.
    QVERIFY(fingerprint(dir.filePath("c.db"), 8) != first);
}

void TestGenerator::opensInTheDataModule()
{
    TestDb::ProgramFolder folder;
    Options options;
    options.counts = {300, 40, 5, 3000};
    // The file name without its ending is the name put into CurDBName below; the two have to agree
    // for the set to be found.
    writeSqlite(folder.path() + "data/生成账套.db", TestDb::templateDb(), options);
    // The variables are global, so they start from fresh values and must be set before the data
    // module connects.
    vars() = ProgramVars();
    vars().DBType = 326;
    vars().CurDBName = "生成账套";
    // The hook is static and outlives the module. An empty function stands in for it here, and it
    // is cleared again at the end.
    Tdm::setInitVarFunction([](Tdm &) {});
    ScriptedPrompter prompter;
    {
        Tdm tdm;
        QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::Connected);
        // Opening a generated set must not bring up a single message.
        QVERIFY(prompter.shown.isEmpty());
        tdm.dsQrySp->open();
        QVERIFY(tdm.dsQrySp->field("SpCode").toString().startsWith('S'));
        QCOMPARE(Sql::scalar(tdm.ADOCon(), "SELECT COUNT(*) FROM ZlSpInfo").toInt(), 300);
    }
    Tdm::setInitVarFunction({});
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
