/*
 * Assembles the bill list page: toolbar, a panel holding the main grid, and a popup menu whose
 * entries are tied to the toolbar buttons. The buttons for refresh, audit and un-audit call
 * virtual methods that do nothing here, so a descendant supplies the work. Buttons are made before
 * the menu because each menu entry is given the button it stands for.
 */
#include "forms/base/frmbasedatamanager.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"

TfrmBaseDataManager::TfrmBaseDataManager(QWidget *parent)
    : TfrmBaseRecordManager(parent, false)
{
    addRecordButtons(QStringLiteral("   新开单   "));
    btnSh = addToolButton(QStringLiteral("btnSh"), QStringLiteral("审核"), QStringLiteral("过帐(审核)当前记录"),
                          {QStringLiteral("emblem-default"), QStringLiteral("object-select")});
    btnNoSh = addToolButton(QStringLiteral("btnNoSh"), QStringLiteral("去审"), QStringLiteral("出帐(去审)当前记录"),
                            {QStringLiteral("edit-undo")});
    btnClose = addCloseButton(QStringLiteral("退出当前窗体"));
    // The grid is made further down, so the lambda looks up DBGridMain at the click instead of
    // copying a pointer that is still null.
    ToolButton2 = addColumnsButton(QStringLiteral("ToolButton2"), [this] { return DBGridMain; });
    ToolButton1 = new QFrame(ttBar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFrameShape(QFrame::VLine);
    ToolButton1->setFrameShadow(QFrame::Sunken);
    // Toolbar items appear in the order they are added, so the line has to go in before the
    // navigation buttons. It is added to the layout directly to keep its pointer in ToolButton1.
    ttBar->layout()->addWidget(ToolButton1);
    ToolButton1->hide();
    addNavigationButtons();
    // Adds the stretch that pushes the buttons to the left. A button added after it would end up
    // at the right edge.
    finishToolBar();
    // The calls are virtual and made at the click, so they reach a descendant's overrides even
    // though they are connected in this constructor.
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });

    // The grid gets a container of its own so that a descendant can rearrange this area without
    // touching the page's main layout. TfrmBaseDataLeftManager does so: it takes the grid's panel
    // out of this layout and puts a splitter in its place.
    Panel22 = new QWidget(this);
    Panel22->setObjectName(QStringLiteral("Panel22"));
    auto *outer = new QHBoxLayout(Panel22);
    outer->setContentsMargins(0, 0, 0, 0);
    DBGridMain = addRecordGrid(QStringLiteral("DBGridMain"), Panel22, outer, 0);
    DBGridMain->setOddRowColor(QColor(0xF5, 0xF5, 0xF5));
    mainLayout()->addWidget(Panel22, 1);

    // Each entry acts like its button while the button is enabled; the
    // hidden navigation buttons still navigate from here.
    N1 = addMenuEntry(QStringLiteral("N1"), QStringLiteral("新增单据"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = addMenuEntry(QStringLiteral("N2"), QStringLiteral("修改单据"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = addMenuEntry(QStringLiteral("N3"), QStringLiteral("删除单据"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = addMenuEntry(QStringLiteral("N4"), QStringLiteral("查看单据"), btnView);
    N5 = addMenuEntry(QStringLiteral("N5"), QStringLiteral("刷新单据"), btnRefresh);
    N6 = FormTools::addSeparator(PopupMenu, QStringLiteral("N6"));
    N7 = addMenuEntry(QStringLiteral("N7"), QStringLiteral("导出EXCEL文件"), btnExcel);
    N8 = addMenuEntry(QStringLiteral("N8"), QStringLiteral("打印报表"), btnPrint);
    N9 = FormTools::addSeparator(PopupMenu, QStringLiteral("N9"));
    N10 = addMenuEntry(QStringLiteral("N10"), QStringLiteral("定位到首笔单据"), btnFirst);
    N11 = addMenuEntry(QStringLiteral("N11"), QStringLiteral("定位到上笔单据"), btnUp);
    N12 = addMenuEntry(QStringLiteral("N12"), QStringLiteral("定位到下笔单据"), btnNext);
    N13 = addMenuEntry(QStringLiteral("N13"), QStringLiteral("定位到尾笔单据"), btnLast);
    N14 = FormTools::addSeparator(PopupMenu, QStringLiteral("N14"));
    // In this window Ctrl+S audits the current bill; it does not save.
    N15 = addMenuEntry(QStringLiteral("N15"), QStringLiteral("审核当前单据"), btnSh, QKeySequence(Qt::CTRL | Qt::Key_S));
    N16 = addMenuEntry(QStringLiteral("N16"), QStringLiteral("去审当前单据"), btnNoSh,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    N17 = FormTools::addSeparator(PopupMenu, QStringLiteral("N17"));
    N18 = addMenuEntry(QStringLiteral("N18"), QStringLiteral("关闭当前窗口"), btnClose);
}
