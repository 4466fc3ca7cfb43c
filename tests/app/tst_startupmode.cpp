/*
 * Runs the startup decision and the port parser over tables of inputs. Each _data slot fills the
 * rows, and the slot of the same name fetches one row at a time, calls the function under test and
 * compares the result. For the startup mode, the ini text goes into an IniFile in memory, so no
 * file on disk takes part. In the rows, the chooser is expected exactly where the resulting
 * MultiDB is 929, and a DBType counts as known when it is 326 or 929.
 */
#include <QTest>

#include "data/serverlogin.h"
#include "app/startupmode.h"
#include "common/inifile.h"

// Which storage mode and whether the chooser: decided from SysSet.ini alone.
class TestStartupMode : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void port_data();
    void port();
};

void TestStartupMode::decide_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("multiDb");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<bool>("known");

    QTest::newRow("no file") << false << QString() << 326 << 326 << false << true;
    QTest::newRow("empty file") << true << QString() << 326 << 326 << false << true;
    QTest::newRow("only Servercfg, keys there ignored")
        << true << "[Servercfg]\nMultiDB=929\nDBType=929\nServerIP=1.2.3.4\n" << 326 << 326 << false << true;
    QTest::newRow("section without the keys") << true << "[SysSet]\nIfLogin=1\n" << 326 << 326 << false << true;
    QTest::newRow("both 326") << true << "[SysSet]\nMultiDB=326\nDBType=326\n" << 326 << 326 << false << true;
    QTest::newRow("MultiDB 929, DBType 326: file chooser")
        << true << "[SysSet]\nMultiDB=929\nDBType=326\n" << 929 << 326 << true << true;
    // DBType wins over a contradicting MultiDB: 326 and 929 in the text come back as 929 and 929,
    // which also brings up the chooser.
    QTest::newRow("DBType 929 forces MultiDB")
        << true << "[SysSet]\nMultiDB=326\nDBType=929\n" << 929 << 929 << true << true;
    QTest::newRow("DBType 929, no MultiDB") << true << "[SysSet]\nDBType=929\n" << 929 << 929 << true << true;
    QTest::newRow("both 929") << true << "[SysSet]\nMultiDB=929\nDBType=929\n" << 929 << 929 << true << true;
    QTest::newRow("names in other case") << true << "[sysset]\nmultidb=929\ndbtype=326\n" << 929 << 326 << true << true;
    QTest::newRow("non-numeric values default") << true << "[SysSet]\nMultiDB=abc\nDBType=\n" << 326 << 326 << false << true;
    // A readable number is kept even when it is neither 326 nor 929; only unreadable text falls
    // back to 326.
    QTest::newRow("MultiDB other value") << true << "[SysSet]\nMultiDB=1\nDBType=326\n" << 1 << 326 << false << true;
    QTest::newRow("DBType unknown") << true << "[SysSet]\nMultiDB=326\nDBType=5\n" << 326 << 5 << false << false;
    // The two answers are independent: the chooser follows MultiDB even though DBType 5 is not
    // known.
    QTest::newRow("DBType unknown, MultiDB 929") << true << "[SysSet]\nMultiDB=929\nDBType=5\n" << 929 << 5 << true << false;
}

void TestStartupMode::decide()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, text);
    QFETCH(int, multiDb);
    QFETCH(int, dbType);
    QFETCH(bool, chooser);
    QFETCH(bool, known);

    IniFile ini;
    // An IniFile that was never given any text stands for the missing file.
    if (fileExists)
        ini.fromText(text);
    const StartupMode mode = decideStartupMode(ini);
    QCOMPARE(mode.MultiDB, multiDb);
    QCOMPARE(mode.DBType, dbType);
    QCOMPARE(mode.showChooser, chooser);
    QCOMPARE(mode.knownDbType(), known);
}

void TestStartupMode::port_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("postgres") << "5432" << 5432;
    QTest::newRow("spaces") << " 6543 " << 6543;
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("highest") << "65535" << 65535;
    // 0 is the answer for every text here that is not a port from 1 to 65535, so the caller cannot
    // tell a typed 0 from an unusable text.
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("too high") << "65536" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "54a" << 0;
    QTest::newRow("negative") << "-5" << 0;
}

void TestStartupMode::port()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(parseServerPort(text), port);
}

QTEST_GUILESS_MAIN(TestStartupMode)
#include "tst_startupmode.moc"
