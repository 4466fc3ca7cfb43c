/*
 * Shows the product stock in one grid fed by the shared dataset dsQryViewStock. Class choice,
 * field search and refresh all end in RefreshStock, which starts from the same base statement and
 * takes at most one condition from its caller, so a new request replaces the former one instead of
 * narrowing it. The constructor builds the widgets; FormCreate then binds the dataset, loads the
 * tree and runs the first query. Row colours are worked out from the dataset, the warning inputs
 * and the program settings, without a query. The recounts work on the database and leave the
 * listed rows unchanged until the next refresh.
 */
#include "queries/frmviewstock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/classtree.h"
#include "forms/base/datagrid.h"
#include "forms/base/formtools.h"
#include "printing/frmreport.h"
#include "queries/queryfilters.h"
#include "queries/queryrun.h"
#include "queries/stockrecount.h"

namespace {

// Inserts the button directly in front of `before`, so two calls with the same `before` keep their
// order: ToolButton2, ToolButton3, then btnClose. The bar must have a box layout, because the cast
// result is used directly.
QToolButton *insertToolButton(QFrame *bar, QToolButton *before, const QString &name, const QString &caption,
                              const QStringList &icons)
{
    QToolButton *b = FormTools::makeToolButton(bar, name, caption, QString(), icons);
    auto *layout = qobject_cast<QBoxLayout *>(bar->layout());
    layout->insertWidget(layout->indexOf(before), b);
    return b;
}

// Default leaves the switch and gives an invalid QColor, which is not the same as Black. Green is
// the dark shade, as Qt::green is the bright 0, 255, 0.
QColor colourOf(ViewStock::RowColour colour)
{
    switch (colour) {
    case ViewStock::RowColour::Black:
        return Qt::black;
    case ViewStock::RowColour::Red:
        return Qt::red;
    case ViewStock::RowColour::Blue:
        return Qt::blue;
    case ViewStock::RowColour::Green:
        return QColor(0, 128, 0);
    case ViewStock::RowColour::Default:
        break;
    }
    return {};
}

} // namespace

TfrmViewStock::TfrmViewStock(QWidget *parent)
    : TfrmBaseQueryNotLeftManager(parent)
{
    setObjectName(QStringLiteral("frmViewStock"));
    setWindowTitle(QStringLiteral("查看商品库存"));

    btnView->setVisible(false);
    btnView->setEnabled(false);
    ToolButton2 = insertToolButton(ttBar, btnClose, QStringLiteral("ToolButton2"), QStringLiteral("核算库存"),
                                   {QStringLiteral("accessories-calculator"), QStringLiteral("view-refresh")});
    ToolButton3 = insertToolButton(ttBar, btnClose, QStringLiteral("ToolButton3"), QStringLiteral("核算成本"),
                                   {QStringLiteral("accessories-calculator"), QStringLiteral("view-refresh")});

    // Left: the class tree; right: search and warning above the grid.
    mainLayout()->removeWidget(Panel1);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    pgLeft = new QTabWidget(splitter);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    pgLeft->setMinimumWidth(180);
    tsLeft = new QWidget(pgLeft);
    tsLeft->setObjectName(QStringLiteral("tsLeft"));
    pgLeft->addTab(tsLeft, QStringLiteral("信息查询"));
    auto *treeLayout = new QVBoxLayout(tsLeft);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    tvSpClass = new QTreeWidget(tsLeft);
    tvSpClass->setObjectName(QStringLiteral("tvSpClass"));
    tvSpClass->setHeaderHidden(true);
    treeLayout->addWidget(tvSpClass);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);

    auto *search = new QHBoxLayout;
    search->setContentsMargins(6, 4, 6, 0);
    auto *fieldLabel = new QLabel(QStringLiteral("查询字段 "), right);
    cbbField = new QComboBox(right);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->addItems({QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("规格型号"),
                        QStringLiteral("计量单位")});
    // No field is preselected, so currentText() is empty until the user picks one; btnSearchClick
    // asks for a field when it gets no column.
    cbbField->setCurrentIndex(-1);
    cbbField->setMinimumContentsLength(6);
    fieldLabel->setBuddy(cbbField);
    auto *keyLabel = new QLabel(QStringLiteral("查询内容"), right);
    edtKey = new QLineEdit(right);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    keyLabel->setBuddy(edtKey);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), right);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), right);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // In a dialog an auto-default button can also answer Enter, which already starts the search
    // through returnPressed of edtKey.
    btnSearch->setAutoDefault(false);
    search->addWidget(fieldLabel);
    search->addWidget(cbbField);
    search->addSpacing(8);
    search->addWidget(keyLabel);
    search->addWidget(edtKey, 1);
    search->addWidget(cbxLike);
    search->addWidget(btnSearch);
    rightLayout->addLayout(search);

    auto *warning = new QHBoxLayout;
    warning->setContentsMargins(6, 0, 6, 0);
    btnCheckCount = new QCheckBox(QStringLiteral("启用库存报警，当库存数量小于"), right);
    btnCheckCount->setObjectName(QStringLiteral("btnCheckCount"));
    edtCount = new QLineEdit(right);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    edtCount->setMaximumWidth(90);
    // Digits and the decimal point only; a text that is still no number
    // simply colours nothing.
    edtCount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edtCount));
    Label3 = new QLabel(QStringLiteral("时用红色来显示该记录"), right);
    Label3->setObjectName(QStringLiteral("Label3"));
    warning->addWidget(btnCheckCount);
    warning->addWidget(edtCount);
    warning->addWidget(Label3);
    warning->addStretch(1);
    rightLayout->addLayout(warning);

    // Panel1 left the main layout above but kept its old parent. It is the only item here with a
    // stretch factor, so it takes the spare height below the two input rows.
    Panel1->setParent(right);
    rightLayout->addWidget(Panel1, 1);
    splitter->addWidget(pgLeft);
    splitter->addWidget(right);
    // When the window is resized the tree keeps its width and the right side takes the difference.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 900});
    mainLayout()->addWidget(splitter, 1);

    // One string serves as both field and title, because the statement's columns carry these
    // names. Renaming one means changing it here, in the column list in RefreshStock and in the
    // lookups by name in rowColourOf and PrintRecord.
    QList<GridColumn> columns;
    const QStringList titles = {QStringLiteral("货品编码"),   QStringLiteral("货品名称"),   QStringLiteral("规格型号"),
                                QStringLiteral("单位"),       QStringLiteral("成本均价"),   QStringLiteral("库存金额"),
                                QStringLiteral("条码"),       QStringLiteral("参考入库价"), QStringLiteral("参考出库价"),
                                QStringLiteral("库存数量"),   QStringLiteral("备注")};
    for (const QString &t : titles) {
        GridColumn c(t, t);
        if (t == QStringLiteral("货品名称"))
            c.width = 200;
        if (t == QStringLiteral("库存数量") || t == QStringLiteral("成本均价") || t == QStringLiteral("库存金额"))
            c.mask = MaskKind::Count;
        columns << c;
    }
    // Both limits are hidden columns; rowColourOf reads them from the dataset, not from the grid.
    columns << GridColumn(QStringLiteral("库存上限"), QStringLiteral("库存上限"), false)
            << GridColumn(QStringLiteral("库存下限"), QStringLiteral("库存下限"), false);
    DBGrid->setColumns(columns);
    DBGrid->setRowTextColour([this](int row) { return colourOf(rowColourOf(row)); });

    connect(btnSearch, &QPushButton::clicked, this, &TfrmViewStock::btnSearchClick);
    connect(edtKey, &QLineEdit::returnPressed, this, &TfrmViewStock::btnSearchClick);
    TfrmBase::setHandlesEnter(edtKey);
    connect(ToolButton2, &QToolButton::clicked, this, &TfrmViewStock::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TfrmViewStock::ToolButton3Click);
    // clicked and textEdited fire only on user input. Code that sets the box or the text itself
    // must call warningChanged, or the flag and the painted rows stay as they were.
    connect(btnCheckCount, &QCheckBox::clicked, this, &TfrmViewStock::warningChanged);
    connect(edtCount, &QLineEdit::textEdited, this, &TfrmViewStock::warningChanged);
}

void TfrmViewStock::FormCreate()
{
    TfrmBaseQueryNotLeftManager::FormCreate();
    IsShowWarning = btnCheckCount->isChecked();
    DBGrid->setDataModel(dm->dsQryViewStock);
    LoadClassTree(QStringLiteral("ZlSpClass"), tvSpClass);
    // Connected only after the tree is loaded, so a current item set during loading does not start
    // a query.
    connect(tvSpClass, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { tvSpClassChange(item); });
    // Runs the first query exactly once; with no current item it lists all products.
    tvSpClassChange(tvSpClass->currentItem());
}

void TfrmViewStock::FormShow()
{
    TfrmBaseQueryNotLeftManager::FormShow();
    QueryFilters::restoreGridLayout(formName(), DBGrid);
}

// The condition is applied to the builder before the statement runs, within this call. An empty
// function means no condition.
void TfrmViewStock::RefreshStock(const Condition &condition)
{
    SelectBuilder q = ViewStock::query(dm->dialect());
    if (condition)
        condition(q);
    // Applies to every path, class and search included: any value other than 0 adds the zero stock
    // condition to the caller's own.
    if (vars().ShowZero != 0)
        ViewStock::hideZeroStock(q);
    QueryRun::run(*this, dm->dsQryViewStock, q,
                  {QStringLiteral("成本均价,库存金额,库存数量"), QStringLiteral("读取库存数据出错："), true, {}});
}

void TfrmViewStock::RefreshRecord()
{
    // The empty braces make an empty Condition. The tree selection and the search text stay on
    // screen but do not limit this list.
    RefreshStock({});
}

// No item or a top-level item lists all products. Any deeper item filters by the ids of its
// subtree: with root > A > A1, choosing A covers A and A1, while choosing root sets no filter at
// all.
void TfrmViewStock::tvSpClassChange(QTreeWidgetItem *item)
{
    if (!item || !item->parent()) {
        RefreshStock({});
        return;
    }
    const QList<int> ids = classSubtreeIds(item);
    RefreshStock([ids](SelectBuilder &q) { ViewStock::filterClasses(q, ids); });
}

// The blank text is tested before the field, so clearing the text and pressing Enter lists
// everything even when no field is chosen. Surrounding blanks are dropped: "  12 " searches for
// "12".
void TfrmViewStock::btnSearchClick()
{
    const QString key = edtKey->text().trimmed();
    if (key.isEmpty()) {
        RefreshStock({});
        return;
    }
    const QString column = ViewStock::searchColumn(cbbField->currentText());
    if (column.isEmpty()) {
        ShowTip(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    const bool exact = cbxLike->isChecked();
    RefreshStock([column, key, exact](SelectBuilder &q) {
        ViewStock::filterSearch(q, dm->dialect(), column, key, exact);
    });
}

// A repaint is enough, because rowColourOf reads the threshold text afresh on each call and the
// rows themselves do not change.
void TfrmViewStock::warningChanged()
{
    IsShowWarning = btnCheckCount->isChecked();
    DBGrid->viewport()->update();
}

// The row counts in the dataset, and a row outside it or a missing data module gives Default. The
// threshold goes on as raw text, since the validator also lets through an empty text or "1.2.3".
// ShowBlue and ShowGreen count only when exactly 1, whereas ShowZero acts on any value but 0.
ViewStock::RowColour TfrmViewStock::rowColourOf(int row) const
{
    const SharedDataset *ds = dm ? dm->dsQryViewStock : nullptr;
    if (!ds || row < 0 || row >= ds->rowCount())
        return ViewStock::RowColour::Default;
    ViewStock::Colouring colouring;
    colouring.warning = IsShowWarning;
    colouring.thresholdText = edtCount->text();
    colouring.showBlue = vars().ShowBlue == 1;
    colouring.showGreen = vars().ShowGreen == 1;
    return ViewStock::rowColour(colouring, Money::fromVariant(ds->value(row, QStringLiteral("库存数量"))),
                                Money::fromVariant(ds->value(row, QStringLiteral("库存上限"))),
                                Money::fromVariant(ds->value(row, QStringLiteral("库存下限"))));
}

// A blank product code in the current row is taken as nothing to print, and the method returns
// without a message.
void TfrmViewStock::PrintRecord()
{
    if (DBGrid->currentValue(QStringLiteral("货品编码")).toString().trimmed().isEmpty())
        return;
    TfrmReport report;
    report.ShowReport(btViewStock, QString());
}

// The wait object lives inside the try block, so it is destroyed before either message appears, on
// success and on failure alike. Success means that no DbError was thrown: the number returned by
// work() is ignored, so 0 also ends in the done tip. Other exception types pass through to the
// caller.
void TfrmViewStock::recount(const QString &waitText, const std::function<int()> &work, const QString &done,
                            const QString &failed)
{
    try {
        ProcessWait wait(this, waitText);
        work();
    } catch (const DbError &e) {
        ShowWarning(failed + e.message());
        return;
    }
    ShowTip(done);
}

void TfrmViewStock::ToolButton2Click()
{
    // dm->ADOCon() is called inside the lambda, hence within the try block of recount, so a
    // DbError raised there would be reported in the same way.
    recount(QStringLiteral("正在核算库存，请稍后...因计算机环境因素影响，需少许时间。"),
            [] { return StockRecount::recountStock(dm->ADOCon()); },
            QStringLiteral("核算库存成功，请点击本窗口的刷新按钮查看最新库存状态。"), QStringLiteral("核算失败。"));
}

void TfrmViewStock::ToolButton3Click()
{
    recount(QStringLiteral("正在计算平均成本，请稍后... 因计算机环境因素影响，需少许时间。"),
            [] { return StockRecount::recountCost(dm->ADOCon()); },
            QStringLiteral("核算平均成本完成。请在本窗口中点击刷新按钮查看最新库存状态。"), QStringLiteral("核算失败："));
}
