/*
 * Checks how settings travel between the INI file, the ZlCompany table and a ProgramVars. Loading
 * fills the ProgramVars it is given, or the program-wide vars() when there is none. Writing stores
 * a group of keys in the file below vars().AppPath and, only if that succeeds, takes the same keys
 * over into vars(). Before each test or data row, init removes the file and resets vars(), so no
 * test builds on another. Tests with a backend column run against the databases of m_sets, whose
 * rows do survive from test to test.
 */
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "common/inifile.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/serverconfig.h"
#include "data/syssettings.h"
#include "support/twobackends.h"

class TestSysSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void freshInstallation();
    void missingKeysGiveReadDefaults();
    void existingFileIsNotRewritten();
    void keysInAnotherCase();
    void modeIsReadAgain();
    void unwritableFolderStillLoads();

    void company_data();
    void company();
    void emptyCompanyTableKeepsVariables_data();
    void emptyCompanyTableKeepsVariables();
    void failedCompanyQueryThrows();
    void initVarLoadsBoth();

    void writeFloatSet();
    void writeUserSettings();
    void failedWriteChangesNothing();
    void floatMasks_data();
    void floatMasks();
    void inputMethod();

private:
    QString writeFile(const QByteArray &text);

    // One folder serves the whole run and is deleted with the test object; init clears only the
    // settings file in it.
    QTemporaryDir m_dir;
    QString m_appPath;
    // Created once in initTestCase. Tests that read ZlCompany must empty it first, since rows of
    // earlier tests are still there.
    TestDb::TwoBackends m_sets{QStringLiteral("syssettings")};
};

void TestSysSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The closing slash is part of the value, because file and folder names are appended directly,
    // as in m_appPath + "Backup".
    m_appPath = m_dir.path() + u'/';
    m_sets.create();
}

void TestSysSettings::init()
{
    // A file left by an earlier test would be read as an existing installation, and the new-file
    // defaults would never be used.
    QFile::remove(SysSettings::settingsFile(m_appPath));
    vars() = ProgramVars();
    // Has to follow the reset, which clears the path. The write functions and initVar get no path
    // of their own and depend on this one.
    vars().AppPath = m_appPath;
}

QString TestSysSettings::writeFile(const QByteArray &text)
{
    // Replaces any earlier content. The file is opened without text translation, so line ends
    // reach the disk exactly as given, which the byte comparison in existingFileIsNotRewritten
    // needs.
    const QString path = SysSettings::settingsFile(m_appPath);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

void TestSysSettings::freshInstallation()
{
    ProgramVars v;
    SysSettings::loadSettings(m_appPath, v);

    QFile file(SysSettings::settingsFile(m_appPath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole text is compared, so the order of sections and keys and the plain line feeds are
    // fixed too. A new default key has to be added here at its exact place. Only AutoDir depends
    // on the installation folder.
    const QString expected = "[FloatSet]\n"
                             "PriceSet=0.00\n"
                             "CountSet=0.\n"
                             "MoneySet=0.00\n"
                             "[SysSet]\n"
                             "UpdataCnt=0\n"
                             "SavedPopPrint=0\n"
                             "SaveAndSh=0\n"
                             "NotOutStock=0\n"
                             "DefaultEmp=\n"
                             "ShowBlue=0\n"
                             "ShowGreen=0\n"
                             "FontSize=8\n"
                             "SelectPrice=1\n"
                             "IfCosPrice=0\n"
                             "MultiDB=326\n"
                             "OutIfTip=0\n"
                             "IfLogin=0\n"
                             "AutoBackup=0\n"
                             "AutoDir=" + m_appPath + "Backup\n"
                             "FirstRun=0\n"
                             "HelpTip=0\n"
                             "DBType=326\n"
                             "AutoSpCode=1\n"
                             "AutoEmpCode=1\n"
                             "AutoCusCode=1\n"
                             "OutPrice=1\n"
                             "LastLoginUser=admin\n"
                             "ShowZero=0\n"
                             "[Servercfg]\n"
                             "LinkFlag=1\n"
                             "ServerIP=127.0.0.1\n"
                             "LoginNetName=sa\n"
                             "PWD=\n";
    QCOMPARE(QString::fromUtf8(file.readAll()), expected);

    QCOMPARE(v.CountSet, QString("0."));
    QCOMPARE(v.PriceSet, QString("0.00"));
    QCOMPARE(v.MoneySet, QString("0.00"));
    QCOMPARE(v.MultiDB, 326);
    QCOMPARE(v.DBType, 326);
    QCOMPARE(v.FontSize, 8);
    QCOMPARE(v.AutoSpCode, 1);
    QCOMPARE(v.OutPrice, 1);
    QCOMPARE(v.LastLoginUser, QString("admin"));
    QCOMPARE(v.AutoDir, m_appPath + "Backup");
    // IME is not among the keys of a new file, while DefaultEmp is there without a value. Both
    // arrive as empty text, and QString treats null and empty as equal.
    QCOMPARE(v.IME, QString());
    QCOMPARE(v.DefaultEmp, QString());
}

void TestSysSettings::missingKeysGiveReadDefaults()
{
    writeFile("[SysSet]\nFontSize=abc\nShowZero=1\nDefaultEmp=张三\n");
    ProgramVars v;
    // Set to something other than the default, so that the 326 below shows the load overwriting a
    // variable even when the file has no such key.
    v.MultiDB = 929;
    SysSettings::loadSettings(m_appPath, v);
    QCOMPARE(v.CountSet, QString("0.00")); // not the "0." of a new file
    QCOMPARE(v.PriceSet, QString("0.00"));
    QCOMPARE(v.MoneySet, QString("0.00"));
    QCOMPARE(v.FontSize, 8);               // not a number
    QCOMPARE(v.AutoSpCode, 1);             // new products numbered automatically
    QCOMPARE(v.AutoEmpCode, 1);
    QCOMPARE(v.AutoCusCode, 1);
    QCOMPARE(v.OutPrice, 1);
    QCOMPARE(v.MultiDB, 326);
    QCOMPARE(v.DBType, 326);
    QCOMPARE(v.LastLoginUser, QString("admin"));
    QCOMPARE(v.AutoDir, m_appPath + "Backup");
    QCOMPARE(v.ShowZero, 1);
    QCOMPARE(v.DefaultEmp, QString("张三"));
    QCOMPARE(v.SaveAndSh, 0);
}

void TestSysSettings::existingFileIsNotRewritten()
{
    // The CRLF line ends and the absent sections make a rewrite visible: the file must come back
    // byte for byte, with no defaults added, although the load itself uses them.
    const QByteArray text = "[Servercfg]\r\nServerIP=10.0.0.2\r\n";
    const QString path = writeFile(text);
    ProgramVars v;
    SysSettings::loadSettings(m_appPath, v);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
    QCOMPARE(v.CountSet, QString("0.00"));
}

void TestSysSettings::keysInAnotherCase()
{
    // Sections and keys both differ in case from the usual spelling. A lookup that minded case
    // would miss them and give the defaults 1, 8 and "0.00" instead of 0, 12 and "0.000".
    writeFile("[sysset]\nautospcode=0\nFONTSIZE=12\n[floatset]\ncountset=0.000\n[SERVERCFG]\nServerIp=10.1.1.1\n");
    ProgramVars v;
    SysSettings::loadSettings(m_appPath, v);
    QCOMPARE(v.AutoSpCode, 0);
    QCOMPARE(v.FontSize, 12);
    QCOMPARE(v.CountSet, QString("0.000"));
    const ServerConfig server = ServerConfig::read(IniFile(SysSettings::settingsFile(m_appPath)));
    QCOMPARE(server.ServerIP, QString("10.1.1.1"));
}

void TestSysSettings::modeIsReadAgain()
{
    // The start-up forces MultiDB to 929 in the networked mode; the load
    // takes both keys from the file again.
    writeFile("[SysSet]\nMultiDB=326\nDBType=929\n");
    // Differs from the file's 326, so a load that kept the forced value would be noticed. The two
    // keys hold different numbers to show that neither is derived from the other.
    vars().MultiDB = 929;
    SysSettings::loadSettings(m_appPath);
    QCOMPARE(vars().MultiDB, 326);
    QCOMPARE(vars().DBType, 929);
}

void TestSysSettings::unwritableFolderStillLoads()
{
    // Several folder levels are missing, so the file cannot be created. The load must neither
    // throw nor create the folders.
    const QString missingFolder = m_appPath + "no/such/folder/";
    ProgramVars v;
    SysSettings::loadSettings(missingFolder, v);
    QVERIFY(!QFile::exists(SysSettings::settingsFile(missingFolder)));
    // "0." is the value of a new file, not the "0.00" for a missing key, so the new-file defaults
    // apply even though they could not be stored.
    QCOMPARE(v.CountSet, QString("0."));
    QCOMPARE(v.AutoDir, missingFolder + "Backup");
}

void TestSysSettings::company_data()
{
    TestDb::TwoBackends::addRows();
}

void TestSysSettings::company()
{
    QFETCH(QString, backend);
    // A false result means there is no back end to test for this row, so the test leaves before it
    // touches a connection.
    if (!m_sets.select(backend))
        return;
    QSqlDatabase db = m_sets.db();
    Sql::exec(db, "DELETE FROM ZlCompany");
    // The blanks around the values are intended: leading, trailing and on both sides. All must be
    // gone after loading, so " 021-1" becomes "021-1".
    Sql::exec(db,
              "INSERT INTO ZlCompany (CompanyName, CompanyAddr, CompanyPhone, CompanyFax, CompanyMan, "
              "CompanyEMail, CompanyNote) VALUES (?, ?, ?, ?, ?, ?, ?)",
              {" 华东商贸 ", "上海 ", " 021-1", "021-2", "李四", " li@example.com ", "note"});
    // A second company row must not replace the values of the first.
    Sql::exec(db, "INSERT INTO ZlCompany (CompanyName) VALUES ('第二行')");

    ProgramVars v;
    SysSettings::loadCompany(db, v);
    QCOMPARE(v.CompanyName, QString("华东商贸"));
    QCOMPARE(v.CompanyAddr, QString("上海"));
    QCOMPARE(v.CompanyPhone, QString("021-1"));
    QCOMPARE(v.CompanyFax, QString("021-2"));
    QCOMPARE(v.CompanyMan, QString("李四"));
    QCOMPARE(v.CompanyEmail, QString("li@example.com"));
}

void TestSysSettings::emptyCompanyTableKeepsVariables_data()
{
    // Qt finds test data by the function's name plus _data, so this test needs its own function
    // even though the rows are the same.
    company_data();
}

void TestSysSettings::emptyCompanyTableKeepsVariables()
{
    QFETCH(QString, backend);
    if (!m_sets.select(backend))
        return;
    QSqlDatabase db = m_sets.db();
    Sql::exec(db, "DELETE FROM ZlCompany");

    ProgramVars fresh;
    SysSettings::loadCompany(db, fresh);
    QCOMPARE(fresh.CompanyName, QString());
    QCOMPARE(fresh.CompanyEmail, QString());

    // The empty variables above look the same whether they were left alone or cleared. A name set
    // beforehand tells the two apart: without a row it has to stay.
    ProgramVars loaded;
    loaded.CompanyName = "旧名称";
    SysSettings::loadCompany(db, loaded);
    QCOMPARE(loaded.CompanyName, QString("旧名称"));
}

void TestSysSettings::failedCompanyQueryThrows()
{
    ProgramVars v;
    // A default-constructed QSqlDatabase has no driver, so the query itself fails. Unlike an empty
    // table, that has to be raised as an error.
    QVERIFY_THROWS_EXCEPTION(DbError, SysSettings::loadCompany(QSqlDatabase(), v));
    QVERIFY(!QFile::exists(SysSettings::settingsFile(m_appPath)));
}

void TestSysSettings::initVarLoadsBoth()
{
    // This test has no backend rows, so it asks for a connection by name instead of going through
    // select.
    QSqlDatabase db = QSqlDatabase::database(m_sets.connectionName(false));
    Sql::exec(db, "DELETE FROM ZlCompany");
    Sql::exec(db, "INSERT INTO ZlCompany (CompanyName) VALUES ('我的公司')");
    SysSettings::initVar(db);
    QCOMPARE(vars().CompanyName, QString("我的公司"));
    QCOMPARE(vars().CountSet, QString("0."));
    // The file name is written out here, which pins down what settingsFile returns in the other
    // tests.
    QVERIFY(QFile::exists(m_appPath + "SysSet.ini"));
}

void TestSysSettings::writeFloatSet()
{
    SysSettings::loadSettings(m_appPath);
    // Starts from a copy of the loaded values, so FontSize is 8 in both places before v changes
    // it.
    ProgramVars v = vars();
    v.PriceSet = "0.0000";
    v.CountSet = "0.000";
    v.MoneySet = "0.";
    v.FontSize = 20; // not a FloatSet key: neither written nor taken over
    QString error;
    QVERIFY(SysSettings::writeFloatSet(v, &error));
    QCOMPARE(vars().PriceSet, QString("0.0000"));
    QCOMPARE(vars().CountSet, QString("0.000"));
    QCOMPARE(vars().MoneySet, QString("0."));
    QCOMPARE(vars().FontSize, 8);

    // Read with a separate IniFile, so these checks see what is on disk and not what vars() holds.
    const IniFile ini(SysSettings::settingsFile(m_appPath));
    QCOMPARE(ini.readString("FloatSet", "PriceSet"), QString("0.0000"));
    QCOMPARE(ini.readString("FloatSet", "CountSet"), QString("0.000"));
    QCOMPARE(ini.readString("FloatSet", "MoneySet"), QString("0."));
    QCOMPARE(ini.readInteger("SysSet", "FontSize", 0), 8);
}

void TestSysSettings::writeUserSettings()
{
    writeFile("[SysSet]\nMultiDB=929\n");
    // Not a copy of loaded settings: fields not set below keep their initial values and are
    // written like that.
    ProgramVars v;
    v.OutIfTip = 1;
    v.AutoBackup = 1;
    // Blanks around the folder and the IME name must be removed in the file and in vars() alike.
    v.AutoDir = "  /srv/backup  ";
    v.FontSize = 14;
    v.AutoSpCode = 0;
    v.SaveAndSh = 1;
    v.IME = " fcitx ";
    v.MultiDB = 1;          // not the operator's: neither written nor taken over
    v.LastLoginUser = "x";
    QVERIFY(SysSettings::writeUserSettings(v));

    const IniFile ini(SysSettings::settingsFile(m_appPath));
    // Keys come in file order. MultiDB was there already and stays first; the others are appended
    // in the order they are written. LastLoginUser is missing because it is not part of this
    // group.
    QCOMPARE(ini.keys("SysSet"),
             QStringList({"MultiDB", "OutIfTip", "IfLogin", "AutoBackup", "AutoDir", "ShowZero", "FontSize",
                          "ShowBlue", "ShowGreen", "IfCosPrice", "NotOutStock", "AutoSpCode", "AutoEmpCode",
                          "AutoCusCode", "OutPrice", "SavedPopPrint", "SaveAndSh", "IME"}));
    QCOMPARE(ini.readInteger("SysSet", "MultiDB", 0), 929);
    QCOMPARE(ini.readString("SysSet", "AutoDir"), QString("/srv/backup"));
    QCOMPARE(ini.readString("SysSet", "IME"), QString("fcitx"));
    QCOMPARE(ini.readInteger("SysSet", "FontSize", 0), 14);

    QCOMPARE(vars().OutIfTip, 1);
    QCOMPARE(vars().AutoDir, QString("/srv/backup"));
    QCOMPARE(vars().IME, QString("fcitx"));
    QCOMPARE(vars().FontSize, 14);
    QCOMPARE(vars().AutoSpCode, 0);
    // Nothing was loaded in this test, so 0 is still the value from init. It shows that neither
    // the 1 in v nor the 929 in the file was taken over.
    QCOMPARE(vars().MultiDB, 0);
    QCOMPARE(vars().LastLoginUser, QString());

    // Read back as the next start would.
    ProgramVars next;
    SysSettings::loadSettings(m_appPath, next);
    QCOMPARE(next.FontSize, 14);
    // A missing key would read back as 1, so 0 can only come from the file.
    QCOMPARE(next.AutoSpCode, 0);
    QCOMPARE(next.IME, QString("fcitx"));
}

void TestSysSettings::failedWriteChangesNothing()
{
    // The folder does not exist, so every write below has to fail. It is changed before v is
    // copied, so both carry the same path.
    vars().AppPath = m_appPath + "no/such/folder/";
    ProgramVars v = vars();
    v.CountSet = "0.0";
    v.FontSize = 16;
    QString error;
    QVERIFY(!SysSettings::writeFloatSet(v, &error));
    QVERIFY(error.contains("SysSet.ini"));
    // Called without an error pointer, so the return value is the only sign of failure.
    QVERIFY(!SysSettings::writeUserSettings(v));
    QVERIFY(!SysSettings::writeSysSetValue("LastLoginUser", "admin"));
    // Still the values from init, not "0.0" and 16: the variables may change only after the file
    // has been written, or the two would disagree until the next start.
    QCOMPARE(vars().CountSet, QString());
    QCOMPARE(vars().FontSize, 0);
}

void TestSysSettings::floatMasks_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("mask");
    // The point stays even without decimals, so zero places give "0." and two give "0.00".
    QTest::newRow("0") << 0 << "0.";
    QTest::newRow("2") << 2 << "0.00";
    QTest::newRow("8") << 8 << "0.00000000";
}

void TestSysSettings::floatMasks()
{
    QFETCH(int, places);
    QFETCH(QString, mask);
    // Each row is checked in both directions, since MaskDecimals has to undo MakeFloatMask.
    QCOMPARE(SysSettings::MakeFloatMask(places), mask);
    QCOMPARE(SysSettings::MaskDecimals(mask), places);
}

void TestSysSettings::inputMethod()
{
    QCOMPARE(SysSettings::GetIME(IniFile()), QString()); // no input method listed here
    // init removed the settings file, so this write has to work without an existing one.
    QVERIFY(SysSettings::writeSysSetValue("IME", "fcitx"));
    // Nothing is loaded in between, so the name just written must be visible at once.
    QCOMPARE(SysSettings::GetIME(), QString("fcitx"));
    QVERIFY(SysSettings::writeSysSetValue("FirstRun", 1));
    QCOMPARE(IniFile(SysSettings::settingsFile(m_appPath)).readInteger("SysSet", "FirstRun", 0), 1);
}

QTEST_GUILESS_MAIN(TestSysSettings)
#include "tst_syssettings.moc"
