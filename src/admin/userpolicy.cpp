/*
 * Decides whether an operator command may go ahead and answers with the warning to show, empty
 * meaning yes. It works purely on the two codes and the row flag, without database access. The
 * order of the tests within a command matters, as the first one that applies picks the warning.
 */
#include "admin/userpolicy.h"

namespace UserPolicy {

namespace {

const QString NotAdminChange = QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");

} // namespace

bool isAdministrator(const QString &loginUserCode)
{
    // LoginUserCode is the stored code; codes are unique without regard to
    // case, so no other operator can be "ADMIN".
    return isBuiltInAdmin(loginUserCode);
}

bool isBuiltInAdmin(const QString &userCode)
{
    return userCode.trimmed().compare(AdminCode, Qt::CaseInsensitive) == 0;
}

bool isHimself(const QString &loginUserCode, const QString &rowUserCode)
{
    const QString row = rowUserCode.trimmed();
    // A blank row code matches nobody; without this test, two blank codes would compare equal and
    // count as the same operator.
    return !row.isEmpty() && row.compare(loginUserCode.trimmed(), Qt::CaseInsensitive) == 0;
}

QString refusal(Command command, const QString &loginUserCode, const QString &rowUserCode, bool hasRow)
{
    // A row whose code is blank is treated like no row at all.
    hasRow = hasRow && !rowUserCode.trimmed().isEmpty();
    const bool admin = isAdministrator(loginUserCode);
    const bool himself = isHimself(loginUserCode, rowUserCode);
    const bool rowIsAdmin = isBuiltInAdmin(rowUserCode);

    switch (command) {
    case Command::Add:
        return {};
    case Command::Modify:
        if (!hasRow)
            return QStringLiteral("请选中列表中的用户。");
        if (!admin && !himself)
            return QStringLiteral("您不是系统管理员，不能修改其它操作员信息。");
        return {};
    case Command::Delete:
        if (!hasRow)
            return QStringLiteral("请选择一个操作员。");
        // Being the administrator is required even for one's own row: "bob" deleting "bob" gets
        // this warning.
        if (!admin)
            return QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
        if (rowIsAdmin)
            return QStringLiteral("系统内置的管理员帐号不能删除。");
        if (himself)
            return QStringLiteral("该操作员目前正在使用中。不能删除。");
        return {};
    case Command::SaveRights:
        // Without a row there is no operator to write the rights to.
        if (!hasRow)
            return QStringLiteral("请选中列表中的用户。");
        // Tested before ownership, so "bob" saving the rights of "admin" is told about the
        // built-in account. SelectAll and CleanAll test ownership first and give him
        // NotAdminChange instead.
        if (rowIsAdmin)
            return QStringLiteral("当前选中的为系统管理员，不能更改权限。");
        if (!admin && !himself)
            return QStringLiteral("您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。");
        return {};
    case Command::SelectAll:
        if (!hasRow)
            return QStringLiteral("请选中列表中的用户。");
        if (!admin && !himself)
            return NotAdminChange;
        if (rowIsAdmin)
            return QStringLiteral("当前选中的为系统操作员，已捅有全权，不需再执行此操作。");
        return {};
    case Command::CleanAll:
        if (!hasRow)
            return QStringLiteral("请选中列表中的用户。");
        if (!admin && !himself)
            return NotAdminChange;
        if (rowIsAdmin)
            return QStringLiteral("系经内置的管理员帐号，不能修改权限。");
        return {};
    }
    // Reached just by a value outside the enumeration, since each case above returns.
    return {};
}

} // namespace UserPolicy
