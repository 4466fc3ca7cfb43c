#include "data/rightsui.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "data/tdm.h"

namespace {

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
    applyMenuRights(MainMenu, dm->menuRights());
}

void ModuleIfTrue(const QString &moduleName, QWidget *form)
{
    if (!dm || !form)
        return;
    applyControlRights(form, dm->moduleRights(moduleName));
}
