/*
 * Maintains one of several simple name lists, chosen by a kind number, and lets the operator pick
 * a name from it. ShowME sets the kind and loads the list through prepare, then runs the dialog
 * modally only if that worked. Each change goes through a freshly made LookupListStore, report
 * turns its result into a message where one is due, and reload rebuilds the grid. The caller reads
 * the pick from FClassName afterwards; it stays empty unless a row was activated.
 */
#include "masterdata/frmgroup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/prompter.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"

namespace {
const QString NameTitle = QStringLiteral("名称");
}

TfrmGroup::TfrmGroup(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmGroup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The model keeps the ID beside the name although the grid shows only the name; current reads
    // it back for rename and remove.
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("ID"), NameTitle});
    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setDataModel(m_model);
    DBGrid->setColumns({GridColumn(NameTitle, NameTitle, true, 225)});
    DBGrid->setEmptyText(QStringLiteral("暂无数据显示"));
    DBGrid->setFixedSize(300, 320);

    auto makeButton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    btnAdd = makeButton("btnAdd", QStringLiteral("新增(&A)"));
    btnMod = makeButton("btnMod", QStringLiteral("修改(&M)"));
    btnDel = makeButton("btnDel", QStringLiteral("删除(&D)"));
    btnClose = makeButton("btnClose", QStringLiteral("关闭(&C)"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnMod, btnDel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *outer = new QHBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(DBGrid);
    outer->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmGroup::btnAddClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmGroup::btnModClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmGroup::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmGroup::btnCloseClick);
    // A double-click or Enter on a row picks it.
    setHandlesEnter(DBGrid);
    connect(DBGrid, &QAbstractItemView::activated, this, &TfrmGroup::DBGridDblClick);
}

// Throws DbError without a connection, so calls have to sit in a try block. report calls it too,
// for the width in its message, and needs the same cover.
LookupListStore TfrmGroup::store() const
{
    if (!dm || !dm->isConnected())
        throw DbError(QStringLiteral("数据库没有连接。"));
    return LookupListStore(dm->ADOCon(), FTableType);
}

bool TfrmGroup::prepare(int Kind)
{
    FTableType = Kind;
    // Clears an earlier pick, so a reused dialog that is closed without a choice does not return
    // the old one.
    FClassName.clear();
    const auto kind = LookupListStore::kind(Kind);
    if (!kind) {
        ShowError(QStringLiteral("未知的列表类型：%1").arg(Kind));
        return false;
    }
    setWindowTitle(kind->caption);
    try {
        reload();
    } catch (const DbError &e) {
        ShowError(e.message());
        return false;
    }
    return true;
}

void TfrmGroup::ShowME(int Kind)
{
    if (prepare(Kind))
        exec();
}

void TfrmGroup::reload(int selectId)
{
    // Read before the rows are removed: if the query throws, the old rows stay.
    const QList<LookupListStore::Entry> entries = store().entries();
    m_model->removeRows(0, m_model->rowCount());
    // The first row is selected unless selectId is found; -1 stands for an empty list. rowCount is
    // taken before the append, so for the third entry it is 2, the index that entry is about to
    // get.
    int select = entries.isEmpty() ? -1 : 0;
    for (const auto &e : entries) {
        if (e.id == selectId)
            select = m_model->rowCount();
        m_model->appendRow({new QStandardItem(QString::number(e.id)), new QStandardItem(e.name)});
    }
    DBGrid->setCurrentRecord(select);
}

std::optional<LookupListStore::Entry> TfrmGroup::current() const
{
    const int row = DBGrid->currentRecord();
    if (row < 0 || row >= m_model->rowCount())
        return std::nullopt;
    return LookupListStore::Entry{m_model->item(row, 0)->text().toInt(), m_model->item(row, 1)->text()};
}

// True for Done only, the sign that the change was made. Empty is turned down without a message.
bool TfrmGroup::report(LookupListStore::Result result)
{
    using R = LookupListStore::Result;
    switch (result) {
    case R::Done:
        return true;
    case R::Empty:
        return false;
    case R::Duplicate:
        ShowError(QStringLiteral("已存在该名称，请重新输入。"));
        return false;
    case R::TooLong:
        ShowError(QStringLiteral("名称最多只能输入%1个字。").arg(store().width()));
        return false;
    case R::HoldsNul:
        ShowWarning(FieldCatalogue::nulText(QStringLiteral("名称")));
        return false;
    case R::NotFound:
        ShowError(QStringLiteral("该项目已不存在，可能已被其他操作员删除。"));
        return false;
    }
    return false;
}

void TfrmGroup::btnAddClick()
{
    const auto kind = LookupListStore::kind(FTableType);
    if (!kind)
        return;
    const auto answer = prompter().inputText(QStringLiteral("新增记录"), kind->addPrompt, QString(), false);
    if (!answer || answer->trimmed().isEmpty())
        return;
    try {
        if (report(store().add(*answer))) {
            reload();
            // The last row is the new name only as long as entries lists the newest one last.
            DBGrid->setCurrentRecord(m_model->rowCount() - 1);
        }
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmGroup::btnModClick()
{
    const auto kind = LookupListStore::kind(FTableType);
    if (!kind)
        return;
    const auto entry = current();
    const auto answer = prompter().inputText(QStringLiteral("修改记录"), kind->modifyPrompt,
                                             entry ? entry->name : QString(), false);
    if (!answer || answer->trimmed().isEmpty())
        return;
    try {
        // On an empty list there is nothing to change: the answer is added.
        if (!entry) {
            if (report(store().add(*answer)))
                reload();
            return;
        }
        // Passing the id keeps the renamed row selected even if the list order changes; after a
        // refusal the grid is left as it was.
        if (report(store().rename(entry->id, *answer)))
            reload(entry->id);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmGroup::btnDelClick()
{
    const auto entry = current();
    if (!entry)
        return; // nothing to delete on an empty list
    if (!AskYesNo(QStringLiteral("确定要删除选中的项目吗？")))
        return;
    try {
        // The result is reported but not tested: the reload also runs when the entry was already
        // gone, which takes its row out of the grid.
        report(store().remove(entry->id));
        reload();
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmGroup::btnCloseClick()
{
    close();
}

void TfrmGroup::DBGridDblClick()
{
    const auto entry = current();
    // A blank name is not picked, since an empty FClassName tells the caller that nothing was
    // chosen.
    if (!entry || entry->name.trimmed().isEmpty())
        return;
    FClassName = entry->name.trimmed();
    accept();
}
