/*
 * Shows a grid's columns as a checklist and applies the operator's choice when it is saved.
 * Filling copies each column's title and visibility into the tree and remembers the grid; from
 * then on the check marks live only in the tree. Saving, once confirmed, writes them back by field
 * name, so cancelling has nothing to undo.
 */
#include "forms/base/frmsetcol.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"

TfrmSetCol::TfrmSetCol(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSetCol"));
    setWindowTitle(QStringLiteral("表格列设置"));

    auto *layout = new QVBoxLayout(this);
    lView = new QTreeWidget(this);
    lView->setObjectName(QStringLiteral("lView"));
    lView->setColumnCount(2);
    lView->setHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名")});
    lView->setRootIsDecorated(false);
    lView->setUniformRowHeights(true);
    lView->setAlternatingRowColors(true);
    lView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lView->header()->setStretchLastSection(true);
    lView->setColumnWidth(0, 70);
    lView->setColumnWidth(1, 170);
    lView->setMinimumSize(260, 360);
    layout->addWidget(lView);

    btnSave = new QPushButton(QStringLiteral("保存设置(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setIcon(FormTools::themeIcon({QStringLiteral("document-save")}));
    // Without auto-default, pressing Enter while the list has the focus does not trigger either
    // button.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消设置(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setIcon(FormTools::themeIcon({QStringLiteral("window-close")}));
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSetCol::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetCol::btnCancelClick);
}

TfrmSetCol::~TfrmSetCol()
{
    gGrid = nullptr;
}

// May be called again for another grid: the old lines are cleared first, and a null grid leaves an
// empty list.
void TfrmSetCol::fill(DataGrid *Grid)
{
    gGrid = Grid;
    lView->clear();
    if (!Grid)
        return;
    for (int i = 0; i < Grid->columnCountInGrid(); ++i) {
        const GridColumn &c = Grid->column(i);
        auto *item = new QTreeWidgetItem(lView);
        // The check box is toggled through ItemIsUserCheckable, which works although the edit
        // triggers are switched off; the title stays read-only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, c.visible ? Qt::Checked : Qt::Unchecked);
        // A column without a title is listed by its field, so it can be told apart.
        item->setText(1, c.title.trimmed().isEmpty() ? c.field : c.title);
        // The field is kept beside the visible text because the text may be a title shared by
        // several columns. btnSaveClick finds the column by this value.
        item->setData(0, Qt::UserRole, c.field);
    }
}

void TfrmSetCol::ShowMe(DataGrid *Grid)
{
    if (!Grid)
        return;
    fill(Grid);
    // Blocks until the dialog is closed, so the caller goes on with the columns already changed or
    // left alone.
    exec();
}

void TfrmSetCol::btnSaveClick()
{
    // Answering no leaves the dialog open with the check marks as they were.
    if (!AskYesNo(QStringLiteral("确定要设置当前的列参数吗？")))
        return;
    // gGrid is a QPointer and turns null if the grid is destroyed while the dialog is open, so no
    // dead grid is touched.
    if (gGrid) {
        // Each line sets its own column, so two columns with the same title
        // keep the operator's separate choices.
        for (int i = 0; i < lView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lView->topLevelItem(i);
            // The position is looked up again from the field instead of using the line number, so
            // it holds even if the grid's column order has changed since the list was filled.
            const int column = gGrid->indexOfField(item->data(0, Qt::UserRole).toString());
            gGrid->setColumnVisibleAt(column, item->checkState(0) == Qt::Checked);
        }
    }
    ShowTip(QStringLiteral("设置成功。"));
    accept();
}

void TfrmSetCol::btnCancelClick()
{
    close();
}
