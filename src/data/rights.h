#pragma once

#include <optional>

#include <QList>
#include <QString>

class QSqlDatabase;

// The operator's rights as stored in ZlUserModule, and how a menu item or a
// control of a window is matched against them (by object name, without
// regard to case). Applying them to widgets is the gui's part.
namespace Rights {

struct Row
{
    QString ModuleEnName;
    int CanPop = 0;
};

// The operator's rows of main-menu entries (IfForm 1). Throws DbError.
QList<Row> menuRights(const QSqlDatabase &db, const QString &userCode);

// The operator's rows below the menu entry 'moduleName' (the controls of the
// windows that entry opens). Throws DbError.
QList<Row> moduleRights(const QSqlDatabase &db, const QString &userCode, const QString &moduleName);

// The enabled state a menu item gets: the last row naming it decides, and
// only CanPop 1 allows. Nothing when no row names it (it keeps its state).
std::optional<bool> menuItemState(const QList<Row> &rows, const QString &objectName);

// True when a row with CanPop 0 names the control. Controls are only ever
// disabled by their rights, never enabled.
bool controlDenied(const QList<Row> &rows, const QString &objectName);

} // namespace Rights
