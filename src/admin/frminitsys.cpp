/*
 * Shows a checklist of data that can be cleared and runs the clearing for the ticked rows. The
 * constructor fills it through AddClearItem, which grows the table and m_items together, so a row
 * number is also an index into m_items. A click on btnYes goes through a confirmation and a check
 * for at least one tick before RunClearing starts. That method copies the ticks into m_items,
 * hands the list to InitSys and brings the resulting statuses back into the table.
 */
#include "admin/frminitsys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/tdm.h"

namespace {
// Column numbers of lstView; their order has to match the header labels set in the constructor.
enum Column { TableColumn, TextColumn, StatusColumn };
}

TfrmInitSys::TfrmInitSys(QWidget *parent)
    : AdminDialogBase(parent)
{
    setObjectName(QStringLiteral("frmInitSys"));
    setWindowTitle(QStringLiteral("系统初始化\\清除所有系统数据"));

    lstView = new QTableWidget(0, 3, this);
    lstView->setObjectName(QStringLiteral("lstView"));
    lstView->setHorizontalHeaderLabels({QString(), QStringLiteral("表名描述"), QStringLiteral("状态")});
    lstView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstView->setSelectionMode(QAbstractItemView::SingleSelection);
    lstView->setShowGrid(true);
    lstView->verticalHeader()->hide();
    lstView->verticalHeader()->setDefaultSectionSize(lstView->fontMetrics().height() + 10);
    lstView->horizontalHeader()->setHighlightSections(false);
    lstView->horizontalHeader()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    lstView->setColumnWidth(TableColumn, 130);
    lstView->setColumnWidth(StatusColumn, 80);

    RadioButton1 = new QRadioButton(QStringLiteral("全选"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("全不选"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));

    btnYes = dialogButton(QStringLiteral("btnYes"), QStringLiteral("开始清除(&Y)"), QStringLiteral("edit-delete"), this);
    btnClose = dialogButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"), QStringLiteral("window-close"), this);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(RadioButton1);
    bottom->addWidget(RadioButton2);
    bottom->addStretch();
    bottom->addWidget(btnYes);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstView, 1);
    layout->addLayout(bottom);
    resize(480, 330);

    for (const InitSys::ClearItem &item : InitSys::defaultItems())
        AddClearItem(item);

    // clicked also fires when the button is already chosen, so a second click ticks the whole list
    // again after single rows were changed by hand.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { tickAll(true); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { tickAll(false); });
    connect(btnYes, &QPushButton::clicked, this, &TfrmInitSys::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInitSys::AddClearItem(const InitSys::ClearItem &item)
{
    // A blank name, spaces included, is turned away before the table or m_items grows; otherwise
    // their rows would no longer line up.
    if (item.table.trimmed().isEmpty())
        return;
    const int row = lstView->rowCount();
    lstView->insertRow(row);
    auto *table = new QTableWidgetItem(item.table.trimmed());
    // The flags leave out ItemIsEditable but keep the tick box usable, which does not depend on
    // the table's edit triggers.
    table->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    table->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
    lstView->setItem(row, TableColumn, table);
    lstView->setItem(row, TextColumn, new QTableWidgetItem(item.text));
    lstView->setItem(row, StatusColumn, new QTableWidgetItem(item.status));
    m_items << item;
}

void TfrmInitSys::tickAll(bool ticked)
{
    for (int row = 0; row < lstView->rowCount(); ++row)
        lstView->item(row, TableColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmInitSys::btnYesClick()
{
    if (!AskYesNo(QStringLiteral("是否真的要执行系统初始化\\清除所有系统数据操作，系统初始化后，数据将不能再恢复，继续吗？")))
        return;
    // The question comes first, so an empty selection is noticed only after the operator has
    // agreed.
    bool any = false;
    for (int row = 0; row < lstView->rowCount(); ++row)
        any = any || lstView->item(row, TableColumn)->checkState() == Qt::Checked;
    if (!any) {
        ShowWarning(QStringLiteral("至少要选中列表中的一个项目。"));
        return;
    }
    RunClearing();
}

void TfrmInitSys::RunClearing()
{
    // Until here m_items holds the ticks it was created with; the operator's changes live only in
    // the table cells.
    for (int row = 0; row < m_items.size(); ++row)
        m_items[row].checked = lstView->item(row, TableColumn)->checkState() == Qt::Checked;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    InitSys::RunClearing(dm ? dm->ADOCon() : QSqlDatabase(), m_items, [this](int row) {
        lstView->item(row, StatusColumn)->setText(QString());
        // The row reported blanks its own status and the row before it gets its result: a call
        // with 2 empties row 2 and shows m_items[1].status. Row 0 has no predecessor.
        if (row > 0)
            lstView->item(row - 1, StatusColumn)->setText(m_items[row - 1].status);
        // The statuses so far show while the next item runs.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    // The callback fills in only rows before the one it is called with, so the last row gets its
    // status here.
    for (int row = 0; row < m_items.size(); ++row)
        lstView->item(row, StatusColumn)->setText(m_items[row].status);
}
