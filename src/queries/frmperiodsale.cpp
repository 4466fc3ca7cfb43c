/*
 * Builds and runs the stock reports grouped by day, month or year, which share one window class
 * and differ by Period. The constructor takes its texts from a table and adds the preset box for
 * the month and year windows. Picking a preset fills the two date boxes through applyPreset.
 * RefreshRecord then turns dates and filters into a statement with currentQuery and runs it, and
 * PrintRecord prints the last run with the report type of the period.
 */
#include "queries/frmperiodsale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/pickercombobox.h"
#include "queries/statperiods.h"

using StatQueries::Period;

namespace {

// Texts and report type that differ per period. The strings are UTF-8 and are converted with
// QString::fromUtf8 where they are used.
struct PeriodTexts
{
    const char *name;
    const char *caption;
    const char *dataset;
    const char *error;
    const char *from;
    const char *to;
    const char *handler;
    TBillType report;
};

// Works from the argument because the base class needs the dataset name before m_period is set.
// Year leaves the switch and takes the final return.
const PeriodTexts &textsOf(Period period)
{
    static const PeriodTexts day{"frmDaySale", "每日出入库统计报表", "dsQryDaySale", "生成每日出入库统计报表错误：",
                                 "开始日期 ", "结束日期 ", "经  手 人", btDayReport};
    static const PeriodTexts month{"frmMonthSale", "每月出入库统计报表", "dsQryMonthSale",
                                   "生成每月出入库统计报表错误,请重试：", "起日 ", "止日 ", "经  手  人",
                                   btMonthReport};
    static const PeriodTexts year{"frmYearSale", "年终出入库统计报表", "dsQryYearSale", "生成年终出入库统计报表错误：",
                                  "起日", "止日", "经  手  人", btYearReport};
    switch (period) {
    case Period::Day:
        return day;
    case Period::Month:
        return month;
    case Period::Year:
        break;
    }
    return year;
}

// These titles must match the two total columns set up in the constructor.
const QString SumTitles = QStringLiteral("总金额,总数量");

} // namespace

PeriodSaleWindow::PeriodSaleWindow(Period period, QWidget *parent)
    : QueryFilterWindow(QString::fromUtf8(textsOf(period).dataset), parent)
    , m_period(period)
{
    const PeriodTexts &t = textsOf(period);
    setObjectName(QString::fromUtf8(t.name));
    setWindowTitle(QString::fromUtf8(t.caption));
    btnView->hide();
    btnView->setEnabled(false);
    btnRefresh->setText(QStringLiteral("    刷新    "));
    Label1->setText(QString::fromUtf8(t.from));
    Label2->setText(QString::fromUtf8(t.to));

    // The day window creates neither box, so cbbMonth and cbbYear have to be checked for null
    // before any use outside these branches.
    if (period == Period::Month) {
        cbbMonth = addChoice(QStringLiteral("业务日期"), QStringLiteral("cbbMonth"), StatPeriods::monthItems());
        // Connected after addChoice has returned, so text changes while the box is being filled do
        // not reach applyPreset.
        connect(cbbMonth, &QComboBox::currentTextChanged, this, &PeriodSaleWindow::applyPreset);
    } else if (period == Period::Year) {
        cbbYear = addChoice(QStringLiteral("业务日期"), QStringLiteral("cbbYear"), StatPeriods::yearItems());
        connect(cbbYear, &QComboBox::currentTextChanged, this, &PeriodSaleWindow::applyPreset);
    }
    // Only the day window lets the operator type a partner or a handler.
    const bool typedPeople = period == Period::Day;
    FilterPair unit = addFilter(QStringLiteral("btnUnit"), QStringLiteral("往来单位"), QStringLiteral("cbbUnit"),
                                typedPeople);
    btnUnit = unit.check;
    cbbUnit = unit.box;
    pickInto(unit, FormSeams::PickerKind::Partner);
    FilterPair man = addFilter(QStringLiteral("btnMan"), QString::fromUtf8(t.handler), QStringLiteral("cbbMan"),
                               typedPeople);
    btnMan = man.check;
    cbbMan = man.box;
    pickInto(man, FormSeams::PickerKind::Employee);

    // The order of the items matters: currentQuery reads index 1 as audited and any other index as
    // unaudited.
    btnSh = addCheckedChoice(QStringLiteral("btnSh"), QStringLiteral("审核状态"), QStringLiteral("cbbSh"),
                             {QStringLiteral("未审核"), QStringLiteral("已审核")}, cbbSh);

    FilterPair spName = addFilter(QStringLiteral("btnSpName"), QStringLiteral("货品名称"),
                                  QStringLiteral("cbbSpName"), true);
    btnSpName = spName.check;
    cbbSpName = spName.box;
    pickProduct(spName, QStringLiteral("SpName"));
    FilterPair spKg = addFilter(QStringLiteral("btnSpKg"), QStringLiteral("货品规格"), QStringLiteral("cbbSpkg"),
                                true);
    btnSpKg = spKg.check;
    cbbSpkg = spKg.box;
    pickProduct(spKg, QStringLiteral("SpKg"));

    cbbType = addChoice(QStringLiteral("出入库报表"), QStringLiteral("cbbType"), StatQueries::kindItems());

    // The first column depends on the period, and its title is also its field name, so both come
    // from the function in StatQueries.
    const QString periodTitle = StatQueries::periodColumn(period);
    auto sum = [](const char *field) {
        GridColumn c(QString::fromUtf8(field), QString::fromUtf8(field), true, 110);
        c.mask = MaskKind::Money; // both totals use the amount mask
        return c;
    };
    DBGrid->setColumns({GridColumn(periodTitle, periodTitle, true, 90), sum("总金额"), sum("总数量"),
                        GridColumn(QStringLiteral("商品编码"), QStringLiteral("商品编码"), true, 100),
                        GridColumn(QStringLiteral("商品名称"), QStringLiteral("商品名称"), true, 180),
                        GridColumn(QStringLiteral("规格型号"), QStringLiteral("规格型号"), true, 120),
                        GridColumn(QStringLiteral("单位"), QStringLiteral("单位"), true, 60)});

    connect(btnCount, &QPushButton::clicked, this, &PeriodSaleWindow::RefreshRecord);
}

void PeriodSaleWindow::FormCreate()
{
    QueryFilterWindow::FormCreate();
    const QDate today = QDate::currentDate();
    // The year window starts with the current year; the day and month windows both start with the
    // current month.
    startWith(m_period == Period::Year ? StatPeriods::yearOf(today) : StatPeriods::monthOf(today));
}

SelectBuilder PeriodSaleWindow::currentQuery() const
{
    StatQueries::Filter f;
    f.range = range();
    // The bill type is found by the item text, so the texts of kindItems and billTypeOfKind must
    // stay in step.
    f.billType = StatQueries::billTypeOfKind(cbbType->currentText().trimmed());
    // The partner is looked up as a code, unlike the handler and product filters, which pass their
    // text on.
    if (const auto unit = filterText({btnUnit, cbbUnit}, false))
        f.unitCode = StatQueries::partnerCodeOf(*unit);
    f.handler = filterText({btnMan, cbbMan}, true);
    f.spName = filterText({btnSpName, cbbSpName}, true);
    f.spKg = filterText({btnSpKg, cbbSpkg}, true);
    // The audit state counts only with the box ticked and a state chosen; otherwise f.audit keeps
    // its default. With 已审核 selected the index is 1 and the filter is Audited.
    if (btnSh->isChecked() && !cbbSh->currentText().trimmed().isEmpty())
        f.audit = cbbSh->currentIndex() == 1 ? StatQueries::AuditFilter::Audited
                                             : StatQueries::AuditFilter::Unaudited;
    return StatQueries::periodSale(dm->dialect(), m_period, f);
}

void PeriodSaleWindow::RefreshRecord()
{
    // The query is built anew from the left page on each call, so changed dates or filters take
    // effect with the next refresh.
    runQuery(currentQuery(), SumTitles, QString::fromUtf8(textsOf(m_period).error), cbbType->currentText());
}

void PeriodSaleWindow::PrintRecord()
{
    printLastRun(textsOf(m_period).report);
}

// Turns the chosen preset into a date range. It only fills the date boxes; this method starts no
// query itself.
void PeriodSaleWindow::applyPreset(const QString &item)
{
    const QDate today = QDate::currentDate();
    // The month preset also depends on the end date now in the window, so it has to be worked out
    // before the boxes are changed below. The year preset needs just the item and today.
    const std::optional<DayRange> r = m_period == Period::Year
                                          ? StatPeriods::yearPreset(item, today)
                                          : StatPeriods::monthPreset(item, today, dDate2->date());
    // An item that yields no range leaves both dates as they are.
    if (!r)
        return;
    dDate1->setDate(r->from);
    dDate2->setDate(r->to);
}

// The period passed to the base class is the whole difference between this window and the month
// and year windows below.
TfrmDaySale::TfrmDaySale(QWidget *parent)
    : PeriodSaleWindow(Period::Day, parent)
{
}

TfrmMonthSale::TfrmMonthSale(QWidget *parent)
    : PeriodSaleWindow(Period::Month, parent)
{
}

TfrmYearSale::TfrmYearSale(QWidget *parent)
    : PeriodSaleWindow(Period::Year, parent)
{
}
