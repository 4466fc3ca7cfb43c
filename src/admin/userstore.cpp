/*
 * Validates the operator dialog's inputs and keeps operators and their rights rows in step in the
 * database. Input is meant to pass CheckUserInput before it is inserted or updated, because the
 * store methods trim and hash but do not repeat those checks. Code lookups share one
 * case-insensitive condition built by codeIs. Methods that touch both tables, or many rows, work
 * in a transaction, so an exception before the commit keeps a half-done change from being
 * committed. Loading rights also writes, as it first adds rows for new catalogue entries.
 */
#include "admin/userstore.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "admin/userpolicy.h"
#include "common/passwordhash.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/fieldcatalogue.h"
#include "data/transaction.h"

namespace UserTexts {

QStringList recoveryQuestions()
{
    return {
        QStringLiteral("我最爱的人是谁"),
        QStringLiteral("我爸爸的名字是什么"),
        QStringLiteral("我妈妈的名字是什么"),
        QStringLiteral("我的家乡在那里"),
        QStringLiteral("我的生日是多少"),
        QStringLiteral("我小学的名字是什么"),
        QStringLiteral("我大学的名字是什么"),
        QStringLiteral("我配偶的名字是什么"),
        QStringLiteral("我的小学老师是谁"),
        QStringLiteral("我的中学老师是谁"),
    };
}

} // namespace UserTexts

namespace {

const QString NoSuchUser = QStringLiteral("没有此用户信息。");

bool isAsciiLetterOrDigit(QChar c)
{
    // Compares against ASCII ranges rather than asking Qt for letters, so accented letters,
    // Chinese characters and full-width digits are refused.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

int useStateOf(const QString &state)
{
    // Anything but the disabled text counts as in use, an empty state included; CheckUserInput is
    // what turns an empty one away.
    return state.trimmed() == UserTexts::StateDisabled ? 0 : 1;
}

QString tooLong(const QString &what, int limit)
{
    return QStringLiteral("%1不能超过%2个字符。").arg(what).arg(limit);
}

} // namespace

bool isUserCodeChar(QChar c)
{
    return isAsciiLetterOrDigit(c);
}

bool isPasswordChar(QChar c)
{
    return isAsciiLetterOrDigit(c) || c == u'!' || c == u'.' || c == u'_' || c == u'~';
}

// Returns at the first fault, so the order of the tests decides which message the operator sees.
// Texts are measured after trimming, in the same form the store writes them.
std::optional<UserInputFault> CheckUserInput(const UserInput &input, bool adding,
                                             const std::function<bool(const QString &)> &userExists)
{
    using Focus = UserInputFault::Focus;
    const QString code = input.code.trimmed();
    const QString name = input.name.trimmed();
    const QString password1 = input.password1.trimmed();
    const QString password2 = input.password2.trimmed();
    const QString state = input.state.trimmed();
    const QString question = input.question.trimmed();
    const QString answer = input.answer.trimmed();

    if (code.isEmpty())
        return UserInputFault{QStringLiteral("用户编码不能为空。"), Focus::Code};
    // Typing is filtered already; this catches pasted text.
    if (code.size() > UserLimits::Code || !std::all_of(code.begin(), code.end(), isUserCodeChar))
        return UserInputFault{QStringLiteral("非法的用户编号。"), Focus::Code};
    if (name.isEmpty())
        return UserInputFault{QStringLiteral("用户名称不能为空。"), Focus::Name};
    if (FieldCatalogue::holdsNul(name))
        return UserInputFault{FieldCatalogue::nulText(QStringLiteral("用户名称")), Focus::Name};
    if (name.size() > UserLimits::Name)
        return UserInputFault{tooLong(QStringLiteral("用户名称"), UserLimits::Name), Focus::Name};
    // Question and answer are required just when adding. On a change a blank means "keep", which
    // is how UpdateUser treats it.
    if (adding && question.isEmpty())
        return UserInputFault{QStringLiteral("请输入密码提示问题，用于找回密码。"), Focus::Question};
    if (FieldCatalogue::holdsNul(question))
        return UserInputFault{FieldCatalogue::nulText(QStringLiteral("提示问题")), Focus::Question};
    if (question.size() > UserLimits::Question)
        return UserInputFault{tooLong(QStringLiteral("提示问题"), UserLimits::Question), Focus::Question};
    if (adding && answer.isEmpty())
        return UserInputFault{QStringLiteral("请输入密码提示问题的回答，用于找回客码。"), Focus::Answer};
    if (FieldCatalogue::holdsNul(answer))
        return UserInputFault{FieldCatalogue::nulText(QStringLiteral("问题答案")), Focus::Answer};
    if (answer.size() > UserLimits::Answer)
        return UserInputFault{tooLong(QStringLiteral("问题答案"), UserLimits::Answer), Focus::Answer};
    // Two blank passwords pass this test and the next, since all_of is true for an empty range. On
    // a change, UpdateUser then leaves the stored password as it is.
    if (password1 != password2)
        return UserInputFault{QStringLiteral("两次输入的用户密码不一致，请重新输入。"), Focus::Password2};
    if (password1.size() > UserLimits::Password
        || !std::all_of(password1.begin(), password1.end(), isPasswordChar))
        return UserInputFault{QStringLiteral("非法的密码字符。"), Focus::Password1};
    if (state.isEmpty())
        return UserInputFault{QStringLiteral("请选择该用户的状态。"), Focus::State};
    // Applies to changes as well as additions, and to any letter case of the built-in code.
    if (state == UserTexts::StateDisabled && UserPolicy::isBuiltInAdmin(code))
        return UserInputFault{QStringLiteral("系统内置帐号，不能停用。"), Focus::None};
    if (FieldCatalogue::holdsNul(input.note))
        return UserInputFault{FieldCatalogue::nulText(QStringLiteral("用户描述")), Focus::Note};
    if (input.note.trimmed().size() > UserLimits::Note)
        return UserInputFault{tooLong(QStringLiteral("用户描述"), UserLimits::Note), Focus::Note};
    // The lookup comes after the format tests, so it receives a trimmed, well-formed code. An
    // empty callback skips it. Adding "Admin" while that account exists gives this message, not
    // the one below.
    if (adding && userExists && userExists(code))
        return UserInputFault{QStringLiteral("系统已存在相同的用户编码，请重新输入。"), Focus::None};
    // The code is compared ignoring case, the name exactly.
    if (adding && (UserPolicy::isBuiltInAdmin(code) || name == UserPolicy::AdminName))
        return UserInputFault{QStringLiteral("该用户为系统内置帐户，不能添加，请重新输入。"), Focus::None};
    return std::nullopt;
}

UserStore::UserStore(QSqlDatabase db)
    : m_db(std::move(db))
{
}

QString UserStore::codeIs(const QString &column) const
{
    // The column name becomes part of the SQL text, so pass a fixed name. The condition takes one
    // bound value, the code, which callers must place where the condition stands among the
    // placeholders.
    return SqlDialect::forDriver(m_db.driverName()).equalsIgnoreCase(column);
}

bool UserStore::UserExists(const QString &userCode) const
{
    const QString code = userCode.trimmed();
    // A blank code is answered without asking the database.
    if (code.isEmpty())
        return false;
    return !Sql::scalar(m_db, QStringLiteral("SELECT 1 FROM ZlUserInfo WHERE %1").arg(codeIs()), {code}).isNull();
}

std::optional<UserRow> UserStore::findUser(const QString &userCode) const
{
    QSqlQuery query = Sql::exec(m_db, QStringLiteral("SELECT * FROM ZlUserInfo WHERE %1").arg(codeIs()),
                                {userCode.trimmed()});
    if (!query.next())
        return std::nullopt;
    const QSqlRecord r = query.record();
    UserRow row;
    row.UserCode = r.value(QStringLiteral("UserCode")).toString().trimmed();
    row.UserName = r.value(QStringLiteral("UserName")).toString().trimmed();
    // Password and answer are kept exactly as stored, unlike the trimmed texts around them,
    // because they are compared in their stored form.
    row.UserPassWord = r.value(QStringLiteral("UserPassWord")).toString();
    row.UserNote = r.value(QStringLiteral("UserNote")).toString().trimmed();
    row.UseState = r.value(QStringLiteral("UseState")).toInt();
    row.UserWenTi = r.value(QStringLiteral("UserWenTi")).toString().trimmed();
    row.UserDaan = r.value(QStringLiteral("UserDaan")).toString();
    return row;
}

void UserStore::InsertUser(const UserInput &input)
{
    // The same trimmed code goes into both tables. The cast in the second statement gives the
    // bound value a type inside a SELECT list, and its length equals UserLimits::Code.
    const QString code = input.code.trimmed();
    Transaction transaction(m_db);
    Sql::exec(m_db,
              QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, "
                             "UserDaan, UserNote) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {code, input.name.trimmed(), MakePasswordHash(input.password1.trimmed()), useStateOf(input.state),
               input.question.trimmed(), MakePasswordHash(input.answer.trimmed()), input.note.trimmed()});
    // A new operator starts without any right.
    Sql::exec(m_db,
              QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                             "IfForm, CanPop) SELECT CAST(? AS VARCHAR(10)), MainKey, UpKey, TRIM(ModuleEnName), "
                             "TRIM(ModuleChName), IfForm, 0 FROM ZlFunModule"),
              {code});
    transaction.commit();
}

void UserStore::UpdateUser(const QString &userCode, const UserInput &input)
{
    // The column list and the values grow side by side and must stay in the same order. If just a
    // new answer is given, the SET part has four placeholders, ending in UserDaan, and the code is
    // the fifth value. input.code is not used, so the operator's code cannot be changed here.
    QStringList sets = {QStringLiteral("UserName = ?"), QStringLiteral("UseState = ?"),
                        QStringLiteral("UserNote = ?")};
    QVariantList values = {input.name.trimmed(), useStateOf(input.state), input.note.trimmed()};
    // Stored passwords and answers are never shown, so an empty input keeps them.
    if (const QString password = input.password1.trimmed(); !password.isEmpty()) {
        sets << QStringLiteral("UserPassWord = ?");
        values << MakePasswordHash(password);
    }
    if (const QString question = input.question.trimmed(); !question.isEmpty()) {
        sets << QStringLiteral("UserWenTi = ?");
        values << question;
    }
    if (const QString answer = input.answer.trimmed(); !answer.isEmpty()) {
        sets << QStringLiteral("UserDaan = ?");
        values << MakePasswordHash(answer);
    }
    // Must be appended after the optional values, as the WHERE placeholder follows the SET list.
    values << userCode.trimmed();
    const int changed = Sql::execAffected(
        m_db, QStringLiteral("UPDATE ZlUserInfo SET %1 WHERE %2").arg(sets.join(QStringLiteral(", ")), codeIs()),
        values);
    // No row matched means the operator no longer exists, for example because he was deleted while
    // the dialog was open.
    if (changed != 1)
        throw RecordGone(NoSuchUser);
}

void UserStore::DeleteUser(const QString &userCode)
{
    const QString code = userCode.trimmed();
    Transaction transaction(m_db);
    // The exception leaves before the commit, so the rights rows stay untouched unless exactly one
    // operator was deleted.
    if (Sql::execAffected(m_db, QStringLiteral("DELETE FROM ZlUserInfo WHERE %1").arg(codeIs()), {code}) != 1)
        throw RecordGone(NoSuchUser);
    Sql::exec(m_db, QStringLiteral("DELETE FROM ZlUserModule WHERE %1").arg(codeIs()), {code});
    transaction.commit();
}

QList<UserRights::TNoteRecord> UserStore::LoadUserRights(const QString &userCode)
{
    QList<UserRights::TNoteRecord> nodes;
    // An unknown operator gives an empty list, and no rights rows are created for him.
    const std::optional<UserRow> user = findUser(userCode);
    if (!user)
        return nodes;
    // Rows added below get the spelling of the operator's own row: loading "BOB" for a stored
    // "bob" inserts "bob".
    const QString code = user->UserCode; // the stored spelling

    // Covers the insert and the read that follows. With catalogue keys 1, 2 and 3 and rows for 1
    // and 2, just key 3 is added; a second load adds nothing. The code is bound twice, once as the
    // inserted value and once for the subquery's condition.
    Transaction transaction(m_db);
    // Entries added to the catalogue after the operator was created.
    Sql::exec(m_db,
              QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                             "IfForm, CanPop) SELECT CAST(? AS VARCHAR(10)), f.MainKey, f.UpKey, "
                             "TRIM(f.ModuleEnName), TRIM(f.ModuleChName), f.IfForm, ? FROM ZlFunModule f "
                             "WHERE NOT EXISTS (SELECT 1 FROM ZlUserModule m WHERE m.MainKey = f.MainKey AND %1)")
                  .arg(codeIs(QStringLiteral("m.UserCode"))),
              {code, UserPolicy::isBuiltInAdmin(code) ? 1 : 0, code});
    // The columns are read by position in the loop, so a change to this list must be carried over
    // to the indexes there.
    QSqlQuery query = Sql::exec(m_db,
                                QStringLiteral("SELECT MainKey, UpKey, ModuleChName, IfForm, CanPop FROM "
                                               "ZlUserModule WHERE %1 ORDER BY UpKey, MainKey")
                                    .arg(codeIs()),
                                {code});
    while (query.next()) {
        UserRights::TNoteRecord node;
        node.MainKey = query.value(0).toInt();
        node.UpKey = query.value(1).toInt();
        node.ModuleChName = query.value(2).toString().trimmed();
        node.IfForm = query.value(3).toInt();
        node.IsPop = query.value(4).toInt();
        nodes << node;
    }
    // Releases the result set before the commit, so that no statement is still open on the
    // connection when the transaction ends.
    query.finish();
    transaction.commit();
    return nodes;
}

void UserStore::SaveUserRights(const QString &userCode, const QList<UserRights::TNoteRecord> &nodes)
{
    const QString code = userCode.trimmed();
    Transaction transaction(m_db);
    // Without this check an unknown code would simply match no rows, and the save would look
    // successful.
    if (!UserExists(code))
        throw RecordGone(NoSuchUser);
    // Prepared once and run again for each node with new values.
    QSqlQuery update(m_db);
    if (!update.prepare(QStringLiteral("UPDATE ZlUserModule SET CanPop = ? WHERE MainKey = ? AND %1").arg(codeIs())))
        throw DbError(QString(), update.lastError());
    for (const UserRights::TNoteRecord &node : nodes) {
        // Any non-zero IsPop is stored as 1. The positions count from 0 and follow the
        // placeholders: CanPop, MainKey, then the code.
        update.bindValue(0, node.IsPop ? 1 : 0);
        update.bindValue(1, node.MainKey);
        update.bindValue(2, code);
        // A node without a matching row changes nothing and raises no error; LoadUserRights is
        // what creates such rows. If one update throws, the earlier ones are not committed either.
        Sql::exec(update);
    }
    transaction.commit();
}
