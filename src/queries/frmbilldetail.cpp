/*
 * Implements the stock-out and stock-in line reports as one window class, with the bill type
 * choosing the texts, the dataset name and the report to print. The constructor builds the filters
 * and grid columns, and FormCreate() sets the starting period. RefreshRecord() runs the query that
 * currentQuery() assembles from the filter controls. ViewRecord() and PrintRecord() then work from
 * the grid's current row and the existing result, without building a query themselves.
 */
#include "queries/frmbilldetail.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "common/messages.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/pickercombobox.h"
#include "queries/queryfilters.h"
#include "queries/statperiods.h"

namespace {

// Filled by position in textsOf(). All members but the last are plain strings, so swapping two of
// them still compiles and only shows up as wrong text on screen.
struct DetailTexts
{
    const char *name;
    const char *caption;
    const char *dataset;
    const char *partner;     // check box caption
    const char *partnerCode; // column titles
    const char *partnerName;
    const char *typeTitle;
    const char *empty;
    const char *error;
    TBillType report;
};

// Any type other than StockIn gets the stock-out texts. The returned reference stays valid because
// both tables are static.
const DetailTexts &textsOf(int billType)
{
    static const DetailTexts out{"frmSXCHDetail", "货品出库明细报表", "dsQrySXCHDetail", "提  货 方", "提货方编码",
                                 "提货方名称", "出库类型", "当前没有出库明细报表。", "生成出库单明细报表出错：",
                                 btSXDetail};
    static const DetailTexts in{"frmSXTHDETAIL", "入库明细报表", "dsQrySXTHDetail", "供  货 方", "供货方编码",
                                "供货方名称", "入库类型", "当前没有入库单明细报表。", "生成入库单明细报表出错：",
                                btSTDetail};
    return billType == StatQueries::StockIn ? in : out;
}

GridColumn column(const char *field, const char *title, int width, MaskKind mask = MaskKind::None)
{
    // Field names go through Latin-1 and must stay ASCII, while titles are Chinese and need the
    // UTF-8 conversion.
    GridColumn c(QLatin1String(field), QString::fromUtf8(title), true, width);
    c.mask = mask;
    return c;
}

} // namespace

// The texts are looked up with the parameter because the base class is constructed before
// m_billType is set.
BillLineDetailWindow::BillLineDetailWindow(int billType, QWidget *parent)
    : QueryFilterWindow(QString::fromUtf8(textsOf(billType).dataset), parent)
    , m_billType(billType)
{
    const DetailTexts &t = textsOf(billType);
    setObjectName(QString::fromUtf8(t.name));
    setWindowTitle(QString::fromUtf8(t.caption));

    FilterPair unit = addFilter(QStringLiteral("btnUnit"), QString::fromUtf8(t.partner), QStringLiteral("cbbUnit"),
                                true);
    btnUnit = unit.check;
    cbbUnit = unit.box;
    pickInto(unit, FormSeams::PickerKind::Partner);
    FilterPair man = addFilter(QStringLiteral("btnMan"), QStringLiteral("经  手 人"), QStringLiteral("cbbMan"), true);
    btnMan = man.check;
    cbbMan = man.box;
    pickInto(man, FormSeams::PickerKind::Employee);
    FilterPair code = addFilter(QStringLiteral("btnSpCode"), QStringLiteral("货品编码"), QStringLiteral("cbbSpCode"),
                                true);
    btnSpCode = code.check;
    cbbSpCode = code.box;
    pickProduct(code);
    FilterPair name = addFilter(QStringLiteral("btnSpName"), QStringLiteral("货品名称"), QStringLiteral("cbbSpName"),
                                true);
    btnSpName = name.check;
    cbbSpName = name.box;
    pickProduct(name, QStringLiteral("SpName"));
    FilterPair kg = addFilter(QStringLiteral("btnSpKg"), QStringLiteral("货品规格"), QStringLiteral("cbbkg"), true);
    btnSpKg = kg.check;
    cbbkg = kg.box;
    pickProduct(kg, QStringLiteral("SpKg"));
    // The class box holds only what the class picker wrote: its key is read back.
    FilterPair cls = addFilter(QStringLiteral("btnClass"), QStringLiteral("商品类别"), QStringLiteral("cbbClass"),
                               false);
    btnClass = cls.check;
    cbbClass = cls.box;
    pickInto(cls, FormSeams::PickerKind::ProductClass, true);
    addAuditOptions(RadioButton1, RadioButton2, RadioButton3);
    {
        // The blocker keeps the default choice from emitting toggled() while the window is still
        // being built. The inner scope ends the blocking at once, so later clicks signal normally.
        const QSignalBlocker quiet(RadioButton1);
        RadioButton1->setChecked(true);
    }

    GridColumn date = column("dDate", "业务日期", 90);
    date.kind = CellKind::Date;
    GridColumn order = column("DBillCode", "订单号", 100);
    order.visible = false;
    GridColumn audit = column("ISSH", "审核状态", 70);
    audit.kind = CellKind::Bool;
    QList<GridColumn> columns{column("BillCode", "单据编号", 140),
                              date,
                              column("UnitCode", t.partnerCode, 90),
                              column("TheUnit", t.partnerName, 160),
                              column("SXMan", "经手人", 70),
                              order,
                              audit,
                              column("SpCode", "货品编码", 90),
                              column("SpName", "货品名称", 150),
                              column("SpKg", "规格型号", 100),
                              column("SpDw", "单位", 50),
                              column("SpQty", "数量", 80, MaskKind::Count),
                              column("SpPrice", "单价", 80, MaskKind::Price),
                              column("SpMoney", "金额", 100, MaskKind::Money),
                              column("SpNote", "备注", 120),
                              column("InOutType", t.typeTitle, 90)};
    // Stock-in carries one extra hidden column, giving 17 columns against 16 for stock-out. It is
    // appended last, so the positions of the shared columns are the same in both windows.
    if (billType == StatQueries::StockIn) {
        GridColumn type = column("BillType", "BillType", 60);
        type.visible = false;
        columns << type;
    }
    DBGrid->setColumns(columns);

    connect(btnCount, &QPushButton::clicked, this, &BillLineDetailWindow::RefreshRecord);
}

void BillLineDetailWindow::FormCreate()
{
    // The base class sets itself up first; only then is the period put to the current month.
    QueryFilterWindow::FormCreate();
    startWith(StatPeriods::monthOf(QDate::currentDate()));
}

SelectBuilder BillLineDetailWindow::currentQuery() const
{
    StatQueries::Filter f;
    f.range = range();
    f.billType = m_billType;
    // The box text is reduced to a partner code before it is used as a filter. When filterText()
    // yields nothing, unitCode keeps its default.
    if (const auto unit = filterText({btnUnit, cbbUnit}, false))
        f.unitCode = StatQueries::partnerCodeOf(*unit);
    // These four results are assigned as they come, so a filter that yields nothing is passed on
    // as nothing, with no separate check.
    f.handler = filterText({btnMan, cbbMan}, true);
    f.spCode = filterText({btnSpCode, cbbSpCode}, true);
    f.spName = filterText({btnSpName, cbbSpName}, true);
    f.spKg = filterText({btnSpKg, cbbkg}, true);
    // Class keys are positive: a box without a key matches no product.
    if (const auto cls = filterText({btnClass, cbbClass}, true))
        f.spClass = StatQueries::classKeyOf(*cls).value_or(-1);
    // Only two of the three buttons are passed: the third choice is the case where neither of
    // these is checked.
    f.audit = auditOf(RadioButton1, RadioButton2);
    return StatQueries::lineDetail(dm->dialect(), f);
}

void BillLineDetailWindow::RefreshRecord()
{
    // The listed names are spelled like the grid titles of the quantity, price and amount columns.
    runQuery(currentQuery(), QStringLiteral("数量,单价,金额"), QString::fromUtf8(textsOf(m_billType).error));
}

void BillLineDetailWindow::ViewRecord()
{
    if (!hasResult()) {
        ShowWarning(QString::fromUtf8(textsOf(m_billType).empty));
        return;
    }
    // A current row whose bill code is blank or only spaces opens nothing and shows no message,
    // unlike the case of no result above.
    const QString billCode = DBGrid->currentValue(QStringLiteral("BillCode")).toString().trimmed();
    if (billCode.isEmpty())
        return;
    QueryFilters::openBill(billCode, m_billType);
}

void BillLineDetailWindow::PrintRecord()
{
    // With a result on screen, a current row without a bill code stops printing silently. Without
    // a result this test is passed over and printLastRun() is still called, so that case is left
    // to it.
    if (hasResult() && DBGrid->currentValue(QStringLiteral("BillCode")).toString().trimmed().isEmpty())
        return;
    printLastRun(textsOf(m_billType).report);
}

TfrmSXCHDetail::TfrmSXCHDetail(QWidget *parent)
    : BillLineDetailWindow(StatQueries::StockOut, parent)
{
}

TfrmSXTHDETAIL::TfrmSXTHDETAIL(QWidget *parent)
    : BillLineDetailWindow(StatQueries::StockIn, parent)
{
}
