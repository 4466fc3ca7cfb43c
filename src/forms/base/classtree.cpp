/*
 * Carries the class-tree commands from the selected node to the database. A command reads the
 * TNoteRecord attached to the node, asks for a name where it needs one and lets a ClassTreeStore
 * run the SQL. The root has no record, and that absence both marks it as the root and yields
 * parent id 0. A DbError ends in these procedures as a message. Only FillClassTree changes the
 * widget, so a finished edit is not visible until the tree is loaded again.
 */
#include "forms/base/classtree.h"

#include <QHash>
#include <QTreeWidget>

#include "common/messages.h"
#include "common/prompter.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/tdm.h"

namespace {

constexpr int NoteRole = Qt::UserRole + 1;

// Throws DbError instead of handing out an unusable store, so a call belongs inside the caller's
// try block.
ClassTreeStore storeFor(const QString &table)
{
    if (!dm)
        throw DbError(QStringLiteral("数据库没有连接。"));
    ClassTreeStore store(dm->ADOCon(), table);
    if (!store.isValid())
        throw DbError(QStringLiteral("未知的分类表：") + table);
    return store;
}

bool isRoot(const QTreeWidgetItem *item)
{
    return item && !item->parent() && !noteRecordOf(item);
}

// The current item counts as selected only when it has a caption; a blank one is treated like no
// selection at all.
QTreeWidgetItem *selectedNode(QTreeWidget *tree)
{
    if (!tree)
        return nullptr;
    QTreeWidgetItem *item = tree->currentItem();
    return item && !item->text(0).isEmpty() ? item : nullptr;
}

// Asks for a class name; nothing when cancelled, empty, too long or
// holding U+0000.
std::optional<QString> askClassName(const QString &caption, const QString &label, const QString &initial)
{
    const auto answer = prompter().inputText(caption, label, initial, false);
    if (!answer || answer->trimmed().isEmpty())
        return std::nullopt;
    if (FieldCatalogue::holdsNul(*answer)) {
        ShowWarning(FieldCatalogue::nulText(QStringLiteral("分类名称")));
        return std::nullopt;
    }
    // The limit counts outer spaces too: an answer of 48 letters and three spaces has size 51 and
    // is refused, while one of exactly 50 passes.
    if (answer->size() > ClassTreeStore::NameWidth) {
        ShowWarning(QStringLiteral("分类名称不能超过%1个字符。").arg(ClassTreeStore::NameWidth));
        return std::nullopt;
    }
    // The answer goes back as typed; the trimming above serves only the test for an empty name.
    return answer;
}

void addClassUnder(const QString &table, int parentId)
{
    const auto name = askClassName(QStringLiteral("增加分类"), QStringLiteral("请输入该分类下的不同名称分类："), QString());
    if (!name)
        return;
    try {
        storeFor(table).addClass(parentId, *name);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("保存失败：") + e.message());
    }
}

} // namespace

std::optional<TNoteRecord> noteRecordOf(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, NoteRole);
    // canConvert alone would also accept a type that merely converts to a TNoteRecord, so the
    // stored type is compared as well.
    if (!v.canConvert<TNoteRecord>() || v.userType() != qMetaTypeId<TNoteRecord>())
        return std::nullopt;
    return v.value<TNoteRecord>();
}

QList<int> classSubtreeIds(const QTreeWidgetItem *item)
{
    QList<int> ids;
    // The class itself comes before its descendants: class 3 with children 5 and 8, where 5 has
    // child 6, gives 3, 5, 6, 8. The root adds no id of its own and so gives the ids of the
    // classes below it.
    if (const auto rec = noteRecordOf(item))
        ids << rec->MainKey;
    if (!item)
        return ids;
    for (int i = 0; i < item->childCount(); ++i)
        ids << classSubtreeIds(item->child(i));
    return ids;
}

void LoadClassTree(const QString &Table, QTreeWidget *Tree)
{
    try {
        FillClassTree(storeFor(Table).loadRows(), Tree);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void FillClassTree(const QList<ClassRow> &DataSet, QTreeWidget *Tree)
{
    if (!Tree)
        return;
    Tree->setUpdatesEnabled(false);
    Tree->clear();
    Tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(Tree, {ClassTreeRootText});
    QHash<int, QTreeWidgetItem *> nodes;
    for (const ClassPlacement &p : placeClasses(DataSet)) {
        // placeClasses delivers a parent before its children, so the parent's node is already in
        // the hash here. The root stands in if the lookup finds nothing.
        QTreeWidgetItem *parent = p.parentNode != 0 ? nodes.value(p.parentNode, root) : root;
        auto *node = new QTreeWidgetItem(parent, {p.row.name});
        node->setData(0, NoteRole, QVariant::fromValue(TNoteRecord{p.row.mainId, p.row.name}));
        nodes.insert(p.row.mainId, node);
    }
    Tree->expandAll();
    Tree->setCurrentItem(root);
    Tree->setUpdatesEnabled(true);
}

void AddClass(const QString &Table, QTreeWidget *Tree)
{
    QTreeWidgetItem *node = selectedNode(Tree);
    if (!node) {
        ShowInfo(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    if (isRoot(node)) {
        ShowInfo(QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类"));
        return;
    }
    // The new class becomes a sibling of the selected one, so the id needed is that of the node's
    // parent. A first-level class hangs under the root, which has no record, and gives 0.
    const auto parentRecord = noteRecordOf(node->parent());
    addClassUnder(Table, parentRecord ? parentRecord->MainKey : 0);
}

void AddSubClass(const QString &Table, QTreeWidget *Tree)
{
    QTreeWidgetItem *node = selectedNode(Tree);
    if (!node) {
        ShowInfo(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    const auto record = noteRecordOf(node);
    addClassUnder(Table, record ? record->MainKey : 0);
}

void RenameClass(const QString &Table, QTreeWidget *Tree)
{
    QTreeWidgetItem *node = selectedNode(Tree);
    if (!node) {
        ShowInfo(QStringLiteral("请选择一个要修改的分类"));
        return;
    }
    const auto record = noteRecordOf(node);
    if (!record) {
        ShowInfo(QStringLiteral("顶级分类，不能再修改。。。"));
        return;
    }
    const auto name = askClassName(QStringLiteral("分类修改"), QStringLiteral("请输入新的分类名称："), node->text(0));
    // A name that differs only in outer spaces counts as unchanged: no statement runs and no
    // message appears.
    if (!name || name->trimmed() == node->text(0).trimmed())
        return;
    try {
        storeFor(Table).renameClass(record->MainKey, *name);
        ShowInfo(QStringLiteral("修改成功"));
    } catch (const DbError &e) {
        ShowError(QStringLiteral("保存失败：") + e.message());
    }
}

void DelClass(const QString &ClassTable, const QString &ProductTable, QTreeWidget *Tree)
{
    QTreeWidgetItem *node = selectedNode(Tree);
    if (!node) {
        ShowInfo(QStringLiteral("请选中一个待删除的分类。"));
        return;
    }
    const auto record = noteRecordOf(node);
    if (!record) {
        ShowInfo(QStringLiteral("顶级分类不能再删除。"));
        return;
    }
    try {
        switch (storeFor(ClassTable).deleteClass(record->MainKey, ProductTable)) {
        case ClassTreeStore::DeleteResult::HasChildren:
            ShowInfo(QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
            break;
        case ClassTreeStore::DeleteResult::UsedByProducts:
            ShowInfo(QStringLiteral("该分类下有商品资料不能删除。"));
            break;
        case ClassTreeStore::DeleteResult::Deleted:
            ShowInfo(QStringLiteral("删除成功。"));
            break;
        }
    } catch (const DbError &e) {
        ShowError(QStringLiteral("删除失败：") + e.message());
    }
}
