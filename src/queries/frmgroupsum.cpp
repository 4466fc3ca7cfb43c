/*
 * Builds and runs the windows that total stock lines per partner, handler or product. The base
 * constructor names the window and connects the count button. The derived constructor then adds
 * its own filters, calls finishLeftPage and sets the grid columns, in that order. On refresh, the
 * derived currentQuery starts from baseFilter, adds its own filters and returns the statement that
 * RefreshRecord passes to runQuery. Titles, dataset names, error texts and report types come from
 * one table looked up by Dimension.
 */
#include "queries/frmgroupsum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/pickercombobox.h"
#include "queries/statperiods.h"

namespace {

// What differs between the windows apart from filters and columns. The strings hold UTF-8, so they
// have to go through QString::fromUtf8 before use.
struct SumTexts
{
    const char *name;
    const char *caption;
    const char *dataset;
    const char *error;
    TBillType report;
};

// Takes the dimension as an argument because the constructor needs the dataset name for its base
// class, before m_dimension is set. The entries are static, so the returned reference stays valid.
// Product leaves the switch and takes the final return, which gives the function a value on every
// path.
const SumTexts &textsOf(GroupSumWindow::Dimension dimension)
{
    static const SumTexts partner{"frmKhSum", "按提/供货方统计出入报表", "dsQryKHDetail", "按往来单位统计报表出错：",
                                  btKhSum};
    static const SumTexts handler{"frmEmpSum", "按经手人统计报表", "dsQryEmpSum", "按经手人统计报表出错：", btEmpSum};
    static const SumTexts product{"frmSpSum", "按货品统计报表", "dsSpQtySum", "按货品统计报表出错：", btSpSum};
    switch (dimension) {
    case GroupSumWindow::Dimension::Partner:
        return partner;
    case GroupSumWindow::Dimension::Handler:
        return handler;
    case GroupSumWindow::Dimension::Product:
        break;
    }
    return product;
}

// The field name is read as Latin-1 and the title as UTF-8, so a field passed here must be plain
// ASCII.
GridColumn textColumn(const char *field, const char *title, int width)
{
    return GridColumn(QLatin1String(field), QString::fromUtf8(title), true, width);
}

// "总数量" and "总金额", the last columns but the partner's and handler's in/out type.
QList<GridColumn> sumColumns()
{
    GridColumn qty(QStringLiteral("SpQty"), QStringLiteral("总数量"), true, 100);
    qty.mask = MaskKind::Count;
    GridColumn money(QStringLiteral("SpMoney"), QStringLiteral("总金额"), true, 110);
    money.mask = MaskKind::Money;
    return {qty, money};
}

// The same titles that sumColumns gives its two columns; rename them together.
const QString SumTitles = QStringLiteral("总数量,总金额");

} // namespace

// The base class is built before m_dimension, so the initializer and the body look the texts up
// through the parameter.
GroupSumWindow::GroupSumWindow(Dimension dimension, QWidget *parent)
    : QueryFilterWindow(QString::fromUtf8(textsOf(dimension).dataset), parent)
    , m_dimension(dimension)
{
    const SumTexts &t = textsOf(dimension);
    setObjectName(QString::fromUtf8(t.name));
    setWindowTitle(QString::fromUtf8(t.caption));
    btnView->hide();
    btnView->setEnabled(false);
    btnRefresh->setText(QStringLiteral("    刷新    "));
    // RefreshRecord calls the pure virtual currentQuery, so it must not run before the derived
    // constructor has finished; a click arrives later, from the event loop.
    connect(btnCount, &QPushButton::clicked, this, &GroupSumWindow::RefreshRecord);
}

// Derived constructors must call this before anything uses baseFilter or RefreshRecord, because
// m_kind and the radio buttons are null until then. It is also why they copy kindSelector() into
// their own member only afterwards.
void GroupSumWindow::finishLeftPage(const QString &kindName, bool auditedAtStart)
{
    m_kind = addChoice(QStringLiteral("出入库报表"), kindName, StatQueries::kindItems());
    addAuditOptions(RadioButton1, RadioButton2, RadioButton3);
    if (auditedAtStart) {
        // Setting the default emits toggled like a click does; the blocker keeps that signal from
        // any connected slot while the window is still being built.
        const QSignalBlocker quiet(RadioButton1);
        RadioButton1->setChecked(true);
    }
}

StatQueries::Filter GroupSumWindow::baseFilter() const
{
    StatQueries::Filter f;
    f.range = range();
    // The item text decides the bill type, not its index, so the texts of kindItems and
    // billTypeOfKind have to agree.
    f.billType = StatQueries::billTypeOfKind(m_kind->currentText().trimmed());
    // The third option needs no argument: it is what remains when neither of the first two is
    // checked.
    f.audit = auditOf(RadioButton1, RadioButton2);
    return f;
}

void GroupSumWindow::FormCreate()
{
    QueryFilterWindow::FormCreate();
    // The starting month follows the clock of this computer.
    startWith(StatPeriods::monthOf(QDate::currentDate()));
}

void GroupSumWindow::RefreshRecord()
{
    runQuery(currentQuery(), SumTitles, QString::fromUtf8(textsOf(m_dimension).error), m_kind->currentText());
}

void GroupSumWindow::PrintRecord()
{
    // Hands over just the report type; the filters on the left page are not read again here.
    printLastRun(textsOf(m_dimension).report);
}

// The check box name is a parameter because the partner window calls it CheckBox1 and the handler
// window btnType. The caller stores the returned pair in its own members.
QueryFilterWindow::FilterPair GroupSumWindow::addInOutTypeFilter(const QString &checkName)
{
    const FilterPair type = addFilter(checkName, QStringLiteral("出入类型"), QStringLiteral("cbbType"), true);
    pickInto(type, FormSeams::PickerKind::InOutType, true);
    return type;
}

// --- per partner ----------------------------------------------------------------

TfrmKhSum::TfrmKhSum(QWidget *parent)
    : GroupSumWindow(Dimension::Partner, parent)
{
    const FilterPair unit = addFilter(QStringLiteral("btnUnit"), QStringLiteral("提/供货方"),
                                      QStringLiteral("cbbUnit"), true);
    btnUnit = unit.check;
    cbbUnit = unit.box;
    pickInto(unit, FormSeams::PickerKind::Partner);
    const FilterPair type = addInOutTypeFilter(QStringLiteral("CheckBox1"));
    CheckBox1 = type.check;
    cbbType = type.box;
    finishLeftPage(QStringLiteral("ComboBox2"), true);
    ComboBox2 = kindSelector();

    QList<GridColumn> columns{textColumn("UnitCode", "往来单位编码", 110), textColumn("TheUnit", "往来单位名称", 200)};
    columns << sumColumns() << textColumn("InOutType", "出入库类型", 100);
    DBGrid->setColumns(columns);
}

SelectBuilder TfrmKhSum::currentQuery() const
{
    StatQueries::Filter f = baseFilter();
    // The box holds the partner as text, while the query filters by code. Without a filter text,
    // unitCode stays unset.
    if (const auto unit = filterText({btnUnit, cbbUnit}, false))
        f.unitCode = StatQueries::partnerCodeOf(*unit);
    f.inOutType = filterText({CheckBox1, cbbType}, false);
    return StatQueries::partnerSum(dm->dialect(), f);
}

// --- per handler ----------------------------------------------------------------

TfrmEmpSum::TfrmEmpSum(QWidget *parent)
    : GroupSumWindow(Dimension::Handler, parent)
{
    const FilterPair man = addFilter(QStringLiteral("btnMan"), QStringLiteral("经手人"), QStringLiteral("cbbMan"),
                                     true);
    btnMan = man.check;
    cbbMan = man.box;
    pickInto(man, FormSeams::PickerKind::Employee);
    const FilterPair type = addInOutTypeFilter(QStringLiteral("btnType"));
    btnType = type.check;
    cbbType = type.box;
    // No option ticked at first: the first run counts every bill.
    finishLeftPage(QStringLiteral("ComboBox1"), false);
    ComboBox1 = kindSelector();

    QList<GridColumn> columns{textColumn("SXMan", "经手人", 120)};
    columns << sumColumns() << textColumn("InoutType", "出入库类型", 100);
    DBGrid->setColumns(columns);
}

SelectBuilder TfrmEmpSum::currentQuery() const
{
    StatQueries::Filter f = baseFilter();
    // The optional is passed on as it is, so a filter without text stays unset in the query's
    // filter.
    f.handler = filterText({btnMan, cbbMan}, false);
    f.inOutType = filterText({btnType, cbbType}, false);
    return StatQueries::handlerSum(dm->dialect(), f);
}

// --- per product ----------------------------------------------------------------

TfrmSpSum::TfrmSpSum(QWidget *parent)
    : GroupSumWindow(Dimension::Product, parent)
{
    const FilterPair code = addFilter(QStringLiteral("btnSpCode"), QStringLiteral("货品编码"),
                                      QStringLiteral("cbbSpCode"), true);
    btnSpCode = code.check;
    cbbSpCode = code.box;
    // No field is named for the code, so the default of pickProduct applies; the name and
    // specification filters below state theirs.
    pickProduct(code);
    const FilterPair name = addFilter(QStringLiteral("btnSpName"), QStringLiteral("货品名称"),
                                      QStringLiteral("cbbSpName"), true);
    btnSpName = name.check;
    cbbSpName = name.box;
    pickProduct(name, QStringLiteral("SpName"));
    const FilterPair kg = addFilter(QStringLiteral("btnSpKg"), QStringLiteral("货品规格"), QStringLiteral("cbbkg"),
                                    true);
    btnSpKg = kg.check;
    cbbkg = kg.box;
    pickProduct(kg, QStringLiteral("SpKg"));
    // In this window cbbType is the kind selector; in the partner and handler windows that name
    // belongs to the in/out type filter.
    finishLeftPage(QStringLiteral("cbbType"), true);
    cbbType = kindSelector();

    QList<GridColumn> columns{textColumn("SpCode", "货品编码", 100), textColumn("SpName", "货品名称", 180),
                              textColumn("SpKg", "规格型号", 120), textColumn("SpDW", "单位", 60)};
    columns << sumColumns();
    DBGrid->setColumns(columns);
}

SelectBuilder TfrmSpSum::currentQuery() const
{
    // This window has no in/out type filter or column, so inOutType stays as baseFilter left it.
    StatQueries::Filter f = baseFilter();
    f.spCode = filterText({btnSpCode, cbbSpCode}, true);
    f.spName = filterText({btnSpName, cbbSpName}, true);
    f.spKg = filterText({btnSpKg, cbbkg}, true);
    return StatQueries::productSum(dm->dialect(), f);
}
