// The settings window's pages, the clearing of data for a fresh start and
// the SQL console, on both back ends where a database is involved.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "admin/initsys.h"
#include "admin/sqlconsole.h"
#include "admin/syssetstore.h"
#include "admintestdb.h"
#include "common/inifile.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "support/testdb.h"

// Tests the store functions behind the settings pages, the clearing and the SQL console without
// any window. init() gives each test fresh program variables and no settings file, but does not
// itself refill the tables. A test that depends on certain rows therefore writes or deletes them
// first, or compares with counts taken at its start.
class TestAdminStore : public QObject
{
    Q_OBJECT

private slots:
    // Rows added here form Qt Test's global data table: each test function runs once per row, and
    // one with its own data runs once per combination.
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void cleanupTestCase();
    void init();

    void companyIsUpdated();
    void emptyCompanyTableGetsItsRow();
    void failedCompanySaveKeepsVariables();

    void floatPlaces_data();
    void floatPlaces();
    void missingCountSetShowsReadDefault();
    void fontSize_data();
    void fontSize();
    void userSettingsKeepHiddenKeys();
    void unwritableSettingsChangeNothing();

    void clearingEmptiesTickedItems();
    void failingItemKeepsItsTables();
    void unlistedTablesAreNeverTouched();

    void updateModeStopsAtFirstFailingLine_data();
    void updateModeStopsAtFirstFailingLine();
    void queryModeRunsWholeText();
    void sqlFiles_data();
    void sqlFiles();

private:
    // For statements that yield a single number, mostly row counts.
    int count(const QString &sql) { return Sql::scalar(m_db, sql).toInt(); }
    void addBusinessRows();
    IniFile settings() const;

    std::unique_ptr<AdminTestDb> m_dbs;
    // The connection of the back end under test, set anew by init().
    QSqlDatabase m_db;
    QTemporaryDir m_dir;
    QString m_appPath;
};

void TestAdminStore::initTestCase()
{
    m_dbs = std::make_unique<AdminTestDb>(QStringLiteral("adminstore"));
    // The closing slash matters, because the tests append names such as "Backup" directly.
    m_appPath = m_dir.path() + u'/';
}

void TestAdminStore::cleanupTestCase()
{
    // The copy of the connection is let go before the object it came from is destroyed, as Qt
    // expects no copies in use when a connection is removed.
    m_db = QSqlDatabase();
    m_dbs.reset();
}

void TestAdminStore::init()
{
    VANTREL_USE_BACKEND(*m_dbs);
    m_db = m_dbs->db();
    // The variables are global to the program, so values from the previous test would leak into
    // this one. AppPath has to be set after the reset, which clears it.
    vars() = ProgramVars();
    vars().AppPath = m_appPath;
    // Without the file, a test that writes no settings of its own sees the read defaults.
    QFile::remove(SysSettings::settingsFile(m_appPath));
}

// Builds a new IniFile on each call, so the tests compare what a save left on disk and not what is
// held in memory.
IniFile TestAdminStore::settings() const
{
    return IniFile(SysSettings::settingsFile(m_appPath));
}

// Saving must reach both the table and the program variables, with the blanks around the name
// removed in both.
void TestAdminStore::companyIsUpdated()
{
    // Taken before the save: the row count must stay the same, which shows that the existing row
    // was updated and no second one added.
    const int rows = count("SELECT count(*) FROM ZlCompany");
    SysSetStore::CompanyInfo info;
    info.CompanyName = " 星光贸易 ";
    info.CompanyAddr = "长安街 1 号";
    info.CompanyMan = "王经理";
    info.CompanyPhone = "010-1234";
    info.CompanyFax = "010-5678";
    info.CompanyYB = "100000";
    info.CompanyEMail = "wang@example.com";
    info.CompanyUrl = "example.com";
    // The apostrophe would end a string literal if the text were pasted into the statement, so it
    // has to come back unchanged.
    info.CompanyNote = "它's 描述";
    SysSetStore::saveCompany(m_db, info);

    QCOMPARE(count("SELECT count(*) FROM ZlCompany"), rows);
    const SysSetStore::CompanyInfo read = SysSetStore::loadCompany(m_db);
    QCOMPARE(read.CompanyName, QString("星光贸易"));
    QCOMPARE(read.CompanyNote, QString("它's 描述"));
    QCOMPARE(read.CompanyYB, QString("100000"));
    QCOMPARE(read.CompanyUrl, QString("example.com"));
    QCOMPARE(vars().CompanyName, QString("星光贸易"));
    QCOMPARE(vars().CompanyEmail, QString("wang@example.com"));
    QCOMPARE(vars().CompanyFax, QString("010-5678"));
}

void TestAdminStore::emptyCompanyTableGetsItsRow()
{
    Sql::exec(m_db, "DELETE FROM ZlCompany");
    // Loading from an empty table gives empty fields instead of an error.
    QCOMPARE(SysSetStore::loadCompany(m_db).CompanyName, QString());
    SysSetStore::CompanyInfo info;
    info.CompanyName = "新公司";
    SysSetStore::saveCompany(m_db, info);
    // An update alone would match no row here, so the save has to insert one.
    QCOMPARE(count("SELECT count(*) FROM ZlCompany"), 1);
    QCOMPARE(SysSetStore::loadCompany(m_db).CompanyName, QString("新公司"));
    // A second save updates that row.
    info.CompanyName = "改名公司";
    SysSetStore::saveCompany(m_db, info);
    QCOMPARE(count("SELECT count(*) FROM ZlCompany"), 1);
    QCOMPARE(SysSetStore::loadCompany(m_db).CompanyName, QString("改名公司"));
}

// Checks the order inside saveCompany(): the variables may change only once the database has taken
// the new values.
void TestAdminStore::failedCompanySaveKeepsVariables()
{
    vars().CompanyName = "旧名";
    // Only updates are refused, so this relies on ZlCompany holding a row for the save to update.
    AdminTestDb::refuse(m_db, "ZlCompany", "UPDATE");
    SysSetStore::CompanyInfo info;
    info.CompanyName = "新名";
    QVERIFY_THROWS_EXCEPTION(DbError, SysSetStore::saveCompany(m_db, info));
    // Removed before the comparisons, since a failing one returns at once and would leave the
    // trigger to later tests.
    AdminTestDb::dropRefusal(m_db, "ZlCompany", "UPDATE");
    QCOMPARE(vars().CompanyName, QString("旧名"));
    QVERIFY(SysSetStore::loadCompany(m_db).CompanyName != "新名");
}

// The mask has one zero after the point for each place; with no places the point itself stays, as
// in "0.".
void TestAdminStore::floatPlaces_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("mask");
    QTest::newRow("none") << 0 << "0.";
    QTest::newRow("two") << 2 << "0.00";
    QTest::newRow("eight") << 8 << "0.00000000";
}

void TestAdminStore::floatPlaces()
{
    QFETCH(int, places);
    QFETCH(QString, mask);
    QString error;
    // All three settings get the same number, so one mask serves for all the comparisons.
    QVERIFY(SysSetStore::saveFloatPlaces({places, places, places}, &error));
    const IniFile ini = settings();
    QCOMPARE(ini.readString("FloatSet", "PriceSet"), mask);
    QCOMPARE(ini.readString("FloatSet", "CountSet"), mask);
    QCOMPARE(ini.readString("FloatSet", "MoneySet"), mask);
    QCOMPARE(vars().CountSet, mask);
    // The way back counts the places in the stored mask, so "0.00" has to read as 2.
    const SysSetStore::FloatPlaces read = SysSetStore::loadFloatPlaces();
    QCOMPARE(read.price, places);
    QCOMPARE(read.count, places);
    QCOMPARE(read.money, places);
}

void TestAdminStore::missingCountSetShowsReadDefault()
{
    // Start-up reads a missing CountSet as "0.00"; the page must show the same.
    IniFile ini(SysSettings::settingsFile(m_appPath));
    // Only PriceSet is written, so the FloatSet section exists but lacks CountSet.
    ini.writeString("FloatSet", "PriceSet", "0.000");
    QVERIFY(ini.save());
    // A separate set of variables takes the start-up values, leaving the global ones alone.
    ProgramVars started;
    SysSettings::loadSettings(m_appPath, started);
    const SysSetStore::FloatPlaces page = SysSetStore::loadFloatPlaces();
    QCOMPARE(page.price, 3);
    // The first comparison ties the page to start-up, the second fixes the value, since both could
    // agree on a wrong one.
    QCOMPARE(page.count, SysSettings::MaskDecimals(started.CountSet));
    QCOMPARE(page.count, 2);
}

// Sizes run from 8 to 22, and anything else falls back to 8 rather than to the nearest end: "23"
// is stored as 8, not 22.
void TestAdminStore::fontSize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("not a number") << "abc" << 8;
    QTest::newRow("below the list") << "7" << 8;
    QTest::newRow("above the list") << "23" << 8;
    QTest::newRow("largest") << "22" << 22;
    QTest::newRow("with spaces") << " 12 " << 12;
    QTest::newRow("empty") << "" << 8;
}

void TestAdminStore::fontSize()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    // Starts from the loaded settings, so the font size is the only value that changes.
    ProgramVars v = SysSetStore::loadUserSettings();
    v.FontSize = SysSetStore::fontSizeFromText(typed);
    QString error;
    QVERIFY(SysSetStore::saveUserSettings(v, &error));
    // The default of -1 tells a key that was not written from every expected size.
    QCOMPARE(settings().readInteger("SysSet", "FontSize", -1), stored);
    QCOMPARE(vars().FontSize, stored);
}

// The page writes only some of the keys in its section; the others must survive a save untouched.
void TestAdminStore::userSettingsKeepHiddenKeys()
{
    IniFile ini(SysSettings::settingsFile(m_appPath));
    ini.writeInteger("SysSet", "ShowBlue", 1);
    // A value other than 0 or 1 also shows that the number is kept as it is and not reduced to on
    // or off.
    ini.writeInteger("SysSet", "ShowGreen", 5);
    ini.writeString("SysSet", "LastLoginUser", "bob");
    QVERIFY(ini.save());

    ProgramVars v = SysSetStore::loadUserSettings();
    QCOMPARE(v.AutoSpCode, 1); // read default
    // No AutoDir was written, so the default folder below AppPath is expected.
    QCOMPARE(v.AutoDir, m_appPath + "Backup");
    QCOMPARE(SysSetStore::defaultBackupFolder(), m_appPath + "Backup");
    v.OutIfTip = 1;
    v.AutoDir = "  /srv/backup  ";
    v.IME = " fcitx ";
    // Set directly, past fontSizeFromText(), so the 8 expected below shows that the save checks
    // the range itself.
    v.FontSize = 40;
    QString error;
    QVERIFY(SysSetStore::saveUserSettings(v, &error));

    // Read only after the save, so that it holds the new contents of the file.
    const IniFile after = settings();
    QCOMPARE(after.readInteger("SysSet", "ShowBlue", -1), 1);
    QCOMPARE(after.readInteger("SysSet", "ShowGreen", -1), 5);
    QCOMPARE(after.readString("SysSet", "LastLoginUser"), QString("bob"));
    QCOMPARE(after.readInteger("SysSet", "OutIfTip", -1), 1);
    QCOMPARE(after.readString("SysSet", "AutoDir"), QString("/srv/backup"));
    QCOMPARE(after.readString("SysSet", "IME"), QString("fcitx"));
    QCOMPARE(after.readInteger("SysSet", "FontSize", -1), 8);
    QCOMPARE(vars().AutoDir, QString("/srv/backup"));
    QCOMPARE(vars().OutIfTip, 1);
}

void TestAdminStore::unwritableSettingsChangeNothing()
{
    // The folder does not exist, so the settings file cannot be created in it.
    vars().AppPath = m_appPath + "missing/folder/";
    vars().PriceSet = "0.00";
    vars().OutIfTip = 0;
    QString error;
    QVERIFY(!SysSetStore::saveFloatPlaces({4, 4, 4}, &error));
    QVERIFY(!error.isEmpty());
    // A failed save must leave the running program on its old values, or it would differ from the
    // file until the next start.
    QCOMPARE(vars().PriceSet, QString("0.00"));
    // A copy, so that setting OutIfTip here does not touch the global value that is compared
    // below.
    ProgramVars v = vars();
    v.OutIfTip = 1;
    QVERIFY(!SysSetStore::saveUserSettings(v, &error));
    QCOMPARE(vars().OutIfTip, 0);
}

// Leaves exactly one row in each of these tables. It deletes first, so a test can call it again
// after a clearing. The product gets figures other than zero, so that a stock reset is visible.
void TestAdminStore::addBusinessRows()
{
    for (const char *sql : {
             "DELETE FROM ZlEmployee", "DELETE FROM ZlCustom", "DELETE FROM ZlSpClass", "DELETE FROM ZlSpInfo",
             "DELETE FROM SXCH", "DELETE FROM SXCH_2", "DELETE FROM KCPD", "DELETE FROM KCPD_2",
             "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00001', '李四')",
             "INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K00001', '客户甲')",
             "INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '文具')",
             "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice, SpCosQty) VALUES ('S00001', '铅笔', 5, 10, 2)",
             "INSERT INTO SXCH (BillCode, BillType) VALUES ('CK.20240101-00001', 1)",
             "INSERT INTO SXCH_2 (BillCode, SH, SpCode) VALUES ('CK.20240101-00001', 1, 'S00001')",
             "INSERT INTO KCPD (BillCode) VALUES ('PD.20240101-00001')",
             "INSERT INTO KCPD_2 (BillCode, SH, SpCode) VALUES ('PD.20240101-00001', 1, 'S00001')"})
        AdminTestDb::run(m_db, QString::fromUtf8(sql));
}

void TestAdminStore::clearingEmptiesTickedItems()
{
    addBusinessRows();
    QList<InitSys::ClearItem> items = InitSys::defaultItems();
    // The tests address the items by position, so the number of items and the text at position 4
    // are fixed first.
    QCOMPARE(items.size(), 7);
    QCOMPARE(items[4].text, QString("清空库存表"));
    // A status from an earlier run must not survive: items that are not ticked are expected to end
    // with an empty one.
    for (InitSys::ClearItem &item : items)
        item.status = "old";
    // Products and the stock reset together: the reset then changes nothing.
    items[3].checked = items[4].checked = items[6].checked = true;
    // The callback reports every position in order, ticked or not.
    QList<int> visited;
    InitSys::RunClearing(m_db, items, [&visited](int i) { visited << i; });

    QCOMPARE(visited, QList<int>({0, 1, 2, 3, 4, 5, 6}));
    QStringList statuses;
    for (const InitSys::ClearItem &item : items)
        statuses << item.status;
    QCOMPARE(statuses, QStringList({"", "", "", "已清除", "已清除", "", "已清除"}));
    QCOMPARE(count("SELECT count(*) FROM ZlSpInfo"), 0);
    QCOMPARE(count("SELECT count(*) FROM KCPD") + count("SELECT count(*) FROM KCPD_2"), 0);
    QCOMPARE(count("SELECT count(*) FROM ZlEmployee"), 1);
    // Item 5, the stock bills, was not ticked, so their line is still there.
    QCOMPARE(count("SELECT count(*) FROM SXCH_2"), 1);

    // The stock reset alone keeps the products and zeroes their figures.
    addBusinessRows();
    // A fresh list, because the old one still has its ticks and statuses.
    items = InitSys::defaultItems();
    items[4].checked = true;
    InitSys::RunClearing(m_db, items);
    QCOMPARE(count("SELECT count(*) FROM ZlSpInfo"), 1);
    // The three figures were 5, 10 and 2 before, so a match means that the reset set each of them
    // to zero.
    QCOMPARE(count("SELECT count(*) FROM ZlSpInfo WHERE SpCount = 0 AND SpCosPrice = 0 AND SpCosQty = 0"), 1);
}

// Each item stands or falls as a whole: a failure undoes that item's deletions and does not stop
// the items after it.
void TestAdminStore::failingItemKeepsItsTables()
{
    addBusinessRows();
    // The bills' lines go first; a refusal on the bills themselves must
    // bring the lines back.
    AdminTestDb::refuse(m_db, "SXCH", "DELETE");
    QList<InitSys::ClearItem> items = InitSys::defaultItems();
    for (InitSys::ClearItem &item : items)
        item.checked = true;
    // The failure shows up as a status and not as an exception, which would end the test here.
    InitSys::RunClearing(m_db, items);
    AdminTestDb::dropRefusal(m_db, "SXCH", "DELETE");

    QCOMPARE(items[5].status, QString("已失败"));
    QCOMPARE(count("SELECT count(*) FROM SXCH"), 1);
    // The line row being there again shows that its deletion was rolled back with the failed one.
    QCOMPARE(count("SELECT count(*) FROM SXCH_2"), 1);
    // The items before and after it ran.
    QCOMPARE(items[0].status, QString("已清除"));
    QCOMPARE(items[6].status, QString("已清除"));
    QCOMPARE(count("SELECT count(*) FROM ZlEmployee"), 0);
    QCOMPARE(count("SELECT count(*) FROM KCPD_2"), 0);
}

// Even with every item ticked, users, their rights, the company and the reports must keep their
// rows.
void TestAdminStore::unlistedTablesAreNeverTouched()
{
    const int users = count("SELECT count(*) FROM ZlUserInfo");
    const int rights = count("SELECT count(*) FROM ZlUserModule");
    const int company = count("SELECT count(*) FROM ZlCompany");
    const int reports = count("SELECT count(*) FROM ZlReport");
    QList<InitSys::ClearItem> items = InitSys::defaultItems();
    for (InitSys::ClearItem &item : items)
        item.checked = true;
    InitSys::RunClearing(m_db, items);
    QCOMPARE(count("SELECT count(*) FROM ZlUserInfo"), users);
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule"), rights);
    QCOMPARE(count("SELECT count(*) FROM ZlCompany"), company);
    QCOMPARE(count("SELECT count(*) FROM ZlReport"), reports);
}

// failedLine counts from 1 and is 0 when every line ran; employees lists the codes in the table
// afterwards.
void TestAdminStore::updateModeStopsAtFirstFailingLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("failedLine");
    QTest::addColumn<QStringList>("employees");

    QTest::newRow("second of three fails")
        << "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', 'a')\n"
           "INSERT INTO NoSuchTable VALUES (1)\n"
           "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E3', 'c')"
        << false << 2 << QStringList({"E1"});
    QTest::newRow("blank lines are skipped and counted")
        << "\n  INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', 'a')  \r\n\n   \n"
           "UPDATE ZlEmployee SET EmpName = 'b' WHERE EmpCode = 'E1'\n"
           "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', 'dup')\n"
        << false << 6 << QStringList({"E1"});
    QTest::newRow("all lines run")
        << "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', 'a')\n"
           "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E2', 'b')"
        << true << 0 << QStringList({"E1", "E2"});
    // The first line is no complete statement, so it fails by itself and nothing is inserted.
    QTest::newRow("a statement over two lines is sent line by line")
        << "INSERT INTO ZlEmployee (EmpCode, EmpName)\nVALUES ('E1', 'a')" << false << 1 << QStringList();
}

void TestAdminStore::updateModeStopsAtFirstFailingLine()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, failedLine);
    QFETCH(QStringList, employees);
    // The rows of the previous data set would otherwise mix with the expected codes.
    AdminTestDb::run(m_db, "DELETE FROM ZlEmployee");

    const SqlConsole::UpdateOutcome outcome = SqlConsole::runUpdate(m_db, text);
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.failedLine, failedLine);
    if (!ok) {
        QVERIFY(!outcome.error.isEmpty());
        // The message has to name the failing line, so that the operator can find it in the text.
        QVERIFY(SqlConsole::failureText(outcome).startsWith(QString("更新失败：第%1行：").arg(failedLine)));
    }
    QStringList seen;
    // Sorted, so the comparison does not depend on the order in which the database returns the
    // rows.
    QSqlQuery q = Sql::exec(m_db, "SELECT EmpCode FROM ZlEmployee ORDER BY EmpCode");
    while (q.next())
        seen << q.value(0).toString();
    QCOMPARE(seen, employees);
}

// Unlike update mode, query mode sends the text as one statement, so a SELECT may run over several
// lines. Errors are thrown here, while runUpdate() returns them in its outcome.
void TestAdminStore::queryModeRunsWholeText()
{
    QSqlQuery rows = SqlConsole::runQuery(m_db, "  SELECT UserCode,\n       UserName\n  FROM ZlUserInfo\n"
                                                "  WHERE UserCode = 'admin'\n");
    QVERIFY(rows.isSelect());
    QVERIFY(rows.next());
    QCOMPARE(rows.value(1).toString(), QString("超级管理员"));

    AdminTestDb::run(m_db, "DELETE FROM ZlEmployee");
    AdminTestDb::run(m_db, "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', 'a')");
    AdminTestDb::run(m_db, "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E2', 'b')");
    QSqlQuery update = SqlConsole::runQuery(m_db, "UPDATE ZlEmployee SET EmpName = 'x'");
    // isSelect() tells a result set from a plain count of changed rows; without a WHERE clause
    // both employees are changed.
    QVERIFY(!update.isSelect());
    QCOMPARE(update.numRowsAffected(), 2);

    QVERIFY_THROWS_EXCEPTION(DbError, SqlConsole::runQuery(m_db, "SELECT * FROM NoSuchTable"));
}

void TestAdminStore::sqlFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The Chinese product name makes the encoding matter, since ASCII text has the same bytes in
    // all three files.
    const QString text = "SELECT * FROM ZlSpInfo WHERE SpName = '铅笔'\nDELETE FROM ZlEmployee\n";
    QTest::newRow("utf-8") << text.toUtf8() << text;
    // The expected text is the plain one, so the reader has to drop the BOM and turn CRLF into a
    // single line feed.
    QTest::newRow("utf-8 with BOM and CRLF")
        << QByteArray("\xEF\xBB\xBF") + QString(text).replace("\n", "\r\n").toUtf8() << text;
    // The name's GB18030 bytes are not valid UTF-8, which lets a reader tell the two encodings
    // apart.
    QStringEncoder gb("GB18030");
    QTest::newRow("gb18030 of older files") << QByteArray(gb.encode(text)) << text;
}

void TestAdminStore::sqlFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath("script.sql");
    QFile f(path);
    // The data sets share one path, so the previous contents are cut off first.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closing flushes the bytes to disk before the file is read back.
    f.close();
    // The substitute text turns a failed read into an ordinary mismatch instead of an access to an
    // empty optional.
    QCOMPARE(SqlConsole::readSqlFile(path).value_or("<none>"), text);

    QString error;
    // A missing file gives no text but an error that names the file.
    QVERIFY(!SqlConsole::readSqlFile(m_dir.filePath("missing.sql"), &error));
    QVERIFY(error.contains("missing.sql"));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAdminStore)
#include "tst_adminstore.moc"
