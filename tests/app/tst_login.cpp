#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "app/frmgetpassword.h"
#include "app/frmlogin.h"
#include "app/loginservice.h"
#include "app/operatorcombobox.h"
#include "common/inifile.h"
#include "common/passwordhash.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using LoginResult = LoginService::LoginResult;
using RecoveryResult = LoginService::RecoveryResult;
Q_DECLARE_METATYPE(LoginResult)
Q_DECLARE_METATYPE(RecoveryResult)

// The login and the password recovery over a small account set, on both
// back ends:
//   admin  超级管理员  empty password (as shipped)
//   u01    张三        "secret"            question 宠物 / answer 旺财 (hashed)
//   u02    李四        "plainpw" plain (an older row), answer 上海 plain
//   u03    王五        "x", disabled
//   u04    张三        "other"  (same name as u01)
//   U05    Mixed       "pw"
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void login_data();
    void login();
    void olderPlainPasswordIsStoredHashed();
    void readOnlySetLogsIn();

    void recovery_data();
    void recovery();

    void nameListHoldsCodes();
    void opensWithOperator_data();
    void opensWithOperator();
    void refusalKeepsDialogOpen();
    void recoveryWindow();

private:
    QString storedPassword(const QString &code) const;
    void addOperator(const QString &code, const QString &name, const QString &password, int useState,
                     const QString &question = {}, const QString &answer = {});

    void resetOperators();

    TestDb::TwoBackends m_sets{QStringLiteral("login")};
    QString m_backend;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;
};

void TestLogin::initTestCase()
{
    m_sets.create();
    m_dm = std::make_unique<Tdm>();
    dm = m_dm.get();
}

void TestLogin::init()
{
    VANTREL_USE_BACKEND(m_sets);
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    vars() = ProgramVars();
    // The data module owns its connection: one of its own per back end.
    if (m_sets.backend() != m_backend) {
        m_backend = m_sets.backend();
        m_sets.openConnection("login-dm-" + m_backend);
        dm->useConnection("login-dm-" + m_backend);
    }
    resetOperators();
}

void TestLogin::resetOperators()
{
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlUserInfo");
    addOperator("admin", "超级管理员", "", 1);
    addOperator("u01", "张三", MakePasswordHash("secret"), 1, "宠物", MakePasswordHash("旺财"));
    addOperator("u02", "李四", "plainpw", 1, "城市", "上海");
    addOperator("u03", "王五", MakePasswordHash("x"), 0);
    addOperator("u04", "张三", MakePasswordHash("other"), 1);
    addOperator("U05", "Mixed", MakePasswordHash("pw"), 1);
}

void TestLogin::cleanup()
{
    m_folder.reset();
}

void TestLogin::cleanupTestCase()
{
    m_dm.reset();
}

void TestLogin::addOperator(const QString &code, const QString &name, const QString &password, int useState,
                            const QString &question, const QString &answer)
{
    Sql::exec(dm->ADOCon(),
              "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
              "VALUES (?, ?, ?, ?, ?, ?)",
              {code, name, password, useState, question, answer});
}

QString TestLogin::storedPassword(const QString &code) const
{
    return Sql::scalar(dm->ADOCon(), "SELECT UserPassWord FROM ZlUserInfo WHERE UserCode = ?", {code}).toString();
}

void TestLogin::login_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<LoginResult>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("loggedInAs");

    const QString wrong = "登陆失败，用户名或密码错误，请重新输入您的密码。";
    QTest::newRow("nothing chosen") << "" << "" << "" << LoginResult::NoCode << "请键入用户编码。" << "";
    QTest::newRow("code of spaces") << "   " << "张三" << "secret" << LoginResult::NoCode << "请键入用户编码。" << "";
    QTest::newRow("name empty") << "u01" << " " << "secret" << LoginResult::NoName << "用户名称不能为空。" << "";
    QTest::newRow("unknown code") << "nobody" << "某人" << "x" << LoginResult::UnknownCode << "此用户编码不存在。" << "";
    QTest::newRow("wrong password") << "u01" << "张三" << "secrets" << LoginResult::Refused << wrong << "";
    QTest::newRow("empty password for a set one") << "u01" << "张三" << "" << LoginResult::Refused << wrong << "";
    QTest::newRow("disabled operator, right password") << "u03" << "王五" << "x" << LoginResult::Refused << wrong << "";
    QTest::newRow("padded password") << "u01" << "张三" << "  secret  " << LoginResult::Success << "" << "u01";
    QTest::newRow("padded code") << " u01 " << "张三" << "secret" << LoginResult::Success << "" << "u01";
    QTest::newRow("older plain password") << "u02" << "李四" << "plainpw" << LoginResult::Success << "" << "u02";
    QTest::newRow("older plain password, wrong") << "u02" << "李四" << "plain" << LoginResult::Refused << wrong << "";
    QTest::newRow("empty password of admin") << "admin" << "超级管理员" << "" << LoginResult::Success << "" << "admin";
    QTest::newRow("admin with a password") << "admin" << "超级管理员" << "x" << LoginResult::Refused << wrong << "";
    QTest::newRow("code typed in other case: stored code kept")
        << "u05" << "Mixed" << "pw" << LoginResult::Success << "" << "U05";
    QTest::newRow("second operator of a shared name") << "u04" << "张三" << "other" << LoginResult::Success << "" << "u04";
    QTest::newRow("shared name, other's password") << "u04" << "张三" << "secret" << LoginResult::Refused << wrong << "";
}

void TestLogin::login()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(LoginResult, result);
    QFETCH(QString, message);
    QFETCH(QString, loggedInAs);

    ScriptedPrompter prompts;
    const LoginService service(dm->ADOCon());
    QCOMPARE(service.login(code, name, password), result);

    const IniFile ini(AppPaths::settingsFile());
    if (result == LoginResult::Success) {
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(vars().LoginUserCode, loggedInAs);
        QVERIFY(!vars().LoginUserName.isEmpty());
        QCOMPARE(ini.readString("SysSet", "LastLoginUser"), loggedInAs);
        // Whatever form it had, the password is now stored hashed.
        QVERIFY(isPasswordHash(storedPassword(loggedInAs)));
    } else {
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.lastText(), message);
        QCOMPARE(prompts.shown.last().caption, QString("提示"));
        QCOMPARE(prompts.shown.last().kind, Prompter::Kind::Warning);
        QVERIFY(vars().LoginUserCode.isEmpty());
        QVERIFY(!ini.hasKey("SysSet", "LastLoginUser"));
    }
}

void TestLogin::olderPlainPasswordIsStoredHashed()
{
    ScriptedPrompter prompts;
    const LoginService service(dm->ADOCon());
    QCOMPARE(storedPassword("u02"), QString("plainpw"));
    QVERIFY(service.CheckUserPassword("u02", "plainpw"));
    const QString stored = storedPassword("u02");
    QVERIFY(isPasswordHash(stored));
    QVERIFY(!stored.contains("plainpw"));
    // The next check goes through the hash.
    QVERIFY(service.CheckUserPassword("u02", " plainpw "));
    QCOMPARE(storedPassword("u02"), stored);
    QVERIFY(!service.CheckUserPassword("u02", stored)); // the hash text is no password
}

// An account set that cannot be written (a read-only file, a server login
// without write rights): an older plain password still lets the operator
// in; it is stored hashed the next time the set can be written.
void TestLogin::readOnlySetLogsIn()
{
    const QString name = QStringLiteral("login-readonly");
    {
        QSqlDatabase ro;
        if (m_backend == "sqlite") {
            ro = QSqlDatabase::addDatabase("QSQLITE", name);
            ro.setDatabaseName(m_sets.sqlitePath());
            ro.setConnectOptions("QSQLITE_OPEN_READONLY");
            QVERIFY(ro.open());
        } else {
            const TestDb::PgLogin pg = TestDb::pgLogin();
            ro = QSqlDatabase::addDatabase("QPSQL", name);
            ro.setHostName(pg.host);
            ro.setPort(pg.port);
            ro.setUserName(pg.user);
            ro.setDatabaseName(m_sets.postgresName());
            QVERIFY(ro.open());
            QVERIFY(QSqlQuery(ro).exec("SET default_transaction_read_only = on")); // not preparable
        }
        ScriptedPrompter prompts;
        const LoginService service(ro);
        QCOMPARE(service.login("u02", "李四", "plainpw"), LoginResult::Success);
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(vars().LoginUserCode, QString("u02"));
        QVERIFY(!service.CheckUserPassword("u02", "wrong"));
        QCOMPARE(storedPassword("u02"), QString("plainpw"));
        ro.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Written again: the next login stores the hash.
    QVERIFY(LoginService(dm->ADOCon()).CheckUserPassword("u02", "plainpw"));
    QVERIFY(isPasswordHash(storedPassword("u02")));
}

void TestLogin::recovery_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("newPasswords"); // answers to the two prompts; "<cancel>" cancels
    QTest::addColumn<RecoveryResult>("result");
    QTest::addColumn<QString>("message");

    const QString failed = "密码找回失败，请正确填入您的信息。";
    const QString done = "已成功修改当前用户密码，请您记住新密码。";
    QTest::newRow("right question and answer") << "u01" << "宠物" << "旺财" << QStringList{"neu", "neu"}
                                               << RecoveryResult::PasswordSet << done;
    QTest::newRow("padded inputs") << " u01 " << " 宠物 " << " 旺财 " << QStringList{" neu ", "neu"}
                                   << RecoveryResult::PasswordSet << done;
    QTest::newRow("older plain answer") << "u02" << "城市" << "上海" << QStringList{"neu", "neu"}
                                        << RecoveryResult::PasswordSet << done;
    QTest::newRow("wrong answer") << "u01" << "宠物" << "小白" << QStringList{} << RecoveryResult::WrongAnswer << failed;
    QTest::newRow("right answer, other question") << "u01" << "城市" << "旺财" << QStringList{}
                                                  << RecoveryResult::WrongAnswer << failed;
    QTest::newRow("unknown code") << "nobody" << "宠物" << "旺财" << QStringList{} << RecoveryResult::WrongAnswer << failed;
    QTest::newRow("operator without recovery data") << "u04" << "宠物" << "旺财" << QStringList{}
                                                    << RecoveryResult::WrongAnswer << failed;
    QTest::newRow("no code") << "" << "宠物" << "旺财" << QStringList{} << RecoveryResult::MissingCode << "请输入用户编码。";
    QTest::newRow("no question") << "u01" << " " << "旺财" << QStringList{} << RecoveryResult::MissingQuestion
                                 << "请输入密码提示问题。";
    QTest::newRow("no answer") << "u01" << "宠物" << "" << QStringList{} << RecoveryResult::MissingAnswer
                               << "请输入密码提示答案。";
    QTest::newRow("new passwords differ") << "u01" << "宠物" << "旺财" << QStringList{"neu", "new"}
                                          << RecoveryResult::Mismatch << "两次输入的新密码不一致，请重新输入。";
    QTest::newRow("cancelled") << "u01" << "宠物" << "旺财" << QStringList{"neu", "<cancel>"} << RecoveryResult::Cancelled
                               << "";
    QTest::newRow("new password too long") << "u01" << "宠物" << "旺财" << QStringList{QString(21, 'a'), QString(21, 'a')}
                                           << RecoveryResult::TooLong << "密码不能超过20个字符，请重新输入。";
}

void TestLogin::recovery()
{
    QFETCH(QString, code);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QStringList, newPasswords);
    QFETCH(RecoveryResult, result);
    QFETCH(QString, message);

    ScriptedPrompter prompts;
    for (const QString &p : newPasswords)
        prompts.textAnswers.enqueue(p == "<cancel>" ? std::nullopt : std::optional<QString>(p));
    const QString before = storedPassword(code.trimmed());

    const LoginService service(dm->ADOCon());
    QCOMPARE(service.recover(code, question, answer), result);
    QCOMPARE(prompts.lastText(), message);

    if (result == RecoveryResult::PasswordSet) {
        QVERIFY(isPasswordHash(storedPassword(code.trimmed())));
        QVERIFY(service.CheckUserPassword(code, "neu"));
        // Nothing the operator saw holds the old password or the new one.
        for (const auto &s : prompts.shown)
            QVERIFY(!s.text.contains("secret") && !s.text.contains("plainpw") && !s.text.contains("neu"));
        // An older plain answer is stored hashed now.
        const QString daan = Sql::scalar(dm->ADOCon(), "SELECT UserDaan FROM ZlUserInfo WHERE UserCode = ?",
                                         {code.trimmed()}).toString();
        QVERIFY(isPasswordHash(daan));
    } else if (!code.trimmed().isEmpty()) {
        QCOMPARE(storedPassword(code.trimmed()), before);
    }
}

void TestLogin::nameListHoldsCodes()
{
    ScriptedPrompter prompts;
    TfrmLogin form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Enabled operators only, each with its code.
    QStringList codes;
    for (int i = 0; i < form.cbbName->count(); ++i)
        codes << form.cbbName->itemData(i).toString();
    QCOMPARE(codes, (QStringList{"admin", "u01", "u02", "u04", "U05"}));

    // The second 张三 is u04, not the first row with that name.
    const int second = codes.indexOf("u04");
    QCOMPARE(form.cbbName->itemText(second), QString("张三"));
    form.cbbName->setCurrentIndex(second);
    emit form.cbbName->activated(second);
    QCOMPARE(form.edtCode->text(), QString("u04"));
    QCOMPARE(QApplication::focusWidget(), form.edtPassWord);

    // Refilling the list on drop-down keeps the choice.
    form.fillNames();
    QCOMPARE(form.cbbName->currentData().toString(), QString("u04"));

    QTest::keyClicks(form.edtPassWord, "other");
    QTest::keyClick(form.edtPassWord, Qt::Key_Return);
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(form.CanLogin());
    QCOMPARE(vars().LoginUserCode, QString("u04"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestLogin::opensWithOperator_data()
{
    QTest::addColumn<int>("ifLogin");
    QTest::addColumn<QString>("lastUser");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("IfLogin 0: admin") << 0 << "u02" << "admin" << "超级管理员";
    QTest::newRow("IfLogin 1: last operator") << 1 << " u02 " << "u02" << "李四";
    QTest::newRow("IfLogin 1: last operator gone") << 1 << "gone" << "gone" << "";
    QTest::newRow("IfLogin 1: last operator disabled") << 1 << "u03" << "u03" << "";
}

void TestLogin::opensWithOperator()
{
    QFETCH(int, ifLogin);
    QFETCH(QString, lastUser);
    QFETCH(QString, code);
    QFETCH(QString, name);

    ScriptedPrompter prompts;
    vars().IfLogin = ifLogin;
    vars().LastLoginUser = lastUser;
    TfrmLogin form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.edtCode->text(), code);
    QCOMPARE(form.cbbName->currentText(), name);
    QCOMPARE(QApplication::focusWidget(), form.edtPassWord);
    // Disabled operators are not offered.
    QCOMPARE(form.cbbName->findText("王五"), -1);

    if (name.isEmpty()) {
        form.btnLogin->click();
        QCOMPARE(prompts.lastText(), QString("用户名称不能为空。"));
        QVERIFY(!form.CanLogin());
    }
}

void TestLogin::refusalKeepsDialogOpen()
{
    ScriptedPrompter prompts;
    TfrmLogin form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.edtCode->text(), QString("admin"));
    form.edtPassWord->setText("wrong");
    form.btnLogin->click();
    QCOMPARE(prompts.lastText(), QString("登陆失败，用户名或密码错误，请重新输入您的密码。"));
    QVERIFY(form.isVisible());
    QVERIFY(!form.CanLogin());
    QCOMPARE(form.edtPassWord->selectedText(), QString("wrong"));
    QCOMPARE(form.edtPassWord->maxLength(), 20);

    // Leaving: no login.
    form.BitBtn2->click();
    QVERIFY(!form.isVisible());
    QVERIFY(!form.CanLogin());
    QVERIFY(vars().LoginUserCode.isEmpty());
}

void TestLogin::recoveryWindow()
{
    ScriptedPrompter prompts;
    TfrmGetPassWord form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Leaving the code box shows the operator's question.
    form.edtUserCode->setFocus();
    QTest::keyClicks(form.edtUserCode, "u01");
    QTest::keyClick(form.edtUserCode, Qt::Key_Return);
    QCOMPARE(form.edtWen->text(), QString("宠物"));
    QCOMPARE(QApplication::focusWidget(), form.edtTi);

    prompts.textAnswers << QString("neu") << QString("neu");
    form.edtTi->setText("旺财");
    form.edtTi->setFocus();
    QTest::keyClick(form.edtTi, Qt::Key_Return);
    QCOMPARE(prompts.lastText(), QString("已成功修改当前用户密码，请您记住新密码。"));
    QVERIFY(LoginService(dm->ADOCon()).CheckUserPassword("u01", "neu"));

    // A missing answer puts the focus on its box.
    form.edtTi->clear();
    form.btnYes->click();
    QCOMPARE(prompts.lastText(), QString("请输入密码提示答案。"));
    QCOMPARE(QApplication::focusWidget(), form.edtTi);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
