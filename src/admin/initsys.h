#pragma once

#include <functional>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Clearing parts of the open account set for a fresh start: master data,
// the products' stock figures, the bills. Operators, rights, company data,
// report templates and lookup lists are never touched.
namespace InitSys {

inline const QString Cleared = QStringLiteral("已清除");
inline const QString Failed = QStringLiteral("已失败");

struct ClearItem
{
    QString table;  // shown beside the tick box
    QString text;   // what the item clears
    bool checked = false;
    QString status; // outcome of the last run
};

// The items in the order the window lists them, all unticked.
QList<ClearItem> defaultItems();

// The statements of one item, run together.
QStringList statementsFor(const ClearItem &item);

// Runs every ticked item in its own transaction, in list order: a failing
// item keeps its tables as they were and the run goes on. Statuses become
// Cleared or Failed for ticked items, empty for the others. 'beforeItem'
// is called with each item's index (the window repaints there).
void RunClearing(const QSqlDatabase &db, QList<ClearItem> &items,
                 const std::function<void(int)> &beforeItem = {});

} // namespace InitSys
