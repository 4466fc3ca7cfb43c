/*
 * Checks operators against ZlUserInfo and lets them log in or set a new password. Codes are
 * trimmed and matched without regard to case, and the code as stored in the row is what later
 * updates and the program variables use. login() goes through findByCode() and CheckUserPassword()
 * before it touches the shared ProgramVars; recover() verifies question and answer before it asks
 * for a password. Both checks hand an older plain value to storeHashed() once it has matched.
 */
#include "app/loginservice.h"

#include <QDebug>
#include <QSqlQuery>

#include "common/inifile.h"
#include "common/messages.h"
#include "common/passwordhash.h"
#include "common/prompter.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/programvars.h"

namespace {

// Gives the WHERE condition for the operator's code in the SQL of the connected driver. It
// contains one placeholder, so each query using it binds exactly one value, the trimmed code.
QString byCode(const QSqlDatabase &db)
{
    return SqlDialect::forDriver(db.driverName()).equalsIgnoreCase(QStringLiteral("UserCode"));
}

} // namespace

LoginService::LoginService(const QSqlDatabase &db)
    : m_db(db)
{
}

// The column name is put straight into the SQL text, since a column cannot be bound; callers pass
// fixed names only. storedCode is the code exactly as read from the row, untrimmed, so the plain
// comparison finds that row again.
void LoginService::storeHashed(const QString &column, const QString &plain, const QString &storedCode) const
{
    try {
        Sql::exec(m_db, QStringLiteral("UPDATE ZlUserInfo SET %1 = ? WHERE UserCode = ?").arg(column),
                  {MakePasswordHash(plain), storedCode});
    } catch (const DbError &e) {
        // A set that cannot be written (a read-only file or server login)
        // still lets the operator in; the value is hashed at a later login.
        if (e.connectionLost())
            throw;
        qWarning().noquote() << "older plain value of" << column << "not rewritten:" << e.message();
    }
}

QList<OperatorEntry> LoginService::enabledOperators() const
{
    QList<OperatorEntry> list;
    // The second sort key fixes the order of codes that differ only in case, such as "a" and "A".
    QSqlQuery q = Sql::exec(m_db, QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE UseState = 1 ORDER BY lower(UserCode), UserCode"));
    while (q.next())
        list.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return list;
}

std::optional<OperatorEntry> LoginService::findByCode(const QString &code) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    // There is no filter on UseState, so disabled operators are found too; CheckUserPassword() is
    // what turns them away at login.
    QSqlQuery q = Sql::exec(m_db, QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE ") + byCode(m_db), {c});
    if (!q.next())
        return std::nullopt;
    return OperatorEntry{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

bool LoginService::UserCodeExists(const QString &code) const
{
    return findByCode(code).has_value();
}

bool LoginService::CheckUserPassword(const QString &code, const QString &password) const
{
    const QString c = code.trimmed();
    const QString p = password.trimmed();
    if (c.isEmpty() && p.isEmpty())
        return false;
    QSqlQuery q = Sql::exec(m_db,
                            QStringLiteral("SELECT UserCode, UserPassWord FROM ZlUserInfo WHERE UseState = 1 AND ")
                                + byCode(m_db),
                            {c});
    if (!q.next())
        return false;
    const QString storedCode = q.value(0).toString();
    // The password is compared in its trimmed form, which is also the form that recover() hashes.
    // Spaces around the typed text therefore make no difference.
    const PasswordCheck check = CheckPasswordHash(p, q.value(1).toString());
    // Rehashing waits for a match, because only then is the typed text known to be the stored
    // password.
    if (check.matches && check.needsRehash)
        storeHashed(QStringLiteral("UserPassWord"), p, storedCode);
    return check.matches;
}

LoginService::LoginResult LoginService::login(const QString &code, const QString &name, const QString &password) const
{
    const QString c = code.trimmed();
    if (c.isEmpty()) {
        ShowWarning(QStringLiteral("请键入用户编码。"), MessageCaption);
        return LoginResult::NoCode;
    }
    if (name.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("用户名称不能为空。"), MessageCaption);
        return LoginResult::NoName;
    }
    // The row is fetched before the password check so that an unknown code gets its own message.
    // It also supplies the stored spelling: typing "abc" for a stored "ABC" logs in as "ABC".
    const std::optional<OperatorEntry> row = findByCode(c);
    if (!row) {
        ShowWarning(QStringLiteral("此用户编码不存在。"), MessageCaption);
        return LoginResult::UnknownCode;
    }
    // A disabled operator gets the same answer as a wrong password.
    if (!CheckUserPassword(c, password)) {
        ShowWarning(QStringLiteral("登陆失败，用户名或密码错误，请重新输入您的密码。"), MessageCaption);
        return LoginResult::Refused;
    }
    // Reached only after all checks, so a refused attempt leaves the previous operator's values
    // untouched. The name comes from the row; the one passed in is merely required not to be
    // blank.
    ProgramVars &v = vars();
    v.LoginUserCode = row->code;
    v.LoginUserName = row->name;
    v.LastLoginUser = row->code;

    IniFile ini(AppPaths::settingsFile());
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("LastLoginUser"), row->code);
    // The remembered operator is a convenience, so a settings file that cannot be written is
    // logged and the login still succeeds.
    if (!ini.save())
        qWarning().noquote() << "LastLoginUser not written to" << ini.path();
    return LoginResult::Success;
}

QString LoginService::recoveryQuestion(const QString &code) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QString();
    return Sql::scalar(m_db, QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE ") + byCode(m_db), {c})
        .toString()
        .trimmed();
}

LoginService::RecoveryResult LoginService::recover(const QString &code, const QString &question,
                                                   const QString &answer) const
{
    const QString c = code.trimmed();
    const QString wenTi = question.trimmed();
    const QString daan = answer.trimmed();
    if (c.isEmpty()) {
        ShowWarning(QStringLiteral("请输入用户编码。"));
        return RecoveryResult::MissingCode;
    }
    if (wenTi.isEmpty()) {
        ShowWarning(QStringLiteral("请输入密码提示问题。"));
        return RecoveryResult::MissingQuestion;
    }
    if (daan.isEmpty()) {
        ShowWarning(QStringLiteral("请输入密码提示答案。"));
        return RecoveryResult::MissingAnswer;
    }
    // The block spans both statements and the dialogs between them, so a database error at either
    // end is shown to the operator and returned as Failed instead of being thrown.
    try {
        QSqlQuery q = Sql::exec(m_db, QStringLiteral("SELECT UserCode, UserWenTi, UserDaan FROM ZlUserInfo WHERE ") + byCode(m_db),
                                {c});
        bool matched = false;
        QString storedCode;
        // The question is compared without regard to case. A missing row leaves matched false and
        // gives the same message as a wrong question or answer.
        if (q.next() && q.value(1).toString().trimmed().compare(wenTi, Qt::CaseInsensitive) == 0) {
            storedCode = q.value(0).toString();
            const PasswordCheck check = CheckPasswordHash(daan, q.value(2).toString());
            matched = check.matches;
            // This happens before the new password is asked for, so the answer stays hashed even
            // if the operator cancels afterwards.
            if (check.matches && check.needsRehash)
                storeHashed(QStringLiteral("UserDaan"), daan, storedCode);
        }
        if (!matched) {
            ShowWarning(QStringLiteral("密码找回失败，请正确填入您的信息。"));
            return RecoveryResult::WrongAnswer;
        }

        const QString caption = QStringLiteral("找回密码");
        const std::optional<QString> first = prompter().inputText(caption, QStringLiteral("请输入新密码："), QString(), true);
        // No value means the dialog was cancelled, which ends the recovery without a message and
        // without changing the password.
        if (!first)
            return RecoveryResult::Cancelled;
        const std::optional<QString> second =
            prompter().inputText(caption, QStringLiteral("请再次输入新密码："), QString(), true);
        if (!second)
            return RecoveryResult::Cancelled;
        if (first->trimmed() != second->trimmed()) {
            ShowWarning(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
            return RecoveryResult::Mismatch;
        }
        // The length is counted after trimming, as that is what gets hashed: 20 characters with a
        // space behind them pass, 21 do not.
        if (first->trimmed().size() > MaxPasswordLength) {
            ShowWarning(QStringLiteral("密码不能超过%1个字符，请重新输入。").arg(MaxPasswordLength));
            return RecoveryResult::TooLong;
        }
        Sql::exec(m_db, QStringLiteral("UPDATE ZlUserInfo SET UserPassWord = ? WHERE UserCode = ?"),
                  {MakePasswordHash(first->trimmed()), storedCode});
    } catch (const DbError &e) {
        ShowError(QStringLiteral("找回失败：") + e.message());
        return RecoveryResult::Failed;
    }
    ShowTip(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
    return RecoveryResult::PasswordSet;
}
