#include <memory>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>

#include "app/accountsets.h"
#include "app/frmadddb.h"
#include "app/frmselectdb.h"
#include "common/inifile.h"
#include "common/passwordhash.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/sqlscript.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using CreateOutcome = AccountSetCatalogue::CreateOutcome;
Q_DECLARE_METATYPE(CreateOutcome)

namespace {
const QString Exists = QStringLiteral("该账套文件已存在，请重新输入。");
const QString Demo = QStringLiteral("系统演示账套，不能建立，请重新输入。");
const QString BadName = QStringLiteral("账套名称不能含有“/”、“\\”、“..”或控制字符，请重新输入。");
} // namespace

// The account-set catalogue of the single-user mode: a program folder with
// the template, the default set "默认账套" (no catalogue row yet, as a fresh
// installation has it) and the set "ShopA" with the set password "pw1".
class TestAccountSets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newSetNames_data();
    void newSetNames();
    void newSetPassword_data();
    void newSetPassword();
    void failedCatalogueInsertLeavesNoFile();

    void deleteSet_data();
    void deleteSet();
    void deleteRefusedForMissingFileAndUnsafeName();
    void changePassword_data();
    void changePassword();

    void enter();

    void chooserListsAndEnters();
    void chooserWithoutCatalogue();
    void chooserShowsLongNamesWhole();
    void addDialogKeepsOpenOnRefusal();

private:
    QString dataFile(const QString &name) const { return AppPaths::accountSetFile(name); }
    int rowsNamed(const QString &name) const;
    QString pwdOf(const QString &name) const;

    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<AccountSetCatalogue> m_catalogue;
};

void TestAccountSets::init()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    vars() = ProgramVars();
    vars().DBType = 326;
    m_folder->addAccountSet(AppPaths::TemplateSetName);
    m_folder->addAccountSet(AppPaths::DefaultSetName);
    m_folder->addAccountSet("ShopA");
    {
        const QString file = AppPaths::catalogueFile();
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QSqlDatabase db = Connections::openSqlite("catalogue-setup", file);
        SqlScript::runFile(db, TestDb::sqlDir() + "/sqlite/catalogue.sql");
        Sql::exec(db, "INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (?, ?, ?, ?)",
                  {"ShopA", "2024-01-02 03:04:05", MakePasswordHash("pw1"), "门店"});
    }
    Connections::remove("catalogue-setup");
    m_catalogue = std::make_unique<AccountSetCatalogue>(326);
    m_catalogue->open();
}

void TestAccountSets::cleanup()
{
    m_catalogue.reset();
    m_folder.reset();
}

int TestAccountSets::rowsNamed(const QString &name) const
{
    return Sql::scalar(m_catalogue->database(), "SELECT COUNT(*) FROM MultiDBTable WHERE DBName = ?", {name}).toInt();
}

QString TestAccountSets::pwdOf(const QString &name) const
{
    return m_catalogue->storedPassword(name);
}

void TestAccountSets::newSetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<CreateOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedAs");

    QTest::newRow("empty") << "" << CreateOutcome::Refused << "请输入账套名称！" << "";
    QTest::newRow("spaces") << "   " << CreateOutcome::Refused << "请输入账套名称！" << "";
    QTest::newRow("template in capitals") << "RIDEVA" << CreateOutcome::Refused << Exists << "";
    QTest::newRow("template with extension") << "RIDEVA.DB" << CreateOutcome::Refused << Demo << "";
    QTest::newRow("template with the old extension") << "riDeva.mdb" << CreateOutcome::Refused << Demo << "";
    QTest::newRow("catalogue's name") << "multidb" << CreateOutcome::Refused << Exists << "";
    QTest::newRow("existing set") << "ShopA" << CreateOutcome::Refused << Exists << "";
    QTest::newRow("existing set, other case") << "shopa" << CreateOutcome::Refused << Exists << "";
    QTest::newRow("existing default set") << "默认账套" << CreateOutcome::Refused << Exists << "";
    QTest::newRow("slash") << "a/b" << CreateOutcome::Refused << BadName << "";
    QTest::newRow("backslash") << "a\\b" << CreateOutcome::Refused << BadName << "";
    QTest::newRow("parent folder") << "../escape" << CreateOutcome::Refused << BadName << "";
    QTest::newRow("dots inside") << "a..b" << CreateOutcome::Refused << BadName << "";
    QTest::newRow("two dots") << ".." << CreateOutcome::Refused << BadName << "";
    QTest::newRow("tab") << "a\tb" << CreateOutcome::Refused << BadName << "";
    QTest::newRow("newline") << "a\nb" << CreateOutcome::Refused << BadName << "";
    QTest::newRow("too long") << QString(51, u'账') << CreateOutcome::Refused << "账套名称不能超过50个字符，请重新输入。" << "";
    QTest::newRow("good name") << "分店2025" << CreateOutcome::Created << "建立账套成功。" << "分店2025";
    QTest::newRow("padded name is trimmed") << "  二号店 " << CreateOutcome::Created << "建立账套成功。" << "二号店";
    QTest::newRow("one dot is fine") << "v1.2" << CreateOutcome::Created << "建立账套成功。" << "v1.2";
    QTest::newRow("longest name") << QString(50, u'账') << CreateOutcome::Created << "建立账套成功。" << QString(50, u'账');
}

void TestAccountSets::newSetNames()
{
    QFETCH(QString, name);
    QFETCH(CreateOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(QString, storedAs);

    ScriptedPrompter prompts;
    const QStringList filesBefore = QDir(AppPaths::dataFolder()).entryList(QDir::Files);
    QCOMPARE(m_catalogue->createSet(name, " 说明 ", QString()), outcome);
    QCOMPARE(prompts.lastText(), message);

    if (outcome == CreateOutcome::Created) {
        QVERIFY(QFile::exists(dataFile(storedAs)));
        QCOMPARE(rowsNamed(storedAs), 1);
        // The copy is a working account set.
        QSqlDatabase db = Connections::openSqlite("new-set", dataFile(storedAs));
        QCOMPARE(Sql::scalar(db, "SELECT UserCode FROM ZlUserInfo").toString(), QString("admin"));
        db = QSqlDatabase();
        Connections::remove("new-set");
        const QString note = Sql::scalar(m_catalogue->database(), "SELECT DBNote FROM MultiDBTable WHERE DBName = ?",
                                         {storedAs}).toString();
        QCOMPARE(note, QString("说明"));
    } else {
        QCOMPARE(QDir(AppPaths::dataFolder()).entryList(QDir::Files), filesBefore);
        QCOMPARE(Sql::scalar(m_catalogue->database(), "SELECT COUNT(*) FROM MultiDBTable").toInt(), 1);
    }
}

void TestAccountSets::newSetPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("installSetting"); // empty: not in SysSet.ini
    QTest::addColumn<QString>("password");

    QTest::newRow("typed") << " geheim " << "" << "geheim";
    QTest::newRow("empty: shipped default") << "" << "" << "rw-q.nbt";
    QTest::newRow("empty: installation's default") << "  " << "local-default" << "local-default";
}

void TestAccountSets::newSetPassword()
{
    QFETCH(QString, typed);
    QFETCH(QString, installSetting);
    QFETCH(QString, password);

    if (!installSetting.isEmpty()) {
        IniFile ini(AppPaths::settingsFile());
        ini.writeString("Install", "DefaultSetPassword", installSetting);
        QVERIFY(ini.save());
    }
    ScriptedPrompter prompts;
    QCOMPARE(m_catalogue->createSet("新账套", QString(), typed), CreateOutcome::Created);
    const QString stored = pwdOf("新账套");
    QVERIFY(isPasswordHash(stored));
    QVERIFY(CheckPasswordHash(password, stored).matches);
}

void TestAccountSets::failedCatalogueInsertLeavesNoFile()
{
    Sql::exec(m_catalogue->database(),
              "CREATE TRIGGER refuse BEFORE INSERT ON MultiDBTable BEGIN SELECT RAISE(ABORT, 'catalogue locked'); END");
    ScriptedPrompter prompts;
    QCOMPARE(m_catalogue->createSet("分店", QString(), QString()), CreateOutcome::Failed);
    QVERIFY(prompts.lastText().startsWith("建立账套失败。"));
    QVERIFY(prompts.lastText().contains("catalogue locked"));
    QVERIFY(!QFile::exists(dataFile("分店")));

    // Nothing stands in the way of a second attempt.
    Sql::exec(m_catalogue->database(), "DROP TRIGGER refuse");
    QCOMPARE(m_catalogue->createSet("分店", QString(), QString()), CreateOutcome::Created);
}

void TestAccountSets::deleteSet_data()
{
    QTest::addColumn<QString>("stored");      // DBPwd of ShopA
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QVariant>("typed");      // null: Cancel
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("message");

    const QString hash = MakePasswordHash("pw1");
    const QString wrong = "您提供的账套密码不正确，不能删除。";
    QTest::newRow("right password") << hash << true << QVariant(" pw1 ") << true << "该账套已删除。";
    QTest::newRow("wrong password") << hash << true << QVariant("pw2") << false << wrong;
    QTest::newRow("cancel at the password") << hash << true << QVariant() << false << "";
    QTest::newRow("cancel with an empty set password") << QString() << true << QVariant() << false << "";
    QTest::newRow("empty set password") << QString() << true << QVariant("") << true << "该账套已删除。";
    QTest::newRow("No to the question") << hash << false << QVariant("pw1") << false << "";
    QTest::newRow("older plain set password") << "pw1" << true << QVariant("pw1") << true << "该账套已删除。";
    QTest::newRow("hash text is no password") << hash << true << QVariant(hash) << false << wrong;
}

void TestAccountSets::deleteSet()
{
    QFETCH(QString, stored);
    QFETCH(bool, confirm);
    QFETCH(QVariant, typed);
    QFETCH(bool, deleted);
    QFETCH(QString, message);

    Sql::exec(m_catalogue->database(), "UPDATE MultiDBTable SET DBPwd = ? WHERE DBName = 'ShopA'", {stored});
    QFile::copy(dataFile("ShopA"), dataFile("ShopA") + "-journal");
    ScriptedPrompter prompts;
    prompts.yesNoAnswers << confirm;
    if (!typed.isNull())
        prompts.textAnswers << typed.toString();

    QCOMPARE(m_catalogue->deleteSet(1, " ShopA "), deleted);
    QCOMPARE(prompts.questions, QStringList{"是否真的要删除当前选中的账套文件：[ ShopA ]"});
    QCOMPARE(prompts.lastText(), message);
    QCOMPARE(QFile::exists(dataFile("ShopA")), !deleted);
    QCOMPARE(QFile::exists(dataFile("ShopA") + "-journal"), !deleted);
    QCOMPARE(rowsNamed("ShopA"), deleted ? 0 : 1);
    QVERIFY(!QFile::exists(dataFile("ShopA") + ".deleting"));
}

void TestAccountSets::deleteRefusedForMissingFileAndUnsafeName()
{
    ScriptedPrompter prompts;
    QVERIFY(!m_catalogue->deleteSet(0, "ShopA"));
    QCOMPARE(prompts.lastText(), QString("当前没有账套信息。"));
    QVERIFY(!m_catalogue->deleteSet(1, " "));
    QCOMPARE(prompts.lastText(), QString("请在列表中选择一个账套。"));

    QFile::remove(dataFile("ShopA"));
    QVERIFY(!m_catalogue->deleteSet(1, "ShopA"));
    QCOMPARE(prompts.lastText(), QString("当前选中的账套文件不存在，删除失败。"));

    // A row edited by hand to point outside data/ never reaches a file.
    const QString outside = m_folder->path() + "victim.db";
    QVERIFY(QFile::copy(TestDb::templateDb(), outside));
    Sql::exec(m_catalogue->database(), "INSERT INTO MultiDBTable (DBName, DBPwd) VALUES ('../victim', '')");
    prompts.yesNoAnswers << true;
    prompts.textAnswers << QString();
    QVERIFY(!m_catalogue->deleteSet(1, "../victim"));
    QCOMPARE(prompts.lastText(), QString("当前选中的账套文件不存在，删除失败。"));
    QVERIFY(QFile::exists(outside));
    QVERIFY(prompts.questions.isEmpty());
}

void TestAccountSets::changePassword_data()
{
    QTest::addColumn<QVariantList>("answers"); // old, new, again; null: Cancel
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("message");

    QTest::newRow("changed") << QVariantList{"pw1", " neu ", "neu"} << true << "该账套的新密码修改成功，请记住新密码。";
    QTest::newRow("empty new password") << QVariantList{"pw1", "", ""} << true << "该账套的新密码修改成功，请记住新密码。";
    QTest::newRow("wrong old") << QVariantList{"pw", "neu", "neu"} << false << "输入的账套旧密码不正确，请重试。";
    QTest::newRow("new ones differ") << QVariantList{"pw1", "neu", "new"} << false << "两次输入的新密码不一致，请重新输入。";
    QTest::newRow("cancel at the old one") << QVariantList{QVariant()} << false << "";
    QTest::newRow("cancel at the repeat") << QVariantList{"pw1", "neu", QVariant()} << false << "";
}

void TestAccountSets::changePassword()
{
    QFETCH(QVariantList, answers);
    QFETCH(bool, changed);
    QFETCH(QString, message);

    ScriptedPrompter prompts;
    for (const QVariant &a : answers)
        prompts.textAnswers << (a.isNull() ? std::nullopt : std::optional<QString>(a.toString()));
    const QString before = pwdOf("ShopA");
    QCOMPARE(m_catalogue->changePassword(1, "ShopA"), changed);
    QCOMPARE(prompts.lastText(), message);
    if (changed) {
        const QString after = pwdOf("ShopA");
        QVERIFY(isPasswordHash(after));
        QVERIFY(CheckPasswordHash(answers[1].toString().trimmed(), after).matches);
        QVERIFY(!CheckPasswordHash("pw1", after).matches);
    } else {
        QCOMPARE(pwdOf("ShopA"), before);
    }
}

void TestAccountSets::enter()
{
    ScriptedPrompter prompts;
    QVERIFY(!m_catalogue->enter(0, "ShopA"));
    QCOMPARE(prompts.lastText(), QString("当前没有账套信息，不能进入系统。"));
    QVERIFY(!m_catalogue->enter(2, "  "));
    QCOMPARE(prompts.lastText(), QString("请选择一个账套。"));
    QVERIFY(!m_catalogue->enter(2, "../x"));
    QVERIFY(vars().CurDBName.isEmpty());
    QVERIFY(m_catalogue->enter(2, " ShopA "));
    QCOMPARE(vars().CurDBName, QString("ShopA"));
}

void TestAccountSets::chooserListsAndEnters()
{
    m_catalogue.reset(); // the chooser has its own connection
    ScriptedPrompter prompts;
    TfrmSelectDB chooser;
    QVERIFY(!chooser.terminationRequested());
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QVERIFY(prompts.shown.isEmpty());
    for (QPushButton *b : {chooser.btnIn, chooser.btnNew, chooser.btnDel, chooser.btnMod, chooser.btnClose})
        QVERIFY(b->isVisible());

    // A fresh installation's default set got its catalogue row.
    QCOMPARE(chooser.rowCount(), 2);
    QStringList names;
    for (int r = 0; r < chooser.rowCount(); ++r)
        names << chooser.ADODataSet->index(r, 0).data().toString();
    QVERIFY(names.contains("ShopA"));
    QVERIFY(names.contains(AppPaths::DefaultSetName));
    QCOMPARE(chooser.ADODataSet->headerData(0, Qt::Horizontal).toString(), QString("账套名称"));
    QCOMPARE(chooser.ADODataSet->headerData(2, Qt::Horizontal).toString(), QString("账套说明"));
    QVERIFY(CheckPasswordHash("rw-q.nbt", chooser.catalogue().storedPassword(AppPaths::DefaultSetName)).matches);

    const int shopRow = names.indexOf("ShopA");
    chooser.DBGrid1->selectRow(shopRow);
    QCOMPARE(chooser.currentName(), QString("ShopA"));
    chooser.btnIn->click();
    QVERIFY(chooser.CanLogin());
    QCOMPARE(vars().CurDBName, QString("ShopA"));
    QVERIFY(!chooser.isVisible());
    // Closing the chooser closed its catalogue connection.
    QVERIFY(!QSqlDatabase::contains(AccountSetCatalogue::ConnectionName));

    // A second chooser does not add the default set again.
    TfrmSelectDB again;
    QCOMPARE(again.rowCount(), 2);
    again.btnClose->click();
    QVERIFY(!again.CanLogin());
}

// A set name of the longest kind is not cut by its column.
void TestAccountSets::chooserShowsLongNamesWhole()
{
    const QString name = QString("华东区域连锁门店二零二四年度库存账套").repeated(3).left(50);
    QCOMPARE(m_catalogue->createSet(name, "总店", "pw"), AccountSetCatalogue::CreateOutcome::Created);
    m_catalogue.reset();
    ScriptedPrompter prompts;
    TfrmSelectDB chooser;
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    const int width = chooser.DBGrid1->fontMetrics().horizontalAdvance(name);
    QVERIFY2(chooser.DBGrid1->columnWidth(0) > width, qPrintable(QString::number(chooser.DBGrid1->columnWidth(0))));
    chooser.grab().save(QDir::temp().filePath("vantrel-chooser.png"));
}

void TestAccountSets::chooserWithoutCatalogue()
{
    m_catalogue.reset();
    QVERIFY(QFile::remove(AppPaths::catalogueFile()));
    ScriptedPrompter prompts;
    TfrmSelectDB chooser;
    QVERIFY(chooser.terminationRequested());
    QVERIFY(!chooser.CanLogin());
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.lastText().startsWith("账套管理文件不存在，不能启动应用程序！请您与软件开发商联系"));
    QCOMPARE(prompts.shown.last().caption, QString("系统警告"));
    // The missing catalogue is not created behind the operator's back.
    QVERIFY(!QFile::exists(AppPaths::catalogueFile()));
}

void TestAccountSets::addDialogKeepsOpenOnRefusal()
{
    ScriptedPrompter prompts;
    TfrmAddDB add(*m_catalogue);
    add.show();
    QVERIFY(QTest::qWaitForWindowExposed(&add));
    QCOMPARE(add.edtPWD->echoMode(), QLineEdit::Password);
    QVERIFY(add.edtPWD->isVisible());

    add.edtName->setText("shopa");
    add.btnYes->click();
    QCOMPARE(prompts.lastText(), Exists);
    QVERIFY(add.isVisible());
    QCOMPARE(add.edtName->selectedText(), QString("shopa"));

    // Enter moves on instead of confirming.
    add.edtName->setText("三号店");
    add.edtName->setFocus();
    QTest::keyClick(add.edtName, Qt::Key_Return);
    QVERIFY(add.isVisible());
    QCOMPARE(QApplication::focusWidget(), add.mmNote);

    add.edtPWD->setText("abc");
    add.btnYes->click();
    QCOMPARE(prompts.lastText(), QString("建立账套成功。"));
    QVERIFY(!add.isVisible());
    QVERIFY(CheckPasswordHash("abc", pwdOf("三号店")).matches);
}

QTEST_MAIN(TestAccountSets)
#include "tst_accountsets.moc"
