/*
 * Drives the server configuration dialog and its input checks against a settings file in a
 * temporary program folder. The table-driven validation test calls the value object directly,
 * while the other tests follow one path: write ini text, build the form, act on its widgets, then
 * read the file back or inspect the form. The settings text has to be on disk before the form is
 * built, because the expected box contents come from it. Qt Test runs init and cleanup around
 * every data row, so no row sees settings left by another.
 */
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/frmnetconfig.h"
#include "app/netconfigvalues.h"
#include "common/inifile.h"
#include "common/secretbox.h"
#include "data/apppaths.h"
#include "data/serverconfig.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using Field = NetConfigValues::Field;
// Lets the enum travel in a QVariant, which addColumn and QFETCH rely on. It has to stand at
// namespace scope, before the first use as a column type.
Q_DECLARE_METATYPE(Field)

// The server configuration dialog over SysSet.ini of a throwaway program folder.
class TestNetConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validation_data();
    void validation();
    void opensInTheStoredView_data();
    void opensInTheStoredView();
    void savesProtectedPasswords();
    void lookupViewKeepsTheAddress();
    void refusalFocusesTheBox();

private:
    void writeSettings(const QString &text);
    // Builds a new IniFile on every call, so the checks compare what is on disk and not what a
    // form still holds.
    IniFile settings() const { return IniFile(AppPaths::settingsFile()); }

    // Lives as long as the test object, so the key path stays valid across all tests, while
    // m_folder is replaced for each one.
    QTemporaryDir m_keyDir;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
};

// Runs once, ahead of the first init, so the key path is in the environment before any form or
// settings file exists.
void TestNetConfig::initTestCase()
{
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(m_keyDir.filePath("settings.key")));
}

void TestNetConfig::init()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
}

// Drops the old folder before the next init builds its own. Assignment in init alone would
// construct the new folder while the old one still existed. It also runs after a failed test.
void TestNetConfig::cleanup()
{
    m_folder.reset();
}

// A failing QVERIFY returns from this helper only: the test counts as failed, but the caller
// carries on.
void TestNetConfig::writeSettings(const QString &text)
{
    IniFile ini;
    ini.fromText(text);
    QVERIFY(ini.saveAs(AppPaths::settingsFile()));
}

// Rows with several bad inputs pin the order of the checks: address, port, login in the LAN view;
// account, password, port in the lookup view.
void TestNetConfig::validation_data()
{
    QTest::addColumn<bool>("lan");
    // The position in the list matters: validation() picks the values by index 0 to 4.
    QTest::addColumn<QStringList>("inputs"); // ip, port, name, wanUser, wanPsw
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("message");

    const QString badPort = "服务器端口号必须是1到65535之间的数字。";
    // The single space shows that blank input counts as missing.
    QTest::newRow("LAN: all missing, address first") << true << QStringList{" ", "", "", "", ""} << Field::ServerIP
                                                     << "服务器名或IP地址不能为空。";
    QTest::newRow("LAN: port before login") << true << QStringList{"db", " ", "", "", ""} << Field::ServerPort
                                            << "请输入服务器端口号。";
    // Together with the rows below this fixes both ends of the range: 0 and 65536 are refused, 1
    // and 65535 pass.
    QTest::newRow("LAN: port 0") << true << QStringList{"db", "0", "sa", "", ""} << Field::ServerPort << badPort;
    QTest::newRow("LAN: port 65536") << true << QStringList{"db", "65536", "sa", "", ""} << Field::ServerPort << badPort;
    QTest::newRow("LAN: login") << true << QStringList{"db", "5432", " ", "", ""} << Field::LoginNetName
                                << "数据库用户名不能为空。默认为：sa";
    QTest::newRow("LAN: complete") << true << QStringList{"db.local", "65535", "vantrel", "", ""} << Field::None << "";
    QTest::newRow("LAN: lookup account not needed") << true << QStringList{"10.0.0.5", "1", "sa", "", ""} << Field::None
                                                    << "";
    // Everything is empty here, yet the account is reported, so this view doesn't ask for an
    // address.
    QTest::newRow("lookup: account name first") << false << QStringList{"", "", "", "", ""} << Field::WanUser
                                                << "请输入Quelvo的用户名。";
    QTest::newRow("lookup: account password") << false << QStringList{"", "", "", "me", " "} << Field::WanPsw
                                              << "请输入Quelvo的验证密码。";
    QTest::newRow("lookup: empty port") << false << QStringList{"", "", "", "me", "pw"} << Field::ServerPort
                                        << "请输入服务器端口号。";
    QTest::newRow("lookup: port out of range") << false << QStringList{"", "70000", "", "me", "pw"} << Field::ServerPort
                                               << badPort;
    QTest::newRow("lookup: login name not needed") << false << QStringList{"", "5432", "", "me", "pw"} << Field::None
                                                   << "";
}

void TestNetConfig::validation()
{
    QFETCH(bool, lan);
    QFETCH(QStringList, inputs);
    QFETCH(Field, field);
    QFETCH(QString, message);

    NetConfigValues v;
    v.view = lan ? NetConfigValues::View::Lan : NetConfigValues::View::Wan;
    v.ServerIP = inputs[0];
    v.ServerPort = inputs[1];
    v.LoginNetName = inputs[2];
    v.WanUser = inputs[3];
    v.WanPsw = inputs[4];
    // Only one problem comes back per call; Field::None with an empty message means the input is
    // accepted.
    const NetConfigValues::Problem problem = v.validate();
    QCOMPARE(problem.field, field);
    QCOMPARE(problem.message, message);
}

void TestNetConfig::opensInTheStoredView_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("installPwd");
    QTest::addColumn<bool>("lan");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("wanUser");
    QTest::addColumn<QString>("wanPsw");

    // With both file and installPwd empty nothing is written, so these are the values shown when
    // no settings file exists.
    QTest::newRow("no file") << "" << "" << true << "127.0.0.1" << "5432" << "sa" << "" << "" << "";
    QTest::newRow("no PWD: installation's default") << "[Servercfg]\nLinkFlag=1\n" << "srv-default" << true
                                                    << "127.0.0.1" << "5432" << "sa" << "srv-default" << "" << "";
    // The key is spelled ServerIp here and ServerIP elsewhere, so lookup must ignore case. The
    // stored PWD also wins over the installation's default.
    QTest::newRow("LAN, older plain PWD") << "[Servercfg]\nLinkFlag=1\nServerIp=db.local\nServerPort=6543\n"
                                             "LoginNetName=vantrel\nPWD=plainpw\n"
                                          << "srv-default" << true << "db.local" << "6543" << "vantrel" << "plainpw"
                                          << "" << "";
    // WanPsw is stored as Base64, d2FucHc=, and must appear decoded as wanpw. The address box
    // stays empty although the file has a ServerIP.
    QTest::newRow("lookup view with the account") << "[Servercfg]\nLinkFlag=2\nServerIP=db.local\nWanUser=me\n"
                                                     "WanPsw=" + QString::fromLatin1(QByteArray("wanpw").toBase64()) + "\n"
                                                  << "" << false << "" << "5432" << "sa" << "" << "me" << "wanpw";
    QTest::newRow("other LinkFlag: LAN view, no address") << "[Servercfg]\nLinkFlag=7\nServerIP=db.local\nWanUser=me\n"
                                                          << "" << true << "" << "5432" << "sa" << "" << "" << "";
}

void TestNetConfig::opensInTheStoredView()
{
    QFETCH(QString, file);
    QFETCH(QString, installPwd);
    QFETCH(bool, lan);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, name);
    QFETCH(QString, pwd);
    QFETCH(QString, wanUser);
    QFETCH(QString, wanPsw);

    // Each file text ends with a newline, so the appended [Install] header starts on its own line.
    if (!file.isEmpty() || !installPwd.isEmpty())
        writeSettings(file + (installPwd.isEmpty() ? QString() : "[Install]\nDefaultServerPassword=" + installPwd + "\n"));
    TfrmNetConfig form;
    form.show();
    // isVisible() is false for every child until the window itself is shown, so the view checks
    // need this.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.btnLan->isChecked(), lan);
    QCOMPARE(form.edtIP->isVisible(), lan);
    QCOMPARE(form.edtWanUser->isVisible(), !lan);
    QCOMPARE(form.edtWanPSW->isVisible(), !lan);
    QCOMPARE(form.edtIP->text(), ip);
    QCOMPARE(form.edtPort->text(), port);
    QCOMPARE(form.edtName->text(), name);
    QCOMPARE(form.edtPwd->text(), pwd);
    QCOMPARE(form.edtWanUser->text(), wanUser);
    QCOMPARE(form.edtWanPSW->text(), wanPsw);
    QCOMPARE(form.edtPwd->echoMode(), QLineEdit::Password);
    // Port and login are behind "更多".
    QVERIFY(!form.edtPort->isVisible());
    form.BitBtn1->click();
    QVERIFY(form.edtPort->isVisible());
    QVERIFY(form.height() > 257);
    form.BitBtn1->click();
    QVERIFY(!form.edtPort->isVisible());
    // 257 is the collapsed height; a second click must restore it exactly.
    QCOMPARE(form.height(), 257);

    // The radio buttons switch the views.
    form.btnWan->setChecked(true);
    // setChecked emits toggled but not clicked, so the view switch has to respond to the checked
    // state.
    QVERIFY(!form.edtIP->isVisible());
    QVERIFY(form.edtWanUser->isVisible());
    form.btnLan->setChecked(true);
    QVERIFY(form.edtIP->isVisible());
}

void TestNetConfig::savesProtectedPasswords()
{
    // There is no LinkFlag, so the form opens in the LAN view, and saving must then write the flag
    // as 1.
    writeSettings("[SysSet]\nDBType=929\n[Servercfg]\nWanUser=keep-me\nWEBURL=lookup.example\n");
    // Records the messages the dialog raises, so it is created before the click that triggers
    // them.
    ScriptedPrompter prompts;
    TfrmNetConfig form;
    form.edtIP->setText(" db.local ");
    form.edtPort->setText("6543");
    form.edtName->setText(" vantrel ");
    // The surrounding spaces are expected to be trimmed from the password too, not just from
    // address and login.
    form.edtPwd->setText(" s3cret ");
    form.btnYes->click();
    QCOMPARE(prompts.lastText(), QString("服务器配置信息保存成功，请重新启动本软件。"));
    QCOMPARE(prompts.shown.last().caption, QString("友情提示"));
    QCOMPARE(form.result(), int(QDialog::Accepted));

    const IniFile ini = settings();
    // The raw text must not hold the password, while ServerConfig::read below must return it in
    // plain form.
    QVERIFY(!ini.toText().contains("s3cret"));
    QVERIFY(SecretBox::isProtected(ini.readString("Servercfg", "PWD")));
    const ServerConfig c = ServerConfig::read(ini);
    QCOMPARE(c.LinkFlag, 1);
    QCOMPARE(c.ServerIP, QString("db.local"));
    QCOMPARE(c.ServerPort, QString("6543"));
    QCOMPARE(c.LoginNetName, QString("vantrel"));
    QCOMPARE(c.PWD, QString("s3cret"));
    // Keys of the other view and of other sections stay.
    QCOMPARE(c.WanUser, QString("keep-me"));
    QCOMPARE(c.WEBURL, QString("lookup.example"));
    QCOMPARE(ini.readInteger("SysSet", "DBType", 0), 929);
}

void TestNetConfig::lookupViewKeepsTheAddress()
{
    // PWD starts as plain text. Saving from the other view must still convert it to the protected
    // form without changing its value.
    writeSettings("[Servercfg]\nLinkFlag=1\nServerIP=db.local\nPWD=old\n");
    ScriptedPrompter prompts;
    TfrmNetConfig form;
    form.btnWan->setChecked(true);
    form.edtWanUser->setText(" me ");
    form.edtWanPSW->setText(" wan-secret ");
    form.edtName->clear();
    form.btnYes->click();
    QCOMPARE(prompts.lastText(), QString("服务器配置信息保存成功，请重新启动本软件。"));

    const IniFile ini = settings();
    QVERIFY(!ini.toText().contains("wan-secret"));
    QVERIFY(SecretBox::isProtected(ini.readString("Servercfg", "WanPsw")));
    QVERIFY(SecretBox::isProtected(ini.readString("Servercfg", "PWD")));
    const ServerConfig c = ServerConfig::read(ini);
    QCOMPARE(c.LinkFlag, 2);
    // Saving in the lookup view changes LinkFlag to 2 but must leave the LAN address in place.
    QCOMPARE(c.ServerIP, QString("db.local"));
    QCOMPARE(c.WanUser, QString("me"));
    QCOMPARE(c.WanPsw, QString("wan-secret"));
    QCOMPARE(c.PWD, QString("old"));
    // A cleared login is saved as empty; it doesn't fall back to the sa shown when the key is
    // absent.
    QCOMPARE(c.LoginNetName, QString());
}

void TestNetConfig::refusalFocusesTheBox()
{
    // 99999 is out of range but loads without complaint; it is refused only when the operator
    // confirms.
    writeSettings("[Servercfg]\nLinkFlag=1\nServerIP=db.local\nServerPort=99999\n");
    const QString before = settings().toText();
    ScriptedPrompter prompts;
    TfrmNetConfig form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnYes->click();
    QCOMPARE(prompts.lastText(), QString("服务器端口号必须是1到65535之间的数字。"));
    QCOMPARE(prompts.shown.last().caption, QString("系统警告"));
    // The port box is revealed so the operator can correct it.
    QVERIFY(form.edtPort->isVisible());
    // A hidden widget can't take the focus, so the box has to be revealed first.
    QCOMPARE(QApplication::focusWidget(), form.edtPort);
    QVERIFY(form.isVisible());
    // Comparing the whole text proves that a refused save writes nothing at all, not even the
    // valid fields.
    QCOMPARE(settings().toText(), before);
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNetConfig)
#include "tst_netconfig.moc"
