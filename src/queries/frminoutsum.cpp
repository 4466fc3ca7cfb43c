/*
 * Sets up the stock summary per product and runs it. The constructor adds the product filters, a
 * note that unaudited bills are left out, and a grid whose masks and colours follow from the
 * column titles. RefreshRecord passes the filter to the query and adds a finish step that sets the
 * footer of the current stock column, which the ordinary sums leave out.
 */
#include "queries/frminoutsum.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/pickercombobox.h"
#include "queries/queryfilters.h"
#include "queries/statperiods.h"

namespace {

// Titles whose columns get the stock-in background. The count difference belongs to this group
// although it stands after the stock-out columns in the grid. A title must match the grid's list
// exactly, or its column stays without the tint.
const QStringList InColumns = {QStringLiteral("入库数量"), QStringLiteral("入库金额"), QStringLiteral("盘点盈亏"),
                               QStringLiteral("入库总数量"), QStringLiteral("入库总金额")};
const QStringList OutColumns = {QStringLiteral("出库数量"), QStringLiteral("出库金额"), QStringLiteral("出库总数量"),
                                QStringLiteral("出库总金额")};

} // namespace

TfrmInOutSum::TfrmInOutSum(QWidget *parent)
    : QueryFilterWindow(QStringLiteral("dsQryInOutSum"), parent)
{
    setObjectName(QStringLiteral("frmInOutSum"));
    setWindowTitle(QStringLiteral("商品进出存汇总表"));
    // The class has no PrintRecord of its own, and neither the print nor the view button is shown.
    btnPrint->setVisible(false);
    btnView->setVisible(false);

    // The product picker as for stock-out lines.
    const auto picker = FormSeams::PickerKind::Product;
    FilterPair code = addProductFilter(QStringLiteral("btnSpCode"), QStringLiteral("商品编码"), QStringLiteral("cbbSpCode"),
                                       QString(), picker);
    btnSpCode = code.check;
    cbbSpCode = code.box;
    FilterPair name = addProductFilter(QStringLiteral("btnSpName"), QStringLiteral("商品名称"), QStringLiteral("cbbSpName"),
                                       QStringLiteral("SpName"), picker);
    btnSpName = name.check;
    cbbSpName = name.box;
    FilterPair kg = addProductFilter(QStringLiteral("btnSpKg"), QStringLiteral("规格型号"), QStringLiteral("cbbkg"),
                                     QStringLiteral("SpKg"), picker);
    btnSpKg = kg.check;
    cbbkg = kg.box;
    FilterPair color = addFilter(QStringLiteral("btnColor"), QStringLiteral("颜色"), QStringLiteral("cbbColor"), true);
    btnColor = color.check;
    cbbColor = color.box;
    btnColor->setVisible(false);
    cbbColor->setVisible(false);

    Label3 = new QLabel(QStringLiteral("提示：未审核单据不在汇总范围内"), tsLeft);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: red"));
    Label3->setWordWrap(true);
    addFilterWidget(Label3);

    QList<GridColumn> columns;
    for (const QString &t : {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("规格型号"),
                             QStringLiteral("单位")}) {
        // Field name and title are the same text, so the query has to name its columns in these
        // words.
        GridColumn c(t, t);
        if (t == QStringLiteral("商品名称"))
            c.width = 180;
        columns << c;
    }
    const QStringList numbers = {QStringLiteral("入库数量"),   QStringLiteral("入库金额"),   QStringLiteral("出库数量"),
                                 QStringLiteral("出库金额"),   QStringLiteral("盘点盈亏"),   QStringLiteral("入库总数量"),
                                 QStringLiteral("入库总金额"), QStringLiteral("出库总数量"), QStringLiteral("出库总金额"),
                                 QStringLiteral("本期库存量"), QStringLiteral("现有库存量")};
    for (const QString &t : numbers) {
        GridColumn c(t, t);
        // The mask follows from the title: 入库总金额 contains 金额 and gets the money mask, while 盘点盈亏
        // does not and gets the count mask. A new amount column needs 金额 in its title for this to
        // work.
        c.mask = t.contains(QStringLiteral("金额")) ? MaskKind::Money : MaskKind::Count;
        if (InColumns.contains(t))
            c.background = QColor(221, 255, 238);
        if (OutColumns.contains(t))
            c.background = QColor(255, 255, 217);
        if (t == QStringLiteral("本期库存量") || t == QStringLiteral("现有库存量"))
            c.titleColor = Qt::red;
        columns << c;
    }
    DBGrid->setColumns(columns);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

void TfrmInOutSum::FormCreate()
{
    QueryFilterWindow::FormCreate();
    startWith(StatPeriods::monthOf(dm->today()));
}

// Filters without text are passed as empty strings. The hidden colour filter is not read, and
// there is no audit choice to pass on.
InOutSum::Filter TfrmInOutSum::filter() const
{
    InOutSum::Filter f;
    f.period = range();
    f.spCode = filterText({btnSpCode, cbbSpCode}, true).value_or(QString());
    f.spName = filterText({btnSpName, cbbSpName}, true).value_or(QString());
    f.spKg = filterText({btnSpKg, cbbkg}, true).value_or(QString());
    return f;
}

void TfrmInOutSum::RefreshRecord()
{
    QueryRun::Options options;
    // 现有库存量 is missing here on purpose: its footer is set in the finish step below. A plain sum
    // would count a stock of 10 twice, as 20, if the product stands in two rows.
    options.sumTitles = QStringLiteral("入库数量,入库金额,出库数量,出库金额,盘点盈亏,入库总数量,入库总金额,出库总数量,"
                                       "出库总金额,本期库存量");
    options.errorText = QStringLiteral("生成商品进出存汇总表出错,请重试：");
    options.errorAsWarning = true;
    // The total is computed from the dataset, so the rows are fetched completely before it. The
    // lambda captures this, so the window must still exist when it runs.
    options.finish = [this](SharedDataset &ds) {
        // A product listed under two names still has one stock.
        ds.fetchAll();
        const int stock = DBGrid->indexOfField(QStringLiteral("现有库存量"));
        // Stored as fixed text in the count format, so it holds the value of this run and the grid
        // does not add it up itself.
        DBGrid->setColumnFooter(stock, FooterKind::StaticText, InOutSum::currentStockTotal(ds).format(vars().CountSet));
        QueryFilters::restoreGridLayout(formName(), DBGrid);
    };
    runQuery(InOutSum::query(dm->dialect(), filter()), options);
}
