// Several workstations on one server account set: audits, un-audits and
// saves running at the same time must each apply exactly once, and the stock
// lock must keep a recomputation apart from the movements.
#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include <QSet>
#include <QTest>

#include "billfixture.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "documents/billservice.h"
#include "documents/stocklock.h"
#include "support/testdb.h"

using namespace BillFixture;
using Status = BillResult::Status;

namespace {

// Used by the random audit test and the save test; the latter also sizes its barrier and its
// expected totals from it.
constexpr int Workers = 8;
// Workers look at the deadline only between operations, so a run lasts this long plus whatever
// call is still in progress.
constexpr auto RandomRunTime = std::chrono::seconds(4);

// What auditing a whole bill does to each product.
using Effects = std::map<QString, StockEffect>;

// Adds up the effects per product code, so a bill that names one product on several lines yields a
// single entry holding their sum. A count bill passes zero money to stockEffect instead of the
// line's amount. Both value() calls expect a filled line to have a quantity and, outside counts,
// an amount.
Effects effectsOf(const BillDocument &doc)
{
    Effects effects;
    for (const BillLine &line : doc.filledLines()) {
        const Money money = doc.kind() == BillKind::StockCount ? Money() : line.amount().value();
        effects[line.spCode] += stockEffect(doc.kind(), doc.storedQty(line).value(), money);
    }
    return effects;
}

// Runs 'work' on its own connection to the test database in a new thread.
std::thread onConnection(const QString &dbName, const QString &connectionName,
                         std::function<void(const QSqlDatabase &)> work)
{
    // The lambda copies the names and the work, because the thread outlives this call and its
    // reference parameters. What the work itself captures by reference must stay alive until the
    // caller has joined the thread.
    return std::thread([=] {
        {
            // The connection is opened inside the thread because Qt allows a connection to be used
            // only by the thread that created it. The inner block ends the handle's life before
            // the connection is removed, as Qt requires.
            const TestDb::PgLogin pg = TestDb::pgLogin();
            const QSqlDatabase db = Connections::openPostgres(connectionName, {pg.host, pg.port, pg.user, {}}, dbName);
            work(db);
        }
        Connections::remove(connectionName);
    });
}

} // namespace

// The tests share one PostgreSQL database, created once and cleared before each test. Each follows
// the same pattern: the main thread stores products or bills over "pg", worker threads act through
// BillService on connections of their own, and after the joins the main thread compares the stored
// figures with what the successful audits should have produced.
class TestBillConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void randomAuditsApplyEachBillOnce();
    void twoClientsMoveOneProduct();
    void concurrentSavesDrawDistinctNumbers();
    void recountLockHoldsMovementsBack();

private:
    // For the main thread only, which opened "pg"; code running in a worker uses the connection
    // handed to it.
    QSqlDatabase db() const { return QSqlDatabase::database("pg"); }
    void verifyStock(const std::map<QString, Figures> &start, const QList<BillDocument> &bills,
                     const QList<bool> &audited);

    QString m_dbName;
};

void TestBillConcurrency::initTestCase()
{
    VANTREL_REQUIRE_PG();
    m_dbName = TestDb::uniqueName("concurrency");
    TestDb::createPostgres("pg", m_dbName);
}

void TestBillConcurrency::cleanupTestCase()
{
    // Closed before the drop, since PostgreSQL refuses to drop a database that still has sessions
    // connected.
    Connections::remove("pg");
    // The name stays empty when initTestCase ends at its PostgreSQL requirement, and then there is
    // no database to drop.
    if (!m_dbName.isEmpty())
        TestDb::dropPostgres(m_dbName);
}

void TestBillConcurrency::init()
{
    clear(db());
}

// Recomputes the stock from scratch: the starting figures plus the effects of each bill whose flag
// in 'audited' is true. The two lists run in parallel, so entry i of one must describe entry i of
// the other. Products that no audited bill touched are checked too, against their unchanged start.
// A failed QVERIFY2 leaves only this helper, so callers make it their last step.
void TestBillConcurrency::verifyStock(const std::map<QString, Figures> &start, const QList<BillDocument> &bills,
                                      const QList<bool> &audited)
{
    std::map<QString, Figures> expected = start;
    for (int i = 0; i < bills.size(); ++i) {
        if (!audited[i])
            continue;
        for (const auto &[code, effect] : effectsOf(bills[i])) {
            Figures &f = expected[code];
            f.count += effect.count;
            f.cosPrice += effect.cosPrice;
            f.cosQty += effect.cosQty;
        }
    }
    for (const auto &[code, figs] : expected) {
        const Figures actual = figures(db(), code);
        QVERIFY2(actual == figs, qPrintable(code + ": " + describe(actual) + " != " + describe(figs)));
    }
}

void TestBillConcurrency::randomAuditsApplyEachBillOnce()
{
    // The fixed seed gives the same bills on every run; only the interleaving of the threads
    // differs.
    std::mt19937 random(17);
    std::map<QString, Figures> start;
    for (int p = 1; p <= 6; ++p) {
        // Pads the number to five digits, so 1 becomes S00001. The bill lines below build their
        // codes the same way and must match.
        const QString code = QStringLiteral("S%1").arg(p, 5, 10, QLatin1Char('0'));
        start[code] = {Money::fromInt(100 + p), money("12.5"), Money::fromInt(5)};
        addProduct(db(), code, start[code].count, start[code].cosPrice, start[code].cosQty);
    }
    // Thirty bills of the three kinds over the six products, most of them
    // sharing products, with values that need all four decimals.
    QList<BillDocument> bills;
    const char *quantities[] = {"1", "2.5", "0.3333", "7", "0.0001"};
    const char *prices[] = {"1.1111", "0", "3.3333", "9.99", "12"};
    for (int b = 0; b < 30; ++b) {
        // Relies on the three kinds having the values 0 to 2; thirty bills make ten of each.
        const BillKind kind = static_cast<BillKind>(b % 3);
        QList<Line> lines;
        for (int l = 0; l < 4; ++l)
            lines.append({QStringLiteral("S%1").arg(1 + random() % 6, 5, 10, QLatin1Char('0')),
                          quantities[random() % 5], prices[random() % 5]});
        // The document joins the list only after saveNew, because the workers find the bill by the
        // billCode it then carries.
        BillDocument doc = bill(kind, lines);
        QVERIFY(service(db(), kind).saveNew(doc).ok());
        bills.append(doc);
    }

    struct Outcome
    {
        int bill;
        bool audit;
        Status status;
        QString message;
    };
    std::mutex lock;
    QList<Outcome> outcomes;
    // A steady clock, so that a change of the system time cannot stretch or cut the run.
    const auto until = std::chrono::steady_clock::now() + RandomRunTime;
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        // The worker number is captured by value because the loop goes on changing it. Everything
        // else is shared by reference and outlives the threads, which are joined below.
        threads.push_back(onConnection(m_dbName, QStringLiteral("worker%1").arg(w), [&, w](const QSqlDatabase &conn) {
            std::mt19937 mine(w);
            // Results are gathered per thread and merged once at the end; taking the mutex after
            // each call would line the workers up and reduce the overlap under test.
            QList<Outcome> local;
            while (std::chrono::steady_clock::now() < until) {
                // Bill and action are drawn without looking at the bill's state, so many calls are
                // meant to be refused, and several workers may hit the same bill at once.
                const int b = mine() % bills.size();
                const bool audit = mine() % 2;
                BillService s = service(conn, bills[b].kind());
                const BillResult r = audit ? s.audit(bills[b].header.billCode) : s.unaudit(bills[b].header.billCode);
                local.append({b, audit, r.status, r.message});
            }
            const std::lock_guard<std::mutex> guard(lock);
            outcomes += local;
        }));
    }
    for (std::thread &t : threads)
        t.join();

    QList<int> audits(bills.size(), 0);
    QList<int> unaudits(bills.size(), 0);
    int applied = 0;
    for (const Outcome &o : outcomes) {
        // The one refusal that fits each action: an audit may find the bill audited, an un-audit
        // may find it not audited. Any other status, such as a database error, fails the test.
        const Status refused = o.audit ? Status::AlreadyAudited : Status::NotAudited;
        QVERIFY2(o.status == Status::Ok || o.status == refused, qPrintable(o.message));
        if (o.status == Status::Ok) {
            ++(o.audit ? audits : unaudits)[o.bill];
            ++applied;
        }
    }
    // Guards against a run that proves little because nearly every call was refused: on average
    // each bill must have changed state more than once.
    QVERIFY2(applied > 30, qPrintable(QString::number(applied)));
    QList<bool> audited;
    for (int b = 0; b < bills.size(); ++b) {
        // With 5 audits and 4 un-audits applied the difference is 1 and the bill must be audited;
        // with 4 and 4 it must not be. A difference of 2 would mean that two audits of one bill
        // both reported success.
        const bool state = isAudited(db(), bills[b].kind(), bills[b].header.billCode);
        // Applied audits and un-audits alternate, starting unaudited.
        QCOMPARE(audits[b] - unaudits[b], state ? 1 : 0);
        audited.append(state);
    }
    verifyStock(start, bills, audited);
}

void TestBillConcurrency::twoClientsMoveOneProduct()
{
    const std::map<QString, Figures> start{{"S00001", {money("50"), money("100"), money("10")}}};
    addProduct(db(), "S00001", money("50"), money("100"), money("10"));
    QList<BillDocument> bills;
    for (const BillKind kind : {BillKind::StockIn, BillKind::StockOut}) {
        QList<Line> lines;
        // Twenty lines on the same product, so one audit moves S00001 by 20 x 0.0103 = 0.206, up
        // for the stock-in and down for the stock-out. With both bills audited the count is back
        // at 50, and a lost update would leave it off.
        for (int l = 0; l < 20; ++l)
            lines.append({"S00001", "0.0103", "7.7777"});
        BillDocument doc = bill(kind, lines);
        QVERIFY(service(db(), kind).saveNew(doc).ok());
        bills.append(doc);
    }

    constexpr int Rounds = 25;
    // Each client arrives twice per round: once so that both audits start together, once so that
    // both un-audits do.
    std::barrier together(2);
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < 2; ++c) {
        threads.push_back(onConnection(m_dbName, QStringLiteral("client%1").arg(c), [&, c](const QSqlDatabase &conn) {
            BillService s = service(conn, bills[c].kind());
            for (int round = 0; round < Rounds; ++round) {
                together.arrive_and_wait();
                // A failure is counted and the loop goes on. A client that left early would keep
                // the other waiting at the barrier for good.
                if (!s.audit(bills[c].header.billCode).ok())
                    ++failures;
                together.arrive_and_wait();
                // The last round leaves out the un-audit, so each bill ends after 25 audits and 24
                // un-audits, which is why both are expected to be audited below.
                if (round + 1 < Rounds && !s.unaudit(bills[c].header.billCode).ok())
                    ++failures;
            }
        }));
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    verifyStock(start, bills, {true, true});
}

void TestBillConcurrency::concurrentSavesDrawDistinctNumbers()
{
    std::map<QString, Figures> start;
    for (const char *code : {"S00001", "S00002", "S00003"}) {
        start[code] = {Money::fromInt(20), Money(), Money()};
        addProduct(db(), code, Money::fromInt(20));
    }
    constexpr int BillsEach = 12;
    std::mutex lock;
    QList<BillDocument> bills;
    QList<bool> audited;
    QStringList errors;
    // Holds the workers until all are connected, so that their first saves compete for numbers.
    std::barrier together(Workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        threads.push_back(onConnection(m_dbName, QStringLiteral("saver%1").arg(w), [&, w](const QSqlDatabase &conn) {
            together.arrive_and_wait();
            for (int i = 0; i < BillsEach; ++i) {
                // Shifting by the worker number makes neighbouring workers save different kinds at
                // the same step; over twelve bills each worker still saves four of each kind.
                const BillKind kind = static_cast<BillKind>((w + i) % 3);
                BillDocument doc = bill(kind, {{"S00001", "1.5", "2"}, {"S00002", "2", "0.5"}, {"S00003", "0.25", "4"}});
                BillService s = service(conn, kind);
                BillResult r = s.saveNew(doc);
                // Every second bill is audited straight after its save, so movements run among the
                // saves of other workers.
                const bool audit = r.ok() && i % 2 == 0;
                if (audit)
                    r = s.audit(doc.header.billCode);
                // Taken only after the database work, so it does not serialise the saves. One lock
                // covers both appends, which keeps the two lists in step for verifyStock.
                const std::lock_guard<std::mutex> guard(lock);
                if (!r.ok())
                    errors << r.message;
                bills.append(doc);
                audited.append(audit && r.ok());
            }
        }));
    }
    for (std::thread &t : threads)
        t.join();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

    QSet<QString> numbers;
    for (const BillDocument &doc : bills)
        numbers.insert(doc.header.billCode);
    // A set drops duplicates, so 8 x 12 = 96 entries mean that no number was drawn twice, not even
    // by bills of different kinds.
    QCOMPARE(numbers.size(), Workers * BillsEach);
    const int stored = Sql::scalar(db(), "SELECT COUNT(*) FROM SXCH").toInt()
                       + Sql::scalar(db(), "SELECT COUNT(*) FROM KCPD").toInt();
    // Bills are spread over two header tables, and their sum must be 96. The line tables must
    // likewise hold 3 x 96 = 288 rows, so no save lost or doubled its lines.
    QCOMPARE(stored, Workers * BillsEach);
    const int lines = Sql::scalar(db(), "SELECT COUNT(*) FROM SXCH_2").toInt()
                      + Sql::scalar(db(), "SELECT COUNT(*) FROM KCPD_2").toInt();
    QCOMPARE(lines, 3 * Workers * BillsEach);
    verifyStock(start, bills, audited);
}

void TestBillConcurrency::recountLockHoldsMovementsBack()
{
    addProduct(db(), "S00001", money("10"));
    addProduct(db(), "S00002", money("10"));
    BillDocument first = bill(BillKind::StockOut, {{"S00001", "1", "1"}});
    BillDocument second = bill(BillKind::StockOut, {{"S00002", "1", "1"}});
    QVERIFY(service(db(), BillKind::StockOut).saveNew(first).ok());
    QVERIFY(service(db(), BillKind::StockOut).saveNew(second).ok());

    // Audits a bill on a second connection and reports through 'done': 0 while it has not
    // finished, 1 when it succeeded, -1 when it was refused. The caller keeps 'done' alive until
    // the join.
    const auto auditElsewhere = [&](const QString &billCode, std::atomic<int> *done) {
        return onConnection(m_dbName, "mover", [billCode, done](const QSqlDatabase &conn) {
            *done = service(conn, BillKind::StockOut).audit(billCode).ok() ? 1 : -1;
        });
    };

    // Movements share the lock: an audit runs while another is open.
    {
        Transaction tx(db());
        lockStock(db(), StockLockMode::Movement);
        std::atomic<int> done = 0;
        std::thread mover = auditElsewhere(first.header.billCode, &done);
        // Joined while this transaction is still open: the audit has to finish without waiting for
        // the commit below.
        mover.join();
        QCOMPARE(done.load(), 1);
        tx.commit();
    }

    // A recomputation holds every movement back until it ends.
    Transaction tx(db());
    // Taken before the thread starts, otherwise the audit could slip through ahead of the lock.
    lockStock(db(), StockLockMode::Recount);
    std::atomic<int> done = 0;
    std::thread mover = auditElsewhere(second.header.billCode, &done);
    QTest::qWait(400);
    QCOMPARE(done.load(), 0);
    QCOMPARE(figures(db(), "S00002").count, money("10"));
    // The commit has to come before the join, because the audit waits for this transaction to end.
    // Only then does it take 1 from the 10 in stock.
    tx.commit();
    mover.join();
    QCOMPARE(done.load(), 1);
    QCOMPARE(figures(db(), "S00002").count, money("9"));
}

QTEST_GUILESS_MAIN(TestBillConcurrency)
#include "tst_billconcurrency.moc"
