/*
 * Drives an operator list and a tree of one operator's rights from a shared dataset. A move of the
 * dataset's current row reloads the tree through UserStore, and the code and name of the operator
 * it was loaded for are kept beside it. Ticks change on screen only; saving collects them from the
 * tree and writes them for that kept operator. Commands on an existing operator or on the tree
 * first pass a policy check, and a successful add, edit or delete reads the list again.
 */
#include "admin/frmusermanager.h"

#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "admin/frmedituser.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"

TfrmUserManager::TfrmUserManager(QWidget *parent, Tdm *data)
    : TfrmBaseManager(parent)
    , m_data(data ? data : dm)
{
    setObjectName(QStringLiteral("frmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));
    setRightsModule(QStringLiteral("mmOperMan"));

    tbTop = createToolBar();
    tbTop->setObjectName(QStringLiteral("tbTop"));
    btnAdd = addToolButton(QStringLiteral("btnAdd"), QStringLiteral("新建"), QString(), {QStringLiteral("list-add")});
    btnMod = addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改"), QString(),
                           {QStringLiteral("document-properties")});
    btnDel = addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QString(), {QStringLiteral("list-remove")});
    addToolSeparator();
    btnSave = addToolButton(QStringLiteral("btnSave"), QStringLiteral("保存权限"), QString(),
                            {QStringLiteral("document-save")});
    btnSelectAll = addToolButton(QStringLiteral("btnSelectAll"), QStringLiteral("全选"), QString(),
                                 {QStringLiteral("edit-select-all")});
    btnClean = addToolButton(QStringLiteral("btnClean"), QStringLiteral("全清"), QString(),
                             {QStringLiteral("edit-clear")});
    addToolSeparator();
    btnClose = addCloseButton(QString());
    finishToolBar();

    // Password, question and answer are never shown.
    DBGrid = createGrid(QStringLiteral("DBGrid"), this);
    DBGrid->setColumns({GridColumn(QStringLiteral("UserCode"), QStringLiteral("操作员编码"), true, 100),
                        GridColumn(QStringLiteral("UserName"), QStringLiteral("操作员名称"), true, 140),
                        GridColumn(QStringLiteral("UseState"), QStringLiteral("使用状态"), true, 70),
                        GridColumn(QStringLiteral("UserNote"), QStringLiteral("操作员描述"), true, 220)});

    TVQX = new QTreeWidget(this);
    TVQX->setObjectName(QStringLiteral("TVQX"));
    TVQX->setHeaderLabel(QStringLiteral("操作员权限"));
    TVQX->setUniformRowHeights(true);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(DBGrid);
    splitter->addWidget(TVQX);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);

    mainLayout()->addWidget(splitter, 1);

    // The grid moves the dataset's current row; the tree follows it.
    if (SharedDataset *ds = users()) {
        DBGrid->setDataModel(ds);
        connect(ds, &SharedDataset::currentRowChanged, this, &TfrmUserManager::currentRowChanged);
    }

    connect(btnAdd, &QToolButton::clicked, this, &TfrmUserManager::btnAddClick);
    connect(btnMod, &QToolButton::clicked, this, &TfrmUserManager::btnModClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmUserManager::btnDelClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmUserManager::btnSaveClick);
    connect(btnSelectAll, &QToolButton::clicked, this, &TfrmUserManager::btnSelectAllClick);
    connect(btnClean, &QToolButton::clicked, this, &TfrmUserManager::btnCleanClick);
}

QSqlDatabase TfrmUserManager::database() const
{
    return m_data ? m_data->ADOCon() : QSqlDatabase();
}

SharedDataset *TfrmUserManager::users() const
{
    return m_data ? m_data->dsQryUser : nullptr;
}

// Empty when there is no dataset or it is closed, which LoadUserRights takes as no operator
// selected.
QString TfrmUserManager::currentCode() const
{
    SharedDataset *ds = users();
    return ds && ds->isOpen() ? ds->field(QStringLiteral("UserCode")).toString().trimmed() : QString();
}

QString TfrmUserManager::currentName() const
{
    SharedDataset *ds = users();
    return ds && ds->isOpen() ? ds->field(QStringLiteral("UserName")).toString().trimmed() : QString();
}

// m_shown limits the reading to the first show, so a later show keeps the selection and any
// unsaved ticks. If the shared dataset is already open, its current operator stays selected.
void TfrmUserManager::FormShow()
{
    TfrmBaseManager::FormShow();
    if (m_shown)
        return;
    m_shown = true;
    refreshUsers(currentCode());
}

// Reopens the dataset sorted by UserCode, finds the row to select, then moves there to reload the
// tree. The comparison ignores case and the stored code's outer blanks, so keepCode "ab" finds "AB
// ". When nothing matches, the first row is taken.
void TfrmUserManager::refreshUsers(const QString &keepCode)
{
    SharedDataset *ds = users();
    if (!ds)
        return;
    int row = -1;
    // Row changes signalled while the dataset closes and reopens must not load rights;
    // currentRowChanged ignores them as long as this is set.
    m_refreshing = true;
    try {
        ds->close();
        ds->query().orderBy(QStringLiteral("UserCode"));
        ds->open();
        ds->fetchAll();
        for (int r = 0; r < ds->rowCount(); ++r) {
            if (ds->value(r, QStringLiteral("UserCode")).toString().trimmed().compare(keepCode, Qt::CaseInsensitive) == 0)
                row = r;
        }
    } catch (const DbError &e) {
        ShowError(e.message());
    }
    // Reached after a DbError too, since the handler does not return. It must be cleared before
    // the moves below, which have to get through to LoadUserRights.
    m_refreshing = false;

    if (row < 0 && ds->rowCount() > 0)
        row = 0;
    // Forces the tree to follow even when the row number stays the same.
    ds->setCurrentRow(-1);
    ds->setCurrentRow(row);
}

void TfrmUserManager::currentRowChanged(int)
{
    if (!m_refreshing)
        LoadUserRights();
}

// Rebuilds the tree for the current operator. The kept code is cleared first and set only after
// the tree is filled, so a failed read leaves an empty tree with no operator, and the tree
// commands are then checked against an empty code.
void TfrmUserManager::LoadUserRights()
{
    const QString code = currentCode();
    m_treeUserCode.clear();
    m_treeUserName.clear();
    if (code.isEmpty()) {
        FillRightTree({});
        return;
    }
    try {
        // Destroyed before a handler runs, so the wait object is gone when ShowError is called.
        ProcessWait wait(this);
        const QList<UserRights::TNoteRecord> nodes = UserStore(database()).LoadUserRights(code);
        FillRightTree(nodes);
        m_treeUserCode = code;
        m_treeUserName = currentName();
    } catch (const DbError &e) {
        FillRightTree({});
        ShowError(e.message());
    }
}

// Builds the tree in two passes: create the items, then hang them under their parents. For
// example, a node with MainKey 5 and UpKey 2 goes under the item of MainKey 2, wherever that stood
// in the list. An empty list just clears the tree.
void TfrmUserManager::FillRightTree(const QList<UserRights::TNoteRecord> &nodes)
{
    TVQX->setUpdatesEnabled(false);
    TVQX->clear();
    // The keys are pointers to items that clear() has just deleted, so the records must go with
    // them.
    m_records.clear();
    QHash<int, QTreeWidgetItem *> byKey;
    QList<QTreeWidgetItem *> items;
    for (const UserRights::TNoteRecord &node : nodes) {
        auto *item = new QTreeWidgetItem(QStringList(node.ModuleChName));
        // No cascading: a tick belongs to its node alone.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, node.IsPop == 1 ? Qt::Checked : Qt::Unchecked);
        m_records.insert(item, node);
        // A repeated MainKey replaces the earlier entry, so children go to the last node with that
        // key.
        byKey.insert(node.MainKey, item);
        items << item;
    }
    // Placed after all nodes exist, so a child listed before its parent
    // still finds it; a node without its parent stays at the top.
    for (QTreeWidgetItem *item : std::as_const(items)) {
        const UserRights::TNoteRecord &node = m_records[item];
        // UpKey 0 marks a top node. The check below also keeps a node that names itself as its
        // parent at the top.
        QTreeWidgetItem *parent = node.UpKey != 0 ? byKey.value(node.UpKey) : nullptr;
        if (parent && parent != item)
            parent->addChild(item);
        else
            TVQX->addTopLevelItem(item);
    }
    TVQX->expandAll();
    TVQX->setUpdatesEnabled(true);
}

// Returns each loaded record with IsPop set to 1 or 0 from its tick. The iterator visits parents
// before their children, so the order can differ from the loaded one; m_records itself stays
// unchanged.
QList<UserRights::TNoteRecord> TfrmUserManager::treeRights() const
{
    QList<UserRights::TNoteRecord> nodes;
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it) {
        UserRights::TNoteRecord node = m_records.value(*it);
        node.IsPop = (*it)->checkState(0) == Qt::Checked ? 1 : 0;
        nodes << node;
    }
    return nodes;
}

// Returns true after showing the policy's reason, and the caller must then stop. An empty refusal
// text means the command is allowed.
bool TfrmUserManager::refused(UserPolicy::Command command)
{
    // The tree commands act on the operator the tree shows.
    const bool onTree = command == UserPolicy::Command::SaveRights || command == UserPolicy::Command::SelectAll
                        || command == UserPolicy::Command::CleanAll;
    const QString code = onTree ? m_treeUserCode : currentCode();
    const QString refusal = UserPolicy::refusal(command, vars().LoginUserCode, code);
    if (refusal.isEmpty())
        return false;
    ShowWarning(refusal);
    return true;
}

// The saved operator is selected again by code, since the sorting by UserCode may put it in any
// row.
void TfrmUserManager::btnAddClick()
{
    TfrmEditUser dialog(this, database());
    dialog.AddUser();
    if (dialog.exec() == QDialog::Accepted)
        refreshUsers(dialog.savedCode());
}

void TfrmUserManager::btnModClick()
{
    if (refused(UserPolicy::Command::Modify))
        return;
    TfrmEditUser dialog(this, database());
    if (!dialog.EditUser(currentCode()))
        return;
    if (dialog.exec() == QDialog::Accepted)
        refreshUsers(dialog.savedCode());
}

void TfrmUserManager::btnDelClick()
{
    if (refused(UserPolicy::Command::Delete))
        return;
    const QString code = currentCode();
    if (!AskYesNo(QStringLiteral("确定要从系统中删除操作员：") + currentName() + QStringLiteral(" 吗？")))
        return;
    // Taken before the delete, because refreshUsers moves the selection to the first row.
    const int row = users()->currentRow();
    try {
        UserStore(database()).DeleteUser(code);
    } catch (const RecordGone &) {
        // Nothing to retry: the list was out of date.
        ShowWarning(UserGoneText);
        refreshUsers();
        return;
    } catch (const DbError &e) {
        DbLog::record(QStringLiteral("删除失败，请重试。"), e);
        // A lost server connection is said as such: retrying now is futile.
        ShowError(e.connectionLost() ? e.message() : QStringLiteral("删除失败，请重试。"));
        return;
    }
    ShowTip(QStringLiteral("已成功删除该操作员。"));
    // The row that moved into the deleted one's place.
    refreshUsers();
    // Deleting row 2 of five leaves four rows and selects min(2, 3) = 2; deleting the last, row 4,
    // selects min(4, 3) = 3. Once the only operator is gone the result is -1, no row.
    users()->setCurrentRow(std::min(row, users()->rowCount() - 1));
}

void TfrmUserManager::btnSaveClick()
{
    if (refused(UserPolicy::Command::SaveRights))
        return;
    if (!AskYesNo(QStringLiteral("确定要更改用户：") + m_treeUserName + QStringLiteral(" 的权限吗？")))
        return;
    try {
        ProcessWait wait(this);
        // Code and ticks both come from the tree, not from the grid's selection, so the rights are
        // written for the operator they were loaded for.
        UserStore(database()).SaveUserRights(m_treeUserCode, treeRights());
    } catch (const RecordGone &) {
        ShowWarning(UserGoneText);
        refreshUsers();
        return;
    } catch (const DbError &e) {
        DbLog::record(QStringLiteral("保存操作员权限失败，请重试。"), e);
        // A lost server connection is said as such: retrying now is futile.
        ShowError(e.connectionLost() ? e.message() : QStringLiteral("保存操作员权限失败，请重试。"));
        return;
    }
    ShowTip(QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
}

void TfrmUserManager::btnSelectAllClick()
{
    if (!refused(UserPolicy::Command::SelectAll))
        setAllTicks(true);
}

void TfrmUserManager::btnCleanClick()
{
    if (!refused(UserPolicy::Command::CleanAll))
        setAllTicks(false);
}

// Changes the screen only, until btnSaveClick writes the ticks. Every item has to be set because
// ticking a parent does not tick its children.
void TfrmUserManager::setAllTicks(bool ticked)
{
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        (*it)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUserManager::btnCloseClick()
{
    close();
}
