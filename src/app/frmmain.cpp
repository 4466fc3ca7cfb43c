/*
 * Builds the main window: a menu, a tab widget whose pages are the program's windows, and a status
 * bar. A menu entry is identified by its object name, which links its icon, its opener in the
 * registry and its enabled state. Registry entries run through runOpener(), and ShowMPIForm()
 * keeps one tab for each form class; the remaining entries are answered by methods of the window.
 * Leaving goes through closeEvent(), and restarts, updates and the exit from the lock screen then
 * pass through leaveFor(), which closes the connection before another program starts. The session
 * values in vars() must be set before construction, as the menu, caption and status bar read them.
 */
#include "app/frmmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/connectionpause.h"
#include "app/frmabout.h"
#include "app/frmlocksys.h"
#include "app/frmstarttip.h"
#include "app/frmui.h"
#include "data/installsettings.h"
#include "app/programtitle.h"
#include "common/commonproc.h"
#include "common/messages.h"
#include "common/prompter.h"
#include "data/accountsetfiles.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/dialect.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "data/varsnotifier.h"
#include "forms/base/formtools.h"
#include "forms/base/frmbasemanager.h"

TfrmMain *frmMain = nullptr;

namespace {

// Dynamic property that marks a tab page with its form class; openForm() finds pages by it.
const char *const FormClassProperty = "vantrelFormClass";

// The entries whose window comes from the registry; the others are the
// main window's own.
const QStringList RegistryEntries = {
    QStringLiteral("mmSysSet"),         QStringLiteral("mmOperMan"),        QStringLiteral("mmModWenTi"),
    QStringLiteral("mmModPas"),         QStringLiteral("mmSQL"),            QStringLiteral("mmClean"),
    QStringLiteral("mmCustom"),         QStringLiteral("mmEmp"),            QStringLiteral("mmSpkg"),
    QStringLiteral("mmDW"),             QStringLiteral("mmCls"),            QStringLiteral("mmSpInfo"),
    QStringLiteral("mmInOutType"),      QStringLiteral("mmSXTH"),           QStringLiteral("mmSXCH"),
    QStringLiteral("mmKCPD"),           QStringLiteral("mmviewstock"),      QStringLiteral("mmInOut"),
    QStringLiteral("N17"),              QStringLiteral("mmDaySaleReport"),  QStringLiteral("mmMonthSaleReport"),
    QStringLiteral("mmYearSaleReport"), QStringLiteral("mmSXCHDetail"),     QStringLiteral("mmSXTHDetail"),
    QStringLiteral("mmkhsum"),          QStringLiteral("mmempsum"),         QStringLiteral("mmspsum"),
    QStringLiteral("mmYSSum"),          QStringLiteral("mmYs"),             QStringLiteral("N26"),
};

// Theme icons of the menu entries; the home page shows the same pictures.
QStringList iconNames(const QString &entry)
{
    // The table is built once, on the first call. An entry without a row, such as N13, gets an
    // empty list, and addItem() then sets no icon.
    static const QHash<QString, QStringList> icons = {
        {QStringLiteral("mmSysSet"), {QStringLiteral("preferences-system")}},
        {QStringLiteral("mmNetConne"), {QStringLiteral("network-server"), QStringLiteral("network-wired")}},
        {QStringLiteral("mmOperMan"), {QStringLiteral("system-users")}},
        {QStringLiteral("mmModWenTi"), {QStringLiteral("dialog-question")}},
        {QStringLiteral("mmModPas"), {QStringLiteral("dialog-password")}},
        {QStringLiteral("mmBackup"), {QStringLiteral("document-save")}},
        {QStringLiteral("mmRest"), {QStringLiteral("document-revert")}},
        {QStringLiteral("mmReBuildData"), {QStringLiteral("system-run")}},
        {QStringLiteral("mmSQL"), {QStringLiteral("utilities-terminal")}},
        {QStringLiteral("mmClean"), {QStringLiteral("edit-clear-all"), QStringLiteral("edit-clear")}},
        {QStringLiteral("mmClose"), {QStringLiteral("window-close")}},
        {QStringLiteral("N9"), {QStringLiteral("view-refresh")}},
        {QStringLiteral("mmLock"), {QStringLiteral("system-lock-screen")}},
        {QStringLiteral("mmOut"), {QStringLiteral("application-exit"), QStringLiteral("system-shutdown")}},
        {QStringLiteral("mmCustom"), {QStringLiteral("x-office-address-book")}},
        {QStringLiteral("mmEmp"), {QStringLiteral("contact-new"), QStringLiteral("avatar-default")}},
        {QStringLiteral("mmSpkg"), {QStringLiteral("document-properties")}},
        {QStringLiteral("mmDW"), {QStringLiteral("accessories-calculator")}},
        {QStringLiteral("mmCls"), {QStringLiteral("folder-documents"), QStringLiteral("folder")}},
        {QStringLiteral("mmSpInfo"), {QStringLiteral("package-x-generic")}},
        {QStringLiteral("mmInOutType"), {QStringLiteral("preferences-other")}},
        {QStringLiteral("mmSXTH"), {QStringLiteral("folder-download"), QStringLiteral("go-down")}},
        {QStringLiteral("mmSXCH"), {QStringLiteral("document-send"), QStringLiteral("go-up")}},
        {QStringLiteral("mmKCPD"), {QStringLiteral("tools-check-spelling"), QStringLiteral("task-due")}},
        {QStringLiteral("mmviewstock"), {QStringLiteral("system-search"), QStringLiteral("edit-find")}},
        {QStringLiteral("mmInOut"), {QStringLiteral("x-office-document"), QStringLiteral("text-x-generic")}},
        {QStringLiteral("N17"), {QStringLiteral("x-office-spreadsheet")}},
        {QStringLiteral("N5"), {QStringLiteral("help-contents"), QStringLiteral("help-browser")}},
        {QStringLiteral("N24"), {QStringLiteral("web-browser")}},
        {QStringLiteral("N26"), {QStringLiteral("mail-message-new"), QStringLiteral("mail-send")}},
        {QStringLiteral("QQQQ1"), {QStringLiteral("user-available")}},
        {QStringLiteral("N65"), {QStringLiteral("help-about")}},
    };
    return icons.value(entry);
}

// A status-bar panel with the width it likes and the least it takes; below
// its text's width the text is shortened with "…" (the tooltip keeps it whole).
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // updateGeometry() tells the surrounding layout to ask for the two size hints again; without
    // it new widths could go unnoticed.
    void setWidths(int preferred, int least)
    {
        m_preferred = preferred;
        m_least = least;
        updateGeometry();
    }
    QSize sizeHint() const override { return {m_preferred, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {m_least, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces the label's own text drawing, which would cut a long text off without a sign. The
    // frame has to be drawn here too, because the base method is not called.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        // Keeps the text two pixels inside the margin on both sides; the same width decides where
        // the text is shortened.
        const QRect area = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }

private:
    int m_preferred = 100;
    int m_least = 40;
};

// Read from vars() at each call. It decides which data entries work on the local file and which
// only answer with a note.
bool singleUser()
{
    return vars().DBType == DbTypes::SingleUser;
}

QString backupFolder()
{
    return AppPaths::programFolder() + AppPaths::BackupDir;
}

} // namespace

// Collects the calls that reach the desktop, other processes, the event loop and the clock. The
// methods below go through m_hooks for these, so a replaced hook takes effect without changing
// them.
TfrmMain::SystemHooks TfrmMain::defaultHooks()
{
    SystemHooks hooks;
    hooks.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The program starts in its own folder, not in the current one, so relative paths it uses
    // resolve beside it.
    hooks.startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
    };
    hooks.quit = [] { QCoreApplication::quit(); };
    hooks.now = [] { return QDateTime::currentDateTime(); };
    return hooks;
}

// The order matters: the menu must exist before its entries are wired by name, and m_hooks is set
// before the status bar asks for the date. The rights are applied next, and applyAvailability()
// comes last.
TfrmMain::TfrmMain(WindowRegistry registry, QWidget *parent)
    : QMainWindow(parent)
    , m_registry(std::move(registry))
    , m_hooks(defaultHooks())
{
    setObjectName(QStringLiteral("frmMain"));
    // The first window takes the global pointer, and a second one leaves it alone. The destructor
    // clears it only for the window it points to.
    if (!frmMain)
        frmMain = this;

    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Keeps the menu inside the window on platforms that would move it to a shared bar at the top
    // of the screen.
    MainMenu->setNativeMenuBar(false);
    buildMenu();

    MainPage = new QTabWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    MainPage->setDocumentMode(true);
    // Agrees with CloseMPISheet(), which also goes to the left neighbour of a closed page.
    MainPage->tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
    MainPage->tabBar()->setExpanding(false);
    MainPage->tabBar()->setToolTip(QStringLiteral("双击页签关闭该页面"));
    setCentralWidget(MainPage);
    connect(MainPage, &QTabWidget::currentChanged, this, &TfrmMain::tabChanged);
    connect(MainPage, &QTabWidget::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            closeTab(index);
    });

    buildStatusBar();
    wireEntries();

    showCaption();
    connect(&VarsNotifier::instance(), &VarsNotifier::companyChanged, this, &TfrmMain::showCaption);

    // Entries whose window the program does not have stay disabled whatever
    // the rights say; the rights may only disable further.
    try {
        MenuPop(MainMenu);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
    // Runs even when reading the rights failed, so entries without a window are disabled in that
    // case too.
    applyAvailability();
    resize(1024, 700);
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::showCaption()
{
    setWindowTitle(ProgramTitle + u' ' + GetShortFileVersion(QCoreApplication::applicationFilePath())
                   + QStringLiteral(" - 【") + vars().CompanyName + QStringLiteral("】"));
}

// The menu and its action get the same name. The action needs it because menuItem() searches for
// actions, not for menus.
QMenu *TfrmMain::addTopMenu(const QString &name, const QString &caption)
{
    QMenu *menu = MainMenu->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction *TfrmMain::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    const QStringList icons = iconNames(name);
    if (!icons.isEmpty())
        action->setIcon(FormTools::themeIcon(icons));
    return action;
}

// Names must be unique, and each name in RegistryEntries has to be created here, because
// wireEntries() uses the action it finds without testing it for null. Hidden entries count as
// well: mmYSSum and mmYs are registry entries and are created like the others.
void TfrmMain::buildMenu()
{
    QMenu *sys = addTopMenu(QStringLiteral("N38"), QStringLiteral("系统管理"));
    N38 = sys->menuAction();
    mmSysSet = addItem(sys, QStringLiteral("mmSysSet"), QStringLiteral("系统全局参数设置"));
    mmNetConne = addItem(sys, QStringLiteral("mmNetConne"), QStringLiteral("服务器连接设置"));
    sys->addSeparator();
    mmOperMan = addItem(sys, QStringLiteral("mmOperMan"), QStringLiteral("系统操作员管理"));
    mmModWenTi = addItem(sys, QStringLiteral("mmModWenTi"), QStringLiteral("修改密码提示问题"));
    mmModPas = addItem(sys, QStringLiteral("mmModPas"), QStringLiteral("修改我的登陆密码"));
    sys->addSeparator();
    mmBackup = addItem(sys, QStringLiteral("mmBackup"), QStringLiteral("备份当前账套数据"));
    mmRest = addItem(sys, QStringLiteral("mmRest"), QStringLiteral("恢复旧的账套数据"));
    mmReBuildData = addItem(sys, QStringLiteral("mmReBuildData"), QStringLiteral("压缩整理当前账套"));
    sys->addSeparator();
    mmSQL = addItem(sys, QStringLiteral("mmSQL"), QStringLiteral("SQL命令维护工具"));
    mmClean = addItem(sys, QStringLiteral("mmClean"), QStringLiteral("系统状态初始化管理"));
    sys->addSeparator();
    mmClose = addItem(sys, QStringLiteral("mmClose"), QStringLiteral("关闭打开的所有页面"));
    N9 = addItem(sys, QStringLiteral("N9"), QStringLiteral("重启软件"));
    mmLock = addItem(sys, QStringLiteral("mmLock"), QStringLiteral("锁定系统"));
    mmOut = addItem(sys, QStringLiteral("mmOut"), QStringLiteral("退出系统"));

    QMenu *data = addTopMenu(QStringLiteral("N7"), QStringLiteral("资料管理"));
    N7 = data->menuAction();
    mmCustom = addItem(data, QStringLiteral("mmCustom"), QStringLiteral("提/供货方资料"));
    mmEmp = addItem(data, QStringLiteral("mmEmp"), QStringLiteral("职员档案管理"));
    data->addSeparator();
    mmSpkg = addItem(data, QStringLiteral("mmSpkg"), QStringLiteral("商品规格管理"));
    mmDW = addItem(data, QStringLiteral("mmDW"), QStringLiteral("计量单位管理"));
    mmCls = addItem(data, QStringLiteral("mmCls"), QStringLiteral("货品分类管理"));
    data->addSeparator();
    mmSpInfo = addItem(data, QStringLiteral("mmSpInfo"), QStringLiteral("货品资料管理"));

    QMenu *stock = addTopMenu(QStringLiteral("N15"), QStringLiteral("库存管理"));
    N15 = stock->menuAction();
    mmInOutType = addItem(stock, QStringLiteral("mmInOutType"), QStringLiteral("出入库类型设置"));
    stock->addSeparator();
    mmSXTH = addItem(stock, QStringLiteral("mmSXTH"), QStringLiteral("货品入库单管理"));
    mmSXCH = addItem(stock, QStringLiteral("mmSXCH"), QStringLiteral("货品出库单管理"));
    mmKCPD = addItem(stock, QStringLiteral("mmKCPD"), QStringLiteral("库存盘点单管理"));
    stock->addSeparator();
    mmviewstock = addItem(stock, QStringLiteral("mmviewstock"), QStringLiteral("查看货品库存表"));
    mmInOut = addItem(stock, QStringLiteral("mmInOut"), QStringLiteral("货品出入明细表"));
    N17 = addItem(stock, QStringLiteral("N17"), QStringLiteral("商品进出存汇总表"));

    QMenu *reports = addTopMenu(QStringLiteral("N8"), QStringLiteral("报表中心"));
    N8 = reports->menuAction();
    mmDaySaleReport = addItem(reports, QStringLiteral("mmDaySaleReport"), QStringLiteral("每日出入库统计报表"));
    mmMonthSaleReport = addItem(reports, QStringLiteral("mmMonthSaleReport"), QStringLiteral("每月出入库统计报表"));
    mmYearSaleReport = addItem(reports, QStringLiteral("mmYearSaleReport"), QStringLiteral("年终出入库统计报表"));
    reports->addSeparator();
    mmSXCHDetail = addItem(reports, QStringLiteral("mmSXCHDetail"), QStringLiteral("货品出库明细报表"));
    mmSXTHDetail = addItem(reports, QStringLiteral("mmSXTHDetail"), QStringLiteral("货品入库明细报表"));
    reports->addSeparator();
    mmkhsum = addItem(reports, QStringLiteral("mmkhsum"), QStringLiteral("按提/供货方统计出入报表"));
    mmempsum = addItem(reports, QStringLiteral("mmempsum"), QStringLiteral("按经手人统计出入库报表"));
    mmspsum = addItem(reports, QStringLiteral("mmspsum"), QStringLiteral("按货品统计出入库报表"));
    // Hidden together with the two entries below it; otherwise the menu would end in a separator
    // with nothing after it.
    N3 = reports->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    N3->setVisible(false);
    mmYSSum = addItem(reports, QStringLiteral("mmYSSum"), QStringLiteral("应收客户账款总帐"));
    mmYSSum->setVisible(false);
    mmYs = addItem(reports, QStringLiteral("mmYs"), QStringLiteral("应收客户账款明细对账单"));
    mmYs->setVisible(false);

    QMenu *help = addTopMenu(QStringLiteral("N57"), QStringLiteral("系统帮助"));
    N57 = help->menuAction();
    N5 = addItem(help, QStringLiteral("N5"), QStringLiteral("操作手册"));
    N13 = addItem(help, QStringLiteral("N13"), QStringLiteral("转换为单机版"));
    N13->setVisible(false);
    help->addSeparator();
    // A nested menu hangs on help instead of the menu bar, so addTopMenu() does not fit and the
    // two names are set by hand.
    QMenu *contact = help->addMenu(QStringLiteral("联系我们"));
    contact->setObjectName(QStringLiteral("N11"));
    N11 = contact->menuAction();
    N11->setObjectName(QStringLiteral("N11"));
    N24 = addItem(contact, QStringLiteral("N24"), QStringLiteral("访问官方网站"));
    N26 = addItem(contact, QStringLiteral("N26"), QStringLiteral("发送电子邮件【推荐】"));
    QQQQ1 = addItem(contact, QStringLiteral("QQQQ1"), QStringLiteral("在线QQ咨询(本机需装QQ软件)"));
    mmUpdate = addItem(help, QStringLiteral("mmUpdate"), QStringLiteral("在线更新"));
    mmUpdate->setVisible(false);
    help->addSeparator();
    N65 = addItem(help, QStringLiteral("N65"), QStringLiteral("关于..."));

    N14 = MainMenu->addAction(QStringLiteral("问题反馈"));
    N14->setObjectName(QStringLiteral("N14"));
    N14->setVisible(false);
}

// Fills six panels whose index is fixed: panelText() and the date display address them by number.
// The texts are taken once from vars() and the settings, so a later change there does not reach
// the panels; only the date is renewed.
void TfrmMain::buildStatusBar()
{
    sbMain = statusBar();
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    static constexpr int Widths[6] = {200, 200, 180, 180, 200, 100};
    const InstallSettings::Link site = InstallSettings::webSite();
    const QString texts[6] = {
        QStringLiteral("当前帐套：") + vars().CurDBName,
        QStringLiteral("操作员：[") + vars().LoginUserCode + QStringLiteral("]") + vars().LoginUserName,
        QStringLiteral("技术支持：") + InstallSettings::supportAddress(),
        site.state == InstallSettings::Link::State::Valid ? QStringLiteral("官方网站：") + site.text : QString(),
        QStringLiteral("程序版本号：") + GetFileVersion(QCoreApplication::applicationFilePath()),
        singleUser() ? QStringLiteral("单机版") : QStringLiteral("网络版"),
    };
    // The set and the mode are shown whole (a set name has up to 50
    // characters); operator, support address, web site or date and version
    // give way, shortened with "…", when the window is too narrow for all.
    static constexpr bool Yields[6] = {false, true, true, true, true, false};
    int leastWidth = 0;
    for (int i = 0; i < 6; ++i) {
        auto *panel = new ElidingLabel(sbMain);
        panel->setText(texts[i]);
        panel->setObjectName(QStringLiteral("sbMainPanel%1").arg(i));
        // The widths of the old layout, wider where a text needs it.
        const int whole = panel->fontMetrics().horizontalAdvance(texts[i]) + 16;
        // A panel that yields may shrink to 40 pixels, or to its full text if that is narrower.
        // One that does not yield keeps its full width as the minimum.
        const int least = Yields[i] ? qMin(whole, 40) : whole;
        // A text of 250 pixels gives 266 with the padding, which replaces a preferred width of
        // 200; a text of 100 gives 116 and keeps the 200.
        panel->setWidths(qMax(Widths[i], whole), least);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setToolTip(texts[i]);
        // The 8 pixels stand for the gap between panels. With fixed panels of 180 and 76 and four
        // yielding ones of 40, the sum is 416 plus 6 times 8, so 464.
        leastWidth += least + 8;
        sbMain->addWidget(panel);
        m_panels[i] = panel;
    }
    // The window never gets so narrow that the panels would overlap.
    sbMain->setMinimumWidth(leastWidth);
    // Without a web site the fourth panel shows the date.
    if (texts[3].isEmpty()) {
        // Asks the clock hook each time, so the date moves on while the program runs.
        const auto showDate = [this] {
            const QDate today = m_hooks.now().date();
            m_panels[3]->setText(QStringLiteral("今天：") + today.toString(QStringLiteral("yyyy-MM-dd")) + u' '
                                 + QLocale(QLocale::Chinese, QLocale::China).dayName(today.dayOfWeek()));
        };
        showDate();
        auto *timer = new QTimer(this);
        // Checked once a minute, so after midnight the old date stays for about a minute at most.
        timer->setInterval(60 * 1000);
        connect(timer, &QTimer::timeout, this, showDate);
        timer->start();
    }
}

// Needs the finished menu. Each entry is connected either to the registry or to a method of this
// window; mmNetConne belongs to the second group, although netConnection() may pass it on to the
// registry.
void TfrmMain::wireEntries()
{
    for (const QString &name : RegistryEntries) {
        // Looked up by name, and the same name is captured by value for the click, since the loop
        // variable is gone by then.
        QAction *action = menuItem(name);
        connect(action, &QAction::triggered, this, [this, name] { runOpener(name); });
    }
    // Entries the main window answers itself; the home page tells a missing
    // right from a missing window by this list and the registry.
    const auto own = [this](QAction *action, auto slot) {
        m_ownEntries.insert(action->objectName());
        connect(action, &QAction::triggered, this, slot);
    };
    own(mmNetConne, &TfrmMain::netConnection);
    own(mmBackup, &TfrmMain::backupData);
    own(mmRest, &TfrmMain::restoreData);
    own(mmReBuildData, &TfrmMain::rebuildData);
    own(mmClose, &TfrmMain::closeAllTabs);
    own(N9, &TfrmMain::restartProgram);
    own(mmLock, &TfrmMain::lockSystem);
    // Uses the normal close, so the exit question and the automatic backup in closeEvent() apply.
    own(mmOut, &QWidget::close);
    own(N5, &TfrmMain::openManual);
    own(N13, &TfrmMain::convertToSingleUser);
    own(N24, [this] { openLink(true); });
    own(QQQQ1, [this] { openLink(false); });
    own(mmUpdate, &TfrmMain::runUpdater);
    own(N65, &TfrmMain::showAbout);
    // N14 has no action of its own. It passes the click to N26 and so shares its opener and its
    // enabled state.
    connect(N14, &QAction::triggered, this, [this] {
        if (N26->isEnabled())
            N26->trigger();
    });
}

// Only ever disables. Enabling an entry here would undo what MenuPop() took away, so it must run
// after the rights have been applied.
void TfrmMain::applyAvailability()
{
    for (const QString &name : RegistryEntries) {
        if (!m_registry.contains(name))
            menuItem(name)->setEnabled(false);
    }
    // The single-user mode only answers with its note; the networked mode
    // needs the configuration window.
    if (!singleUser() && !m_registry.contains(mmNetConne->objectName()))
        mmNetConne->setEnabled(false);
    // N14 merely forwards to N26, so it would be a dead entry while N26 is disabled.
    if (!N26->isEnabled())
        N14->setEnabled(false);
}

// The one way from an entry name to its registered window. A name without an opener is silently
// skipped, and the opener receives this window so that it can add its page.
void TfrmMain::runOpener(const QString &name)
{
    const WindowRegistry::Opener opener = m_registry.opener(name);
    if (!opener)
        return;
    // Exceptions have to end here, because this runs inside a slot and Qt does not support
    // throwing through its event loop.
    try {
        opener(*this);
    } catch (const std::exception &e) {
        // For this entry the message on screen stays general and the exception goes to DbLog; for
        // the others the message is made from the exception itself.
        if (name == QLatin1String("mmSysSet")) {
            DbLog::record(QStringLiteral("打开窗体失败。"), e);
            ShowError(QStringLiteral("打开窗体失败。"));
        } else {
            ShowError(DbLog::message(QString(), e));
        }
    }
}

// Searches the submenus too. The result is null for an unknown name, so callers must pass names
// created by buildMenu().
QAction *TfrmMain::menuItem(const QString &name) const
{
    return MainMenu->findChild<QAction *>(name);
}

// Valid panels are 0 to 5; any other number, such as -1 or 6, gives an empty text instead of
// reading outside the array.
QString TfrmMain::panelText(int panel) const
{
    return panel >= 0 && panel < 6 ? m_panels[panel]->text() : QString();
}

// --- tabs --------------------------------------------------------------------

QWidget *TfrmMain::openForm(const QByteArray &formClass) const
{
    // A page without the property yields an empty array, so it matches no real class name.
    for (int i = 0; i < MainPage->count(); ++i) {
        QWidget *w = MainPage->widget(i);
        if (w->property(FormClassProperty).toByteArray() == formClass)
            return w;
    }
    return nullptr;
}

// One page for each form class: if the class is already open, its page is brought forward and
// create is not called. Otherwise create builds the form, and null comes back when there is no
// create function or it returns null, with no tab added. The caller does not own the returned
// form; it is deleted when it closes.
QWidget *TfrmMain::ShowMPIForm(const QByteArray &formClass, const std::function<QWidget *()> &create)
{
    QWidget *form = openForm(formClass);
    if (!form) {
        form = create ? create() : nullptr;
        if (!form)
            return nullptr;
        // The mark must be set before the form becomes a page, as a later call with the same class
        // recognises it by this alone.
        form->setProperty(FormClassProperty, formClass);
        // A tab page: no frame of its own, freed when it closes.
        form->setWindowFlags(Qt::Widget);
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Tab windows announce their closing, so the tab goes with them.
        if (auto *sheet = qobject_cast<TfrmBaseManager *>(form))
            connect(sheet, &TfrmBaseManager::closeMPISheet, this, &TfrmMain::CloseMPISheet);
        MainPage->addTab(form, form->windowTitle().trimmed());
        // The index is looked up when the title changes, not remembered, because closing other
        // tabs shifts it. A form already taken out gives -1 and is ignored.
        connect(form, &QWidget::windowTitleChanged, this, [this, form](const QString &title) {
            const int index = MainPage->indexOf(form);
            if (index >= 0)
                MainPage->setTabText(index, title.trimmed());
        });
    }
    // Reached by new and already open pages alike, so both end up in front with the focus.
    MainPage->setCurrentWidget(form);
    form->show();
    form->raise();
    form->setFocus();
    return form;
}

// Called by the closeMPISheet signal of a page and by closeTab() for pages that are still there
// after closing. A form that is not among the tabs changes nothing, so a second call for the same
// form does no harm.
void TfrmMain::CloseMPISheet(QWidget *form)
{
    for (int i = MainPage->count() - 1; i >= 0; --i) {
        if (MainPage->widget(i) != form)
            continue;
        // This only takes the page out of the tab widget and does not delete it; deletion is left
        // to WA_DeleteOnClose.
        MainPage->removeTab(i);
        // Closing page 2 selects page 1, whichever page was current before. Closing page 0 leaves
        // the choice to the tab widget. tabChanged() is called directly because no signal comes
        // when the left page is already current.
        if (i > 0 && i - 1 < MainPage->count()) {
            MainPage->setCurrentIndex(i - 1);
            tabChanged(i - 1);
        }
        return;
    }
}

void TfrmMain::tabChanged(int index)
{
    // The index is -1 once the last tab is gone; widget() then returns null and nothing is
    // focused.
    if (QWidget *w = MainPage->widget(index)) {
        w->raise();
        w->setFocus();
    }
}

// The page may refuse: close() then returns false and the tab stays. After a successful close the
// pointer can still be compared, because WA_DeleteOnClose deletes the form later, from the event
// loop.
void TfrmMain::closeTab(int index)
{
    QWidget *w = MainPage->widget(index);
    if (!w)
        return;
    // A window that closes without telling loses its tab all the same.
    if (w->close() && MainPage->indexOf(w) >= 0)
        CloseMPISheet(w);
}

void TfrmMain::closeAllTabs()
{
    // Runs from the last tab to the first, so removing a page does not shift the ones still to be
    // closed. If a closing page takes others with it, closeTab() finds no widget at the index and
    // returns.
    for (int i = MainPage->count() - 1; i >= 0; --i)
        closeTab(i);
}

// The class name serves as the key, so calling this again returns to the open home page instead of
// adding a second one.
void TfrmMain::showHomePage()
{
    ShowMPIForm(TfrmUI::staticMetaObject.className(), [this] { return new TfrmUI(this); });
}

// --- first paint and exit -------------------------------------------------------

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window can be shown several times, for example after being hidden, but the tip is
    // considered on the first show only.
    if (m_startTipChecked)
        return;
    m_startTipChecked = true;
    // The zero timer waits for the event loop, so the modal tip does not run inside this event
    // handler and hold up the window's own showing.
    if (vars().FirstRun == 0)
        QTimer::singleShot(0, this, &TfrmMain::showStartTip);
}

void TfrmMain::showStartTip()
{
    // Once per run, whatever the operator ticks.
    vars().FirstRun = 1;
    TfrmStartTip tip(this);
    // Queued, so the manual is opened from the event loop after the dialog has finished the
    // handler that sent the request.
    connect(&tip, &TfrmStartTip::manualRequested, N5, &QAction::trigger, Qt::QueuedConnection);
    tip.exec();
}

// The order is fixed: ask, close the tabs, back up, accept. An ignored event makes close() return
// false, which restartProgram() relies on. m_plainClose skips both the question and the backup,
// but the tabs are closed in either case.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!m_plainClose && vars().OutIfTip == 0 && !AskYesNo(QStringLiteral("退出软件吗？"))) {
        event->ignore();
        return;
    }
    // The tab windows close as if the operator closed them, so they keep
    // their layouts and let go of their data before the connection goes.
    closeAllTabs();
    // Only the single-user mode has a local file to copy. A failed backup is reported and does not
    // stop the window from closing.
    if (!m_plainClose && vars().AutoBackup == 1 && singleUser())
        exitBackup();
    event->accept();
}

// Closes the connection before copying and does not open it again, so this may only be called on
// the way out.
void TfrmMain::exitBackup()
{
    if (dm)
        dm->closeConnection();
    const QString autoDir = vars().AutoDir.trimmed();
    // Only a folder that is set but does not exist ends the backup. An empty setting is passed on
    // together with the program folder.
    if (!autoDir.isEmpty() && !QFileInfo(autoDir).isDir()) {
        ShowTip(QStringLiteral("指定的自动备份目录不存在，本次备份不成功，请在系统管理-系统全局参数设置处重新指定目录。"));
        return;
    }
    AccountSetFiles::Outcome outcome;
    {
        // Lives in its own block, so the wait display is gone before the warning below can appear.
        ProcessWait wait(this);
        outcome = AccountSetFiles::exitBackup(AppPaths::accountSetFile(vars().CurDBName), autoDir,
                                              AppPaths::programFolder(), m_hooks.now());
    }
    if (outcome != AccountSetFiles::Outcome::Done)
        ShowWarning(QStringLiteral("本次自动备份不成功，请手工备份。"));
}

// Leaves without the question and the automatic backup, for cases where the decision has already
// been made: a restored account set, an exit from the lock screen or an update. An empty program
// name means that nothing is started afterwards.
void TfrmMain::endProgram(const QString &program, const QStringList &arguments)
{
    // closeEvent() runs inside close(), so the flag is needed just for that call and is reset
    // right after it.
    m_plainClose = true;
    close();
    m_plainClose = false;
    leaveFor(program, arguments);
}

// The last step of leaving. The connection is closed first, so that the started program does not
// meet the account set still held by this one. It may have been closed already, by exitBackup() or
// the lock screen.
void TfrmMain::leaveFor(const QString &program, const QStringList &arguments)
{
    if (dm)
        dm->closeConnection();
    // A failed start is only reported. The program still quits, because its window and its
    // connection are already closed.
    if (!program.isEmpty() && !m_hooks.startDetached(program, arguments))
        ShowError(QStringLiteral("不能启动程序“%1”。").arg(program));
    m_hooks.quit();
}

// Uses the ordinary close() and not endProgram(), so a restart asks the exit question and makes
// the automatic backup like a normal exit.
void TfrmMain::restartProgram()
{
    // Declining the exit question keeps the program running as it was.
    if (!close())
        return;
    leaveFor(QCoreApplication::applicationFilePath(), {});
}

// --- the entries the window handles itself ----------------------------------------

void TfrmMain::netConnection()
{
    // Answered here before the registry is asked, which is why applyAvailability() leaves the
    // entry alone in single-user mode.
    if (singleUser()) {
        ShowWarning(QStringLiteral("单机版不需设置服务器连接信息。"));
        return;
    }
    runOpener(mmNetConne->objectName());
}

// Copies the local account set to a file the operator names. It is also called by rebuildData()
// when the operator prefers to back up first, and a cancelled file dialog ends it without a
// message.
void TfrmMain::backupData()
{
    if (!singleUser()) {
        ShowWarning(QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。"));
        return;
    }
    const QString source = AppPaths::accountSetFile(vars().CurDBName);
    if (!QFileInfo(source).isFile()) {
        ShowError(QStringLiteral("源数据文件已经不存在，备份数据失败，请您与开发商联系。")
                  + InstallSettings::supportAddress());
        return;
    }
    const QString chosen = prompter().saveFileName(QStringLiteral("备份当前帐套"), backupFolder(), FileFilter).trimmed();
    if (chosen.isEmpty())
        return;
    const QString target = AccountSetFiles::manualBackupTarget(chosen);
    AccountSetFiles::Outcome outcome;
    {
        // The connection rests while the file is copied. The block ends the pause before the
        // result is shown, so the program is not held in that state while a message box waits.
        ConnectionPause pause;
        // Lets the window repaint after the file dialog has closed, while clicks and keys are held
        // back so that no other entry can start in the middle of the copy.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        outcome = AccountSetFiles::backup(source, target);
    }
    if (outcome == AccountSetFiles::Outcome::Done)
        ShowTip(QStringLiteral("已成功备份当前账套。"));
    else
        ShowError(QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。"));
}

// Replaces the current account set with a chosen file. The checks on the mode, the file and the
// operator's consent come before the connection is touched, so turning back at any of them leaves
// the session as it was.
void TfrmMain::restoreData()
{
    if (!singleUser()) {
        ShowWarning(QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中恢复帐套信息。"));
        return;
    }
    const QString chosen =
        prompter().openFileName(QStringLiteral("恢复当前帐套文件"), backupFolder(), FileFilter).trimmed();
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isFile()) {
        ShowError(QStringLiteral("源文件不存在。"));
        return;
    }
    const QString setName = vars().CurDBName.trimmed();
    if (!AskYesNo(QStringLiteral("恢复后，当前账套“%1”的全部数据将被所选文件中的数据替换，不能撤销。是否继续恢复？")
                      .arg(setName)))
        return;

    AccountSetFiles::Outcome outcome;
    // Filled by restore() and used only for the Incomplete result, where the names are listed in
    // the message.
    QStringList missing;
    {
        // As in backupData(), the pause covers only the file work and is over before the result is
        // reported.
        ConnectionPause pause;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        outcome = AccountSetFiles::restore(chosen, AppPaths::accountSetFile(setName), AppPaths::templateSetFile(),
                                           &missing);
    }
    // Only Done ends the program. The other results show their reason and return to the running
    // session, with the connection pause already ended.
    switch (outcome) {
    case AccountSetFiles::Outcome::Done:
        ShowTip(QStringLiteral("数据恢复成功，请重新启动本软件。"));
        // Nothing of the old data may stay on screen or be backed up as
        // the session's work: the program starts again on the restored set.
        endProgram(QCoreApplication::applicationFilePath(), {});
        return;
    case AccountSetFiles::Outcome::SourceMissing:
        ShowError(QStringLiteral("源文件不存在。"));
        return;
    case AccountSetFiles::Outcome::SameFile:
        ShowWarning(QStringLiteral("所选文件就是当前正在使用的账套文件，不能用它恢复自己。"));
        return;
    case AccountSetFiles::Outcome::NotAnAccountSet:
        ShowWarning(QStringLiteral("所选文件不是本软件的账套文件，不能用来恢复数据。"));
        return;
    case AccountSetFiles::Outcome::Damaged:
        ShowWarning(QStringLiteral("所选文件已损坏（数据库完整性检查未通过），不能用来恢复数据。当前账套没有改变。"));
        return;
    case AccountSetFiles::Outcome::Incomplete:
        ShowWarning(QStringLiteral("所选文件缺少本版本账套的表或列，不能用来恢复数据：%1。当前账套没有改变。")
                        .arg(missing.join(QStringLiteral("、"))));
        return;
    case AccountSetFiles::Outcome::TemplateMissing:
        ShowError(QStringLiteral("无法检查所选文件：程序的账套模板“%1”不存在或已损坏，请重新安装本软件。当前账套没有改变。")
                      .arg(AppPaths::templateSetFile()));
        return;
    // Catches the results without a case of their own and reports them as a general failure.
    default:
        ShowError(QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。"));
        return;
    }
}

// Compresses the local account set. The question is turned round: Yes goes ahead without a backup,
// while No makes the backup and then returns, so the operator has to choose the entry again to
// compress.
void TfrmMain::rebuildData()
{
    if (!singleUser()) {
        ShowWarning(QStringLiteral("提示：网络版请在服务器端优化帐套信息。"));
        return;
    }
    if (!AskYesNo(QStringLiteral("警告！在执行账套数据维护前，为了保证您的数据安全，推荐先备份一次数据后再执行此操作，"
                                 "点击【否】按钮执行数据备份，\n点击【是】按钮放弃备份数据立即执行账套数据维护。"))) {
        backupData();
        return;
    }
    bool done = false;
    try {
        // Declared inside the try block, so the wait display is removed before the catch branch or
        // a result message opens.
        ProcessWait wait(this);
        // Without a data module done stays false, which is reported as a failure like an
        // unsuccessful compression.
        done = dm && dm->CompressDB(AppPaths::accountSetFile(vars().CurDBName));
    } catch (const std::exception &e) {
        ShowWarning(DbLog::message(QStringLiteral("系统维护失败："), e));
        return;
    }
    if (done)
        ShowTip(QStringLiteral("系统维护成功，请重新启动本软件。"));
    else
        ShowError(QStringLiteral("系统维护失败。"));
}

void TfrmMain::lockSystem()
{
    TfrmLockSys lock(this);
    lock.exec();
    // The operator has already confirmed the exit in the lock screen, so endProgram() is used to
    // avoid a second question. The empty name means no program follows. After a normal unlock
    // nothing more is done.
    if (lock.exitRequested())
        endProgram(QString(), {});
}

void TfrmMain::openManual()
{
    // A file set in vars() takes precedence; the manual in the program folder is used only when
    // that value is empty. A set file that does not exist is reported, not replaced by the
    // default.
    QString file = vars().HelpFileName;
    if (file.isEmpty())
        file = AppPaths::programFolder() + AppPaths::HelpFile;
    if (!QFileInfo(file).isFile()) {
        ShowError(QStringLiteral("帮助文件不存在：") + QDir::toNativeSeparators(file));
        return;
    }
    // The absolute path keeps the address independent of the current folder when the configured
    // name is relative.
    if (!m_hooks.openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
        ShowWarning(QStringLiteral("不能打开帮助文件，请检查系统是否设置了默认的浏览器。"));
}

void TfrmMain::convertToSingleUser()
{
    if (!AskYesNo(QStringLiteral("提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？")))
        return;
    QString error;
    // On failure the reason comes back in error and no success message follows. This method leaves
    // vars() untouched and asks for a restart, so that the new mode is read from the settings.
    if (!SysSettings::writeSysSetValue(QStringLiteral("DBType"), DbTypes::SingleUser, &error)) {
        ShowError(error);
        return;
    }
    ShowTip(QStringLiteral("已成功转换为单机版，请重新启动软件。"));
}

// Serves two entries: true opens the web site for N24, false the messenger for QQQQ1. The three
// link states are kept apart so that the operator learns whether the address is missing, unusable
// or could not be opened.
void TfrmMain::openLink(bool webSite)
{
    const InstallSettings::Link link = webSite ? InstallSettings::webSite() : InstallSettings::messenger();
    const QString what = webSite ? QStringLiteral("官方网站") : QStringLiteral("在线咨询");
    const QString key = webSite ? InstallSettings::WebSiteKey : InstallSettings::MessengerKey;
    switch (link.state) {
    case InstallSettings::Link::State::Unset:
        ShowTip(QStringLiteral("没有设置%1地址（设置文件 SysSet.ini 的 [%2] 节 %3 项）。")
                    .arg(what, InstallSettings::Section, key));
        return;
    case InstallSettings::Link::State::Invalid:
        ShowWarning(QStringLiteral("%1地址“%2”无效，只能打开 http 或 https 开头的网址。").arg(what, link.text));
        return;
    case InstallSettings::Link::State::Valid:
        if (!m_hooks.openUrl(link.url))
            ShowWarning(QStringLiteral("不能打开%1，请检查系统是否设置了默认的浏览器。").arg(what));
        return;
    }
}

// Starts the configured update program and leaves, so that it does not run beside this one.
// Nothing is closed until a usable program has been found.
void TfrmMain::runUpdater()
{
    QString configured;
    const QString program = InstallSettings::updater(&configured);
    if (program.isEmpty()) {
        // An empty program has two causes. If configured is empty too, nothing is set and a tip
        // names the setting; otherwise the configured text is shown as a program that is missing
        // or cannot be run.
        if (configured.isEmpty())
            ShowTip(QStringLiteral("没有配置在线更新程序（设置文件 SysSet.ini 的 [%1] 节 %2 项）。")
                        .arg(InstallSettings::Section, InstallSettings::UpdaterKey));
        else
            ShowWarning(QStringLiteral("在线更新程序“%1”不存在或不能执行。").arg(configured));
        return;
    }
    endProgram(program, {InstallSettings::UpdaterArgument});
}

void TfrmMain::showAbout()
{
    TfrmAbout about(this);
    about.exec();
}
