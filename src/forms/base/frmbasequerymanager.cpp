/*
 * Sets up a result window with a toolbar over one grid. The handlers for view, export and print
 * first ask whether the grid holds data and show a warning if it does not, while refresh goes
 * straight to the virtual query. The grid follows the window's life: its font is set on creation,
 * its layout saved on closing and its dataset closed in the destructor.
 */
#include "forms/base/frmbasequerymanager.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/programvars.h"
#include "forms/base/datagrid.h"

TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget *parent)
    : TfrmBaseManager(parent)
{
    ttBar = createToolBar();
    btnView = addToolButton(QStringLiteral("btnView"), QStringLiteral("    查看     "), QString(),
                            {QStringLiteral("document-print-preview"), QStringLiteral("edit-find")});
    btnRefresh = addToolButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新"), QString(),
                               {QStringLiteral("view-refresh")});
    btnExcel = addToolButton(QStringLiteral("btnExcel"), QStringLiteral("导出"), QString(),
                             {QStringLiteral("x-office-spreadsheet")});
    btnPrint = addToolButton(QStringLiteral("btnPrint"), QStringLiteral("打印"), QString(),
                             {QStringLiteral("document-print")});
    btnClose = addCloseButton(QString());
    // The lambda reads DBGrid when it is called, not now: the grid is made after the toolbar, so
    // the member is still null at this point.
    ToolButton1 = addColumnsButton(QStringLiteral("ToolButton1"), [this] { return DBGrid; });
    finishToolBar();

    DBGrid = createGridPanel(QStringLiteral("DBGrid"), this);
    DBGrid->setFooterVisible(true);
    Panel1 = DBGrid->parentWidget();
    mainLayout()->addWidget(Panel1, 1);

    connect(btnView, &QToolButton::clicked, this, &TfrmBaseQueryManager::btnViewClick);
    // There is no result check here, since a refresh has to work on an empty grid: it is what
    // fills one.
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, &TfrmBaseQueryManager::btnExcelClick);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmBaseQueryManager::btnPrintClick);
}

TfrmBaseQueryManager::~TfrmBaseQueryManager()
{
    // The grid still exists here, because Qt deletes child widgets in the QWidget destructor,
    // which runs after this body.
    closeGridData(DBGrid);
}

void TfrmBaseQueryManager::FormCreate()
{
    TfrmBaseManager::FormCreate();
    DBGrid->setFontSize(vars().FontSize);
}

void TfrmBaseQueryManager::FormClose()
{
    TfrmBaseManager::FormClose();
    saveGridLayout(DBGrid);
}

bool TfrmBaseQueryManager::hasResult() const
{
    return !DBGrid->isDataEmpty();
}

void TfrmBaseQueryManager::btnViewClick()
{
    if (hasResult())
        ViewRecord();
    else
        ShowWarning(QStringLiteral("没有数据可查看。"));
}

void TfrmBaseQueryManager::btnExcelClick()
{
    if (hasResult())
        ToExcel(DBGrid, DBGrid->dataModel(), windowTitle().trimmed());
    else
        ShowWarning(QStringLiteral("没有数据可导出。"));
}

void TfrmBaseQueryManager::btnPrintClick()
{
    if (hasResult())
        PrintRecord();
    else
        ShowWarning(QStringLiteral("没有数据可打印。"));
}
