// Units of work that nest: only the outermost guard commits, inner guards
// are savepoints. The same cases on both back ends.
#include <QTest>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "support/twobackends.h"

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();

    void nesting_data();
    void nesting();
    void innerFailureLeavesOuterUsable();
    void exceptionUnwindsEveryLevel();
    void depthFollowsTheGuards();

private:
    QSqlDatabase db() const { return m_sets.db(); }
    void add(const QString &code) const;
    QStringList stored() const;

    TestDb::TwoBackends m_sets{QStringLiteral("tx")};
};

void TestTransaction::initTestCase_data()
{
    TestDb::TwoBackends::addRows();
}

void TestTransaction::initTestCase()
{
    m_sets.create();
}

void TestTransaction::init()
{
    VANTREL_USE_BACKEND(m_sets);
    Sql::exec(db(), "DELETE FROM ZlCustom");
}

void TestTransaction::add(const QString &code) const
{
    Sql::exec(db(), "INSERT INTO ZlCustom (CusCode, CusName) VALUES (?, ?)", {code, QStringLiteral("客户") + code});
}

QStringList TestTransaction::stored() const
{
    QStringList codes;
    QSqlQuery q = Sql::exec(db(), "SELECT CusCode FROM ZlCustom ORDER BY CusCode");
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

void TestTransaction::nesting_data()
{
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("both commit") << true << true << QStringList{"K1", "K2", "K3"};
    QTest::newRow("inner fails, outer commits") << false << true << QStringList{"K1", "K3"};
    QTest::newRow("inner commits, outer fails") << true << false << QStringList();
    QTest::newRow("both fail") << false << false << QStringList();
}

void TestTransaction::nesting()
{
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(QStringList, expected);
    {
        Transaction outer(db());
        add("K1");
        {
            Transaction inner(db());
            QVERIFY(inner.isNested());
            add("K2");
            if (innerCommits)
                inner.commit();
            // else: the destructor rolls the inner work back
        }
        // The inner guard's commit must not have ended the outer unit: a
        // second connection sees nothing yet.
        if (m_sets.isPostgres()) {
            QCOMPARE(Sql::scalar(m_sets.openConnection("observer"), "SELECT count(*) FROM ZlCustom").toInt(), 0);
            Connections::remove("observer");
        }
        add("K3");
        if (outerCommits)
            outer.commit();
    }
    QCOMPARE(Transaction::depth(db()), 0);
    QCOMPARE(stored(), expected);
}

// On the server a failed statement spoils the transaction; rolling the inner
// guard back to its savepoint makes the outer one usable again.
void TestTransaction::innerFailureLeavesOuterUsable()
{
    Transaction outer(db());
    add("K1");
    try {
        Transaction inner(db());
        add("K2");
        add("K1"); // a duplicate code: the statement fails
        inner.commit();
        QFAIL("the duplicate was accepted");
    } catch (const DbError &e) {
        QVERIFY(!e.message().isEmpty());
        QVERIFY(!e.connectionLost());
    }
    add("K3");
    outer.commit();
    QCOMPARE(stored(), QStringList({"K1", "K3"}));
}

void TestTransaction::exceptionUnwindsEveryLevel()
{
    try {
        Transaction outer(db());
        add("K1");
        Transaction middle(db());
        add("K2");
        Transaction inner(db());
        add("K3");
        inner.commit();
        middle.commit();
        throw std::runtime_error("a check failed before the outer commit");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(Transaction::depth(db()), 0);
    QCOMPARE(stored(), QStringList());
    // The connection is back in autocommit and takes a new unit.
    Transaction again(db());
    QVERIFY(!again.isNested());
    add("K4");
    again.commit();
    QCOMPARE(stored(), QStringList({"K4"}));
}

void TestTransaction::depthFollowsTheGuards()
{
    QCOMPARE(Transaction::depth(db()), 0);
    Transaction outer(db());
    QCOMPARE(Transaction::depth(db()), 1);
    {
        Transaction inner(db());
        QCOMPARE(Transaction::depth(db()), 2);
        inner.rollback();
        QCOMPARE(Transaction::depth(db()), 1);
        inner.commit(); // after the rollback: nothing left to do
        QCOMPARE(Transaction::depth(db()), 1);
    }
    outer.commit();
    QCOMPARE(Transaction::depth(db()), 0);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
