/*
 * Lists customer bills for a date range, optionally narrowed by customer and handler. FormCreate
 * starts with the month of today's date; RefreshRecord, also run by the count button, turns the
 * inputs into a filter and passes the resulting statement to runQuery. The current row's BillCode
 * then decides what ViewRecord opens and whether PrintRecord does anything.
 */
#include "queries/frmysgetcount.h"

#include <QCheckBox>
#include <QPushButton>

#include "common/messages.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/pickercombobox.h"
#include "printing/frmreport.h"
#include "queries/queryfilters.h"
#include "queries/statperiods.h"

TfrmYsGetCount::TfrmYsGetCount(QWidget *parent)
    : QueryFilterWindow(QStringLiteral("dsQryCountNotGet"), parent)
{
    setObjectName(QStringLiteral("frmYsGetCount"));
    setWindowTitle(QStringLiteral("应收客户账款对账单"));

    // The boxes hold only what the pickers wrote.
    FilterPair unit = addFilter(QStringLiteral("btnUnit"), QStringLiteral("客户名称"), QStringLiteral("cbbUnit"), false);
    btnUnit = unit.check;
    cbbUnit = unit.box;
    pickInto(unit, FormSeams::PickerKind::Partner);
    FilterPair man = addFilter(QStringLiteral("btnMan"), QStringLiteral("经手人"), QStringLiteral("cbbMan"), false);
    btnMan = man.check;
    cbbMan = man.box;
    pickInto(man, FormSeams::PickerKind::Employee);

    // The array order is the column order of the grid. The field must match a name in the query
    // result, while the title is free text. Rows marked money get the Money mask; WLMoney is
    // visible but not marked, so it keeps the default.
    struct Col
    {
        const char *field;
        const char *title;
        bool visible;
        bool money;
    };
    static const Col cols[] = {
        {"BillCode", "单据编号", true, false},      {"dDate", "业务日期", true, false},
        {"SXMan", "经手人", true, false},           {"UnitCode", "客户编码", true, false},
        {"TheUnit", "客户名称", true, false},       {"UnitAddr", "客户地址", false, false},
        {"UnitPhone", "联系电话", false, false},    {"UnitMan", "联系人", false, false},
        {"DBillCode", "订单号", true, false},       {"BillMoney", "单据金额", true, true},
        {"YhMoney", "优惠金额", true, true},        {"YsMoney", "本单应收/退金额", true, true},
        {"GetedMoney", "已收/退金额", true, true},  {"SxNote", "摘要说明", true, false},
        {"IsOver", "结算状态", true, false},        {"IsSH", "审核状态", true, false},
        {"IsPrint", "IsPrint", false, false},       {"OperMan", "OperMan", false, false},
        {"InputDate", "InputDate", false, false},   {"LastDate", "LastDate", false, false},
        {"IsFp", "IsFp", false, false},             {"FpCode", "FpCode", false, false},
        {"SHMan", "SHMan", false, false},           {"WlUnit", "WlUnit", false, false},
        {"WLMan", "WLMan", false, false},           {"WLPhone", "WLPhone", false, false},
        {"WLBillCode", "WLBillCode", false, false}, {"WLMoney", "运费", true, false},
        {"NoGet", "应收/退余额", true, true},
    };
    QList<GridColumn> columns;
    for (const Col &c : cols) {
        GridColumn g(QString::fromUtf8(c.field), QString::fromUtf8(c.title), c.visible);
        if (c.money)
            g.mask = MaskKind::Money;
        if (g.field == QLatin1String("BillCode") || g.field == QLatin1String("TheUnit"))
            g.width = 160;
        columns << g;
    }
    DBGrid->setColumns(columns);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

void TfrmYsGetCount::FormCreate()
{
    QueryFilterWindow::FormCreate();
    startWith(StatPeriods::monthOf(dm->today()));
}

// A filter that yields no value becomes an empty string in both fields. The customer text passes
// through partnerCode first, because the filter holds a code and not the displayed text.
YsGetCount::Filter TfrmYsGetCount::filter() const
{
    YsGetCount::Filter f;
    f.period = range();
    f.unitCode = YsGetCount::partnerCode(filterText({btnUnit, cbbUnit}, true).value_or(QString()));
    f.sxMan = filterText({btnMan, cbbMan}, true).value_or(QString());
    return f;
}

void TfrmYsGetCount::RefreshRecord()
{
    // The list names the five money columns by their titles, not their fields: 单据金额 is BillMoney.
    // A title changed in the constructor must be changed here too.
    runQuery(YsGetCount::query(dm->dialect(), filter()),
             QStringLiteral("单据金额,优惠金额,本单应收/退金额,已收/退金额,应收/退余额"),
             QStringLiteral("统计应收账款对账单时发生错误："));
}

void TfrmYsGetCount::ViewRecord()
{
    if (DBGrid->isDataEmpty()) {
        ShowWarning(QStringLiteral("当前没有客户账款对账单。"));
        return;
    }
    const QString code = DBGrid->currentValue(QStringLiteral("BillCode")).toString().trimmed();
    // The bill type is derived from the code alone. Type 0 opens nothing and shows no message.
    if (const int type = YsGetCount::billTypeOfCode(code); type != 0)
        QueryFilters::openBill(code, type);
}

void TfrmYsGetCount::PrintRecord()
{
    // Unlike ViewRecord, this returns silently when there is no current bill.
    if (DBGrid->currentValue(QStringLiteral("BillCode")).toString().trimmed().isEmpty())
        return;
    TfrmReport report;
    report.ShowReport(btNotGet, QString());
}
