#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "app/windowregistry.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;

// The main window: the main menu, the tab strip with one tab per list or
// query window (the home page first, never closing), and the status bar.
// It opens every window of the program from its menu, backs up, restores
// and compacts the single-user account set, locks and restarts the program,
// and asks before the program ends, with the automatic backup on exit.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // The program's links to the desktop and the clock; tests put their
    // own in place.
    struct SystemHooks
    {
        std::function<bool(const QUrl &url)> openUrl;
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        std::function<void()> quit;
        std::function<QDateTime()> now;
    };
    static SystemHooks defaultHooks();

    explicit TfrmMain(WindowRegistry registry = WindowRegistry::standard(), QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setHooks(const SystemHooks &hooks) { m_hooks = hooks; }

    // Opens a window class as a tab, once per class: an open tab of
    // 'formClass' is made current, otherwise 'create' makes the window and
    // it joins the strip. Returns the window (null when 'create' gave none).
    QWidget *ShowMPIForm(const QByteArray &formClass, const std::function<QWidget *()> &create);
    template<class Form>
    Form *ShowMPIForm()
    {
        return qobject_cast<Form *>(ShowMPIForm(Form::staticMetaObject.className(), [] { return new Form; }));
    }
    // Removes the tab of a closing window (the window frees itself); the tab
    // before it becomes current.
    void CloseMPISheet(QWidget *form);

    // The tab window of 'formClass', or null.
    QWidget *openForm(const QByteArray &formClass) const;
    // The menu item under its object name, or null.
    QAction *menuItem(const QString &name) const;
    // True when this version has a window (or action) behind the menu entry.
    bool offers(const QString &name) const { return m_registry.contains(name) || m_ownEntries.contains(name); }
    // The text of a status-bar panel (0..5).
    QString panelText(int panel) const;

    // The home page as the first tab (the start-up calls this).
    void showHomePage();

    QMenuBar *MainMenu;
    QTabWidget *MainPage;
    QStatusBar *sbMain;

    // 系统管理
    QAction *N38, *mmSysSet, *mmNetConne, *mmOperMan, *mmModWenTi, *mmModPas, *mmBackup, *mmRest,
        *mmReBuildData, *mmSQL, *mmClean, *mmClose, *N9, *mmLock, *mmOut;
    // 资料管理
    QAction *N7, *mmCustom, *mmEmp, *mmSpkg, *mmDW, *mmCls, *mmSpInfo;
    // 库存管理
    QAction *N15, *mmInOutType, *mmSXTH, *mmSXCH, *mmKCPD, *mmviewstock, *mmInOut, *N17;
    // 报表中心
    QAction *N8, *mmDaySaleReport, *mmMonthSaleReport, *mmYearSaleReport, *mmSXCHDetail, *mmSXTHDetail,
        *mmkhsum, *mmempsum, *mmspsum, *N3, *mmYSSum, *mmYs;
    // 系统帮助
    QAction *N57, *N5, *N13, *N11, *N24, *N26, *QQQQ1, *mmUpdate, *N65;
    QAction *N14;

    static inline const QString FileFilter = QStringLiteral("Vantrel软件账套文件 (*.db)");

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QMenu *addTopMenu(const QString &name, const QString &caption);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    void buildMenu();
    void buildStatusBar();
    // Program title, version and company name.
    void showCaption();
    void wireEntries();
    void applyAvailability();
    void runOpener(const QString &name);

    void closeTab(int index);
    void closeAllTabs();
    void tabChanged(int index);

    // The menu entries the window handles itself.
    void netConnection();
    void backupData();
    void restoreData();
    void rebuildData();
    void restartProgram();
    void lockSystem();
    void openManual();
    void convertToSingleUser();
    void openLink(bool webSite);
    void runUpdater();
    void showAbout();
    void showStartTip();

    // Closes the window without the exit question and the exit backup, then
    // starts 'program' (when given) and ends the process.
    void endProgram(const QString &program, const QStringList &arguments);
    // After the window has closed: lets go of the account set, starts
    // 'program' (when given) and ends the process.
    void leaveFor(const QString &program, const QStringList &arguments);
    void exitBackup();

    WindowRegistry m_registry;
    QSet<QString> m_ownEntries;
    SystemHooks m_hooks;
    QLabel *m_panels[6] = {};
    bool m_startTipChecked = false;
    bool m_plainClose = false; // no question, no exit backup
};

// The one main window of the process; null until the start-up creates it.
extern TfrmMain *frmMain;
