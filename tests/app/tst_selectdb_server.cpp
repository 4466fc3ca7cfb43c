/*
 * Opens the account-set chooser over a PostgreSQL catalogue, with a server that answers and with
 * settings that lead to none. The catalogue is created on the first init(), holds one set and is
 * dropped at the end of the run, while the program folder and the shared variables are new for
 * each test. The chooser connects in its constructor, so writeServer() has to come first, and
 * prompter and timer must be in place before it is built.
 */
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/frmselectdb.h"
#include "common/inifile.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

// The chooser of the networked mode over a server catalogue.
class TestSelectDbServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listsAndEntersOnly();
    void failedServerShowsConfiguration_data();
    void failedServerShowsConfiguration();

private:
    void writeServer(int port, const QString &host);

    QString m_catalogueDb;
    QTemporaryDir m_keyDir;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
};

void TestSelectDbServer::initTestCase()
{
    // Points the key file into a temporary folder that belongs to the test object, away from the
    // one of the user running the tests.
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(m_keyDir.filePath("settings.key")));
}

void TestSelectDbServer::init()
{
    VANTREL_REQUIRE_PG();
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    vars() = ProgramVars();
    vars().DBType = 929;
    vars().MultiDB = 929;
    // The name doubles as the sign that the catalogue exists, so later tests reuse it and
    // cleanupTestCase() knows whether there is anything to drop.
    if (m_catalogueDb.isEmpty()) {
        m_catalogueDb = TestDb::uniqueName("mutildb");
        QSqlDatabase db = TestDb::createPostgresCatalogue("catalogue-setup", m_catalogueDb);
        Sql::exec(db, "INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (?, ?, ?, ?)",
                  {"shop2025", "2025-01-02 03:04:05", "", "总店"});
        // The handle is let go first; Qt complains about removing a connection that is still in
        // use.
        db = QSqlDatabase();
        Connections::remove("catalogue-setup");
    }
}

void TestSelectDbServer::cleanup()
{
    m_folder.reset();
}

void TestSelectDbServer::cleanupTestCase()
{
    if (!m_catalogueDb.isEmpty())
        TestDb::dropPostgres(m_catalogueDb);
}

void TestSelectDbServer::writeServer(int port, const QString &host)
{
    const TestDb::PgLogin pg = TestDb::pgLogin();
    IniFile ini;
    // An empty host leaves "ServerIP=" with nothing behind it, which is what the "no server
    // address" row needs.
    ini.fromText(QStringLiteral("[SysSet]\nDBType=929\n[Servercfg]\nLinkFlag=1\nServerIP=%1\nServerPort=%2\nLoginNetName=%3\n")
                     .arg(host)
                     .arg(port)
                     .arg(pg.user));
    QVERIFY(ini.saveAs(AppPaths::settingsFile()));
}

void TestSelectDbServer::listsAndEntersOnly()
{
    writeServer(TestDb::pgLogin().port, TestDb::pgLogin().host);
    ScriptedPrompter prompts;
    TfrmSelectDB chooser(nullptr, m_catalogueDb);
    QVERIFY2(!chooser.terminationRequested(), qPrintable(prompts.lastText()));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QVERIFY(chooser.btnIn->isVisible());
    for (QPushButton *b : {chooser.btnNew, chooser.btnDel, chooser.btnMod, chooser.btnClose})
        QVERIFY(!b->isVisible());
    // Exactly the one row that init() put into the catalogue.
    QCOMPARE(chooser.rowCount(), 1);
    QCOMPARE(chooser.ADODataSet->index(0, 2).data().toString(), QString("总店"));

    chooser.btnIn->click();
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(chooser.CanLogin());
    QCOMPARE(vars().CurDBName, QString("shop2025"));
}

void TestSelectDbServer::failedServerShowsConfiguration_data()
{
    QTest::addColumn<bool>("rightPort");
    QTest::addColumn<QString>("host");
    // Nothing listens on port 1 of the socket folder.
    QTest::newRow("nothing listens") << false << TestDb::pgLogin().host;
    // The client library would fall back to a local server (or PGHOST),
    // which is not the configured one.
    QTest::newRow("no server address") << true << QString();
}

void TestSelectDbServer::failedServerShowsConfiguration()
{
    QFETCH(bool, rightPort);
    QFETCH(QString, host);
    writeServer(rightPort ? TestDb::pgLogin().port : 1, host);
    // A reachable local server makes the fallback visible.
    if (host.isEmpty())
        qputenv("PGHOST", QFile::encodeName(TestDb::pgLogin().host));
    // Undoes the variable on each way out, including the early return of a failed check, so it
    // cannot reach another row.
    const auto unsetHost = qScopeGuard([] { qunsetenv("PGHOST"); });
    ScriptedPrompter prompts;
    QString configTitle;
    QTimer closer;
    closer.setInterval(50);
    // The constructor blocks in the configuration window. The timer notes its title and rejects
    // it, which lets the constructor finish.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            configTitle = w->windowTitle();
            // Relies on the modal window being a dialog, as the cast is not checked.
            static_cast<QDialog *>(w)->reject();
        }
    });
    closer.start();
    TfrmSelectDB chooser(nullptr, m_catalogueDb);
    closer.stop();
    QVERIFY(chooser.terminationRequested());
    QVERIFY(!chooser.CanLogin());
    // One message and no more: giving up the configuration must not lead to a second attempt.
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.lastText().startsWith("连接到远程服务器失败，请点击【确定】按钮，配置服务器信息。"));
    QCOMPARE(prompts.shown.last().caption, QString("系统警告"));
    QCOMPARE(configTitle, QString("服务器配置程序"));
}

QTEST_MAIN(TestSelectDbServer)
#include "tst_selectdb_server.moc"
