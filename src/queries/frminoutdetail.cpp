#include "queries/frminoutdetail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridservices.h"
#include "printing/frmreport.h"

TfrmInOutDetail::TfrmInOutDetail(QWidget *parent)
    : TfrmBaseQueryLeftManager(parent)
{
    setObjectName(QStringLiteral("frmInOutDetail"));
    setWindowTitle(QStringLiteral("货品出入库明细表"));

    m_code = QueryFilters::addRow(this, QStringLiteral("btnSpCode"), QStringLiteral("货品编码"),
                                  QStringLiteral("cbbSpCode"), true);
    m_name = QueryFilters::addRow(this, QStringLiteral("btnSpName"), QStringLiteral("货品名称"),
                                  QStringLiteral("cbbSpName"), true);
    m_kg = QueryFilters::addRow(this, QStringLiteral("btnSpKg"), QStringLiteral("规格型号"), QStringLiteral("cbbSpKg"),
                                true);
    btnSpCode = m_code.check;
    cbbSpCode = m_code.box;
    btnSpName = m_name.check;
    cbbSpName = m_name.box;
    btnSpKg = m_kg.check;
    cbbSpKg = m_kg.box;

    GroupBox1 = new QGroupBox(QStringLiteral("状态选项"), tsLeft);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *states = new QVBoxLayout(GroupBox1);
    RadioButton1 = new QRadioButton(QStringLiteral("统计已审核单据"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("统计未审核单据"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("统计全部单据"), GroupBox1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton3}) {
        states->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { RefreshRecord(); });
    }
    addFilterWidget(GroupBox1);

    QList<GridColumn> columns;
    for (const QString &t : {QStringLiteral("单据编号"), QStringLiteral("业务日期"), QStringLiteral("单据类型"),
                             QStringLiteral("审核状态"), QStringLiteral("库存变动"), QStringLiteral("货品编码"),
                             QStringLiteral("货品名称"), QStringLiteral("出入类型"), QStringLiteral("规格型号")}) {
        GridColumn c(t, t);
        if (t == QStringLiteral("单据编号"))
            c.width = 150;
        if (t == QStringLiteral("货品名称"))
            c.width = 180;
        if (t == QStringLiteral("库存变动"))
            c.mask = MaskKind::Count;
        columns << c;
    }
    DBGrid->setColumns(columns);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

void TfrmInOutDetail::FormCreate()
{
    TfrmBaseQueryLeftManager::FormCreate();
    DBGrid->setDataModel(dm->dsQryInOutDetail);
    QueryFilters::setCurrentMonth(this);
    RefreshRecord();
    QueryFilters::restoreGridLayout(formName(), DBGrid);
}

InOutDetail::Filter TfrmInOutDetail::filter() const
{
    InOutDetail::Filter f;
    f.period = range();
    f.spCode = QueryFilters::value(m_code);
    f.spName = QueryFilters::value(m_name);
    f.spKg = QueryFilters::value(m_kg);
    f.audit = RadioButton1->isChecked()   ? InOutDetail::AuditState::Audited
              : RadioButton2->isChecked() ? InOutDetail::AuditState::Unaudited
                                          : InOutDetail::AuditState::All;
    return f;
}

void TfrmInOutDetail::RefreshRecord()
{
    SharedDataset *ds = dm->dsQryInOutDetail;
    ProcessWait wait(this);
    try {
        ds->close();
        ds->setQuery(InOutDetail::query(dm->dialect(), filter()));
        ds->open();
        DBGridEhSum(DBGrid, QStringLiteral("库存变动"), FooterKind::Sum);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("生成货品出入库明细报表错误,请重试：") + e.message());
    }
}

void TfrmInOutDetail::PrintRecord()
{
    TfrmReport report;
    report.FBeginDate = dDate1->date().startOfDay();
    report.FEndDate = dDate2->date().startOfDay();
    report.ShowReport(btInOutReport, QString());
}
