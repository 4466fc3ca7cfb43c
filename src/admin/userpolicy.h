#pragma once

#include <QString>

// Who may do what in the operator manager. The built-in administrator
// ("admin") may do everything except delete, disable or change the rights
// of the built-in account; any other operator who reaches the window may add
// operators and change his own data and rights, and nothing of anybody else.
namespace UserPolicy {

inline const QString AdminCode = QStringLiteral("admin");
inline const QString AdminName = QStringLiteral("超级管理员");

enum class Command { Add, Modify, Delete, SaveRights, SelectAll, CleanAll };

// The logged-in operator is the administrator.
bool isAdministrator(const QString &loginUserCode);
// 'userCode' is the built-in account, in any letter case.
bool isBuiltInAdmin(const QString &userCode);
// The row is the logged-in operator himself (codes compared ignoring case).
bool isHimself(const QString &loginUserCode, const QString &rowUserCode);

// The warning that refuses 'command' on the operator 'rowUserCode' (empty
// with 'hasRow' false when the list has no current row), or an empty text
// when the command may go ahead.
QString refusal(Command command, const QString &loginUserCode, const QString &rowUserCode, bool hasRow = true);

} // namespace UserPolicy
