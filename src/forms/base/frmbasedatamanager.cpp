#include "forms/base/frmbasedatamanager.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/programvars.h"
#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"

using FormTools::addButtonEntry;
using FormTools::addSeparator;

TfrmBaseDataManager::TfrmBaseDataManager(QWidget *parent)
    : TfrmBaseManager(parent)
{
    ttBar = createToolBar();
    const RecordButtons record = addRecordButtons(QStringLiteral("   新开单   "));
    btnAdd = record.add;
    btnMod = record.mod;
    btnDel = record.del;
    btnView = record.view;
    btnRefresh = record.refresh;
    btnExcel = record.excel;
    btnPrint = record.print;
    btnSh = addToolButton(QStringLiteral("btnSh"), QStringLiteral("审核"), QStringLiteral("过帐(审核)当前记录"),
                          {QStringLiteral("emblem-default"), QStringLiteral("object-select")});
    btnNoSh = addToolButton(QStringLiteral("btnNoSh"), QStringLiteral("去审"), QStringLiteral("出帐(去审)当前记录"),
                            {QStringLiteral("edit-undo")});
    btnClose = addCloseButton(QStringLiteral("退出当前窗体"));
    ToolButton2 = addColumnsButton(QStringLiteral("ToolButton2"), [this] { return DBGridMain; });
    ToolButton1 = new QFrame(ttBar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFrameShape(QFrame::VLine);
    ToolButton1->setFrameShadow(QFrame::Sunken);
    ttBar->layout()->addWidget(ToolButton1);
    ToolButton1->hide();
    const NavigationButtons nav = addNavigationButtons([this] { return DBGridMain; });
    btnFirst = nav.first;
    btnUp = nav.up;
    btnNext = nav.next;
    btnLast = nav.last;
    finishToolBar();

    Panel22 = new QWidget(this);
    Panel22->setObjectName(QStringLiteral("Panel22"));
    auto *outer = new QHBoxLayout(Panel22);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(Panel22);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    DBGridMain = createGrid(QStringLiteral("DBGridMain"), Panel1);
    DBGridMain->setOddRowColor(QColor(0xF5, 0xF5, 0xF5));
    inner->addWidget(DBGridMain);
    outer->addWidget(Panel1);
    mainLayout()->addWidget(Panel22, 1);

    // Each entry acts like its button while the button is enabled; the
    // hidden navigation buttons still navigate from here.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = addButtonEntry(PopupMenu, this, QStringLiteral("N1"), QStringLiteral("新增单据"), btnAdd, false,
                        QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = addButtonEntry(PopupMenu, this, QStringLiteral("N2"), QStringLiteral("修改单据"), btnMod, false,
                        QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = addButtonEntry(PopupMenu, this, QStringLiteral("N3"), QStringLiteral("删除单据"), btnDel, false,
                        QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = addButtonEntry(PopupMenu, this, QStringLiteral("N4"), QStringLiteral("查看单据"), btnView, false);
    N5 = addButtonEntry(PopupMenu, this, QStringLiteral("N5"), QStringLiteral("刷新单据"), btnRefresh, false);
    N6 = addSeparator(PopupMenu, QStringLiteral("N6"));
    N7 = addButtonEntry(PopupMenu, this, QStringLiteral("N7"), QStringLiteral("导出EXCEL文件"), btnExcel, false);
    N8 = addButtonEntry(PopupMenu, this, QStringLiteral("N8"), QStringLiteral("打印报表"), btnPrint, false);
    N9 = addSeparator(PopupMenu, QStringLiteral("N9"));
    N10 = addButtonEntry(PopupMenu, this, QStringLiteral("N10"), QStringLiteral("定位到首笔单据"), btnFirst, false);
    N11 = addButtonEntry(PopupMenu, this, QStringLiteral("N11"), QStringLiteral("定位到上笔单据"), btnUp, false);
    N12 = addButtonEntry(PopupMenu, this, QStringLiteral("N12"), QStringLiteral("定位到下笔单据"), btnNext, false);
    N13 = addButtonEntry(PopupMenu, this, QStringLiteral("N13"), QStringLiteral("定位到尾笔单据"), btnLast, false);
    N14 = addSeparator(PopupMenu, QStringLiteral("N14"));
    N15 = addButtonEntry(PopupMenu, this, QStringLiteral("N15"), QStringLiteral("审核当前单据"), btnSh, false,
                         QKeySequence(Qt::CTRL | Qt::Key_S));
    N16 = addButtonEntry(PopupMenu, this, QStringLiteral("N16"), QStringLiteral("去审当前单据"), btnNoSh, false,
                         QKeySequence(Qt::CTRL | Qt::Key_O));
    N17 = addSeparator(PopupMenu, QStringLiteral("N17"));
    N18 = addButtonEntry(PopupMenu, this, QStringLiteral("N18"), QStringLiteral("关闭当前窗口"), btnClose, false);

    DBGridMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(DBGridMain->viewport()->mapToGlobal(pos)); });
    connect(DBGridMain, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnView->isEnabled())
            ViewRecord();
    });

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this,
            [this] { ToExcel(DBGridMain, DBGridMain->dataModel(), windowTitle().trimmed()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });
}

void TfrmBaseDataManager::FormCreate()
{
    TfrmBaseManager::FormCreate();
    DBGridMain->setFontSize(vars().FontSize);
}

void TfrmBaseDataManager::FormClose()
{
    TfrmBaseManager::FormClose();
    saveGridLayout(DBGridMain);
}
