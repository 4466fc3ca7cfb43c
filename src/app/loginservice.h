#pragma once

#include <optional>

#include <QList>
#include <QSqlDatabase>
#include <QString>

// An operator as the login offers it.
struct OperatorEntry
{
    QString code;
    QString name;
};

// Who may log in, checked against ZlUserInfo of the open account set:
// passwords and recovery answers in their stored (hashed) form, older plain
// values accepted once and then stored hashed. Database errors are thrown
// as DbError.
class LoginService
{
public:
    // Passwords are typed into boxes of this width and never stored longer.
    static constexpr int MaxPasswordLength = 20;
    static inline const QString MessageCaption = QStringLiteral("提示");

    explicit LoginService(const QSqlDatabase &db);

    // Enabled operators (UseState 1), ordered by code without regard to case.
    QList<OperatorEntry> enabledOperators() const;
    // The row of the trimmed code, whatever its state, with the stored code.
    std::optional<OperatorEntry> findByCode(const QString &code) const;

    bool UserCodeExists(const QString &code) const;
    // True when an enabled operator with the code has this password. An
    // older plain password that matches is replaced by its hash.
    bool CheckUserPassword(const QString &code, const QString &password) const;

    enum class LoginResult { NoCode, NoName, UnknownCode, Refused, Success };
    // The login button: checks in order, tells a refusal under "提示" and,
    // on success, sets LoginUserCode (the stored code), LoginUserName and
    // remembers the operator as LastLoginUser in SysSet.ini.
    LoginResult login(const QString &code, const QString &name, const QString &password) const;

    // The recovery question of the code, trimmed; empty when none.
    QString recoveryQuestion(const QString &code) const;

    enum class RecoveryResult {
        MissingCode,
        MissingQuestion,
        MissingAnswer,
        WrongAnswer,
        Cancelled,
        Mismatch,
        TooLong,
        PasswordSet,
        Failed // a database error, told to the operator
    };
    // Recovery: with the right question and answer the operator sets a new
    // password (asked twice); the stored one is never shown.
    RecoveryResult recover(const QString &code, const QString &question, const QString &answer) const;

private:
    // Replaces an older plain value by its hash where the set can be written.
    void storeHashed(const QString &column, const QString &plain, const QString &storedCode) const;

    QSqlDatabase m_db;
};
