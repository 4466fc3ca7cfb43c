/*
 * Assembles the master-data list page in its constructor: toolbar first, then the grid, then the
 * popup menu whose entries are tied to toolbar buttons. The refresh button calls the virtual
 * RefreshRecord, which a descendant overrides to query. The destructor closes the grid's data.
 */
#include "forms/base/frmbasebaseinfomanager.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget *parent)
    : TfrmBaseRecordManager(parent, true)
{
    addRecordButtons(QStringLiteral("    新增    "));
    addNavigationButtons();
    // DBGrid is still null at this point. The lambda reads the member when the button is clicked,
    // by which time the grid below exists.
    ToolButton1 = addColumnsButton(QStringLiteral("ToolButton1"), [this] { return DBGrid; });
    btnClose = addCloseButton(QStringLiteral("退出当前窗体"));
    finishToolBar();
    btnPrint->setEnabled(false);
    btnPrint->hide();
    // Refresh passes a freshly made WhereCondition, so the condition of an earlier search is not
    // carried over.
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(WhereCondition()); });

    DBGrid = addRecordGrid(QStringLiteral("DBGrid"), this, mainLayout(), 1);
    DBGrid->setFooterVisible(true);

    // Each entry acts like its button, only while the button is enabled and shown.
    N1 = addMenuEntry(QStringLiteral("N1"), QStringLiteral("新增记录"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = addMenuEntry(QStringLiteral("N2"), QStringLiteral("修改记录"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M));
    N3 = addMenuEntry(QStringLiteral("N3"), QStringLiteral("删除记当"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D));
    N4 = addMenuEntry(QStringLiteral("N4"), QStringLiteral("查看记录"), btnView);
    N5 = addMenuEntry(QStringLiteral("N5"), QStringLiteral("刷新记录"), btnRefresh);
    FormTools::addSeparator(PopupMenu);
    N6 = addMenuEntry(QStringLiteral("N6"), QStringLiteral("导出EXCEL文件"), btnExcel,
                      QKeySequence(Qt::CTRL | Qt::Key_E));
    N7 = addMenuEntry(QStringLiteral("N7"), QStringLiteral("打印报表"), btnPrint);
    // The entry is hidden along with the print button above; showing one of them again does not by
    // itself show the other.
    N7->setVisible(false);
    FormTools::addSeparator(PopupMenu);
    N8 = addMenuEntry(QStringLiteral("N8"), QStringLiteral("定位到首笔记录"), btnFirst);
    N9 = addMenuEntry(QStringLiteral("N9"), QStringLiteral("定位到上笔记录"), btnUp);
    N10 = addMenuEntry(QStringLiteral("N10"), QStringLiteral("定位到下笔记录"), btnNext);
    N11 = addMenuEntry(QStringLiteral("N11"), QStringLiteral("定位到尾笔记录"), btnLast);
    FormTools::addSeparator(PopupMenu);
    N12 = addMenuEntry(QStringLiteral("N12"), QStringLiteral("关闭当前窗口"), btnClose);
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager()
{
    // The grid is still alive here, because child widgets are deleted later, in the QWidget
    // destructor.
    closeGridData(DBGrid);
}
