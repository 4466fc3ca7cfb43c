/*
 * Shows products in a grid beside a class tree and returns the rows the operator chooses. Tree
 * clicks, keyword searches and new entries all end in RefreshRecord, and each condition replaces
 * the one before, so class and keyword are not combined. ShowSpInfo fills the tree, loads the rows
 * and runs the dialog. PickByBarcode is the short way for scanned codes: it loads the matches
 * first with Preload and opens the dialog only when there are several.
 */
#include "masterdata/frmselectsp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/dberror.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/classtree.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridservices.h"
#include "masterdata/entrydialogs.h"
#include "masterdata/masterqueries.h"

namespace {

// The dialect is looked up at each call and not stored, so a data module created later is used
// from then on. Until then conditions are built for SQLite.
const SqlDialect &dialect()
{
    return dm ? dm->dialect() : SqlDialect::sqlite();
}

// Columns marked false start hidden but stay in the grid's list. The two price columns start
// visible here, yet ShowSpInfo decides about them for each bill kind.
QList<GridColumn> productColumns()
{
    QList<GridColumn> c = {
        {QStringLiteral("SpCode"), QStringLiteral("商品编码"), true, 90},
        {QStringLiteral("SpName"), QStringLiteral("商品名称"), true, 160},
        {QStringLiteral("SpPinPai"), QStringLiteral("品牌"), true, 70},
        {QStringLiteral("SpColor"), QStringLiteral("颜色"), true, 50},
        {QStringLiteral("SpKg"), QStringLiteral("规格型号"), true, 110},
        {QStringLiteral("SpSn"), QStringLiteral("条码"), true, 120},
        {QStringLiteral("SpClass"), QStringLiteral("所属类别"), false},
        {QStringLiteral("SpDw"), QStringLiteral("单位"), true, 50},
        {QStringLiteral("SpPrice"), QStringLiteral("参考入价"), true, 80},
        {QStringLiteral("SpOutPrice"), QStringLiteral("参考出价"), true, 80},
        {QStringLiteral("SpNote"), QStringLiteral("备注"), false},
        {QStringLiteral("SpCount"), QStringLiteral("库存数量"), true, 80},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), true, 140},
        {QStringLiteral("LastModDate"), QStringLiteral("最后修改时间"), true, 140},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), false},
        {QStringLiteral("SpState"), QStringLiteral("状态"), true, 50},
        {QStringLiteral("SpCosPrice"), QStringLiteral("成本金额"), false},
        {QStringLiteral("SpCosQty"), QStringLiteral("成本数量"), false},
        {QStringLiteral("SpLow"), QStringLiteral("库存下限"), true, 70},
        {QStringLiteral("SpHi"), QStringLiteral("库存上限"), true, 70},
    };
    // Masks and colours are set by field name after the list is built, so a field renamed above
    // must be renamed here too, or it silently loses its format.
    for (GridColumn &col : c) {
        if (col.field == u"SpPrice" || col.field == u"SpOutPrice")
            col.mask = MaskKind::Price;
        if (col.field == u"SpCount") {
            col.mask = MaskKind::Count;
            col.foreground = QColor(Qt::darkBlue);
            col.bold = true;
        }
    }
    return c;
}

} // namespace

TfrmSelectSp::TfrmSelectSp(QWidget *parent)
    : PickerForm(parent)
{
    setObjectName(QStringLiteral("frmSelectSp"));
    setWindowTitle(QStringLiteral("商品选择"));
    setEmptyWarning(QStringLiteral("没有商品信息。"));
    setMultipleChoice(true);
    setBaseQuery(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), MasterQueries::activeProducts());
    gdGrid->setColumns(productColumns());
    // The column to sum is given by its title, not its field name, so this text must stay equal to
    // the title of SpCount in productColumns.
    DBGridEhSum(gdGrid, QStringLiteral("库存数量"), FooterKind::Sum);

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setMinimumWidth(160);

    edtSpKey = createSearchBox(QStringLiteral("edtSpKey"), KeyHint);
    QFont keyFont = edtSpKey->font();
    keyFont.setPointSize(keyFont.pointSize() + 3);
    edtSpKey->setFont(keyFont);
    edtSpKey->setMinimumHeight(32);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(edtSpKey);
    rightLayout->addWidget(gdGrid, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tvClass);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 820});
    // Neither the tree nor the grid can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    btnAddSp = createButton(QStringLiteral("btnAddSp"), QStringLiteral("新商品录入(&A)"));
    btnSelect = createButton(QStringLiteral("btnSelect"), QStringLiteral("确定(&Y)"));
    btnOut = createButton(QStringLiteral("btnOut"), QStringLiteral("取消(&E)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    lblHint = addHintRow(layout, QStringLiteral("双击可选中商品信息"), {btnAddSp, btnSelect, btnOut});
    resize(1100, 620);

    btnAddSp->setEnabled(menuEntryEnabled(QStringLiteral("mmSpInfo")));
    connect(btnSelect, &QPushButton::clicked, this, &PickerForm::confirm);
    connect(btnOut, &QPushButton::clicked, this, &PickerForm::cancel);
    connect(btnAddSp, &QPushButton::clicked, this, &TfrmSelectSp::btnAddSpClick);
    // This signal covers moves by keyboard as well as by mouse. Filling the tree can raise it too,
    // hence the test of the flag.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_fillingTree)
            tvClassChange();
    });
    // A click on the node that is already current does not change the current item. This second
    // signal lets the operator go back from a keyword search to that class.
    connect(tvClass, &QTreeWidget::itemClicked, this, [this] {
        if (!m_fillingTree)
            tvClassChange();
    });
    setTabOrder(edtSpKey, gdGrid);
    gdGrid->setFocus();
}

void TfrmSelectSp::ShowSpInfo(const QString &Kind)
{
    // The flag mutes both tree handlers while the nodes are replaced; without it the fill could
    // start queries for half-built selections.
    m_fillingTree = true;
    LoadClassTree(QStringLiteral("ZlSpClass"), tvClass);
    m_fillingTree = false;
    // Rows loaded by Preload must survive until the dialog opens, so the default load is skipped
    // for them. A later tree click or search still replaces them.
    if (!bIsSnScan)
        RefreshRecord(WhereCondition());
    restoreLayout();
    // Runs after restoreLayout so that the bill kind has the last word on which price is visible.
    showPriceColumns(Kind);
    gdGrid->setFocus();
    exec();
}

bool TfrmSelectSp::RefreshRecord(const WhereCondition &Where)
{
    return runQuery(Where);
}

int TfrmSelectSp::Preload(const WhereCondition &condition)
{
    loadOwn(condition);
    // Set only after loadOwn has returned. If it throws, the flag keeps its value and a later
    // ShowSpInfo still does its normal load.
    bIsSnScan = true;
    return data()->recordCount();
}

// One match gives found 1 and its record with no dialog. Three matches give found 3 and open the
// picker; if the operator leaves it, found stays 3 and product stays empty, so callers must test
// product as well as found. A DbError from Preload passes through to the caller.
TfrmSelectSp::BarcodeResult TfrmSelectSp::PickByBarcode(const QString &barcode, const QString &Kind, QWidget *parent)
{
    BarcodeResult result;
    // A blank scan returns found 0 without touching the database.
    if (barcode.trimmed().isEmpty())
        return result;
    TfrmSelectSp picker(parent);
    result.found = picker.Preload(MasterQueries::barcode(dm ? dm->dialect() : SqlDialect::sqlite(), barcode));
    if (result.found == 1) {
        result.product = picker.data()->record(0);
    } else if (result.found > 1) {
        // Only the first chosen row is returned, so choosing several must be switched off before
        // the dialog opens.
        picker.setMultipleChoice(false);
        picker.ShowSpInfo(Kind);
        if (picker.hasChoice())
            result.product = picker.chosenRows().first();
    }
    return result;
}

void TfrmSelectSp::searchEntered(QLineEdit *box)
{
    const QString key = box->text().trimmed();
    // A blank key keeps the rows that are shown.
    if (key.isEmpty())
        return;
    RefreshRecord(MasterQueries::productKeyword(dialect(), key));
}

void TfrmSelectSp::tvClassChange()
{
    QTreeWidgetItem *node = tvClass->currentItem();
    if (!node || node->text(0).isEmpty())
        return;
    // A node without a class record stands for no particular class, so all products in use are
    // loaded.
    if (!noteRecordOf(node)) {
        RefreshRecord(WhereCondition());
        return;
    }
    // The ids come from the whole subtree, so choosing a parent class also shows products filed
    // under its subclasses.
    RefreshRecord(MasterQueries::classFilter(classSubtreeIds(node)));
}

void TfrmSelectSp::showPriceColumns(const QString &kind)
{
    // Case and outer spaces do not matter: " sx " becomes "SX", which shows SpOutPrice and hides
    // SpPrice. Both columns are set each time, so an unknown kind hides both whatever the restored
    // layout showed.
    const QString k = kind.trimmed().toUpper();
    const bool out = k == u"SX" || k == u"CK";
    const bool in = k == u"JH" || k == u"RK";
    gdGrid->setColumnVisibleAt(gdGrid->indexOfField(QStringLiteral("SpPrice")), in);
    gdGrid->setColumnVisibleAt(gdGrid->indexOfField(QStringLiteral("SpOutPrice")), out);
}

void TfrmSelectSp::btnAddSpClick()
{
    // Afterwards every product in use, whatever class or keyword was active.
    if (EntryDialogs::open(MasterKind::Product, otAdd, QString(), this))
        RefreshRecord(WhereCondition());
}
