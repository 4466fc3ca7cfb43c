// Creating the data module: opening the account set in either mode, the
// messages when that fails, loading the settings, and compaction.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include "common/inifile.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

// Opens account sets through Tdm::DataModuleCreate and compacts one with CompressDB, checking the
// result code, the messages shown and the state of the connection. Each test prepares a program
// folder or server database, puts the mode and the set name into the global vars(), and creates a
// ScriptedPrompter ahead of the Tdm so that messages land in its shown list. The settings hook and
// vars() outlive a single test, so init() sets both afresh and cleanup() drops the hook. Failed
// opens must leave the module unconnected, and where the hook is counted it must not have run.
class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensTheChosenSet_data();
    void opensTheChosenSet();
    void missingSet_data();
    void missingSet();
    void notAnAccountSet_data();
    void notAnAccountSet();
    void unknownMode();
    void settingsFailureStillConnects();

    void networkedConnects();
    void networkedWrongDatabase();

    void compressMissingFile();
    void compressLiveFile();

private:
    // Runs of the hook that init() installs. A successful open must bring it to 1; a failed one
    // must leave it at 0, as settings cannot be read without a set.
    int m_initVarCalls = 0;
};

void TestDataModule::init()
{
    m_initVarCalls = 0;
    // The hook is static, so it applies to a Tdm constructed later in the test. It only counts,
    // which keeps the real settings load out of these tests.
    Tdm::setInitVarFunction([this](Tdm &) { ++m_initVarCalls; });
    // Without this reset a data row would start with the DBType, CurDBName and paths left by the
    // row before it.
    vars() = ProgramVars();
}

void TestDataModule::cleanup()
{
    // The hook captures this, so it must not stay installed past the test. Qt Test calls cleanup()
    // after a failed test too.
    Tdm::setInitVarFunction({});
}

void TestDataModule::opensTheChosenSet_data()
{
    // fileName is the set on disk, curDBName the name as configured. The second row passes only if
    // the outer blanks are trimmed and the inner one is kept.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("curDBName");
    QTest::newRow("default set") << "默认账套" << "默认账套";
    QTest::newRow("name with blanks") << "shop 2024" << "  shop 2024 ";
}

void TestDataModule::opensTheChosenSet()
{
    QFETCH(QString, fileName);
    QFETCH(QString, curDBName);
    TestDb::ProgramFolder folder;
    folder.addAccountSet(fileName);
    // 326 selects the single-user mode, in which the set is an SQLite file in the data folder.
    vars().DBType = 326;
    vars().CurDBName = curDBName;
    // Declared before the Tdm and therefore destroyed after it, so the prompter is in place for
    // the whole life of the module.
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::Connected);
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(tdm.isConnected());
    QVERIFY(tdm.dialect().isSQLite());
    QCOMPARE(vars().AppPath, folder.path());
    // path() ends with a separator, so the tests append relative names directly.
    QCOMPARE(vars().HelpFileName, folder.path() + "Help/index.html");
    QCOMPARE(m_initVarCalls, 1);
    // The shared datasets run on the opened set.
    tdm.dsQryUser->open();
    QCOMPARE(tdm.dsQryUser->field("UserCode").toString(), QString("admin"));
}

void TestDataModule::missingSet_data()
{
    QTest::addColumn<QString>("curDBName");
    QTest::addColumn<QString>("supportSetting"); // [Install] SupportAddress, empty: none
    QTest::addColumn<QString>("expected");

    // The expected text is the fixed part, then the support address, then a full stop. The second
    // row shows that SupportAddress replaces the built-in address.
    const QString missing = Tdm::MissingFileText;
    QTest::newRow("shipped support address") << "没有的账套" << "" << missing + "support@vantrel.com。";
    QTest::newRow("support address from the settings")
        << "没有的账套" << "电话 010-12345678" << missing + "电话 010-12345678。";
    // Seen from the data folder this name leads up into the program folder. It must be refused as
    // a name, with its own message, and not be reported as a missing file.
    QTest::newRow("name reaching out of the data folder")
        << "../SysSet" << "" << QString("账套名称“../SysSet”无效，不能作为文件名使用。");
    QTest::newRow("name with a folder") << "a/b" << "" << QString("账套名称“a/b”无效，不能作为文件名使用。");
    // The message quotes the name after trimming, so two blanks appear as an empty pair of quotes.
    QTest::newRow("empty name") << "  " << "" << QString("账套名称“”无效，不能作为文件名使用。");
}

void TestDataModule::missingSet()
{
    QFETCH(QString, curDBName);
    QFETCH(QString, supportSetting);
    QFETCH(QString, expected);
    TestDb::ProgramFolder folder;
    // A good set lies in the same folder, so the failure comes from the configured name alone and
    // the module must not fall back to the other set.
    folder.addAccountSet("默认账套");
    if (!supportSetting.isEmpty()) {
        IniFile ini(folder.path() + "SysSet.ini");
        ini.writeString("Install", "SupportAddress", supportSetting);
        QVERIFY(ini.save());
    }
    vars().DBType = 326;
    vars().CurDBName = curDBName;
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::SingleUserFailed);
    // QCOMPARE leaves the function on a mismatch, so shown[0] is never read from an empty list.
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].text, expected);
    QCOMPARE(prompter.shown[0].caption, QString("错误提示"));
    QVERIFY(!tdm.isConnected());
    QCOMPARE(m_initVarCalls, 0);
    // Nothing was created in place of the missing file.
    QVERIFY(!QFile::exists(folder.path() + "data/没有的账套.db"));
}

void TestDataModule::notAnAccountSet_data()
{
    QTest::addColumn<QByteArray>("content"); // "<foreign>": an SQLite file of another program
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("text file") << QByteArray("名称,数量\n螺丝,10\n");
    QTest::newRow("other program's database") << QByteArray("<foreign>");
}

void TestDataModule::notAnAccountSet()
{
    QFETCH(QByteArray, content);
    TestDb::ProgramFolder folder;
    const QString file = folder.path() + "data/别的文件.db";
    // No account set is added here, so the test makes sure that the data folder exists.
    QVERIFY(QDir().mkpath(folder.path() + "data"));
    if (content == "<foreign>") {
        {
            // Both the handle and the query have to be gone before removeDatabase(), which
            // otherwise warns that the connection is still in use. The inner block ends their
            // life.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // SQLite leaves a new file empty until something is written. The table turns it into a
            // valid database that merely lacks this program's schema.
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE notes (id INTEGER, text TEXT)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("foreign");
    } else {
        // Leaving the block closes f and flushes the content before it is read back below.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The lambda closes its file before the Tdm starts. These bytes are compared at the end,
    // because a refused file must stay exactly as it was.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    vars().DBType = 326;
    vars().CurDBName = "别的文件";
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::SingleUserFailed);
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].text, QString("文件“%1”不是本程序的账套文件，不能打开。").arg(file));
    QVERIFY(!tdm.isConnected());
    QCOMPARE(m_initVarCalls, 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestDataModule::unknownMode()
{
    TestDb::ProgramFolder folder;
    folder.addAccountSet("默认账套");
    // The set exists and its name is valid, so only the mode value can make this open fail.
    vars().DBType = 100;
    vars().CurDBName = "默认账套";
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::UnknownMode);
    QCOMPARE(prompter.shown.size(), 1);
    QVERIFY(prompter.shown[0].text.contains("DBType"));
    QVERIFY(!tdm.isConnected());
}

void TestDataModule::settingsFailureStillConnects()
{
    TestDb::ProgramFolder folder;
    folder.addAccountSet("默认账套");
    vars().DBType = 326;
    vars().CurDBName = "默认账套";
    // Takes the place of the counting hook. DataModuleCreate has to catch the error, show its text
    // and still report Connected.
    Tdm::setInitVarFunction([](Tdm &) { throw DbError("设置读取失败"); });
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::Connected);
    QCOMPARE(prompter.lastText(), QString("设置读取失败"));
    QVERIFY(tdm.isConnected());
}

// QVERIFY expands to a plain return, so this helper must return void. A failed save marks the test
// as failed but does not stop the caller.
static void writeServerConfig(const QString &folder, const QString &serverIp, int port)
{
    const TestDb::PgLogin pg = TestDb::pgLogin();
    IniFile ini(folder + "SysSet.ini");
    ini.writeString("Servercfg", "LinkFlag", "1");
    ini.writeString("Servercfg", "ServerIP", serverIp);
    ini.writeString("Servercfg", "ServerPort", QString::number(port));
    ini.writeString("Servercfg", "LoginNetName", pg.user);
    ini.writeString("Servercfg", "PWD", "");
    QVERIFY(ini.save());
}

void TestDataModule::networkedConnects()
{
    VANTREL_REQUIRE_PG();
    const QString dbName = TestDb::uniqueName("dmcreate");
    {
        // The query keeps the setup connection in use, so it lives in its own block and is gone
        // before Connections::remove(). A database default applies to sessions started later,
        // which includes the one the Tdm opens.
        QSqlQuery q(TestDb::createPostgres("setup", dbName));
        // A server default that long statistics would run into.
        QVERIFY(q.exec("ALTER DATABASE " + dbName + " SET statement_timeout = '5s'"));
    }
    Connections::remove("setup");
    {
        // PostgreSQL refuses to drop a database that still has sessions, so the Tdm lives in an
        // inner block that ends before dropPostgres().
        TestDb::ProgramFolder folder;
        const TestDb::PgLogin pg = TestDb::pgLogin();
        writeServerConfig(folder.path(), pg.host, pg.port);
        vars().DBType = 929;
        // The blanks check that the name is trimmed for the server as well.
        vars().CurDBName = ' ' + dbName + ' ';
        ScriptedPrompter prompter;
        Tdm tdm;
        const Tdm::CreateResult result = tdm.DataModuleCreate();
        // Checked before the result, so that a failed connect prints its message and not just a
        // differing enum value.
        QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.lastText()));
        QCOMPARE(result, Tdm::CreateResult::Connected);
        QVERIFY(!tdm.dialect().isSQLite());
        QCOMPARE(m_initVarCalls, 1);
        // In PostgreSQL 0 means no limit, so the module's session must have overridden the 5s
        // default.
        QCOMPARE(Sql::scalar(tdm.ADOCon(), "SELECT current_setting('statement_timeout')").toString(), QString("0"));
        // No clock is set here and the rest of the number depends on today's date, so only the
        // prefix is compared.
        QCOMPARE(tdm.GetBillCode("SXCH", "BillCode", "CK.").left(3), QString("CK."));
    }
    TestDb::dropPostgres(dbName);
}

void TestDataModule::networkedWrongDatabase()
{
    VANTREL_REQUIRE_PG();
    TestDb::ProgramFolder folder;
    const TestDb::PgLogin pg = TestDb::pgLogin();
    writeServerConfig(folder.path(), pg.host, pg.port);
    vars().DBType = 929;
    vars().CurDBName = "no_such_set";
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::NetworkedFailed);
    QCOMPARE(prompter.shown.size(), 1);
    // The fixed text fills the first line. The detail after the line break has to name the
    // database that could not be opened.
    QVERIFY(prompter.shown[0].text.startsWith(Tdm::RemoteServerFailedText + '\n'));
    QVERIFY(prompter.shown[0].text.contains("no_such_set"));
    QVERIFY(!tdm.isConnected());
    QCOMPARE(m_initVarCalls, 0);
}

void TestDataModule::compressMissingFile()
{
    TestDb::ProgramFolder folder;
    folder.addAccountSet("默认账套");
    vars().DBType = 326;
    vars().CurDBName = "默认账套";
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::Connected);
    // Opened first to show that a refused compaction leaves open datasets alone.
    tdm.dsQryUser->open();
    QVERIFY(!tdm.CompressDB(folder.path() + "data/没有的账套.db"));
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(tdm.isConnected());
    QVERIFY(tdm.dsQryUser->isOpen());
}

void TestDataModule::compressLiveFile()
{
    TestDb::ProgramFolder folder;
    const QString file = folder.addAccountSet("默认账套");
    vars().DBType = 326;
    vars().CurDBName = "默认账套";
    ScriptedPrompter prompter;
    Tdm tdm;
    QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::Connected);
    // Copies of a QSqlDatabase share one connection. This one is used again after CompressDB, so
    // the connection must work under the same handle afterwards.
    const QSqlDatabase db = tdm.ADOCon();
    // 400 notes of 500 characters are about 200 KB. Deleting 399 of the rows leaves whole pages
    // free, while the file itself keeps its size.
    for (int i = 0; i < 400; ++i)
        Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpNote) VALUES (?, ?)",
                  {QString("S%1").arg(i, 5, 10, QChar('0')), QString(500, 'x')});
    Sql::exec(db, "DELETE FROM ZlSpInfo WHERE SpCode <> 'S00007'");
    // Proves that there is space to reclaim; otherwise the size comparison below would say
    // nothing.
    QVERIFY(Sql::scalar(db, "PRAGMA freelist_count").toInt() > 0);
    const qint64 before = QFileInfo(file).size();
    tdm.dsQrySp->open(); // a dataset still reading must not block it

    QVERIFY(tdm.CompressDB(file));
    QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.lastText()));
    QCOMPARE(Sql::scalar(db, "PRAGMA freelist_count").toInt(), 0);
    QVERIFY(QFileInfo(file).size() < before);
    // Same file, same data, connection still usable; nothing left beside it.
    QVERIFY(tdm.isConnected());
    QCOMPARE(Sql::scalar(db, "SELECT SpCode FROM ZlSpInfo").toString(), QString("S00007"));
    QCOMPARE(QDir(folder.path() + "data").entryList(QDir::Files), QStringList{"默认账套.db"});
}

// Runs on a QCoreApplication without any GUI. The moc include is needed because the Q_OBJECT class
// is defined in a source file.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
