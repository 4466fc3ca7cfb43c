// A single-user account set survives a workstation dying in the middle of an
// audit: after the kill the bill is either fully applied or not at all.
#include <csignal>
#include <random>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "billfixture.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "documents/billservice.h"
#include "documents/stocklock.h"
#include "support/testdb.h"

using namespace BillFixture;

namespace {

// Passed by the test when it starts its own executable again; main() recognises the child by it.
const char *const ChildArgument = "--audit-forever";
constexpr int Kills = 20;
// Many lines make one audit touch many rows, which gives a kill more chance to land in the middle.
constexpr int LinesPerBill = 50;

// The child: audits and un-audits the bill until it is killed.
int auditForever(const QString &path, const QString &billCode)
{
    // The child is a separate process and opens the file itself, as a workstation would.
    const QSqlDatabase db = Connections::openSqlite("child", path);
    BillService s = service(db, BillKind::StockIn);
    bool started = false;
    for (;;) {
        // The state is read anew each turn, so a fresh child carries on from whichever state the
        // previous kill left behind.
        const bool audited = isAudited(db, BillKind::StockIn, billCode);
        const BillResult r = audited ? s.unaudit(billCode) : s.audit(billCode);
        if (!r.ok()) {
            fprintf(stderr, "%s\n", qPrintable(r.message));
            return 1;
        }
        if (!started) {
            // Tells the parent the loop runs.
            fputs("running\n", stdout);
            // Output to a pipe is buffered, so without the flush the parent would wait for this
            // line in vain.
            fflush(stdout);
            started = true;
        }
    }
}

} // namespace

// The slots run in the order declared and share one database file. The kill test closes "lite" so
// that the children can work on the file, and the lock test opens it again under the same name.
class TestBillCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedDuringAudits();
    void movementLockTakesTheWriteLock();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestBillCrash::initTestCase()
{
    m_path = m_dir.filePath("crash.db");
    TestDb::createSqlite("lite", m_path);
}

void TestBillCrash::killedDuringAudits()
{
    // Outlives the block below because its lines and bill code are needed after each kill; the
    // database handle must be gone before its connection is removed.
    BillDocument doc;
    {
        const QSqlDatabase db = QSqlDatabase::database("lite");
        clear(db);
        QList<Line> lines;
        for (int l = 0; l < LinesPerBill; ++l) {
            const QString code = QStringLiteral("S%1").arg(l + 1, 5, 10, QLatin1Char('0'));
            addProduct(db, code, money("10.5"), money("3.3333"), money("2"));
            lines.append({code, "1.2345", "6.789"});
        }
        doc = bill(BillKind::StockIn, lines);
        QVERIFY(service(db, BillKind::StockIn).saveNew(doc).ok());
    }
    Connections::remove("lite");

    std::mt19937 random(4711);
    int seenAudited = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(ChildArgument), m_path, doc.header.billCode});
        QVERIFY(child.waitForStarted());
        // Once the child has reported, its first audit or un-audit is complete, so the kill falls
        // into a later turn of the loop. If nothing arrives within ten seconds, the child's error
        // output becomes the failure message.
        QVERIFY2(child.waitForReadyRead(10000), child.readAllStandardError().constData());
        // Waits 1 to 40 milliseconds, so that the kills hit different points of the loop.
        QTest::qSleep(1 + int(random() % 40));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // Tells a child that was killed from one that had already returned 1 because an audit was
        // refused.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // SQLite undoes an unfinished transaction when the file is next used, so the checks below
        // see the state after that recovery.
        QSqlDatabase after = Connections::openSqlite("after", m_path);
        QCOMPARE(Sql::scalar(after, "PRAGMA integrity_check").toString(), QString("ok"));
        const bool audited = isAudited(after, BillKind::StockIn, doc.header.billCode);
        seenAudited += audited;
        // The audited flag decides what all fifty products must show. For an audited bill each
        // count is 10.5 + 1.2345 = 11.7345, otherwise 10.5; one product in the other state means
        // that half an audit was kept.
        for (const BillLine &line : doc.lines) {
            Figures expected{money("10.5"), money("3.3333"), money("2")};
            if (audited) {
                expected.count += *line.qty;
                expected.cosPrice += *line.amount();
                expected.cosQty += *line.qty;
            }
            const Figures actual = figures(after, line.spCode);
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("kill %1, %2 (%3): %4 != %5")
                                                        .arg(kill)
                                                        .arg(line.spCode, audited ? "audited" : "unaudited",
                                                             describe(actual), describe(expected))));
        }
        // Qt wants no handle left on a connection that is being removed, hence the empty
        // assignment first.
        after = QSqlDatabase();
        Connections::remove("after");
    }
    // The kills landed in both states.
    QVERIFY(seenAudited > 0 && seenAudited < Kills);
}

void TestBillCrash::movementLockTakesTheWriteLock()
{
    QSqlDatabase db = Connections::openSqlite("lite", m_path);
    // A second process that does not wait for locks.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "impatient");
    other.setDatabaseName(m_path);
    // With no busy timeout a locked database is reported at once instead of after a wait.
    other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(other.open());
    {
        Transaction tx(db);
        lockStock(db, StockLockMode::Movement);
        QSqlQuery q(other);
        // BEGIN IMMEDIATE asks for the write lock straight away, and SQLite grants it to one
        // connection at a time. Its failure shows that lockStock already holds it, before any
        // stock row was written.
        QVERIFY(!q.exec("BEGIN IMMEDIATE"));
        // Reading stays possible.
        QVERIFY(q.exec("SELECT COUNT(*) FROM ZlSpInfo"));
    }
    {
        QSqlQuery q(other);
        // The transaction above ended with its block, uncommitted, and must have given the lock
        // back.
        QVERIFY2(q.exec("BEGIN IMMEDIATE"), qPrintable(q.lastError().text()));
        QVERIFY(q.exec("ROLLBACK"));
    }
    other = QSqlDatabase();
    db = QSqlDatabase();
    Connections::remove("impatient");
    Connections::remove("lite");
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // With the child's argument, a path and a bill code the program runs the audit loop; any other
    // command line goes to QTest. This choice is why the file has its own main().
    if (argc == 4 && qstrcmp(argv[1], ChildArgument) == 0)
        return auditForever(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestBillCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_billcrash.moc"
