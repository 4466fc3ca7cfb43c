/*
 * Assembles a record list from parts that a derived window calls for: record buttons, navigation
 * buttons, a grid and popup entries. Clicks go to virtual operations, so the derived window
 * supplies the actual work, while export and navigation are handled here on the grid kept in
 * m_grid. The record buttons come first because they create the toolbar, and the grid must be
 * added before the window's create and close steps, which use it unchecked.
 */
#include "forms/base/frmbaserecordmanager.h"

#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "data/programvars.h"
#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"

// needVisible is kept for the window's whole life because the double click and the popup entries
// both consult it.
TfrmBaseRecordManager::TfrmBaseRecordManager(QWidget *parent, bool needVisible)
    : TfrmBaseManager(parent)
    , m_needVisible(needVisible)
{
    // The menu is made before any of the setup calls, as both addMenuEntry and the grid's context
    // menu handler need it.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
}

// The toolbar is not finished here, so navigation and other buttons can still be appended after
// the print button.
void TfrmBaseRecordManager::addRecordButtons(const QString &addCaption)
{
    ttBar = createToolBar();
    btnAdd = addToolButton(QStringLiteral("btnAdd"), addCaption, QStringLiteral("打开新增记录窗体"),
                           {QStringLiteral("document-new")});
    btnMod = addToolButton(QStringLiteral("btnMod"), QStringLiteral("修改"), QStringLiteral("打开修改当前记录的窗体"),
                           {QStringLiteral("accessories-text-editor"), QStringLiteral("document-edit")});
    btnDel = addToolButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("删除记录选中的记录"),
                           {QStringLiteral("edit-delete")});
    btnView = addToolButton(QStringLiteral("btnView"), QStringLiteral("查看"), QStringLiteral("打开查看当前记录的窗体"),
                            {QStringLiteral("document-print-preview"), QStringLiteral("edit-find")});
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"),
                               QStringLiteral("刷新当前数据列表"), {QStringLiteral("view-refresh")});
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"),
                             QStringLiteral("把当前数据列表中的所有记录导出到EXCEL文件"),
                             {QStringLiteral("x-office-spreadsheet")});
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"),
                             QStringLiteral("打印当前数据列表中的所有记录"), {QStringLiteral("document-print")});

    // The operations are virtual, so each click reaches the override of the window's actual class
    // even though the connection is made in this base.
    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, &TfrmBaseRecordManager::exportList);
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
}

void TfrmBaseRecordManager::addNavigationButtons()
{
    btnFirst = addToolButton(QStringLiteral("btnFirst"), QStringLiteral("首笔"), QStringLiteral("定位到第一条记录"),
                             {QStringLiteral("go-first")});
    btnUp = addToolButton(QStringLiteral("btnUp"), QStringLiteral("上笔"), QStringLiteral("当前记录的上一条记录"),
                          {QStringLiteral("go-previous")});
    btnNext = addToolButton(QStringLiteral("btnNext"), QStringLiteral("下笔"), QStringLiteral("当前记录的下一条记录"),
                            {QStringLiteral("go-next")});
    btnLast = addToolButton(QStringLiteral("btnLast"), QStringLiteral("尾笔"), QStringLiteral("定位到最后一条记录"),
                            {QStringLiteral("go-last")});
    const QList<QPair<QToolButton *, Move>> moves = {
        {btnFirst, Move::First}, {btnUp, Move::Prior}, {btnNext, Move::Next}, {btnLast, Move::Last}};
    // The handler reads m_grid at click time, so these buttons may be added before the grid. The
    // init-capture copies the direction for each button; a structured binding cannot be captured
    // by plain name before C++20.
    for (const auto &[button, move] : moves) {
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, move = move] { navigate(m_grid, move); });
    }
}

DataGrid *TfrmBaseRecordManager::addRecordGrid(const QString &name, QWidget *parent, QBoxLayout *into, int stretch)
{
    DataGrid *grid = createGridPanel(name, parent);
    Panel1 = grid->parentWidget();
    into->addWidget(Panel1, stretch);

    // Both handlers below and the navigation buttons work through this one pointer, so a second
    // call would make them act on the newer grid.
    m_grid = grid;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is relative to the viewport, not to the outer
    // widget. Mapping it from the grid itself would shift the menu by the header and frame.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        // The double click stands in for the view button and asks the same question a click would,
        // so it does nothing while that button may not fire.
        if (FormTools::buttonMayFire(btnView, m_needVisible))
            ViewRecord();
    });
    return grid;
}

QAction *TfrmBaseRecordManager::addMenuEntry(const QString &name, const QString &caption, QAbstractButton *button,
                                             const QKeySequence &shortcut)
{
    return FormTools::addButtonEntry(PopupMenu, this, name, caption, button, m_needVisible, shortcut);
}

void TfrmBaseRecordManager::FormCreate()
{
    TfrmBaseManager::FormCreate();
    // The font size comes from the program's settings at creation time; addRecordGrid must have
    // run by now, as m_grid is not tested.
    m_grid->setFontSize(vars().FontSize);
}

void TfrmBaseRecordManager::FormClose()
{
    TfrmBaseManager::FormClose();
    saveGridLayout(m_grid);
}

// Hands over the grid with its whole data model and the window title as export title, without
// first checking for rows.
void TfrmBaseRecordManager::exportList()
{
    ToExcel(m_grid, m_grid->dataModel(), windowTitle().trimmed());
}
