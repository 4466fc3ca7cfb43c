// The administration windows on a small SQLite account set: the operator
// manager follows the keyboard and writes to the operator it shows, the
// operator dialog filters keys, the mail window sends in the background
// and keeps the report when sending fails, and the other dialogs' flows.
// With VANTREL_GRAB_DIR set, every window is also saved there as a PNG.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "admin/feedbackmail.h"
#include "admin/frmedituser.h"
#include "admin/frminitsys.h"
#include "admin/frmmodpwd.h"
#include "admin/frmmodwenti.h"
#include "admin/frmsendmail.h"
#include "admin/frmsql.h"
#include "admin/frmsysset.h"
#include "admin/frmusermanager.h"
#include "admin/userstore.h"
#include "common/inifile.h"
#include "common/passwordhash.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "fakesmtpserver.h"
#include "forms/base/datagrid.h"
#include "support/logcapture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

// Drives real widgets with key events and button clicks, then compares three things: the text and
// questions the scripted prompter recorded, the rows in SQLite, and the state of the widgets.
// init() gives each test a new data module, database, prompter and program variables, and
// cleanup() takes down the module and the prompter. Answers to questions and file choices are
// queued in the prompter before the click that needs them. Windows are locals of the tests or
// delete themselves, so they are gone before cleanup() deletes the data module they work on.
class TestAdminWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void managerFollowsKeyboardAndSavesShownOperator();
    void managerClosesAsTab();
    void operatorMayOnlyChangeHimself();
    void managerDeletesAndMovesOn();
    void managerRowDeletedElsewhere();
    void editDialogFiltersKeys_data();
    void editDialogFiltersKeys();
    void editDialogAddsOperator();
    void failedAddShowsItsTextAndLogsTheCause();
    void managerWithItsOwnDataModule();

    void mailIsSentInBackground();
    void failedMailKeepsReport();
    void unconfiguredMailSaysSo();
    void unreadableMailPasswordIsRefused();
    void enterMovesOnExceptInMemos();

    void settingsPagesSaveOnlyThemselves();
    void settingsCompanyNeedsName();
    void settingsCompanyRefusesNul();
    void settingsCompanyLockedWhenNotRead();
    void sqlConsoleModes();
    void initSysFlow();
    void ownPasswordDialog();
    void ownQuestionDialog();

private:
    void grab(QWidget *window, const QString &name);
    // Reads through the global dm, as db() does, so neither can be called while a test has set dm
    // to null.
    int count(const QString &sql) { return Sql::scalar(db(), sql).toInt(); }
    QSqlDatabase db() const { return dm->ADOCon(); }
    void writeMailSettings(quint16 port);
    UserInput operatorInput(const QString &code);

    // Holds the test database, the key files and the SQL script, and is removed with the test
    // object.
    QTemporaryDir m_dir;
    // One folder serves the whole run; init() deletes the settings file in it, so no saved setting
    // passes from one test to the next.
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // Made anew for each test, so lastText() and shown start empty and a check for "no message"
    // means none in this test.
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestAdminWindows::initTestCase()
{
    // The offscreen platform does not look in the system's icon folders.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The windows' texts are Chinese, so the saved pictures need a font that has these characters.
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    // Keeps the key for stored secrets in the temporary folder. unreadableMailPasswordIsRefused()
    // points this variable at another file for a while and must put it back, since it is set here
    // just once for the run.
    qputenv("VANTREL_KEY_FILE", m_dir.filePath("settings.key").toUtf8());
    m_folder = std::make_unique<TestDb::ProgramFolder>();
}

void TestAdminWindows::cleanupTestCase()
{
    m_folder.reset();
}

void TestAdminWindows::init()
{
    // The program variables are global and some tests save into them, such as AutoDir and
    // PriceSet. The reset has to come first, as it would wipe the path and login set below.
    vars() = ProgramVars();
    vars().AppPath = m_folder->path();
    vars().LoginUserCode = QStringLiteral("admin");
    vars().LoginUserName = QStringLiteral("超级管理员");
    // unconfiguredMailSaysSo() depends on this: with the file gone there is no mail host to send
    // to. A file that does not exist yet is no error here.
    QFile::remove(SysSettings::settingsFile(vars().AppPath));
    dm = new Tdm;
    // The file name is the same for each test, yet the tests count on the seed data alone: one
    // operator, admin, and one company row.
    TestDb::createSqlite(Tdm::ConnectionName, m_dir.filePath("windows.db"));
    // Comes after createSqlite(), which sets up the connection under the name that the module is
    // told to use here.
    dm->useConnection(Tdm::ConnectionName);
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestAdminWindows::cleanup()
{
    m_prompter.reset();
    delete dm;
    // dm is a global that outlives the test; null keeps it from pointing at the deleted module
    // until the next init().
    dm = nullptr;
}

void TestAdminWindows::grab(QWidget *window, const QString &name)
{
    // Without the variable nothing is drawn or written, so a normal run costs no time here and
    // leaves no files.
    const QString dir = qEnvironmentVariable("VANTREL_GRAB_DIR");
    if (dir.isEmpty())
        return;
    // Lets pending layout and paint events run first, so that the picture shows the state the test
    // has just set.
    QApplication::processEvents();
    window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Gives a complete operator whose name is derived from the code: "bob" becomes "bob名字", the name
// the confirmation questions quote. The password is left at its default.
UserInput TestAdminWindows::operatorInput(const QString &code)
{
    UserInput in;
    in.code = code;
    in.name = code + QStringLiteral("名字");
    in.state = UserTexts::StateInUse;
    in.question = UserTexts::recoveryQuestions().at(1);
    in.answer = QStringLiteral("答案");
    in.note = QStringLiteral("仓库管理");
    return in;
}

void TestAdminWindows::managerFollowsKeyboardAndSavesShownOperator()
{
    UserStore store(db());
    store.InsertUser(operatorInput("bob"));
    store.InsertUser(operatorInput("carl"));

    TfrmUserManager manager;
    manager.resize(900, 560);
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    // The list opens on its first row. With the two inserted operators the order is admin, bob,
    // carl, which the key presses below rely on.
    QCOMPARE(manager.shownUserCode(), QString("admin"));
    QVERIFY(manager.TVQX->topLevelItemCount() > 0);
    grab(&manager, "frmUserManager");

    manager.DBGrid->setFocus();
    QTest::keyClick(manager.DBGrid, Qt::Key_Down);
    QCOMPARE(manager.shownUserCode(), QString("bob"));
    int ticked = 0;
    // The iterator walks through child items too, so this counts ticks on menu entries and on the
    // controls below them. A new operator must start with none.
    for (QTreeWidgetItemIterator it(manager.TVQX); *it; ++it)
        ticked += (*it)->checkState(0) == Qt::Checked;
    QCOMPARE(ticked, 0);

    // Tick a menu entry and one of its controls, each on its own.
    QTreeWidgetItem *entry = manager.TVQX->topLevelItem(2);
    QVERIFY(entry->childCount() > 0);
    entry->setCheckState(0, Qt::Checked);
    // Ticking an entry must not tick its controls. Because of that the two ticks set here save
    // exactly two rights, the number counted below.
    QCOMPARE(entry->child(0)->checkState(0), Qt::Unchecked);
    entry->child(0)->setCheckState(0, Qt::Checked);

    // The click asks its question before it returns, so the answer has to be waiting in the queue.
    m_prompter->yesNoAnswers.enqueue(true);
    manager.btnSave->click();
    QCOMPARE(m_prompter->questions.last(), QString("确定要更改用户：bob名字 的权限吗？"));
    QCOMPARE(m_prompter->lastText(), QString("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob' AND CanPop = 1"), 2);
    // Saving must write to the operator on show and to nobody else; carl was inserted in the same
    // way and still has no rights.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'carl' AND CanPop = 1"), 0);

    // Down to carl and back: each shows his own rights.
    QTest::keyClick(manager.DBGrid, Qt::Key_Down);
    QCOMPARE(manager.shownUserCode(), QString("carl"));
    QCOMPARE(manager.TVQX->topLevelItem(2)->checkState(0), Qt::Unchecked);
    // Ticks everything for carl without saving, to have something that must vanish when the
    // selection moves on.
    manager.btnSelectAll->click();
    QTest::keyClick(manager.DBGrid, Qt::Key_Up);
    QCOMPARE(manager.shownUserCode(), QString("bob"));
    // The tree is filled again for bob from what was saved, not left with the ticks just made for
    // carl.
    QCOMPARE(manager.TVQX->topLevelItem(2)->checkState(0), Qt::Checked);
    // Ticks not saved are dropped when another operator is shown.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'carl' AND CanPop = 1"), 0);

    // The built-in administrator's rights are refused.
    QTest::keyClick(manager.DBGrid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(manager.shownUserCode(), QString("admin"));
    // Clearing and saving have refusal texts of their own, so lastText() shows which of the two
    // handlers refused.
    manager.btnClean->click();
    QCOMPARE(m_prompter->lastText(), QString("系经内置的管理员帐号，不能修改权限。"));
    manager.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("当前选中的为系统管理员，不能更改权限。"));
}

void TestAdminWindows::managerClosesAsTab()
{
    // The window deletes itself after closing, so it must live on the heap; QPointer turns null
    // when that happens.
    QPointer<TfrmUserManager> manager = new TfrmUserManager;
    manager->show();
    QSignalSpy closing(manager.data(), &TfrmUserManager::closeMPISheet);
    manager->btnClose->click();
    // The signal has to be out by the time click() returns, while the deletion may come later from
    // the event loop, which is why the next check waits.
    QCOMPARE(closing.size(), 1);
    QTRY_VERIFY(manager.isNull());
}

void TestAdminWindows::operatorMayOnlyChangeHimself()
{
    UserStore store(db());
    store.InsertUser(operatorInput("bob"));
    store.InsertUser(operatorInput("carl"));
    // bob may use the operator manager and all its buttons.
    Sql::exec(db(), "UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'bob' AND (MainKey = 103 OR UpKey = 103)");
    // Has to run second: the statement before it sets the rows under key 103 to 1 and would give
    // this right back in the other order.
    Sql::exec(db(), "UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'bob' AND MainKey = 10303");
    // Set before the window is created, so that the manager applies bob's rights and not those of
    // admin from init().
    vars().LoginUserCode = "bob";

    TfrmUserManager manager;
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    // His rights leave the delete button disabled.
    QVERIFY(!manager.btnDel->isEnabled());
    QVERIFY(manager.btnSave->isEnabled());

    manager.DBGrid->setFocus();
    // Ctrl+End goes to the last row, which is carl, an operator other than the one logged in.
    QTest::keyClick(manager.DBGrid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(manager.shownUserCode(), QString("carl"));
    manager.btnSelectAll->click();
    QCOMPARE(m_prompter->lastText(), QString("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"));
    manager.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。"));
    manager.btnMod->click();
    QCOMPARE(m_prompter->lastText(), QString("您不是系统管理员，不能修改其它操作员信息。"));
    // The refused ticking and the refused save must leave no trace in the table, whatever the tree
    // shows.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'carl' AND CanPop = 1"), 0);

    QTest::keyClick(manager.DBGrid, Qt::Key_Up);
    QCOMPARE(manager.shownUserCode(), QString("bob"));
    // On his own row the same buttons work: bob clears all his rights, even those for this window,
    // and the count drops to 0.
    manager.btnClean->click();
    m_prompter->yesNoAnswers.enqueue(true);
    manager.btnSave->click();
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob' AND CanPop = 1"), 0);
}

void TestAdminWindows::managerDeletesAndMovesOn()
{
    UserStore store(db());
    store.InsertUser(operatorInput("bob"));
    store.InsertUser(operatorInput("carl"));
    TfrmUserManager manager;
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    manager.DBGrid->setFocus();
    QTest::keyClick(manager.DBGrid, Qt::Key_Down);
    QCOMPARE(manager.shownUserCode(), QString("bob"));

    // The prompter records the question even when the answer is no, so the text can be checked and
    // bob must still exist.
    m_prompter->yesNoAnswers.enqueue(false);
    manager.btnDel->click();
    QCOMPARE(m_prompter->questions.last(), QString("确定要从系统中删除操作员：bob名字 吗？"));
    QVERIFY(store.UserExists("bob"));

    m_prompter->yesNoAnswers.enqueue(true);
    manager.btnDel->click();
    QCOMPARE(m_prompter->lastText(), QString("已成功删除该操作员。"));
    QVERIFY(!store.UserExists("bob"));
    // The operator's rights go with him; rows left behind would pass to a new operator given the
    // same code.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob'"), 0);
    QCOMPARE(manager.shownUserCode(), QString("carl"));
    // The selection stays at its position. Rows were admin 0, bob 1, carl 2; without bob, carl
    // moves up into row 1 and is the one shown.
    QCOMPARE(manager.DBGrid->currentIndex().row(), 1);

    QTest::keyClick(manager.DBGrid, Qt::Key_Home, Qt::ControlModifier);
    // For admin the refusal must come without a question, so no answer is queued.
    manager.btnDel->click();
    QCOMPARE(m_prompter->lastText(), QString("系统内置的管理员帐号不能删除。"));
}

// Another workstation deleted the selected operator meanwhile: the window
// says so and reads the list again; there is nothing to retry.
void TestAdminWindows::managerRowDeletedElsewhere()
{
    UserStore store(db());
    store.InsertUser(operatorInput("bob"));
    store.InsertUser(operatorInput("carl"));
    TfrmUserManager manager;
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    manager.DBGrid->setFocus();
    QTest::keyClick(manager.DBGrid, Qt::Key_Down);
    QCOMPARE(manager.shownUserCode(), QString("bob"));
    // Starts at 3 for admin, bob and carl. It falls to 2 when the window finds bob gone, and to 1
    // after carl.
    const int rows = manager.DBGrid->model()->rowCount();

    // Goes straight to the table, so the open window still lists bob and learns of the loss only
    // when it tries to delete him.
    store.DeleteUser("bob"); // elsewhere
    m_prompter->yesNoAnswers.enqueue(true);
    manager.btnDel->click();
    QCOMPARE(m_prompter->lastText(), TfrmUserManager::UserGoneText);
    // A warning, not an error: the row is gone, as the user wanted, and the list has been read
    // again.
    QCOMPARE(m_prompter->shown.last().kind, Prompter::Kind::Warning);
    QCOMPARE(manager.DBGrid->model()->rowCount(), rows - 1);
    QVERIFY(manager.shownUserCode() != "bob");

    // The same for the rights of an operator that is gone.
    QTest::keyClick(manager.DBGrid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(manager.shownUserCode(), QString("carl"));
    // Now the loss is met while saving rights. The save must not report success or write rights
    // for a code that has no operator.
    store.DeleteUser("carl");
    m_prompter->yesNoAnswers.enqueue(true);
    manager.btnSave->click();
    QCOMPARE(m_prompter->lastText(), TfrmUserManager::UserGoneText);
    QCOMPARE(manager.DBGrid->model()->rowCount(), rows - 2);
}

// The input column is an object name that the test looks up in the dialog. An empty warning means
// that no message may appear.
void TestAdminWindows::editDialogFiltersKeys_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("warning");
    QTest::newRow("code letters and digits") << "edtCode" << "ab12" << "ab12" << "";
    // The dash is dropped with a warning and typing goes on: "a-b" leaves "ab", not "a".
    QTest::newRow("code with a dash") << "edtCode" << "a-b" << "ab" << "非法的用户编号。";
    QTest::newRow("password signs") << "edtPwd1" << "a!._~9" << "a!._~9" << "";
    QTest::newRow("password space") << "edtPwd1" << "a b" << "ab" << "非法的密码字符。";
    // Typed into the second password field, to show that it filters like the first. The refused
    // character comes first here, so the field must still accept the next one.
    QTest::newRow("password Chinese") << "edtPwd2" << "密a" << "a" << "非法的密码字符。";
}

void TestAdminWindows::editDialogFiltersKeys()
{
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, warning);
    TfrmEditUser dialog;
    // Puts the dialog into its mode for a new operator, in which the code can be typed.
    dialog.AddUser();
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>(input);
    // findChild() gives null for an unknown name, so a renamed widget stops the test here instead
    // of crashing it.
    QVERIFY(edit);
    edit->setFocus();
    for (const QChar c : typed) {
        // QTest types ASCII only; a Chinese character comes as a key with text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    QCOMPARE(edit->text(), kept);
    // The last message stays recorded while later keys are accepted, so the warning for the dash
    // is still there after "b".
    QCOMPARE(m_prompter->lastText(), warning);
}

// The dialog keeps its fixed message; the database's text goes to the log.
void TestAdminWindows::failedAddShowsItsTextAndLogsTheCause()
{
    // Makes just the insert fail. Reading still works, so the dialog gets through its own checks
    // and fails at the point this test is about.
    Sql::exec(db(), "CREATE TRIGGER refuse_user BEFORE INSERT ON ZlUserInfo "
                    "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");
    TfrmEditUser dialog;
    dialog.AddUser();
    // The fields are filled in validly; a missing one would bring up another message and the
    // insert would never be reached.
    dialog.edtCode->setText("erin");
    dialog.edtName->setText("艾琳");
    dialog.edtPwd1->setText("pw1");
    dialog.edtPwd2->setText("pw1");
    dialog.cbbWen->setEditText("我的生日是多少");
    dialog.edtTi->setText("0101");
    LogCapture log("vantrel.db");
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("添加用户失败，请关闭该窗口重试。"));
    // The log needs both the text the user saw and the database's reason, so that a report from a
    // user can be matched to its cause.
    QVERIFY2(log.has({"添加用户失败", "disk quota exceeded"}), qPrintable(log.messages().join('\n')));
    Sql::exec(db(), "DROP TRIGGER refuse_user");
}

// A window built with a data module of its own needs no global one.
void TestAdminWindows::managerWithItsOwnDataModule()
{
    // Done before dm is set to null, as db() reads through dm.
    UserStore(db()).InsertUser(operatorInput("bob"));
    Tdm *own = dm;
    // From here to the restore below, any use of the global module by the window would hit a null
    // pointer.
    dm = nullptr;
    {
        // The inner block ends the window's life before dm is set again, so its destructor too has
        // to manage without the global module.
        TfrmUserManager manager(nullptr, own);
        manager.resize(900, 560);
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        QCOMPARE(manager.DBGrid->model()->rowCount(), 2);
        QCOMPARE(manager.shownUserCode(), QString("admin"));
        QVERIFY(manager.TVQX->topLevelItemCount() > 0);
        grab(&manager, "frmUserManager-own");
    }
    // cleanup() deletes the module through dm, so the pointer must be back by then.
    dm = own;
}

void TestAdminWindows::editDialogAddsOperator()
{
    TfrmEditUser dialog;
    dialog.AddUser();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("新增用户"));
    grab(&dialog, "frmEditUser");
    // The state is chosen from its list, never typed.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("停"));
    QApplication::sendEvent(dialog.cbbState, &typed);
    QCOMPARE(dialog.cbbState->currentText(), UserTexts::StateInUse);
    dialog.edtCode->setText("dave");
    dialog.edtName->setText("大卫");
    dialog.edtPwd1->setText("pw1");
    dialog.edtPwd2->setText("pw2");
    // The question box accepts free text, so an operator can have a question that is not in the
    // list.
    dialog.cbbWen->setEditText("我的生日是多少");
    dialog.edtTi->setText("0101");
    dialog.btnSave->click();
    // The passwords are compared before anything is stored, and the dialog stays open with its
    // fields filled. That is why correcting one field is enough for the second save.
    QCOMPARE(m_prompter->lastText(), QString("两次输入的用户密码不一致，请重新输入。"));
    QVERIFY(dialog.isVisible());

    dialog.edtPwd2->setText("pw1");
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("添加用户成功，请返回用户帐户管理界面赋予该用户权限。"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const std::optional<UserRow> row = UserStore(db()).findUser("dave");
    // Must hold before the row is used below; reading from an empty optional is undefined.
    QVERIFY(row);
    // What is stored is a hash and not "pw1" itself, so the check goes through CheckPasswordHash()
    // and not a text comparison.
    QVERIFY(CheckPasswordHash("pw1", row->UserPassWord).matches);

    // Editing: code read-only, stored secrets not shown, disabling admin refused.
    TfrmEditUser edit;
    // The code is found whatever its case: "ADMIN" opens the operator and the field shows the
    // stored spelling, "admin".
    QVERIFY(edit.EditUser("ADMIN"));
    QCOMPARE(edit.windowTitle(), QString("修改用户"));
    QVERIFY(edit.edtCode->isReadOnly());
    QCOMPARE(edit.edtCode->text(), QString("admin"));
    QVERIFY(edit.edtPwd1->text().isEmpty());
    QVERIFY(edit.cbbWen->currentText().isEmpty());
    edit.cbbState->setCurrentText(UserTexts::StateDisabled);
    edit.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("系统内置帐号，不能停用。"));
    // Read from the table again, since the refusal must also mean that the state in use, 1, was
    // not overwritten.
    QCOMPARE(UserStore(db()).findUser("admin")->UseState, 1);

    TfrmEditUser missing;
    // An unknown code gives false after the message, which tells the caller not to show the
    // dialog.
    QVERIFY(!missing.EditUser("nobody"));
    QCOMPARE(m_prompter->lastText(), QString("没有此用户信息。"));
}

// Points the program at a server on this machine without a mail user or password. write() fills
// the ini object and save() puts it on disk, so both are needed. A failed check returns from this
// helper alone; the test is marked failed but runs on.
void TestAdminWindows::writeMailSettings(quint16 port)
{
    MailSettings s;
    s.Host = "127.0.0.1";
    s.Port = port;
    s.Sender = "feedback@example.com";
    s.Recipient = "support@example.com";
    IniFile ini(SysSettings::settingsFile(vars().AppPath));
    QVERIFY(s.write(ini));
    QVERIFY(ini.save());
}

void TestAdminWindows::mailIsSentInBackground()
{
    FakeSmtpServer server;
    // The server comes first because its port has to be known before it can be written to the
    // settings.
    writeMailSettings(server.port());
    TfrmSendMail dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.Label2->text(), QString("就绪："));
    grab(&dialog, "frmSendMail");

    // The address is checked before the text: with both fields empty the message is about the
    // address.
    dialog.BitBtn1->click();
    QCOMPARE(m_prompter->lastText(), QString("请正确输入您的邮箱地址。"));
    dialog.edtEmail->setText("user@example.com");
    // Spaces alone count as no text.
    dialog.mmText->setPlainText("   ");
    dialog.BitBtn1->click();
    QCOMPARE(m_prompter->lastText(), QString("请输入您要提交的问题描述，以便我们审核。"));
    QVERIFY(server.mails.isEmpty());

    // The name and the text hold characters with a meaning in HTML, to be found escaped in the
    // mail body further down.
    dialog.edtName->setText("A&B 公司");
    dialog.mmText->setPlainText("打印时<出错>\n请看看");
    dialog.BitBtn1->click();
    // The click has to return while the mail is still under way. Otherwise the busy label and the
    // disabled buttons could not be seen here.
    QVERIFY(dialog.isSending());
    QCOMPARE(dialog.Label2->text(), QString("正在提交......"));
    QVERIFY(!dialog.BitBtn1->isEnabled());
    QVERIFY(!dialog.BitBtn2->isEnabled());
    dialog.close(); // refused while sending
    QVERIFY(dialog.isVisible());

    // The dialog closes itself on success. The wait keeps the event loop running, which the
    // background sending needs to report back.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Label2->text(), QString("提交成功。"));
    QCOMPARE(m_prompter->lastText(), QString("您的反馈已成功提交给Vantrel软件科技客服中心，感谢您对我们产品的支持。"));
    // One mail, although the button was clicked three times: the first two clicks were refused
    // before sending.
    QCOMPARE(server.mails.size(), 1);
    const QByteArray mail = server.mails.first().data;
    QCOMPARE(FakeSmtpServer::decodedSubject(mail), QString("Vantrel软件用户问题反馈"));
    const QString body = FakeSmtpServer::decodedBody(mail);
    QVERIFY2(body.contains("用户邮件：user@example.com<br>"), qPrintable(body));
    QVERIFY2(body.contains("公司名称:A&amp;B 公司<br>"), qPrintable(body));
    // The body is HTML: the typed "<出错>" must arrive as "&lt;出错&gt;", while the line break becomes
    // a real <br>. Escaping after inserting the <br> would spoil the break.
    QVERIFY2(body.contains("反馈问题：打印时&lt;出错&gt;<br>请看看"), qPrintable(body));
}

void TestAdminWindows::failedMailKeepsReport()
{
    // Nothing accepts connections on this port, so the settings are complete but sending fails.
    writeMailSettings(FakeSmtpServer::closedPort());
    TfrmSendMail dialog;
    dialog.show();
    dialog.edtEmail->setText("user@example.com");
    dialog.mmText->setPlainText("库存不对");
    dialog.BitBtn1->click();
    // Waits for the end of sending and not for the dialog to close, because after a failure it has
    // to stay open.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSending(), 30000);

    QCOMPARE(dialog.Label2->text(), QString("就绪："));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.mmText->toPlainText(), QString("库存不对"));
    QVERIFY(dialog.BitBtn1->isEnabled());
    QVERIFY(dialog.BitBtn2->isEnabled());
    QCOMPARE(m_prompter->shown.last().kind, Prompter::Kind::Error);
    // Compares the beginning only, as the error text that follows depends on the system. The
    // address for a letter by hand is the recipient from the settings.
    QVERIFY(m_prompter->lastText().startsWith("问题提交失败：您可以手工写邮件致 support@example.com，我们会认真审核您的邮件内容\n错误信息："));
}

void TestAdminWindows::unconfiguredMailSaysSo()
{
    TfrmSendMail dialog;
    dialog.show();
    dialog.edtEmail->setText("user@example.com");
    dialog.mmText->setPlainText("问题");
    dialog.BitBtn1->click();
    QCOMPARE(m_prompter->lastText(), FeedbackMail::NotConfigured);
    // The missing settings are noticed within the click itself, before any background work starts.
    QVERIFY(!dialog.isSending());
    QCOMPARE(dialog.Label2->text(), QString("就绪："));
    QVERIFY(dialog.isVisible());
}

// Settings copied from another user: the stored password cannot be read
// there, and the window says so instead of sending without it.
void TestAdminWindows::unreadableMailPasswordIsRefused()
{
    // A server that would accept the mail is running, so the zero connections at the end come from
    // the refusal and not from a missing server.
    FakeSmtpServer server;
    {
        MailSettings s;
        s.Host = "127.0.0.1";
        s.Port = server.port();
        s.User = "feedback";
        s.Password = "s3cret!";
        s.Sender = "feedback@example.com";
        s.Recipient = "support@example.com";
        IniFile ini(SysSettings::settingsFile(vars().AppPath));
        QVERIFY(s.write(ini));
        QVERIFY(ini.save());
    }
    const QByteArray ownKey = qgetenv("VANTREL_KEY_FILE");
    // The variable belongs to the whole process. The guard restores it even when a failed check
    // leaves the test early; otherwise later tests would run with the wrong key file.
    const auto restoreKey = qScopeGuard([&] { qputenv("VANTREL_KEY_FILE", ownKey); });
    // Changed after the settings were saved: the password was encrypted with the first key and is
    // now read with another.
    qputenv("VANTREL_KEY_FILE", m_dir.filePath("another-user.key").toUtf8());

    TfrmSendMail dialog;
    dialog.show();
    dialog.edtEmail->setText("user@example.com");
    dialog.mmText->setPlainText("问题");
    dialog.BitBtn1->click();
    QVERIFY(!dialog.isSending());
    QVERIFY(!m_prompter->shown.isEmpty());
    QCOMPARE(m_prompter->shown.last().kind, Prompter::Kind::Warning);
    QVERIFY2(m_prompter->lastText().startsWith("邮件设置中保存的发信密码无法解密，不能发送。"),
             qPrintable(m_prompter->lastText()));
    // The message names the setting to enter again, so the user can repair it without help.
    QVERIFY(m_prompter->lastText().contains("重新输入 Password"));
    QCOMPARE(dialog.Label2->text(), QString("就绪："));
    QVERIFY(dialog.isVisible());
    // Gives a connection made by mistake the time to arrive; counted at once, it could be missed.
    QTest::qWait(100);
    QCOMPARE(server.connections, 0);
}

void TestAdminWindows::enterMovesOnExceptInMemos()
{
    TfrmSendMail mail;
    mail.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mail));
    // Keyboard focus needs an active window; without it focusWidget() would not follow the fields.
    QApplication::setActiveWindow(&mail);
    mail.edtEmail->setFocus();
    const QList<QWidget *> order = {mail.edtIM, mail.edtName, mail.edtPhone, mail.mmText};
    for (QWidget *next : order) {
        // The key goes to whichever widget has the focus now, so the chain runs from edtEmail
        // through the four in the list and breaks at the first wrong step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClicks(mail.mmText, "a");
    // In the memo the same key must insert a line and keep the focus; moving on would make it
    // impossible to write a second line.
    QTest::keyClick(mail.mmText, Qt::Key_Return);
    QTest::keyClicks(mail.mmText, "b");
    QCOMPARE(mail.mmText->toPlainText(), QString("a\nb"));
    QVERIFY(m_prompter->shown.isEmpty()); // Enter pressed nothing

    TfrmSQL sql;
    sql.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sql));
    QApplication::setActiveWindow(&sql);
    sql.mmSQL->setFocus();
    QTest::keyClicks(sql.mmSQL, "SELECT 1");
    QTest::keyClick(sql.mmSQL, Qt::Key_Return);
    // The statement is never run; it only has to show that the text continues on a second line.
    QTest::keyClicks(sql.mmSQL, "FROM x");
    QCOMPARE(sql.mmSQL->toPlainText(), QString("SELECT 1\nFROM x"));
    QCOMPARE(QApplication::focusWidget(), sql.mmSQL);
}

void TestAdminWindows::settingsPagesSaveOnlyThemselves()
{
    // init() removed the settings file, so the variables and the file start from the defaults that
    // the checks below expect.
    SysSettings::loadSettings(vars().AppPath, vars());
    const QString file = SysSettings::settingsFile(vars().AppPath);
    TfrmSysSet dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.MainPage->currentWidget(), dialog.tbCompany);
    QCOMPARE(dialog.edtName->text(), QString("我的公司"));
    grab(&dialog, "frmSysSet-company");

    dialog.MainPage->setCurrentWidget(dialog.tbFloat);
    // The box shows the number of decimals: "0." has none after the point, so it reads 0.
    QCOMPARE(dialog.cbbCnt->currentText(), QString("0")); // a new file writes "0."
    grab(&dialog, "frmSysSet-float");
    dialog.MainPage->setCurrentWidget(dialog.tbSysSet);
    grab(&dialog, "frmSysSet-sysset");
    QVERIFY(!dialog.btnOutTip->isChecked());
    QVERIFY(!dialog.edtAutoDir->isEnabled());
    // The default folder is AppPath with "Backup" appended directly, without a separator added in
    // between.
    QCOMPARE(dialog.edtAutoDir->text(), vars().AppPath + "Backup");

    // Ticked here, then the company page is saved: the file keeps its value.
    dialog.btnOutTip->setChecked(true);
    dialog.MainPage->setCurrentWidget(dialog.tbCompany);
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("保存成功。"));
    // The fallback of -1 differs from both real values, so 0 proves that the key is in the file
    // and unticked.
    QCOMPARE(IniFile(file).readInteger("SysSet", "OutIfTip", -1), 0);
    dialog.MainPage->setCurrentWidget(dialog.tbSysSet);
    // Returning to the page shows the saved value again, so a tick left unsaved does not linger.
    QVERIFY(!dialog.btnOutTip->isChecked());

    // Ticking the backup with an empty folder fills in the default folder.
    dialog.edtAutoDir->clear();
    dialog.btnAutoBackup->setChecked(true);
    QVERIFY(dialog.edtAutoDir->isEnabled());
    QCOMPARE(dialog.edtAutoDir->text(), vars().AppPath + "Backup");
    // The chosen folder is entered with spaces around it; the field must hold it trimmed.
    m_prompter->fileAnswers.enqueue("  /srv/backups  ");
    dialog.SpeedButton1->click();
    QCOMPARE(dialog.edtAutoDir->text(), QString("/srv/backups"));
    // Text that is not a number does not stop the save: the font size is stored as 8, as checked
    // below.
    dialog.cbbFontSize->setEditText("abc");
    dialog.btnSave->click();
    // This page's message has no full stop, unlike that of the company page, so it cannot be
    // mistaken for the earlier one.
    QCOMPARE(m_prompter->lastText(), QString("保存成功"));
    const IniFile saved(file);
    QCOMPARE(saved.readInteger("SysSet", "FontSize", -1), 8);
    QCOMPARE(saved.readInteger("SysSet", "AutoBackup", -1), 1);
    QCOMPARE(saved.readString("SysSet", "AutoDir"), QString("/srv/backups"));
    // Saving updates the running program as well as the file, so the new folder counts without a
    // restart.
    QCOMPARE(vars().AutoDir, QString("/srv/backups"));

    dialog.MainPage->setCurrentWidget(dialog.tbFloat);
    dialog.cbbPrice->setCurrentIndex(3);
    QTest::keyClick(dialog.cbbPrice, Qt::Key_5); // typing is dropped
    QCOMPARE(dialog.cbbPrice->currentIndex(), 3);
    dialog.btnSave->click();
    // The index is the number of decimals: entry 3 is stored as the format "0.000".
    QCOMPARE(IniFile(file).readString("FloatSet", "PriceSet"), QString("0.000"));
    QCOMPARE(vars().PriceSet, QString("0.000"));
}

void TestAdminWindows::settingsCompanyNeedsName()
{
    Sql::exec(db(), "DELETE FROM ZlCompany");
    // An old name stays in the program variables to show that the page is filled from the table,
    // where there is no row, and not from here.
    vars().CompanyName = "旧";
    TfrmSysSet dialog;
    dialog.show();
    QCOMPARE(dialog.edtName->text(), QString());
    dialog.edtName->setText("   ");
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("企业名称不能为空，这里将作为所有报表的标题信息打印。"));
    // The refused save must not leave an empty company row behind.
    QCOMPARE(count("SELECT count(*) FROM ZlCompany"), 0);
    dialog.edtName->setText(" 新公司 ");
    dialog.edtPhone->setText("123");
    dialog.btnSave->click();
    // With no row in the table, saving has to insert one, and the name is stored without its outer
    // spaces.
    QCOMPARE(count("SELECT count(*) FROM ZlCompany"), 1);
    QCOMPARE(vars().CompanyName, QString("新公司"));
    QCOMPARE(vars().CompanyPhone, QString("123"));
}

// A company text pasted with U+0000 in it is refused, naming its field, and
// the stored row stays as it was.
void TestAdminWindows::settingsCompanyRefusesNul()
{
    Sql::exec(db(), "DELETE FROM ZlCompany");
    Sql::exec(db(), "INSERT INTO ZlCompany (CompanyName, CompanyAddr) VALUES ('旧公司', '旧址')");
    TfrmSysSet dialog;
    dialog.show();
    QCOMPARE(dialog.edtAddr->text(), QString("旧址"));
    // The character is invisible in the field, so the user could not find it without the message
    // naming the field.
    dialog.edtAddr->setText(QString("新址") + QChar(0));
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("“联系地址”中含有不可见的空字符（U+0000），请删除后重新输入。"));
    QCOMPARE(Sql::scalar(db(), "SELECT CompanyAddr FROM ZlCompany").toString(), QString("旧址"));
}

// A company page that could not be read shows blank fields; saving them
// would blank the stored row, so the page stays locked until it is read.
void TestAdminWindows::settingsCompanyLockedWhenNotRead()
{
    // Takes the table away under its name, so that reading the company page fails while the rest
    // of the database works.
    Sql::exec(db(), "ALTER TABLE ZlCompany RENAME TO ZlCompanyAway");
    TfrmSysSet dialog;
    dialog.show();
    QVERIFY(m_prompter->lastText().startsWith(TfrmSysSet::CompanyNotLoadedText));
    // Longer than the fixed text, so the reason for the failure has to follow it.
    QVERIFY(m_prompter->lastText().size() > TfrmSysSet::CompanyNotLoadedText.size());
    QVERIFY(!dialog.tbCompany->isEnabled());
    QVERIFY(!dialog.edtName->isEnabled());
    QVERIFY(!dialog.btnSave->isEnabled());
    // Calls the handler directly, because click() does nothing on a disabled button. The handler
    // must refuse by itself.
    dialog.btnSaveClick(); // even when reached another way
    grab(&dialog, "frmSysSet-notread");

    // The other pages stay usable.
    dialog.MainPage->setCurrentWidget(dialog.tbFloat);
    // The save button follows the page on show, so a locked company page does not block the
    // others.
    QVERIFY(dialog.btnSave->isEnabled());

    Sql::exec(db(), "ALTER TABLE ZlCompanyAway RENAME TO ZlCompany");
    // Checked before the page is read again: the row has survived the direct call to the handler
    // above.
    QCOMPARE(count("SELECT count(*) FROM ZlCompany WHERE CompanyName = '我的公司'"), 1);
    // Coming back to the page reads it again, which unlocks it without reopening the dialog.
    dialog.MainPage->setCurrentWidget(dialog.tbCompany);
    QVERIFY(dialog.tbCompany->isEnabled());
    QVERIFY(dialog.btnSave->isEnabled());
    QCOMPARE(dialog.edtName->text(), QString("我的公司"));
}

void TestAdminWindows::sqlConsoleModes()
{
    TfrmSQL dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.RadioButton1->isChecked());
    QVERIFY(!dialog.RadioButton2->isChecked());

    dialog.BitBtn1->click();
    QCOMPARE(m_prompter->lastText(), QString("SQL命令不能为空。"));
    // Empties the record, so the next check can tell that the click without a mode showed nothing.
    m_prompter->clear();

    dialog.mmSQL->setPlainText("SELECT UserCode, UserName\nFROM ZlUserInfo");
    dialog.BitBtn1->click(); // no mode: nothing happens
    QVERIFY(m_prompter->shown.isEmpty());
    QCOMPARE(dialog.ADODataSet1->rowCount(), 0);

    dialog.RadioButton1->setChecked(true);
    dialog.BitBtn1->click();
    // With RadioButton1 the whole text is one statement, so a SELECT may spread over two lines.
    // The seed holds one operator.
    QCOMPARE(dialog.ADODataSet1->rowCount(), 1);
    QCOMPARE(dialog.ADODataSet1->data(dialog.ADODataSet1->index(0, 1)).toString(), QString("超级管理员"));
    grab(&dialog, "frmSQL");

    dialog.mmSQL->setPlainText("UPDATE ZlCompany SET CompanyFax = '1'");
    dialog.BitBtn1->click();
    QCOMPARE(dialog.lbResult->text(), QString("命令已执行，影响 1 行。"));

    // With RadioButton2 each line is a statement of its own. The second line fails and ends the
    // run.
    dialog.RadioButton2->setChecked(true);
    dialog.mmSQL->setPlainText("UPDATE ZlCompany SET CompanyFax = '2'\nUPDATE NoSuchTable SET x = 1\n"
                               "UPDATE ZlCompany SET CompanyFax = '3'");
    dialog.BitBtn1->click();
    QVERIFY(m_prompter->lastText().startsWith("更新失败：第2行："));
    // The value "2" shows both halves of the rule: the first line stays done and is not rolled
    // back, and the third, which would have written "3", was never run.
    QCOMPARE(Sql::scalar(db(), "SELECT CompanyFax FROM ZlCompany").toString(), QString("2"));

    const QString script = m_dir.filePath("script.sql");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("DELETE FROM ZlEmployee\n");
    // Closed before the dialog opens it, so that the text is on disk and not still in the buffer.
    f.close();
    m_prompter->fileAnswers.enqueue(script);
    dialog.BitBtn2->click();
    QCOMPARE(dialog.mmSQL->toPlainText(), QString("DELETE FROM ZlEmployee\n"));
    dialog.BitBtn4->click();
    QVERIFY(dialog.mmSQL->toPlainText().isEmpty());
}

void TestAdminWindows::initSysFlow()
{
    Sql::exec(db(), "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E1', 'a')");
    TfrmInitSys dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.lstView->rowCount(), 7);
    QCOMPARE(dialog.lstView->item(4, 1)->text(), QString("清空库存表"));

    // The question comes before the check for ticks, so an answer is needed even with nothing
    // ticked. A yes left in the queue would be taken by the next click, which is meant to be
    // cancelled.
    m_prompter->yesNoAnswers.enqueue(true);
    dialog.btnYes->click();
    QCOMPARE(m_prompter->lastText(), QString("至少要选中列表中的一个项目。"));

    dialog.RadioButton1->click();
    m_prompter->yesNoAnswers.enqueue(false); // cancelled: nothing changes
    dialog.btnYes->click();
    QCOMPARE(count("SELECT count(*) FROM ZlEmployee"), 1);
    // A cancelled run keeps the ticks, so the user does not have to choose again.
    QCOMPARE(dialog.lstView->item(0, 0)->checkState(), Qt::Checked);

    dialog.RadioButton2->click();
    // Ticks the first item alone after RadioButton2, so one row can report its result while the
    // next must stay blank.
    dialog.lstView->item(0, 0)->setCheckState(Qt::Checked);
    m_prompter->yesNoAnswers.enqueue(true);
    dialog.btnYes->click();
    QCOMPARE(count("SELECT count(*) FROM ZlEmployee"), 0);
    QCOMPARE(dialog.lstView->item(0, 2)->text(), QString("已清除"));
    QCOMPARE(dialog.lstView->item(1, 2)->text(), QString());
    grab(&dialog, "frmInitSys");
}

void TestAdminWindows::ownPasswordDialog()
{
    // Stores the hash as the program does; the capital letter matters for the first attempt below.
    Sql::exec(db(), "UPDATE ZlUserInfo SET UserPassWord = ? WHERE UserCode = 'admin'", {MakePasswordHash("Old")});
    TfrmModPWD dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.edtCurUser->text(), QString("admin"));
    QCOMPARE(dialog.edtUserName->text(), QString("超级管理员"));
    grab(&dialog, "frmModPWD");

    // Differs from the stored password by case only, and must be refused.
    dialog.edtOldPWD->setText("old");
    dialog.edtNewPWD->setText("new");
    dialog.edtNewPWD2->setText("new");
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("旧密码不正确。"));
    QVERIFY(dialog.isVisible());

    dialog.edtOldPWD->setText("Old");
    // The new password is still in both fields after the refusal, so correcting the old one is
    // enough.
    dialog.btnSave->click();
    QCOMPARE(m_prompter->lastText(), QString("已成功修改当前用户密码，请您记住新密码。"));
    QVERIFY(!dialog.isVisible());
    QVERIFY(CheckPasswordHash("new", UserStore(db()).findUser("admin")->UserPassWord).matches);
}

void TestAdminWindows::ownQuestionDialog()
{
    // The answer is stored here as plain text, so the dialog must accept an unhashed old answer as
    // well.
    Sql::exec(db(), "UPDATE ZlUserInfo SET UserWenTi = '我的生日是多少', UserDaan = '0101' WHERE UserCode = 'admin'");
    TfrmModWenTi dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.edtCode->text(), QString("admin)超级管理员"));
    QCOMPARE(dialog.cbbOldWenTi->currentText(), QString("我的生日是多少"));
    grab(&dialog, "frmModWenTi");

    dialog.edtOldDaan->setText("0102");
    dialog.btnYes->click();
    QCOMPARE(m_prompter->lastText(), QString("密码或密码提示问题错误，请重新输入。"));
    dialog.edtOldDaan->setText("0101");
    dialog.cbbNewWenTi->setEditText("我的家乡在那里");
    dialog.edtNewDaan->setText("北京");
    dialog.btnYes->click();
    QCOMPARE(m_prompter->lastText(), QString("新的密码提示问题修改成功，请您记住新的内容。"));
    const UserRow row = *UserStore(db()).findUser("admin");
    QCOMPARE(row.UserWenTi, QString("我的家乡在那里"));
    // The new answer is stored hashed, although the one it replaces was plain text.
    QVERIFY(CheckPasswordHash("北京", row.UserDaan).matches);
    // The empty password of the seed is now stored hashed as well.
    QVERIFY(isPasswordHash(row.UserPassWord));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAdminWindows)
#include "tst_adminwindows.moc"
