/*
 * Carries the operator's rights over to menus and widgets. MenuPop reads the menu rows through dm,
 * remembers them with their connection and user, and applies them. MenuEntryEnabled answers from
 * the remembered rows while both still match, and otherwise reads afresh. ModuleIfTrue reads a
 * window's rows on every call.
 */
#include "data/rightsui.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "data/dberror.h"
#include "data/dblog.h"
#include "data/programvars.h"
#include "data/tdm.h"

namespace {

// The rows MenuPop applied, with the account set and operator they are for.
struct AppliedMenuRights
{
    QString connection;
    QString user;
    QList<Rights::Row> rows;
};

// Empty until MenuPop first succeeds in reading, then replaced by each later read.
std::optional<AppliedMenuRights> &appliedMenuRights()
{
    static std::optional<AppliedMenuRights> applied;
    return applied;
}

// A menu added with addMenu() carries its name on the menu, not on the
// action that stands for it in the parent.
QString nameOf(const QAction *action)
{
    if (!action->objectName().isEmpty())
        return action->objectName();
    return action->menu() ? action->menu()->objectName() : QString();
}

void apply(QAction *action, const QList<Rights::Row> &rows)
{
    // Tests whether a row was found, not what it says: a found false still gets in and disables
    // the action.
    if (const std::optional<bool> state = Rights::menuItemState(rows, nameOf(action)))
        action->setEnabled(*state);
}

} // namespace

void applyMenuRights(QMenuBar *menuBar, const QList<Rights::Row> &rows)
{
    if (!menuBar)
        return;
    const QList<QAction *> topLevel = menuBar->actions();
    for (QAction *top : topLevel) {
        apply(top, rows);
        if (QMenu *menu = top->menu()) {
            const QList<QAction *> items = menu->actions();
            for (QAction *item : items)
                apply(item, rows);
        }
    }
}

void applyControlRights(QWidget *form, const QList<Rights::Row> &rows)
{
    if (!form)
        return;
    // The search covers nested children at every depth, but not the form itself.
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (Rights::controlDenied(rows, w->objectName()))
            w->setEnabled(false);
    }
}

void MenuPop(QMenuBar *MainMenu)
{
    if (!dm || !MainMenu)
        return;
    const QList<Rights::Row> rows = dm->menuRights();
    // Reached only after the read succeeded; if it throws, the former rows stay remembered and the
    // menu is untouched.
    appliedMenuRights() = AppliedMenuRights{dm->ADOCon().connectionName(), vars().LoginUserCode, rows};
    applyMenuRights(MainMenu, rows);
}

bool MenuEntryEnabled(const QString &entry)
{
    if (!dm)
        return false;
    try {
        const std::optional<AppliedMenuRights> &applied = appliedMenuRights();
        // Both must match, or an operator who logs in later would be judged by the previous one's
        // rows.
        const bool menuSet = applied && applied->connection == dm->ADOCon().connectionName()
                             && applied->user == vars().LoginUserCode;
        return Rights::menuItemState(menuSet ? applied->rows : dm->menuRights(), entry).value_or(true);
    } catch (const DbError &e) {
        // A failed read is logged and ends in false, so the caller sees a disabled entry instead
        // of a DbError.
        DbLog::record(QString(), e);
    }
    return false;
}

void ModuleIfTrue(const QString &moduleName, QWidget *form)
{
    if (!dm || !form)
        return;
    applyControlRights(form, dm->moduleRights(moduleName));
}
