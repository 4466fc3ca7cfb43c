#include "queries/frminoutsum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridservices.h"

namespace {

const QStringList InColumns = {QStringLiteral("入库数量"), QStringLiteral("入库金额"), QStringLiteral("盘点盈亏"),
                               QStringLiteral("入库总数量"), QStringLiteral("入库总金额")};
const QStringList OutColumns = {QStringLiteral("出库数量"), QStringLiteral("出库金额"), QStringLiteral("出库总数量"),
                                QStringLiteral("出库总金额")};

} // namespace

TfrmInOutSum::TfrmInOutSum(QWidget *parent)
    : TfrmBaseQueryLeftManager(parent)
{
    setObjectName(QStringLiteral("frmInOutSum"));
    setWindowTitle(QStringLiteral("商品进出存汇总表"));
    btnPrint->setVisible(false);
    btnView->setVisible(false);

    m_code = QueryFilters::addRow(this, QStringLiteral("btnSpCode"), QStringLiteral("商品编码"),
                                  QStringLiteral("cbbSpCode"), true);
    m_name = QueryFilters::addRow(this, QStringLiteral("btnSpName"), QStringLiteral("商品名称"),
                                  QStringLiteral("cbbSpName"), true);
    m_kg = QueryFilters::addRow(this, QStringLiteral("btnSpKg"), QStringLiteral("规格型号"), QStringLiteral("cbbkg"),
                                true);
    m_color = QueryFilters::addRow(this, QStringLiteral("btnColor"), QStringLiteral("颜色"), QStringLiteral("cbbColor"),
                                   true);
    m_color.check->parentWidget()->setVisible(false);
    btnSpCode = m_code.check;
    cbbSpCode = m_code.box;
    btnSpName = m_name.check;
    cbbSpName = m_name.box;
    btnSpKg = m_kg.check;
    cbbkg = m_kg.box;
    btnColor = m_color.check;
    cbbColor = m_color.box;

    Label3 = new QLabel(QStringLiteral("提示：未审核单据不在汇总范围内"), tsLeft);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: red"));
    Label3->setWordWrap(true);
    addFilterWidget(Label3);

    QList<GridColumn> columns;
    for (const QString &t : {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("规格型号"),
                             QStringLiteral("单位")}) {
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
    TfrmBaseQueryLeftManager::FormCreate();
    DBGrid->setDataModel(dm->dsQryInOutSum);
    QueryFilters::setCurrentMonth(this);
    RefreshRecord();
}

InOutSum::Filter TfrmInOutSum::filter() const
{
    InOutSum::Filter f;
    f.period = range();
    f.spCode = QueryFilters::value(m_code);
    f.spName = QueryFilters::value(m_name);
    f.spKg = QueryFilters::value(m_kg);
    return f;
}

void TfrmInOutSum::RefreshRecord()
{
    SharedDataset *ds = dm->dsQryInOutSum;
    ProcessWait wait(this);
    try {
        ds->close();
        ds->setQuery(InOutSum::query(dm->dialect(), filter()));
        ds->open();
        ds->fetchAll();
        DBGridEhSum(DBGrid,
                    QStringLiteral("入库数量,入库金额,出库数量,出库金额,盘点盈亏,入库总数量,入库总金额,出库总数量,"
                                   "出库总金额,本期库存量"),
                    FooterKind::Sum);
        // A product listed under two names still has one stock.
        const int stock = DBGrid->indexOfField(QStringLiteral("现有库存量"));
        DBGrid->setColumnFooter(stock, FooterKind::StaticText,
                                InOutSum::currentStockTotal(*ds).format(vars().CountSet));
        QueryFilters::restoreGridLayout(formName(), DBGrid);
    } catch (const DbError &e) {
        ShowWarning(QStringLiteral("生成商品进出存汇总表出错,请重试：") + e.message());
    }
}
