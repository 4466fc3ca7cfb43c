#pragma once

#include <QSqlDatabase>
#include <QString>

// The logged-in operator changes his own password or his recovery question
// and answer. Both prove the operator against the stored row first.
namespace OwnAccount {

struct Result
{
    enum class Kind { Done, Refused, Failed };
    // The input a refusal points at.
    enum class Focus { None, OldPassword, NewPassword, NewPassword2, Password };

    Kind kind = Kind::Done;
    QString message; // the warning (Refused) or error text (Failed)
    Focus focus = Focus::None;

    bool done() const { return kind == Kind::Done; }
};

inline const QString PasswordChanged = QStringLiteral("已成功修改当前用户密码，请您记住新密码。");
inline const QString QuestionChanged = QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。");

// Checks the old password against the stored one (letter case counts),
// stores the new one hashed. 'userCode' is the logged-in operator.
Result changePassword(const QSqlDatabase &db, const QString &userCode, const QString &oldPassword,
                      const QString &newPassword, const QString &newPassword2);

// The stored recovery question, trimmed. Throws DbError.
QString storedQuestion(const QSqlDatabase &db, const QString &userCode);

// Needs the password, the stored question and its answer; stores the new
// question and the new answer hashed (a password still stored in the clear
// is stored hashed as well).
Result changeQuestion(const QSqlDatabase &db, const QString &userCode, const QString &password,
                      const QString &oldQuestion, const QString &oldAnswer, const QString &newQuestion,
                      const QString &newAnswer);

} // namespace OwnAccount
