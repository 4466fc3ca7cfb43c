// The networked mode across a restart of the database server: a lost
// connection is told in plain words, and work goes on once the server is
// back, without restarting the program. The test runs its own throwaway
// cluster, since the shared one must never be stopped.
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "app/loginservice.h"
#include "common/messages.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/sqlscript.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

namespace {

// A cluster of our own on a Unix socket in a private folder.
class PrivateCluster
{
public:
    bool create(QString *why)
    {
        const QStringList found = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (found.isEmpty()) {
            *why = "PostgreSQL server not installed";
            return false;
        }
        m_bin = "/usr/lib/postgresql/" + found.last() + "/bin/";
        // Short: a socket path must stay under 107 bytes.
        m_dir = std::make_unique<QTemporaryDir>("/tmp/vrc-XXXXXX");
        if (!m_dir->isValid()) {
            *why = "no temporary folder";
            return false;
        }
        if (::getuid() == 0 && QProcess::execute("chown", {"postgres", m_dir->path()}) != 0) {
            *why = "cannot hand the folder to postgres";
            return false;
        }
        if (!run("initdb", {"-D", data(), "-U", "tester", "--auth=trust", "-E", "UTF8", "--locale=C.UTF-8", "-N"})) {
            *why = "initdb failed";
            return false;
        }
        m_created = true;
        if (!start()) {
            *why = "the server did not start";
            return false;
        }
        return true;
    }

    ~PrivateCluster()
    {
        if (m_created)
            run("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"});
    }

    bool start()
    {
        return run("pg_ctl", {"-D", data(), "-w", "-l", m_dir->path() + "/server.log", "-o",
                              "-k " + m_dir->path() + " -p " + QString::number(Port)
                                  + " -c listen_addresses= -c fsync=off",
                              "start"});
    }
    bool stop() { return run("pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"}); }

    Connections::ServerLogin login() const { return {m_dir->path(), Port, "tester", QString()}; }

    static constexpr int Port = 5432;

private:
    QString data() const { return m_dir->path() + "/data"; }

    bool run(const QString &tool, const QStringList &arguments) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (::getuid() == 0)
            p.start("runuser", QStringList{"-u", "postgres", "--", m_bin + tool} + arguments);
        else
            p.start(m_bin + tool, arguments);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            qWarning().noquote() << tool << "failed:" << p.readAll();
        return ok;
    }

    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_created = false;
};

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void restartWhileIdle();
    void serverDownThenBack();
    void listsRecoverInTheBackground();
    void unitCutByARestartFailsWhole();
    void emptyErrorsStillSaySomething();

private:
    void save(const QString &code);
    int partners();

    PrivateCluster m_cluster;
    std::unique_ptr<Tdm> m_dm;
    bool m_ready = false;
};

void TestReconnect::initTestCase()
{
    QString why;
    if (!m_cluster.create(&why)) {
        if (TestDb::postgresRequired())
            QFAIL(qPrintable("PostgreSQL required: " + why));
        QSKIP(qPrintable("PostgreSQL not available: " + why));
    }
    {
        QSqlDatabase admin = Connections::openPostgres("cluster-admin", m_cluster.login(), "postgres");
        QVERIFY(QSqlQuery(admin).exec("CREATE DATABASE shop")); // not preparable
    }
    Connections::remove("cluster-admin");
    QSqlDatabase db = Connections::openPostgres(Tdm::ConnectionName, m_cluster.login(), "shop");
    SqlScript::runFile(db, TestDb::sqlDir() + "/postgresql/schema.sql");
    SqlScript::runFile(db, TestDb::sqlDir() + "/seed.sql");
    m_dm = std::make_unique<Tdm>();
    dm = m_dm.get();
    m_dm->useConnection(Tdm::ConnectionName);
    m_dm->SetDBTimeOut();

    // A logged-in session.
    ScriptedPrompter prompts;
    QCOMPARE(LoginService(m_dm->ADOCon()).login("admin", "超级管理员", ""), LoginService::LoginResult::Success);
    m_ready = true;
}

void TestReconnect::cleanupTestCase()
{
    m_dm.reset();
    dm = nullptr;
}

void TestReconnect::save(const QString &code)
{
    Transaction tx(m_dm->ADOCon());
    Sql::exec(m_dm->ADOCon(), "INSERT INTO ZlCustom (CusCode, CusName) VALUES (?, ?)", {code, "客户" + code});
    tx.commit();
}

int TestReconnect::partners()
{
    return Sql::scalar(m_dm->ADOCon(), "SELECT count(*) FROM ZlCustom").toInt();
}

// Restarted while the operator looked at a window: the next save and the
// next query simply work.
void TestReconnect::restartWhileIdle()
{
    save("K00001");
    QVERIFY(m_cluster.stop());
    QVERIFY(m_cluster.start());
    save("K00002");
    QCOMPARE(partners(), 2);

    QVERIFY(m_cluster.stop());
    QVERIFY(m_cluster.start());
    QCOMPARE(partners(), 2);
    m_dm->dsQryZlCustom->open();
    QCOMPARE(m_dm->dsQryZlCustom->rowCount(), 2);
}

// While the server is down every action fails with the same plain message;
// once it is back, the work goes on where it stopped.
void TestReconnect::serverDownThenBack()
{
    const int before = partners();
    QVERIFY(m_cluster.stop());
    try {
        save("K00010");
        QFAIL("saved without a server");
    } catch (const DbError &e) {
        QVERIFY(e.connectionLost());
        QVERIFY2(e.message().startsWith("与服务器的连接已中断"), qPrintable(e.message()));
    }
    try {
        partners();
        QFAIL("read without a server");
    } catch (const DbError &e) {
        QVERIFY(e.connectionLost());
        QVERIFY2(e.message().startsWith("与服务器的连接已中断"), qPrintable(e.message()));
    }
    try {
        m_dm->dsQryZlCustom->open();
        QFAIL("a list opened without a server");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith("与服务器的连接已中断"), qPrintable(e.message()));
    }

    QVERIFY(m_cluster.start());
    save("K00010");
    QCOMPARE(partners(), before + 1);
    m_dm->dsQryZlCustom->open();
    QCOMPARE(m_dm->dsQryZlCustom->rowCount(), before + 1);
    // The session is still the logged-in operator's.
    QCOMPARE(vars().LoginUserCode, QString("admin"));
}

// A list is all the operator touched: the data module reconnects by itself
// once the server answers again, and the list opens.
void TestReconnect::listsRecoverInTheBackground()
{
    QSignalSpy restored(m_dm.get(), &Tdm::connectionRestored);
    QVERIFY(m_cluster.stop());
    try {
        m_dm->dsQryZlCustom->open();
        QFAIL("a list opened without a server");
    } catch (const DbError &e) {
        QVERIFY(e.connectionLost());
    }
    QTest::qWait(Tdm::ReconnectRetryMs / 2); // a first try finds nobody
    QCOMPARE(restored.count(), 0);
    QVERIFY(m_cluster.start());
    QVERIFY(restored.wait(4 * Tdm::ReconnectRetryMs));
    m_dm->dsQryZlCustom->open();
    QVERIFY(m_dm->dsQryZlCustom->rowCount() > 0);
}

// A restart in the middle of a unit of work: the rest of the unit must not
// go on in a fresh session (its first half is gone), so every later
// statement of the unit fails, and the next unit works.
void TestReconnect::unitCutByARestartFailsWhole()
{
    const int before = partners();
    {
        Transaction tx(m_dm->ADOCon());
        Sql::exec(m_dm->ADOCon(), "INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K00020', '半途')");
        QVERIFY(m_cluster.stop());
        QVERIFY(m_cluster.start());
        for (const char *sql : {"SELECT count(*) FROM ZlCustom", "UPDATE ZlCustom SET CusName = 'x'"}) {
            try {
                Sql::exec(m_dm->ADOCon(), sql);
                QFAIL(qPrintable(QStringLiteral("ran in a fresh session: ") + sql));
            } catch (const DbError &e) {
                QVERIFY(e.connectionLost());
            }
        }
        try {
            Transaction inner(m_dm->ADOCon());
            QFAIL("a savepoint in a fresh session");
        } catch (const DbError &e) {
            QVERIFY(e.connectionLost());
        }
    }
    QCOMPARE(Transaction::depth(m_dm->ADOCon()), 0);
    QCOMPARE(partners(), before);
    save("K00021");
    QCOMPARE(partners(), before + 1);
}

void TestReconnect::emptyErrorsStillSaySomething()
{
    // A closed connection: Qt refuses the statement without any text.
    QSqlDatabase closed = QSqlDatabase::addDatabase("QSQLITE", "never-opened");
    try {
        Sql::exec(closed, "UPDATE ZlCustom SET CusName = 'x'");
        QFAIL("a closed connection ran a statement");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("修改数据"), qPrintable(e.message()));
    }
    closed = QSqlDatabase();
    QSqlDatabase::removeDatabase("never-opened");

    const DbError none(QStringLiteral("无法开始事务"), QSqlError());
    QCOMPARE(none.message(), QString("无法开始事务：数据库没有给出原因。"));

    ScriptedPrompter prompts;
    ShowError(QString());
    ShowError("  ");
    QCOMPARE(prompts.shown.size(), 2);
    for (const auto &shown : prompts.shown)
        QCOMPARE(shown.text, NoReasonText);
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
