/*
 * Lets an operator change the own password or password question after proving the current ones.
 * Both changes check the input, read the row through UserStore, compare with the stored hashes and
 * write through updateOwnRow. Refused input and database errors come back as a Result with a
 * message, a refusal also with the field to focus where one applies; a default Result follows a
 * completed update.
 */
#include "admin/ownaccount.h"

#include "admin/userstore.h"
#include "common/passwordhash.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/programvars.h"

namespace OwnAccount {

namespace {

Result refused(const QString &message, Result::Focus focus = Result::Focus::None)
{
    return {Result::Kind::Refused, message, focus};
}

Result failed(const QString &message)
{
    return {Result::Kind::Failed, message, Result::Focus::None};
}

QString codeIs(const QSqlDatabase &db)
{
    return SqlDialect::forDriver(db.driverName()).equalsIgnoreCase(QStringLiteral("UserCode"));
}

// Exactly the operator's own row must change; anything else is a failure.
void updateOwnRow(const QSqlDatabase &db, const QString &sets, QVariantList values, const QString &userCode)
{
    // The code goes last because the WHERE condition follows the SET list and values are bound in
    // order: a password change binds the hash, then the code.
    values << userCode;
    const int changed =
        Sql::execAffected(db, QStringLiteral("UPDATE ZlUserInfo SET %1 WHERE %2").arg(sets, codeIs(db)), values);
    // Both callers catch this DbError and turn it into a failed Result.
    if (changed != 1)
        throw DbError(QStringLiteral("没有此用户信息。"));
}

} // namespace

// An unknown operator gets the same answer as a wrong old password. The inputs are trimmed before
// they are compared, measured or hashed, so outer blanks never count.
Result changePassword(const QSqlDatabase &db, const QString &userCode, const QString &oldPassword,
                      const QString &newPassword, const QString &newPassword2)
{
    const QString code = userCode.trimmed();
    const QString next = newPassword.trimmed();
    if (code.isEmpty())
        return refused(QStringLiteral("当前用户不能为空。"));
    try {
        const std::optional<UserRow> row = UserStore(db).findUser(code);
        if (!row || !CheckPasswordHash(oldPassword.trimmed(), row->UserPassWord).matches)
            return refused(QStringLiteral("旧密码不正确。"), Result::Focus::OldPassword);
        if (next != newPassword2.trimmed())
            return refused(QStringLiteral("两次输入的新密码不一致，请重新输入。"), Result::Focus::NewPassword2);
        // The login takes at most this many characters.
        if (next.size() > UserLimits::Password)
            return refused(QStringLiteral("新密码不能超过%1个字符。").arg(UserLimits::Password),
                           Result::Focus::NewPassword);
        updateOwnRow(db, QStringLiteral("UserPassWord = ?"), {MakePasswordHash(next)}, row->UserCode);
    } catch (const DbError &e) {
        return failed(QStringLiteral("修改失败，错误信息：") + e.message());
    }
    return {};
}

// An unknown operator gives an empty string. A DbError is not caught here, unlike in the two
// change functions, and passes to the caller.
QString storedQuestion(const QSqlDatabase &db, const QString &userCode)
{
    const std::optional<UserRow> row = UserStore(db).findUser(userCode);
    return row ? row->UserWenTi : QString();
}

Result changeQuestion(const QSqlDatabase &db, const QString &userCode, const QString &password,
                      const QString &oldQuestion, const QString &oldAnswer, const QString &newQuestion,
                      const QString &newAnswer)
{
    const QString code = userCode.trimmed();
    if (code.isEmpty())
        return refused(QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"));
    const QString question = newQuestion.trimmed();
    if (question.size() > UserLimits::Question)
        return refused(QStringLiteral("提示问题不能超过%1个字符。").arg(UserLimits::Question));
    if (newAnswer.trimmed().size() > UserLimits::Answer)
        return refused(QStringLiteral("问题答案不能超过%1个字符。").arg(UserLimits::Answer));
    try {
        const std::optional<UserRow> row = UserStore(db).findUser(code);
        const QString typedPassword = password.trimmed();
        const PasswordCheck passwordCheck =
            row ? CheckPasswordHash(typedPassword, row->UserPassWord) : PasswordCheck();
        // Row, password, question and answer must all hold; the && chain stops at a missing row
        // before it is dereferenced. The stored question is compared exactly, case included.
        const bool proven = row && passwordCheck.matches && row->UserWenTi == oldQuestion.trimmed()
                            && CheckPasswordHash(oldAnswer.trimmed(), row->UserDaan).matches;
        if (!proven)
            return refused(QStringLiteral("密码或密码提示问题错误，请重新输入。"), Result::Focus::Password);

        QString sets = QStringLiteral("UserWenTi = ?, UserDaan = ?");
        QVariantList values = {question, MakePasswordHash(newAnswer.trimmed())};
        // The typed password is at hand and proven here, so its hash can be renewed in the same
        // UPDATE. Its value is appended third to match its place in sets, ahead of the code.
        if (passwordCheck.needsRehash) {
            sets += QStringLiteral(", UserPassWord = ?");
            values << MakePasswordHash(typedPassword);
        }
        updateOwnRow(db, sets, values, row->UserCode);
    } catch (const DbError &e) {
        return failed(e.message());
    }
    return {};
}

} // namespace OwnAccount
