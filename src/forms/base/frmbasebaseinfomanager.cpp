#include "forms/base/frmbasebaseinfomanager.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/programvars.h"
#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"

using FormTools::addButtonEntry;
using FormTools::addSeparator;

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget *parent)
    : TfrmBaseManager(parent)
{
    ttBar = createToolBar();
    const RecordButtons record = addRecordButtons(QStringLiteral("    新增    "));
    btnAdd = record.add;
    btnMod = record.mod;
    btnDel = record.del;
    btnView = record.view;
    btnRefresh = record.refresh;
    btnExcel = record.excel;
    btnPrint = record.print;
    const NavigationButtons nav = addNavigationButtons([this] { return DBGrid; });
    btnFirst = nav.first;
    btnUp = nav.up;
    btnNext = nav.next;
    btnLast = nav.last;
    ToolButton1 = addColumnsButton(QStringLiteral("ToolButton1"), [this] { return DBGrid; });
    btnClose = addCloseButton(QStringLiteral("退出当前窗体"));
    finishToolBar();
    btnPrint->setEnabled(false);
    btnPrint->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid = createGrid(QStringLiteral("DBGrid"), Panel1);
    DBGrid->setFooterVisible(true);
    panelLayout->addWidget(DBGrid);
    mainLayout()->addWidget(Panel1, 1);

    // Each entry acts like its button, only while the button is enabled and shown.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = addButtonEntry(PopupMenu, this, QStringLiteral("N1"), QStringLiteral("新增记录"), btnAdd, true,
                        QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = addButtonEntry(PopupMenu, this, QStringLiteral("N2"), QStringLiteral("修改记录"), btnMod, true,
                        QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = addButtonEntry(PopupMenu, this, QStringLiteral("N3"), QStringLiteral("删除记当"), btnDel, true,
                        QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = addButtonEntry(PopupMenu, this, QStringLiteral("N4"), QStringLiteral("查看记录"), btnView, true);
    N5 = addButtonEntry(PopupMenu, this, QStringLiteral("N5"), QStringLiteral("刷新记录"), btnRefresh, true);
    addSeparator(PopupMenu);
    N6 = addButtonEntry(PopupMenu, this, QStringLiteral("N6"), QStringLiteral("导出EXCEL文件"), btnExcel, true,
                        QKeySequence(Qt::CTRL | Qt::Key_E));
    N7 = addButtonEntry(PopupMenu, this, QStringLiteral("N7"), QStringLiteral("打印报表"), btnPrint, true);
    N7->setVisible(false);
    addSeparator(PopupMenu);
    N8 = addButtonEntry(PopupMenu, this, QStringLiteral("N8"), QStringLiteral("定位到首笔记录"), btnFirst, true);
    N9 = addButtonEntry(PopupMenu, this, QStringLiteral("N9"), QStringLiteral("定位到上笔记录"), btnUp, true);
    N10 = addButtonEntry(PopupMenu, this, QStringLiteral("N10"), QStringLiteral("定位到下笔记录"), btnNext, true);
    N11 = addButtonEntry(PopupMenu, this, QStringLiteral("N11"), QStringLiteral("定位到尾笔记录"), btnLast, true);
    addSeparator(PopupMenu);
    N12 = addButtonEntry(PopupMenu, this, QStringLiteral("N12"), QStringLiteral("关闭当前窗口"), btnClose, true);

    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(DBGrid->viewport()->mapToGlobal(pos)); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FormTools::buttonMayFire(btnView, true))
            ViewRecord();
    });

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(WhereCondition()); });
    connect(btnExcel, &QToolButton::clicked, this, &TfrmBaseBaseInfoManager::exportList);
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager()
{
    closeGridData(DBGrid);
}

void TfrmBaseBaseInfoManager::FormCreate()
{
    TfrmBaseManager::FormCreate();
    DBGrid->setFontSize(vars().FontSize);
}

void TfrmBaseBaseInfoManager::FormClose()
{
    TfrmBaseManager::FormClose();
    saveGridLayout(DBGrid);
}

void TfrmBaseBaseInfoManager::exportList()
{
    ToExcel(DBGrid, DBGrid->dataModel(), windowTitle().trimmed());
}
