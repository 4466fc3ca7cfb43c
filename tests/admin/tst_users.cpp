// Operators, their rights, and the operator's own password and recovery
// question, on both back ends.
#include <QSqlQuery>
#include <QTest>

#include "admin/ownaccount.h"
#include "admin/userpolicy.h"
#include "admin/userstore.h"
#include "admintestdb.h"
#include "common/passwordhash.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "support/testdb.h"

using Command = UserPolicy::Command;
// Exercises operator accounts at three levels: the rules that refuse a command, the checks on
// typed input, and the database code that keeps operators with their rights, passwords and
// recovery answers. The whole set runs once per back end; init selects the current one, then
// resets its tables and the global variables before each row, so tests can reuse the code bob.
// ZlFunModule is the catalogue of rights, and ZlUserModule holds an operator's own copy of it with
// a granted flag. Tests act through the store or the account functions and often query the tables
// directly afterwards, so that results do not rest on the tested code alone.
Q_DECLARE_METATYPE(Command)

class TestUsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void cleanupTestCase();
    void init();

    void refusals_data();
    void refusals();
    void inputChecks_data();
    void inputChecks();

    void newOperatorStartsWithoutRights();
    void codesIgnoreCase();
    void failedInsertChangesNeitherTable_data();
    void failedInsertChangesNeitherTable();
    void editKeepsWhatIsLeftEmpty();
    void deleteTakesRightsAlong();
    void failedDeleteKeepsOperator();
    void loadAddsNewCatalogueEntries();
    void saveRightsUpdatesExistingRowsOnly();
    void failedRightsSaveChangesNothing();

    void changePassword_data();
    void changePassword();
    void secondChangeAcceptsNewPassword();
    void changeQuestion_data();
    void changeQuestion();
    void plainAnswerAcceptedOnce();

private:
    void addRawUser(const QString &code, const QString &password, const QString &question,
                    const QString &answer);
    int count(const QString &sql, const QVariantList &values = {});
    UserInput input(const QString &code, const QString &name = QStringLiteral("张三"));

    std::unique_ptr<AdminTestDb> m_dbs;
    QSqlDatabase m_db;
};

void TestUsers::initTestCase()
{
    m_dbs = std::make_unique<AdminTestDb>(QStringLiteral("users"));
}

void TestUsers::cleanupTestCase()
{
    // A QSqlDatabase is a handle that shares its connection. This copy is given up first, so that
    // it no longer holds the connection when the test databases go away.
    m_db = QSqlDatabase();
    m_dbs.reset();
}

void TestUsers::init()
{
    // The back end has to be chosen before db() is asked for its connection, and the reset below
    // then works on that same connection.
    VANTREL_USE_BACKEND(*m_dbs);
    m_db = m_dbs->db();
    AdminTestDb::reset(m_db);
    vars() = ProgramVars();
}

// Reads any single integer, not just counts; saveRightsUpdatesExistingRowsOnly uses it to fetch a
// CanPop value. An empty result reads as 0, so a test expecting 0 cannot tell it from a stored
// zero.
int TestUsers::count(const QString &sql, const QVariantList &values)
{
    return Sql::scalar(m_db, sql, values).toInt();
}

// Gives input that passes all checks, so a test changes just the field it is about.
UserInput TestUsers::input(const QString &code, const QString &name)
{
    UserInput in;
    in.code = code;
    in.name = name;
    // The blanks are deliberate test data: newOperatorStartsWithoutRights expects the stored hash
    // to match "pw_1" without them.
    in.password1 = in.password2 = QStringLiteral(" pw_1 ");
    in.state = UserTexts::StateInUse;
    in.question = UserTexts::recoveryQuestions().first();
    in.answer = QStringLiteral("小红");
    in.note = QStringLiteral("仓库");
    return in;
}

// Goes past the store: password and answer are written exactly as given, and no rights rows are
// created. That allows stored values the store would hash, such as plain passwords from an older
// database. The state is always 1, in use.
void TestUsers::addRawUser(const QString &code, const QString &password, const QString &question,
                           const QString &answer)
{
    Sql::exec(m_db,
              "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan, UserNote) "
              "VALUES (?, ?, ?, 1, ?, ?, '')",
              {code, code + QStringLiteral("名"), password, question, answer});
}

void TestUsers::refusals_data()
{
    // The metatype declaration at the top of the file is what lets an enum value travel through a
    // test data column.
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("refusal");

    // Shared by ticking all and clearing all when an ordinary operator picks someone else's row.
    const QString notAdminChange = "您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。";
    // The administrator.
    QTest::newRow("admin adds") << Command::Add << "admin" << "bob" << "";
    QTest::newRow("admin edits another") << Command::Modify << "admin" << "bob" << "";
    QTest::newRow("admin edits himself") << Command::Modify << "admin" << "admin" << "";
    QTest::newRow("admin deletes another") << Command::Delete << "admin" << "bob" << "";
    // The row is written in capitals here and in mixed case further down: the built-in account is
    // recognised whatever the case.
    QTest::newRow("admin deletes the built-in account")
        << Command::Delete << "admin" << "ADMIN" << "系统内置的管理员帐号不能删除。";
    QTest::newRow("admin saves another's rights") << Command::SaveRights << "admin" << "bob" << "";
    // The administrator's rights are fixed even for himself, so a refusal depends on the chosen
    // row as well as on who is logged in.
    QTest::newRow("admin saves his own rights")
        << Command::SaveRights << "admin" << "admin" << "当前选中的为系统管理员，不能更改权限。";
    QTest::newRow("admin ticks all of the built-in account")
        << Command::SelectAll << "admin" << "Admin" << "当前选中的为系统操作员，已捅有全权，不需再执行此操作。";
    QTest::newRow("admin clears the built-in account")
        << Command::CleanAll << "admin" << "admin" << "系经内置的管理员帐号，不能修改权限。";
    QTest::newRow("admin ticks all of another") << Command::SelectAll << "admin" << "bob" << "";
    // Another operator.
    QTest::newRow("operator adds") << Command::Add << "bob" << "carl" << "";
    // Login and row are compared without regard to case, so this counts as his own row.
    QTest::newRow("operator edits himself in another case") << Command::Modify << "bob" << "BOB" << "";
    QTest::newRow("operator edits another")
        << Command::Modify << "bob" << "carl" << "您不是系统管理员，不能修改其它操作员信息。";
    QTest::newRow("operator edits the administrator")
        << Command::Modify << "bob" << "admin" << "您不是系统管理员，不能修改其它操作员信息。";
    QTest::newRow("operator deletes another")
        << Command::Delete << "bob" << "carl" << "不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。";
    // Deleting needs the administrator's login; unlike editing, there is no exception for one's
    // own row.
    QTest::newRow("operator deletes himself")
        << Command::Delete << "bob" << "bob" << "不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。";
    QTest::newRow("operator saves his own rights") << Command::SaveRights << "bob" << "bob" << "";
    QTest::newRow("operator saves another's rights")
        << Command::SaveRights << "bob" << "carl" << "您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。";
    // For saving, the administrator's row is tested before the login: bob gets the text about that
    // row and not the one about other operators.
    QTest::newRow("operator saves the administrator's rights")
        << Command::SaveRights << "bob" << "admin" << "当前选中的为系统管理员，不能更改权限。";
    QTest::newRow("operator ticks all of his own") << Command::SelectAll << "bob" << "bob" << "";
    QTest::newRow("operator clears his own") << Command::CleanAll << "bob" << "bob" << "";
    QTest::newRow("operator ticks all of another") << Command::SelectAll << "bob" << "carl" << notAdminChange;
    QTest::newRow("operator clears another") << Command::CleanAll << "bob" << "carl" << notAdminChange;
    // Clearing works the other way round: the login is tested first, so bob gets the general
    // refusal and not the text about the built-in account.
    QTest::newRow("operator clears the administrator") << Command::CleanAll << "bob" << "admin" << notAdminChange;
    // No current row.
    QTest::newRow("edit without a row") << Command::Modify << "admin" << "" << "请选中列表中的用户。";
    // An empty row code means that nothing is selected. The administrator is logged in for these
    // rows, so the missing selection is the only possible reason to refuse.
    QTest::newRow("delete without a row") << Command::Delete << "admin" << "" << "请选择一个操作员。";
    QTest::newRow("save without a row") << Command::SaveRights << "admin" << "" << "请选中列表中的用户。";
}

void TestUsers::refusals()
{
    QFETCH(Command, command);
    QFETCH(QString, login);
    QFETCH(QString, row);
    QFETCH(QString, refusal);
    QCOMPARE(UserPolicy::refusal(command, login, row), refusal);
}

void TestUsers::inputChecks_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    // A code of blanks alone counts as empty and gets that message, not the one for an invalid
    // code.
    QTest::newRow("empty code") << true << "code" << "  " << "用户编码不能为空。";
    QTest::newRow("code with a space") << true << "code" << "a b" << "非法的用户编号。";
    // Eleven characters are already too many.
    QTest::newRow("code too long") << true << "code" << "abcdefghijk" << "非法的用户编号。";
    QTest::newRow("empty name") << false << "name" << " " << "用户名称不能为空。";
    QTest::newRow("no question when adding") << true << "question" << "" << "请输入密码提示问题，用于找回密码。";
    // The question is required only for a new operator. When editing, an empty one is fine,
    // because UpdateUser then keeps what is stored.
    QTest::newRow("no question when editing") << false << "question" << "" << "";
    QTest::newRow("no answer when adding") << true << "answer" << " " << "请输入密码提示问题的回答，用于找回客码。";
    // Only the second password is changed, so it no longer agrees with the " pw_1 " from input().
    QTest::newRow("passwords differ") << true << "password2" << "pw_2" << "两次输入的用户密码不一致，请重新输入。";
    QTest::newRow("state empty") << true << "state" << "" << "请选择该用户的状态。";
    // "disable admin" is no real field: it makes the test set both the code and the state, since
    // neither is wrong without the other.
    QTest::newRow("disabling the built-in account")
        << false << "disable admin" << "admin" << "系统内置帐号，不能停用。";
    // Clashes with the bob that inputChecks adds first, which shows that the duplicate check
    // ignores case.
    QTest::newRow("existing code in another case")
        << true << "code" << "BOB" << "系统已存在相同的用户编码，请重新输入。";
    QTest::newRow("the built-in name") << true << "name" << "超级管理员" << "该用户为系统内置帐户，不能添加，请重新输入。";
    // The null character is appended separately because a QString made from a C string literal
    // would end before it.
    const QString nul = QString("张") + QChar(0);
    QTest::newRow("name holding U+0000") << true << "name" << nul
                                        << "“用户名称”中含有不可见的空字符（U+0000），请删除后重新输入。";
    QTest::newRow("answer holding U+0000") << false << "answer" << nul
                                          << "“问题答案”中含有不可见的空字符（U+0000），请删除后重新输入。";
    QTest::newRow("note holding U+0000") << false << "note" << nul
                                        << "“用户描述”中含有不可见的空字符（U+0000），请删除后重新输入。";
    QTest::newRow("a good new operator") << true << "code" << "carl" << "";
}

void TestUsers::inputChecks()
{
    QFETCH(bool, adding);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);

    // The valid input uses the code dave, so this operator matters only to the row that types BOB.
    addRawUser("bob", "", "", "");
    UserInput in = input("dave");
    if (field == "code")
        in.code = value;
    else if (field == "name")
        in.name = value;
    else if (field == "question")
        in.question = value;
    else if (field == "answer")
        in.answer = value;
    else if (field == "password2")
        in.password2 = value;
    else if (field == "state")
        in.state = value;
    else if (field == "note")
        in.note = value;
    else if (field == "disable admin")
        in.code = value, in.state = UserTexts::StateDisabled;

    UserStore store(m_db);
    // The check asks about existing codes through a callback, so it needs no database of its own.
    // It returns nothing when the input is good, which the comparison below turns into an empty
    // message.
    const auto fault =
        CheckUserInput(in, adding, [&store](const QString &code) { return store.UserExists(code); });
    QCOMPARE(fault ? fault->message : QString(), message);
}

void TestUsers::newOperatorStartsWithoutRights()
{
    UserStore store(m_db);
    // The code is stored without its outer blanks; the lookup and the comparison below use plain
    // "bob".
    store.InsertUser(input(" bob "));

    const std::optional<UserRow> row = store.findUser("bob");
    QVERIFY(row);
    QCOMPARE(row->UserCode, QString("bob"));
    QCOMPARE(row->UseState, 1);
    // Password and recovery answer are both kept as hashes, so they can only be verified, never
    // read back.
    QVERIFY(isPasswordHash(row->UserPassWord));
    QVERIFY(CheckPasswordHash("pw_1", row->UserPassWord).matches);
    QVERIFY(CheckPasswordHash("小红", row->UserDaan).matches);

    const int catalogue = count("SELECT count(*) FROM ZlFunModule");
    // An empty catalogue would make the comparisons below hold without proving anything, as 0
    // equals 0.
    QVERIFY(catalogue > 0);
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob'"), catalogue);
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob' AND CanPop <> 0"), 0);
    // Counts only rights rows that agree with their catalogue entry in name, parent and kind. The
    // total equals the catalogue size only if no row was copied wrongly.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule u JOIN ZlFunModule f ON f.MainKey = u.MainKey "
                   "WHERE u.UserCode = 'bob' AND u.ModuleEnName = f.ModuleEnName AND u.UpKey = f.UpKey "
                   "AND u.IfForm = f.IfForm"),
             catalogue);
    // Loading returns the same number of entries, so a fresh operator has nothing left to be
    // filled in.
    const QList<UserRights::TNoteRecord> rights = store.LoadUserRights("bob");
    QCOMPARE(rights.size(), catalogue);
    QVERIFY(std::none_of(rights.begin(), rights.end(), [](const UserRights::TNoteRecord &n) { return n.IsPop; }));
}

void TestUsers::codesIgnoreCase()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    QVERIFY(store.UserExists("BOB"));
    QVERIFY(store.UserExists(" Bob "));
    // The whole code must match; a beginning of it is not enough.
    QVERIFY(!store.UserExists("bo"));
    // Any spelling finds the row, but the code keeps the case it was created with.
    QCOMPARE(store.findUser("BoB")->UserCode, QString("bob"));
    QVERIFY_THROWS_EXCEPTION(DbError, store.InsertUser(input("BOB")));
    // The built-in administrator and bob; the refused BOB left nothing behind.
    QCOMPARE(count("SELECT count(*) FROM ZlUserInfo"), 2);
}

void TestUsers::failedInsertChangesNeitherTable_data()
{
    // The two causes fail at different points: one after the operator row has gone in, which then
    // has to be undone, the other on that row itself.
    QTest::addColumn<QString>("cause");
    QTest::newRow("rights copy fails") << "stray rights";
    QTest::newRow("operator row fails") << "same code";
}

void TestUsers::failedInsertChangesNeitherTable()
{
    QFETCH(QString, cause);
    UserStore store(m_db);
    if (cause == "stray rights") {
        // A leftover rights row makes the copy of the catalogue collide
        // after the operator row went in.
        Sql::exec(m_db, "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, IfForm, CanPop) "
                        "VALUES ('bob', 101, 0, 1, 1)");
    } else {
        // Differs from the later "bob" only in case, which is enough to collide.
        store.InsertUser(input("Bob"));
    }
    // Counted after the preparation, so the stray row or the first operator is part of the
    // expected totals and only the failing call is measured.
    const int users = count("SELECT count(*) FROM ZlUserInfo");
    const int rights = count("SELECT count(*) FROM ZlUserModule");

    QVERIFY_THROWS_EXCEPTION(DbError, store.InsertUser(input("bob")));
    QCOMPARE(count("SELECT count(*) FROM ZlUserInfo"), users);
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule"), rights);
}

void TestUsers::editKeepsWhatIsLeftEmpty()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    // A copy of the row, taken before the first edit, to compare the stored values with.
    const UserRow before = *store.findUser("bob");

    // Code, passwords, question and answer stay empty. The operator to change is named by the
    // first argument of UpdateUser, and the empty fields mean "keep", not "clear".
    UserInput edit;
    edit.name = QStringLiteral(" 鲍勃 ");
    edit.state = UserTexts::StateDisabled;
    edit.note = QStringLiteral("离职");
    store.UpdateUser("BOB", edit);
    UserRow after = *store.findUser("bob");
    QCOMPARE(after.UserName, QString("鲍勃"));
    QCOMPARE(after.UseState, 0);
    QCOMPARE(after.UserNote, QString("离职"));
    // Compares the stored text itself, so a rewritten hash would show even if it still matched the
    // same password.
    QCOMPARE(after.UserPassWord, before.UserPassWord);
    QCOMPARE(after.UserWenTi, before.UserWenTi);
    QCOMPARE(after.UserDaan, before.UserDaan);

    // The same input, now with the optional fields filled in: the second update must replace what
    // the first one kept.
    edit.password1 = edit.password2 = QStringLiteral("new.pw");
    edit.question = QStringLiteral("我的家乡在那里");
    edit.answer = QStringLiteral("上海");
    store.UpdateUser("bob", edit);
    after = *store.findUser("bob");
    QVERIFY(CheckPasswordHash("new.pw", after.UserPassWord).matches);
    QCOMPARE(after.UserWenTi, QString("我的家乡在那里"));
    QVERIFY(CheckPasswordHash("上海", after.UserDaan).matches);

    // An update that finds no operator is an error, not a silent success.
    QVERIFY_THROWS_EXCEPTION(DbError, store.UpdateUser("nobody", edit));
}

void TestUsers::deleteTakesRightsAlong()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    // Serves as a control: the delete must be limited to bob's rows, so this number may not
    // change.
    const int adminRights = count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin'");
    store.DeleteUser("BOB");
    QVERIFY(!store.UserExists("bob"));
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob'"), 0);
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin'"), adminRights);
    // The operator is already gone, and deleting nobody throws, just as updating nobody does.
    QVERIFY_THROWS_EXCEPTION(DbError, store.DeleteUser("bob"));
}

void TestUsers::failedDeleteKeepsOperator()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    const int rights = count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob'");
    // Makes the database itself reject deletes from the rights table, so the failure comes in the
    // middle of DeleteUser.
    AdminTestDb::refuse(m_db, "ZlUserModule", "DELETE");
    QVERIFY_THROWS_EXCEPTION(DbError, store.DeleteUser("bob"));
    // Taken away again, so that later deletes from this table work.
    AdminTestDb::dropRefusal(m_db, "ZlUserModule", "DELETE");
    // The operator and all his rights are still there, so the two deletes succeed or fail as one.
    QVERIFY(store.UserExists("bob"));
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob'"), rights);
}

void TestUsers::loadAddsNewCatalogueEntries()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    // Added after bob was created, so his copy of the catalogue lacks this entry and its child
    // below until his rights are loaded.
    Sql::exec(m_db, "INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES "
                    "(90001, 0, 'mmNew', '新菜单', 1)");
    Sql::exec(m_db, "INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES "
                    "(90002, 90001, 'btnNew', '新按钮', 0)");

    const auto find = [](const QList<UserRights::TNoteRecord> &nodes, int key) {
        // The result is optional, so a missing node differs from one that is present but not
        // granted. It is a copy and stays valid whatever happens to the list.
        const auto it = std::find_if(nodes.begin(), nodes.end(), [key](const UserRights::TNoteRecord &n) { return n.MainKey == key; });
        return it == nodes.end() ? std::optional<UserRights::TNoteRecord>() : *it;
    };
    // This call writes as well as reads: it inserts the two missing rows for bob and returns them
    // with the rest.
    const QList<UserRights::TNoteRecord> bob = store.LoadUserRights("BOB");
    QVERIFY(find(bob, 90001));
    QCOMPARE(find(bob, 90001)->IsPop, 0);
    // The new button hangs under the new menu. In a list ordered by UpKey the menu, with 0, comes
    // before the button, with 90001, which the loop further down checks.
    QCOMPARE(find(bob, 90002)->UpKey, 90001);
    QCOMPARE(find(bob, 90002)->ModuleChName, QString("新按钮"));
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob' AND MainKey > 90000"), 2);
    // Parents come before their children.
    for (int i = 1; i < bob.size(); ++i)
        QVERIFY(bob[i - 1].UpKey <= bob[i].UpKey);

    // The built-in administrator holds every right, new ones included.
    const QList<UserRights::TNoteRecord> admin = store.LoadUserRights("admin");
    // The same new entry is granted to the administrator but not to bob.
    QCOMPARE(find(admin, 90001)->IsPop, 1);
    // Loading again adds nothing.
    store.LoadUserRights("bob");
    // The size is from the first load, so a second load that inserted duplicates would make the
    // count larger.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob'"), bob.size());
    // Nobody gets no rows.
    QVERIFY(store.LoadUserRights("nobody").isEmpty());
    // An unknown code must not only give an empty list: filling in missing entries may not create
    // rights for an operator who does not exist.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'nobody'"), 0);
}

void TestUsers::saveRightsUpdatesExistingRowsOnly()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    QList<UserRights::TNoteRecord> nodes = store.LoadUserRights("bob");
    // Exactly two entries end up granted, a number that is checked after saving.
    for (UserRights::TNoteRecord &n : nodes)
        n.IsPop = (n.MainKey == 303 || n.MainKey == 10304) ? 1 : 0;
    // A node with a key that is in neither table. Saving has to skip it without inserting a row or
    // failing.
    UserRights::TNoteRecord unknown;
    unknown.MainKey = 99999;
    unknown.IsPop = 1;
    nodes << unknown;
    store.SaveUserRights("BOB", nodes);

    // The nodes were saved under "BOB" but are counted under "bob", so saving ignores case too.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob' AND CanPop = 1"), 2);
    QCOMPARE(count("SELECT CanPop FROM ZlUserModule WHERE UserCode = 'bob' AND MainKey = 303"), 1);
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE MainKey = 99999"), 0);
    // The administrator's rights are not touched by another's save.
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'admin' AND CanPop = 0"), 0);
    // An unknown operator is an error, whereas the unknown node above was passed over in silence.
    QVERIFY_THROWS_EXCEPTION(DbError, store.SaveUserRights("nobody", nodes));
}

void TestUsers::failedRightsSaveChangesNothing()
{
    UserStore store(m_db);
    store.InsertUser(input("bob"));
    // A new operator starts with nothing granted, so after setting all nodes to 1 a single
    // surviving 1 would reveal a half-finished save.
    QList<UserRights::TNoteRecord> nodes = store.LoadUserRights("bob");
    for (UserRights::TNoteRecord &n : nodes)
        n.IsPop = 1;
    // The last node of the tree fails: the ones before it must not stay saved.
    AdminTestDb::refuse(m_db, "ZlUserModule", "UPDATE", QStringLiteral("NEW.MainKey = %1").arg(nodes.last().MainKey));
    // Only the update of the last node's key is refused, so the earlier ones go through first and
    // have to be rolled back.
    QVERIFY_THROWS_EXCEPTION(DbError, store.SaveUserRights("bob", nodes));
    AdminTestDb::dropRefusal(m_db, "ZlUserModule", "UPDATE");
    QCOMPARE(count("SELECT count(*) FROM ZlUserModule WHERE UserCode = 'bob' AND CanPop <> 0"), 0);
}

void TestUsers::changePassword_data()
{
    QTest::addColumn<QString>("stored");   // "hash:x" for MakePasswordHash("x")
    QTest::addColumn<QString>("typedOld");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("newPwd2");
    QTest::addColumn<QString>("message"); // empty: changed

    // Blanks around the old password and the repeated new one are ignored, so " next1" agrees with
    // "next1".
    QTest::newRow("right old password") << "hash:Secret" << " Secret " << "next1" << " next1" << "";
    QTest::newRow("old password in another case") << "hash:Secret" << "secret" << "next1" << "next1" << "旧密码不正确。";
    QTest::newRow("wrong old password") << "hash:Secret" << "Secre" << "next1" << "next1" << "旧密码不正确。";
    // A password still stored in the clear is accepted once it is typed exactly; the change then
    // leaves a hash in its place.
    QTest::newRow("plain stored password") << "plain1" << "plain1" << "next1" << "next1" << "";
    QTest::newRow("plain stored password in another case") << "plain1" << "PLAIN1" << "x" << "x" << "旧密码不正确。";
    // With nothing stored, an empty old password is the right one.
    QTest::newRow("empty password of a new set") << "" << "" << "next1" << "next1" << "";
    QTest::newRow("new passwords differ")
        << "hash:a" << "a" << "next1" << "next2" << "两次输入的新密码不一致，请重新输入。";
    // Twenty characters is the longest password allowed, and the next row goes one over the limit.
    QTest::newRow("new password of 20 characters") << "hash:a" << "a" << QString(20, 'x') << QString(20, 'x') << "";
    QTest::newRow("new password of 21 characters")
        << "hash:a" << "a" << QString(21, 'x') << QString(21, 'x') << "新密码不能超过20个字符。";
    // The two differ as typed but are both empty once trimmed. An empty password is allowed and is
    // stored as a hash like any other.
    QTest::newRow("empty new password") << "hash:a" << "a" << "" << " " << "";
}

void TestUsers::changePassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typedOld);
    QFETCH(QString, newPwd);
    QFETCH(QString, newPwd2);
    QFETCH(QString, message);

    // The prefix is five characters long, so "hash:Secret" stores a hash of "Secret", while
    // "plain1" is stored as it stands.
    const QString storedValue = stored.startsWith("hash:") ? MakePasswordHash(stored.mid(5)) : stored;
    addRawUser("bob", storedValue, "", "");
    vars().LoginUserCode = "bob";

    const OwnAccount::Result result = OwnAccount::changePassword(m_db, "bob", typedOld, newPwd, newPwd2);
    QCOMPARE(result.message, message);
    const QString now = UserStore(m_db).findUser("bob")->UserPassWord;
    if (message.isEmpty()) {
        QVERIFY(result.done());
        // Holds for each accepted row, including those whose stored value was plain or empty.
        QVERIFY(isPasswordHash(now));
        QVERIFY(CheckPasswordHash(newPwd.trimmed(), now).matches);
    } else {
        QCOMPARE(result.kind, OwnAccount::Result::Kind::Refused);
        // A refusal changes nothing, not even the form of the value: after "PLAIN1" was typed,
        // "plain1" is still there in the clear.
        QCOMPARE(now, storedValue);
    }
}

void TestUsers::secondChangeAcceptsNewPassword()
{
    addRawUser("bob", MakePasswordHash("one"), "", "");
    QVERIFY(OwnAccount::changePassword(m_db, "bob", "one", "two", "two").done());
    // The old password is checked against what the database holds now, so "one" stops working as
    // soon as "two" is stored.
    QCOMPARE(OwnAccount::changePassword(m_db, "bob", "one", "three", "three").message, QString("旧密码不正确。"));
    // The operator's code may be given in another case; the password may not.
    QVERIFY(OwnAccount::changePassword(m_db, "BOB", "two", "three", "three").done());
    QVERIFY(CheckPasswordHash("three", UserStore(m_db).findUser("bob")->UserPassWord).matches);
    // Only his own row changed.
    QCOMPARE(UserStore(m_db).findUser("admin")->UserPassWord, QString());
}

void TestUsers::changeQuestion_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("oldQuestion");
    QTest::addColumn<QString>("oldAnswer");
    QTest::addColumn<QString>("message");

    // The same text for each wrong field, so the message does not tell which of the three was
    // wrong.
    const QString refused = "密码或密码提示问题错误，请重新输入。";
    // Password and old question are compared without their outer blanks.
    QTest::newRow("all three right") << " pw " << " 我的生日是多少 " << "0101" << "";
    QTest::newRow("wrong password") << "pw2" << "我的生日是多少" << "0101" << refused;
    QTest::newRow("password in another case") << "PW" << "我的生日是多少" << "0101" << refused;
    // The question itself must match the stored one; a right password and answer do not make up
    // for it.
    QTest::newRow("another old question") << "pw" << "我的家乡在那里" << "0101" << refused;
    QTest::newRow("wrong answer") << "pw" << "我的生日是多少" << "0102" << refused;
}

void TestUsers::changeQuestion()
{
    QFETCH(QString, password);
    QFETCH(QString, oldQuestion);
    QFETCH(QString, oldAnswer);
    QFETCH(QString, message);

    addRawUser("bob", MakePasswordHash("pw"), "我的生日是多少", MakePasswordHash("0101"));
    QCOMPARE(OwnAccount::storedQuestion(m_db, "bob"), QString("我的生日是多少"));
    // The new question and answer carry outer blanks, which must be gone from what is stored.
    const OwnAccount::Result result =
        OwnAccount::changeQuestion(m_db, "bob", password, oldQuestion, oldAnswer, " 我的家乡在那里 ", " 杭州 ");
    QCOMPARE(result.message, message);
    const UserRow row = *UserStore(m_db).findUser("bob");
    if (message.isEmpty()) {
        QCOMPARE(row.UserWenTi, QString("我的家乡在那里"));
        QVERIFY(CheckPasswordHash("杭州", row.UserDaan).matches);
    } else {
        // Question and answer are replaced together or not at all, so after a refusal the old
        // answer still matches.
        QCOMPARE(row.UserWenTi, QString("我的生日是多少"));
        QVERIFY(CheckPasswordHash("0101", row.UserDaan).matches);
    }
}

void TestUsers::plainAnswerAcceptedOnce()
{
    // An older database: password and answer in the clear.
    addRawUser("bob", "pw", "我的生日是多少", "0101");
    // Only the answer really changes here, since the new question is the same as the old one.
    QVERIFY(OwnAccount::changeQuestion(m_db, "bob", "pw", "我的生日是多少", "0101", "我的生日是多少", "0202").done());
    const UserRow row = *UserStore(m_db).findUser("bob");
    QVERIFY(isPasswordHash(row.UserDaan));
    // The password was only typed to confirm the change, yet its plain stored value is replaced by
    // a hash as well.
    QVERIFY(isPasswordHash(row.UserPassWord));
    QVERIFY(CheckPasswordHash("pw", row.UserPassWord).matches);
    // The old plain answer is gone.
    QCOMPARE(OwnAccount::changeQuestion(m_db, "bob", "pw", "我的生日是多少", "0101", "x", "y").message,
             QString("密码或密码提示问题错误，请重新输入。"));
    // The answer set above now works through its hash, and leaving the new question and answer
    // empty is not refused.
    QVERIFY(OwnAccount::changeQuestion(m_db, "bob", "pw", "我的生日是多少", "0202", "", "").done());
}

// The class with Q_OBJECT is defined in this source file, so the code that moc generates for it
// has to be included here, after the class.
QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
