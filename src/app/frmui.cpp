/*
 * Builds the home page from one table: each row of Buttons becomes a tool button on one of the
 * four tabs, tied by name to an entry of the main menu. A click looks the entry up again through
 * m_main and triggers it, or explains why it cannot, so the page holds no opening logic and no
 * rights of its own. The banner above the tabs shows the title and a welcome text that is rebuilt
 * whenever VarsNotifier reports a changed company.
 */
#include "app/frmui.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/frmmain.h"
#include "app/programtitle.h"
#include "common/messages.h"
#include "data/programvars.h"
#include "data/varsnotifier.h"
#include "forms/base/formtools.h"

namespace {

// One row of the table below. Rows are placed in table order within their page, so moving a row
// moves its button in the grid.
struct HomeButton
{
    // Index into the four tabs, 0 to 3; it is used unchecked as an array index in the constructor.
    int page;
    // Object name of the button, the key for button() and menuItemOf(). It has to be unique in the
    // table, since both return a single match.
    const char *name;
    // Read as UTF-8, while the two names are read as Latin-1 and so have to stay plain ASCII.
    const char *caption;
    // Name passed to TfrmMain::menuItem(). A name the menu does not know gives a button without
    // picture or tool tip that answers clicks with RefusalText.
    const char *menuItem;
};

// Pages 0, 1 and 3 have picture buttons; the report page has text buttons.
const HomeButton Buttons[] = {
    {0, "Panel2", "提/供货方", "mmCustom"},
    {0, "Panel3", "职员档案", "mmEmp"},
    {0, "Panel4", "计量单位", "mmDW"},
    {0, "Panel5", "货品资料", "mmSpInfo"},
    {0, "SpeedButton1", "货品分类", "mmCls"},
    {0, "SpeedButton2", "规格型号", "mmSpkg"},
    {1, "Panel6", "出库单据管理", "mmSXCH"},
    {1, "Panel7", "入库单据管理", "mmSXTH"},
    {1, "panel9", "库存盘点单", "mmKCPD"},
    {1, "panel8", "查看库存数量", "mmviewstock"},
    {1, "SpeedButton3", "货品进出存汇总", "N17"},
    {1, "SpeedButton4", "货品出入库明细", "mmInOut"},
    {2, "panel10", "每日统计报表", "mmDaySaleReport"},
    {2, "panel11", "每月统计报表", "mmMonthSaleReport"},
    {2, "panel12", "出库明细报表", "mmSXCHDetail"},
    {2, "panel13", "入库明细报表", "mmSXTHDetail"},
    {2, "SpeedButton5", "年终统计报表", "mmYearSaleReport"},
    {2, "SpeedButton6", "按提/供方统计", "mmkhsum"},
    {2, "SpeedButton7", "按经手人统计", "mmempsum"},
    {2, "SpeedButton8", "按商品统计表", "mmspsum"},
    {3, "SpeedButton9", "系统设置", "mmSysSet"},
    {3, "SpeedButton10", "修改密码", "mmModPas"},
    {3, "SpeedButton11", "备份数据", "mmBackup"},
    {3, "SpeedButton12", "恢复旧数据", "mmRest"},
    {3, "SpeedButton13", "优化数据", "mmReBuildData"},
    {3, "SpeedButton14", "操作员管理", "mmOperMan"},
};

// Has to match the page number of the report rows in Buttons, because it selects the text tiles,
// their spacing and the two-column grid.
constexpr int ReportPage = 2;

// Red and bold under the mouse; the report buttons are framed text tiles.
const char *const PageStyle = R"(
QTabWidget#PageControl1::pane { border: 1px solid #b9c8da; background: white; top: -1px; }
QTabWidget#PageControl1 > QTabBar::tab {
    min-width: 181px; min-height: 30px; margin-right: 3px; padding: 0 8px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fc, stop:1 #dde7f2);
    border: 1px solid #b9c8da; border-bottom: none;
    border-top-left-radius: 5px; border-top-right-radius: 5px; color: #1f3550;
}
QTabWidget#PageControl1 > QTabBar::tab:selected { background: white; color: #0d5aa7; font-weight: bold; }
QTabWidget#PageControl1 > QTabBar::tab:hover:!selected { color: red; }
QToolButton { border: 1px solid #d5e1ee; border-radius: 10px; background: #f9fbfe; color: black; padding: 10px 6px 8px 6px; font-size: 11pt; }
QToolButton:hover { color: red; font-weight: bold; border-color: #7eaad6; background: #eef5fc; }
QToolButton:pressed { background: #e1ecf9; }
)";

} // namespace

TfrmUI::TfrmUI(TfrmMain *main)
    : TfrmBase(nullptr)
    , m_main(main)
{
    setObjectName(QStringLiteral("frmUI"));
    setWindowTitle(QStringLiteral("软件首页"));
    // Plain widget flags let the page sit inside the main window's tab instead of opening as a
    // window of its own.
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildBanner());

    Image4 = new QFrame(this);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setFixedHeight(4);
    Image4->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #f29b26, stop:1 #f7d27a);"));
    layout->addWidget(Image4);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The sheet addresses the tab widget by its object name, so renaming PageControl1 would drop
    // the tab styling. The QToolButton rules reach the buttons because they are descendants of
    // this widget.
    PageControl1->setStyleSheet(QString::fromLatin1(PageStyle));
    PageControl1->tabBar()->setCursor(Qt::PointingHandCursor);
    PageControl1->tabBar()->setExpanding(false);
    auto *pageArea = new QVBoxLayout;
    pageArea->setContentsMargins(16, 12, 16, 12);
    pageArea->addWidget(PageControl1);
    layout->addLayout(pageArea, 1);

    const char *const pageNames[4] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4"};
    const char *const pageCaptions[4] = {"基础档案", "库存管理", "报表分析", "系统设置"};
    QWidget *pages[4];
    QGridLayout *grids[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget(PageControl1);
        pages[i]->setObjectName(QString::fromLatin1(pageNames[i]));
        pages[i]->setAutoFillBackground(true);
        pages[i]->setPalette(pal);
        auto *outer = new QVBoxLayout(pages[i]);
        // The spare height is split 1 to 2 between the space above and below the grid, so the
        // buttons sit above the middle. The equal stretches left and right centre them
        // horizontally.
        outer->addStretch(1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        grids[i] = new QGridLayout;
        grids[i]->setHorizontalSpacing(i == ReportPage ? 28 : 36);
        grids[i]->setVerticalSpacing(i == ReportPage ? 18 : 24);
        row->addLayout(grids[i]);
        row->addStretch(1);
        outer->addLayout(row);
        outer->addStretch(2);
        PageControl1->addTab(pages[i], QString::fromUtf8(pageCaptions[i]));
    }
    TabSheet1 = pages[0];
    TabSheet2 = pages[1];
    TabSheet3 = pages[2];
    TabSheet4 = pages[3];

    // Counts the buttons already placed on each page, which gives the next free grid cell.
    int placed[4] = {};
    for (const HomeButton &b : Buttons) {
        auto *button = new QToolButton(pages[b.page]);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        const QString menuName = QString::fromLatin1(b.menuItem);
        const int index = placed[b.page]++;
        if (b.page == ReportPage) {
            button->setProperty("reportButton", true);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setFixedSize(240, 50);
            // Two columns: SpeedButton6 is the sixth report row, so index 5 gives row 2, column 1.
            grids[b.page]->addWidget(button, index / 2, index % 2);
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            // The theme's pictures of this size exist for every entry, so
            // all captions line up.
            button->setIconSize(QSize(48, 48));
            button->setFixedSize(168, 118);
            // The QPointer turns null once the main window is gone, and it may be null from the
            // start; the button is then built without a picture.
            if (QAction *item = m_main ? m_main->menuItem(menuName) : nullptr)
                button->setIcon(item->icon());
            // Three columns: SpeedButton1 is the fifth row of page 0, so index 4 gives row 1,
            // column 1.
            grids[b.page]->addWidget(button, index / 3, index % 3);
        }
        if (QAction *item = m_main ? m_main->menuItem(menuName) : nullptr)
            button->setToolTip(item->text());
        // The name is captured rather than the action, so each click sees the entry as it is at
        // that moment, including whether it is enabled.
        connect(button, &QToolButton::clicked, this, [this, menuName] { buttonClicked(menuName); });
    }
    PageControl1->setCurrentWidget(TabSheet2);
}

QFrame *TfrmUI::buildBanner()
{
    Panel14 = new QFrame(this);
    Panel14->setObjectName(QStringLiteral("Panel14"));
    Panel14->setFixedHeight(90);
    Panel14->setStyleSheet(QStringLiteral(
        "QFrame#Panel14 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0f4f96, stop:0.6 #2a7bd0,"
        " stop:1 #5aa5e8); }"
        "QLabel { color: white; background: transparent; }"));
    auto *row = new QHBoxLayout(Panel14);
    row->setContentsMargins(24, 8, 28, 8);
    row->setSpacing(16);

    Image1 = new QLabel(Panel14);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(FormTools::themePixmap({QStringLiteral("x-office-spreadsheet")}, 64));
    row->addWidget(Image1);

    Image2 = new QLabel(Panel14);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setTextFormat(Qt::RichText);
    // This label is rich text, so the title is escaped; a "<" or "&" in it would otherwise be read
    // as markup.
    Image2->setText(QStringLiteral("<div style='font-size:22pt; font-weight:bold;'>%1</div>"
                                   "<div style='font-size:10pt; color:#dcebfb;'>货品资料 · 出入库单据 · 库存盘点 · "
                                   "统计报表</div>")
                        .arg(ProgramTitle.toHtmlEscaped()));
    row->addWidget(Image2);
    row->addStretch(1);

    Image3 = new QLabel(Panel14);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Company and operator names are data, and plain text shows them exactly as entered.
    Image3->setTextFormat(Qt::PlainText);
    // Has to follow the creation of Image3, which it writes to. The connection below repeats it
    // for later company changes.
    showWelcome();
    connect(&VarsNotifier::instance(), &VarsNotifier::companyChanged, this, &TfrmUI::showWelcome);
    QFont f = Image3->font();
    f.setPointSize(11);
    Image3->setFont(f);
    row->addWidget(Image3);
    return Panel14;
}

void TfrmUI::showWelcome()
{
    // With company "A" and operator "B" the label has two lines, "A" and the greeting to B. A
    // blank company name leaves just the greeting, without an empty first line.
    const QString company = vars().CompanyName.trimmed();
    QString welcome = QStringLiteral("欢迎您，%1").arg(vars().LoginUserName.trimmed());
    if (!company.isEmpty())
        welcome = company + u'\n' + welcome;
    Image3->setText(welcome);
}

QToolButton *TfrmUI::button(const QString &name) const
{
    // Searches all descendants, but matches tool buttons only: "Panel14" names the banner frame
    // and gives null.
    return findChild<QToolButton *>(name);
}

QString TfrmUI::menuItemOf(const QString &buttonName)
{
    for (const HomeButton &b : Buttons) {
        // The comparison is case-sensitive, and the table mixes both spellings: "panel9" is found,
        // "Panel9" gives an empty string.
        if (buttonName == QLatin1String(b.name))
            return QString::fromLatin1(b.menuItem);
    }
    return QString();
}

void TfrmUI::buttonClicked(const QString &menuName)
{
    QAction *item = m_main ? m_main->menuItem(menuName) : nullptr;
    // This test comes first because an entry that is not offered is disabled too and would
    // otherwise be reported as a missing right. A non-null item implies that m_main is set, so
    // offers() can be called.
    if (item && !item->isEnabled() && !m_main->offers(menuName)) {
        ShowTip(NotOfferedText);
        return;
    }
    if (!item || !item->isEnabled()) {
        ShowTip(RefusalText);
        return;
    }
    // Triggering runs the same action as choosing the entry in the menu.
    item->trigger();
}

void TfrmUI::closeEvent(QCloseEvent *event)
{
    // The home page stays whatever asks it to close.
    event->ignore();
}

// Left empty so that a rejection, such as the Escape key in a dialog, does not hide the page.
void TfrmUI::reject()
{
}
