/*
 * Gives list pages their shared parts: toolbar, grids, cursor moves, column dialog, Excel export
 * and an orderly close. A page calls createToolBar first, then the add methods, and finishToolBar
 * last. Showing the page applies the rights of its module, and closing it runs FormClose, signals
 * closeMPISheet and accepts the event. Errors while saving a layout or closing are logged instead
 * of thrown, so they do not hold the window open.
 */
#include "forms/base/frmbasemanager.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/formhelpers.h"
#include "common/messages.h"
#include "common/prompter.h"
#include "common/xlsxexport.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/shareddataset.h"
#include "forms/base/datagrid.h"
#include "forms/base/formseams.h"
#include "forms/base/formtools.h"
#include "forms/base/frmsetcol.h"
#include "forms/base/gridservices.h"

const QString TfrmBaseManager::ExportDialogTitle = QStringLiteral("导出到Excel文件");
// %1 takes the path of the written file, in the notation of the platform.
const QString TfrmBaseManager::CannotOpenExportText =
    QStringLiteral("文件已经导出，但系统中没有可以打开它的程序，无法打开。\n文件保存在：%1");

namespace {

// Where the export's save dialog starts: the folder of this run's last
// export, else the user's documents, else the home folder. Never the
// program's folder: a sheet saved there under a bare name would go with it.
QString exportFolder()
{
    const QString last = vars().LastExportDir;
    // The folder is tested again at each export: one that has been removed since falls through to
    // the documents folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::cleanPath(QDir::homePath());
}

bool openWithDesktop(const QString &path)
{
    // A function set in FormSeams takes the place of the desktop call, and its result counts the
    // same: false brings up the warning in ToExcel.
    if (const FormSeams::OpenFileFn &open = FormSeams::openFile())
        return open(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

TfrmBaseManager::TfrmBaseManager(QWidget *parent)
    : TfrmBase(parent)
{
    // A tab page: no frame of its own, freed when it closes.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_DeleteOnClose);
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
}

// Rights are applied on showing, when the constructors of all descendants have made their buttons.
// A page without a module name skips this step. On a DbError the message is shown and the page
// stays open.
void TfrmBaseManager::FormShow()
{
    TfrmBase::FormShow();
    if (m_rightsModule.isEmpty())
        return;
    try {
        ModuleIfTrue(m_rightsModule, this);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmBaseManager::closeEvent(QCloseEvent *event)
{
    try {
        FormClose();
    } catch (const std::exception &e) {
        // Closing never fails on the way out.
        DbLog::record(QString(), e);
    }
    // Sent even if FormClose threw, so the receiver hears of each close. The page still exists
    // during the signal; with WA_DeleteOnClose its deletion follows once the event is accepted, so
    // a receiver must not keep the pointer.
    emit closeMPISheet(this);
    event->accept();
}

// Works in steps that each end the export: no rows, no name given, a name already taken, a failed
// write. An existing file is refused, not overwritten.
void TfrmBaseManager::ToExcel(DataGrid *Grid, QAbstractItemModel *DataSet, const QString &Title)
{
    // The order matters: rowCount() is reached only after both pointers were found non-null and
    // the grid's data open.
    if (!Grid || !DataSet || !Grid->isDataOpen() || DataSet->rowCount() == 0) {
        ShowWarning(QStringLiteral("没有数据可导出。"));
        return;
    }
    const QString name =
        prompter().saveFileName(ExportDialogTitle, exportFolder(), QStringLiteral("Excel文件类型 (*.xlsx)")).trimmed();
    if (name.isEmpty())
        return;
    // The check for an existing file and the later opening use the name as fileNameFor makes it,
    // not as typed, since the two may differ.
    const QString target = XlsxExport::fileNameFor(name);
    if (QFileInfo::exists(target)) {
        ShowWarning(QStringLiteral("文件已经存在，请输入其它的文件名。"));
        return;
    }
    if (!ExportGridToXls(Grid, DataSet, Title, name)) {
        ShowError(QStringLiteral("导出文件失败，请您重新试一下次。"));
        return;
    }
    const QString written = QFileInfo(target).absoluteFilePath();
    // Remembered only after a successful write; exportFolder() offers it as the start of the next
    // export.
    vars().LastExportDir = QFileInfo(written).absolutePath();
    // A "no" skips the opening and with it the warning. If opening fails, the export still counts
    // as done and the operator is told where the file lies.
    if (AskYesNo(QStringLiteral("文件已经成功导出，是否现在打开该文件？")) && !openWithDesktop(written))
        ShowWarning(CannotOpenExportText.arg(QDir::toNativeSeparators(written)));
}

// Has to run before any button or separator is added, as those methods use m_toolBar and
// m_toolBarLayout without a check. Called before other content is added to the main layout, it
// puts the bar on top.
QFrame *TfrmBaseManager::createToolBar()
{
    m_toolBar = new QFrame(this);
    m_toolBar->setObjectName(QStringLiteral("ttBar"));
    m_toolBar->setAutoFillBackground(true);
    // The selector names ttBar, so the gradient and border stay on the bar and do not spread to
    // the frames inside it, such as the separator lines.
    m_toolBar->setStyleSheet(QStringLiteral(
        "QFrame#ttBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e9edf2);"
        " border-bottom: 1px solid #c5ccd4; }"));
    m_toolBarLayout = new QHBoxLayout(m_toolBar);
    m_toolBarLayout->setContentsMargins(4, 2, 4, 2);
    m_toolBarLayout->setSpacing(0);
    m_mainLayout->addWidget(m_toolBar);
    return m_toolBar;
}

QToolButton *TfrmBaseManager::addToolButton(const QString &name, const QString &caption, const QString &hint,
                                            const QStringList &iconNames)
{
    QToolButton *b = FormTools::makeToolButton(m_toolBar, name, caption, hint, iconNames);
    m_toolBarLayout->addWidget(b);
    return b;
}

// Takes a function instead of a grid, so the button can be made before the grid exists; it is
// called anew at each click.
QToolButton *TfrmBaseManager::addColumnsButton(const QString &name, std::function<DataGrid *()> grid)
{
    QToolButton *b = addToolButton(name, QStringLiteral("设置"), QString(),
                                   {QStringLiteral("preferences-system"), QStringLiteral("emblem-system")});
    connect(b, &QToolButton::clicked, this, [this, grid] { chooseColumns(grid()); });
    return b;
}

QToolButton *TfrmBaseManager::addCloseButton(const QString &hint)
{
    QToolButton *b = addToolButton(QStringLiteral("btnClose"), QStringLiteral("退出"), hint,
                                   {QStringLiteral("window-close"), QStringLiteral("application-exit")});
    // QWidget::close leads to closeEvent, so the button and any other way of closing share the
    // same steps.
    connect(b, &QToolButton::clicked, this, &QWidget::close);
    return b;
}

void TfrmBaseManager::addToolSeparator()
{
    auto *line = new QFrame(m_toolBar);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_toolBarLayout->addSpacing(4);
    m_toolBarLayout->addWidget(line);
    m_toolBarLayout->addSpacing(4);
}

void TfrmBaseManager::finishToolBar()
{
    m_toolBarLayout->addStretch(1);
}

DataGrid *TfrmBaseManager::createGrid(const QString &name, QWidget *parent)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(name);
    grid->setFontSize(vars().FontSize);
    return grid;
}

// Returns the grid, not the panel around it. The panel is the grid's parent widget, and the caller
// still has to place it in a layout.
DataGrid *TfrmBaseManager::createGridPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    DataGrid *grid = createGrid(name, panel);
    layout->addWidget(grid);
    return grid;
}

// A null or empty grid is ignored. The edge checks make a move that leads nowhere do nothing: on
// the last of five rows, Next and Last leave the cursor alone, while Prior goes to the fourth.
void TfrmBaseManager::navigate(DataGrid *grid, Move move)
{
    if (!grid || grid->isDataEmpty())
        return;
    switch (move) {
    case Move::First:
        if (!grid->isAtFirst())
            grid->first();
        break;
    case Move::Prior:
        if (!grid->isAtFirst())
            grid->prior();
        break;
    case Move::Next:
        if (!grid->isAtLast())
            grid->next();
        break;
    case Move::Last:
        if (!grid->isAtLast())
            grid->last();
        break;
    }
}

void TfrmBaseManager::chooseColumns(DataGrid *grid)
{
    // The dialog lives on the stack and is gone when this method returns.
    TfrmSetCol dialog(this);
    dialog.ShowMe(grid);
}

void TfrmBaseManager::saveGridLayout(DataGrid *grid)
{
    try {
        SaveDBGridCol(formName(), grid);
    } catch (const std::exception &e) {
        // A layout that cannot be saved is not worth keeping the window for.
        DbLog::record(QString(), e);
    }
}

// Called from a destructor, where an escaping exception would end the program, so the standard
// exceptions are caught and logged. A null grid is accepted.
void TfrmBaseManager::closeGridData(DataGrid *grid)
{
    try {
        if (!grid)
            return;
        // The shared dataset outlives the window; closing it signals, and the
        // window's own part (what a concrete list connected) is gone by now.
        disconnect(grid, nullptr, this, nullptr);
        if (SharedDataset *ds = grid->dataset()) {
            // Cuts only the connections to this window. Other receivers, the grid among them,
            // still hear the dataset close.
            disconnect(ds, nullptr, this, nullptr);
            ds->close();
        }
    } catch (const std::exception &e) {
        DbLog::record(QString(), e);
    }
}
