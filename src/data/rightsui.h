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

// Disables every widget of 'form' that a denied row below the menu entry
// 'moduleName' names; never enables anything.
void ModuleIfTrue(const QString &moduleName, QWidget *form);

// The same with rows already read.
void applyMenuRights(QMenuBar *menuBar, const QList<Rights::Row> &rows);
void applyControlRights(QWidget *form, const QList<Rights::Row> &rows);
