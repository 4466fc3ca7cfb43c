#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Operators (ZlUserInfo) and their rights (ZlUserModule, one copy of every
// catalogue row of ZlFunModule per operator). Codes are compared without
// regard to case, so "bob" and "BOB" are the same operator.

namespace UserRights {

// One node of the rights tree (the class tree has a record of the same name
// of its own, hence the namespace).
struct TNoteRecord
{
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleChName;
    int IfForm = 0;
    int IsPop = 0; // the row's CanPop: 1 allowed
};

} // namespace UserRights

struct UserRow
{
    QString UserCode;
    QString UserName;
    QString UserPassWord; // stored form
    QString UserNote;
    int UseState = 1;
    QString UserWenTi;
    QString UserDaan;     // stored form
};

// What the operator dialog gathered, untrimmed.
struct UserInput
{
    QString code;
    QString name;
    QString password1;
    QString password2;
    QString state;    // "使用" or "停用"
    QString question;
    QString answer;
    QString note;
};

namespace UserTexts {
inline const QString StateInUse = QStringLiteral("使用");
inline const QString StateDisabled = QStringLiteral("停用");
// The questions offered for password recovery; free text is allowed too.
QStringList recoveryQuestions();
} // namespace UserTexts

// Column widths of ZlUserInfo, and the longest password the login accepts.
namespace UserLimits {
constexpr int Code = 10;
constexpr int Name = 20;
constexpr int Password = 20;
constexpr int Question = 50;
constexpr int Answer = 50;
constexpr int Note = 255;
} // namespace UserLimits

// The first fault of the operator dialog's inputs, with the input to focus.
struct UserInputFault
{
    enum class Focus { None, Code, Name, Password1, Password2, State, Question, Answer, Note };
    QString message;
    Focus focus = Focus::None;
};

// The characters a code or a password may be typed with.
bool isUserCodeChar(QChar c);
bool isPasswordChar(QChar c);

// Checks in the order the dialog shows them; 'userExists' answers for the
// code when adding. Nothing when the inputs can be saved.
std::optional<UserInputFault> CheckUserInput(const UserInput &input, bool adding,
                                             const std::function<bool(const QString &)> &userExists);

class UserStore
{
public:
    explicit UserStore(QSqlDatabase db);

    // All throw DbError.
    bool UserExists(const QString &userCode) const;
    std::optional<UserRow> findUser(const QString &userCode) const;

    // The operator and a copy of every catalogue row with CanPop 0, in one
    // transaction: after a failure neither table has changed.
    void InsertUser(const UserInput &input);
    // Changes name, state and note; password, question and answer only when
    // given (empty keeps the stored value).
    void UpdateUser(const QString &userCode, const UserInput &input);
    // The operator and his rights rows, in one transaction.
    void DeleteUser(const QString &userCode);

    // The operator's rights in tree order (UpKey, MainKey). Catalogue rows he
    // has no row for are added first: not allowed, except for the built-in
    // administrator, who holds every right.
    QList<UserRights::TNoteRecord> LoadUserRights(const QString &userCode);
    // Sets CanPop of the operator's existing rows from the nodes' IsPop, in
    // one transaction.
    void SaveUserRights(const QString &userCode, const QList<UserRights::TNoteRecord> &nodes);

private:
    QString codeIs(const QString &column = QStringLiteral("UserCode")) const;

    QSqlDatabase m_db;
};
