#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "forms/base/classtreestore.h"

class QTreeWidget;
class QTreeWidgetItem;

// The class-tree procedures: a table with MainID, ParentID and ClsName shown
// under the root "所有类别", and classes added, renamed and deleted from the
// selected node. They run on the account-set connection and report to the
// operator themselves; the editing procedures leave reloading to the caller.

inline const QString ClassTreeRootText = QStringLiteral("所有类别");

void LoadClassTree(const QString &Table, QTreeWidget *Tree);
void FillClassTree(const QList<ClassRow> &DataSet, QTreeWidget *Tree);
void AddClass(const QString &Table, QTreeWidget *Tree);
void AddSubClass(const QString &Table, QTreeWidget *Tree);
void RenameClass(const QString &Table, QTreeWidget *Tree);
void DelClass(const QString &ClassTable, const QString &ProductTable, QTreeWidget *Tree);

// The record of a class node; nothing for the root or a foreign item.
std::optional<TNoteRecord> noteRecordOf(const QTreeWidgetItem *item);
// The MainIDs of a class and all classes below it, depth first.
QList<int> classSubtreeIds(const QTreeWidgetItem *item);
