#pragma once

#include <QList>
#include <QString>

#include "data/rights.h"

class QMenuBar;
class QWidget;

// Applies the logged-in operator's rights (dm, vars().LoginUserCode) to the
// user interface. Both throw DbError when the rights cannot be read.

// Enables or disables the top-level menus of the main menu and the items
// directly below them by their rows; deeper items and items without a row
// keep their state.
void MenuPop(QMenuBar *MainMenu);

// Whether the main-menu entry 'entry' is enabled for the logged-in operator
// as MenuPop left it: judged by the rows MenuPop read for that operator and
// account set (a right changed later counts from the next start, as on the
// menu), or by the rows as stored when no menu was set for them. An entry
// that no row names keeps its design-time state, enabled. False when the
// rights cannot be read.
bool MenuEntryEnabled(const QString &entry);

// Disables every widget of 'form' that a denied row below the menu entry
// 'moduleName' names; never enables anything.
void ModuleIfTrue(const QString &moduleName, QWidget *form);

// The same with rows already read.
void applyMenuRights(QMenuBar *menuBar, const QList<Rights::Row> &rows);
void applyControlRights(QWidget *form, const QList<Rights::Row> &rows);
