/*
 * Adds a tree of product classes to the general master data list and shows the products of the
 * chosen class beside it. The constructor passes the settings to the base class, then rebuilds the
 * base panel so that tree and grid share a splitter. The first load and each class edit from the
 * context menu go through reloadClasses, which refills the tree and lets tvClassChange fetch the
 * matching rows. While the tree is being filled, a flag keeps its selection signals from starting
 * queries.
 */
#include "masterdata/frmzlsp.h"

#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/tdm.h"
#include "forms/base/classtree.h"
#include "forms/base/datagrid.h"
#include "masterdata/masterqueries.h"

namespace {

// Loading and editing share this one name, so the menu cannot change a different table from the
// one the tree shows.
const QString ClassTable = QStringLiteral("ZlSpClass");

MasterListSettings productList()
{
    MasterListSettings s;
    s.kind = MasterKind::Product;
    s.formName = QStringLiteral("frmZlSp");
    s.caption = QStringLiteral("货品资料管理");
    s.rightsModule = QStringLiteral("mmSpInfo");
    s.codeColumn = QStringLiteral("SpCode");
    s.nameColumn = QStringLiteral("SpName");
    // Null without a data module; the constructor tests for that before it sets the row limit.
    s.dataset = dm ? dm->dsQrySp : nullptr;
    s.columns = {
        {QStringLiteral("SpCode"), QStringLiteral("货品编码"), true, 90},
        {QStringLiteral("SpName"), QStringLiteral("货品名称"), true, 170},
        {QStringLiteral("SpPinPai"), QStringLiteral("商品品牌"), false},
        {QStringLiteral("SpColor"), QStringLiteral("商品颜色"), false},
        {QStringLiteral("SpKg"), QStringLiteral("规格型号"), true, 110},
        {QStringLiteral("SpSn"), QStringLiteral("条形码"), true, 120},
        {QStringLiteral("SpClass"), QStringLiteral("所属类别"), false},
        {QStringLiteral("SpDw"), QStringLiteral("计量单位"), true, 70},
        {QStringLiteral("SpPrice"), QStringLiteral("预设进价"), true, 80},
        {QStringLiteral("SpOutPrice"), QStringLiteral("预设出价"), true, 80},
        {QStringLiteral("SpNote"), QStringLiteral("备注"), true, 150},
        {QStringLiteral("SpCount"), QStringLiteral("库存数量"), false},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), true, 140},
        {QStringLiteral("LastModDate"), QStringLiteral("最后修改时间"), true, 140},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), true, 80},
        {QStringLiteral("SpState"), QStringLiteral("状态"), true, 50},
        {QStringLiteral("SpCosPrice"), QStringLiteral("成本金额"), false},
        {QStringLiteral("SpLow"), QStringLiteral("库存下限"), false},
        {QStringLiteral("SpHi"), QStringLiteral("库存上限"), false},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码"), true, 90},
    };
    // Prices and quantities get different number formats. SpCount, SpLow and SpHi are hidden at
    // first but are given theirs as well, so they read correctly once shown.
    for (GridColumn &c : s.columns) {
        if (c.field == u"SpPrice" || c.field == u"SpOutPrice")
            c.mask = MaskKind::Price;
        else if (c.field == u"SpCount" || c.field == u"SpLow" || c.field == u"SpHi")
            c.mask = MaskKind::Count;
    }
    s.searchFields = {
        {QStringLiteral("SpCode"), QStringLiteral("货品编码")}, {QStringLiteral("SpName"), QStringLiteral("货品名称")},
        {QStringLiteral("SpKg"), QStringLiteral("规格型号")},   {QStringLiteral("SpDW"), QStringLiteral("单位")},
        {QStringLiteral("SpState"), QStringLiteral("状态")},    {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
    };
    // Used by position: four messages for an empty list, the refusal to delete a product in use,
    // and the question before deleting.
    s.texts = {QStringLiteral("当前没有货品记录。"),
               QStringLiteral("当前没有货品记录。"),
               QStringLiteral("当前没有货品记录。"),
               QStringLiteral("当前没有商品记录。"),
               QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"),
               QStringLiteral("是否真的要删除当前选中的货品资料。")};
    return s;
}

} // namespace

TfrmZlSp::TfrmZlSp(QWidget *parent)
    : MasterDataList(productList(), parent)
{
    // The list keeps its limit of 50 rows through every refresh.
    if (dataset())
        dataset()->query().limit(RowLimit);

    tvClass = new QTreeWidget(Panel1);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setMinimumWidth(150);

    // The tree goes left of the grid.
    auto *panelLayout = qobject_cast<QVBoxLayout *>(Panel1->layout());
    // The grid leaves the layout before the splitter takes it over, so that the panel is left with
    // one item, the splitter. This relies on Panel1 having a QVBoxLayout, because the cast gives
    // null for any other kind.
    panelLayout->removeWidget(DBGrid);
    auto *splitter = new QSplitter(Qt::Horizontal, Panel1);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(tvClass);
    splitter->addWidget(DBGrid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 900});
    splitter->setChildrenCollapsible(false);
    panelLayout->addWidget(splitter);

    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    // Creates a menu entry with an object name and returns it for the member. The name is read as
    // Latin-1, so it should be plain ASCII.
    auto entry = [this](const char *name, const QString &caption) {
        QAction *a = pMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    N20 = entry("N20", QStringLiteral("刷新当前类别"));
    pMenu->addSeparator();
    N16 = entry("N16", QStringLiteral("新增同级类别"));
    N18 = entry("N18", QStringLiteral("新增下级类别"));
    N19 = entry("N19", QStringLiteral("修改商品类别"));
    pMenu->addSeparator();
    N17 = entry("N17", QStringLiteral("删除商品类别"));
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area such as the tree reports the position relative to its viewport, so it is
    // mapped from there; mapping from the tree itself would shift the menu by the frame.
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pMenu->popup(tvClass->viewport()->mapToGlobal(pos)); });

    connect(N20, &QAction::triggered, this, &TfrmZlSp::reloadClasses);
    // The tree is read again after the call whether or not a class was added, so it shows what the
    // table holds. The next two entries work the same way.
    connect(N16, &QAction::triggered, this, [this] {
        AddClass(ClassTable, tvClass);
        reloadClasses();
    });
    connect(N18, &QAction::triggered, this, [this] {
        AddSubClass(ClassTable, tvClass);
        reloadClasses();
    });
    connect(N19, &QAction::triggered, this, [this] {
        RenameClass(ClassTable, tvClass);
        reloadClasses();
    });
    connect(N17, &QAction::triggered, this, [this] {
        // Answering no leaves tree, grid and table untouched, with no reload.
        if (!AskYesNo(QStringLiteral("确定要删除选中的分类吗？")))
            return;
        DelClass(ClassTable, QStringLiteral("ZlSpInfo"), tvClass);
        reloadClasses();
    });
    // Only a change of the current node loads rows here. Clicking the current node again does
    // nothing; the refresh entry of the menu serves for that.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_fillingTree)
            tvClassChange();
    });
}

// One call fills both sides, since reloadClasses ends by loading the grid for the node that is
// current after the fill.
void TfrmZlSp::firstLoad()
{
    reloadClasses();
}

void TfrmZlSp::reloadClasses()
{
    m_fillingTree = true;
    LoadClassTree(ClassTable, tvClass);
    m_fillingTree = false;
    // The signals were muted during the fill, so the grid has to be brought into line by hand. The
    // result is one query for the final selection instead of several along the way.
    tvClassChange();
}

void TfrmZlSp::tvClassChange()
{
    QTreeWidgetItem *node = tvClass->currentItem();
    // With no current node, or one without a class record, the list shows products of all classes.
    // The picker differs here: it does nothing when no node is current.
    if (!node || !noteRecordOf(node)) {
        RefreshRecord(WhereCondition());
        return;
    }
    // The filter covers the node and the classes below it, so a product filed in a subclass also
    // appears under its parent.
    RefreshRecord(MasterQueries::classFilter(classSubtreeIds(node)));
}
