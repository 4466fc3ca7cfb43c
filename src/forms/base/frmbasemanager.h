#pragma once

#include <functional>

#include "forms/base/frmbase.h"

class DataGrid;
class QAbstractItemModel;
class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// The base of the windows that live as tabs of the main window and show a
// list: the spreadsheet export, the close handling that frees the tab, and
// the pieces the list bases share (toolbar, grid, navigation, column
// chooser) and the control rights of the window's module.
class TfrmBaseManager : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmBaseManager(QWidget *parent = nullptr);

    // Exports every row of the grid to an .xlsx file the operator names.
    virtual void ToExcel(DataGrid *Grid, QAbstractItemModel *DataSet, const QString &Title);

    // The main-menu entry whose control rights apply to this window
    // ("mmSXCH"); empty for windows without control rights.
    void setRightsModule(const QString &module) { m_rightsModule = module; }
    QString rightsModule() const { return m_rightsModule; }

    // The title of the export's save dialog.
    static const QString ExportDialogTitle;
    // Shown when nothing on the desktop opens the exported file; %1 is where it was saved.
    static const QString CannotOpenExportText;

signals:
    // The window is closing: the main window removes its tab. The window
    // frees itself afterwards.
    void closeMPISheet(TfrmBaseManager *form);

protected:
    // Runs while the window closes, before its tab goes; errors are the
    // override's to swallow.
    virtual void FormClose() {}
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

    QVBoxLayout *mainLayout() const { return m_mainLayout; }

    // The toolbar "ttBar" at the top of the window and its buttons.
    QFrame *createToolBar();
    QToolButton *addToolButton(const QString &name, const QString &caption, const QString &hint,
                               const QStringList &iconNames);
    // A thin line between groups of buttons.
    void addToolSeparator();
    void finishToolBar();

    QToolButton *addColumnsButton(const QString &name, std::function<DataGrid *()> grid);
    QToolButton *addCloseButton(const QString &hint);
    QFrame *toolBar() const { return m_toolBar; }

    // A list grid with the program's settings (font size).
    DataGrid *createGrid(const QString &name, QWidget *parent);
    // The same grid alone in a panel "Panel1" made in 'parent' (the grid's
    // parent widget).
    DataGrid *createGridPanel(const QString &name, QWidget *parent);

    enum class Move { First, Prior, Next, Last };
    // Moves the grid's current row when there is a row to move to.
    static void navigate(DataGrid *grid, Move move);
    // Opens the column chooser on the grid.
    void chooseColumns(DataGrid *grid);
    // Saves the grid layout under the window's name; errors are swallowed.
    void saveGridLayout(DataGrid *grid);
    // Closes the grid's shared dataset; errors are swallowed. Called while
    // the window is destroyed, so the window stops listening first.
    void closeGridData(DataGrid *grid);

private:
    QVBoxLayout *m_mainLayout = nullptr;
    QFrame *m_toolBar = nullptr;
    QHBoxLayout *m_toolBarLayout = nullptr;
    QString m_rightsModule;
};
