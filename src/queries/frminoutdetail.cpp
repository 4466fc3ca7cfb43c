/*
 * Sets up the movement list window and turns its left page into a query. The constructor adds the
 * product filters and audit options and defines the grid, and FormCreate then starts it with the
 * current month. A click on the count button goes to RefreshRecord, which collects the inputs
 * through filter() and runs the resulting statement.
 */
#include "queries/frminoutdetail.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/pickercombobox.h"
#include "queries/statperiods.h"

TfrmInOutDetail::TfrmInOutDetail(QWidget *parent)
    : QueryFilterWindow(QStringLiteral("dsQryInOutDetail"), parent)
{
    setObjectName(QStringLiteral("frmInOutDetail"));
    setWindowTitle(QStringLiteral("货品出入库明细表"));

    // The product picker as for stock-in lines.
    const auto picker = FormSeams::PickerKind::ProductIn;
    // The empty field argument marks the code filter; the name and specification filters below
    // pass SpName and SpKg instead.
    FilterPair code = addProductFilter(QStringLiteral("btnSpCode"), QStringLiteral("货品编码"), QStringLiteral("cbbSpCode"),
                                       QString(), picker);
    btnSpCode = code.check;
    cbbSpCode = code.box;
    FilterPair name = addProductFilter(QStringLiteral("btnSpName"), QStringLiteral("货品名称"), QStringLiteral("cbbSpName"),
                                       QStringLiteral("SpName"), picker);
    btnSpName = name.check;
    cbbSpName = name.box;
    FilterPair kg = addProductFilter(QStringLiteral("btnSpKg"), QStringLiteral("规格型号"), QStringLiteral("cbbSpKg"),
                                     QStringLiteral("SpKg"), picker);
    btnSpKg = kg.check;
    cbbSpKg = kg.box;

    GroupBox1 = addAuditOptions(RadioButton1, RadioButton2, RadioButton3);
    {
        // Keeps the toggled signal of this default from connected slots; the braces end the
        // blocking right after the tick.
        const QSignalBlocker quiet(RadioButton1);
        RadioButton1->setChecked(true);
    }

    QList<GridColumn> columns;
    for (const QString &t : {QStringLiteral("单据编号"), QStringLiteral("业务日期"), QStringLiteral("单据类型"),
                             QStringLiteral("审核状态"), QStringLiteral("库存变动"), QStringLiteral("货品编码"),
                             QStringLiteral("货品名称"), QStringLiteral("出入类型"), QStringLiteral("规格型号")}) {
        // The title doubles as the field name, so the columns of the query must carry exactly
        // these Chinese names. The width and mask tests below compare the same texts.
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
    QueryFilterWindow::FormCreate();
    // The date comes from the data module, not directly from the local clock.
    startWith(StatPeriods::monthOf(dm->today()));
}

// A product filter without text becomes an empty string here, so the query cannot tell an unset
// filter from an empty one.
InOutDetail::Filter TfrmInOutDetail::filter() const
{
    InOutDetail::Filter f;
    f.period = range();
    f.spCode = filterText({btnSpCode, cbbSpCode}, true).value_or(QString());
    f.spName = filterText({btnSpName, cbbSpName}, true).value_or(QString());
    f.spKg = filterText({btnSpKg, cbbSpKg}, true).value_or(QString());
    // With neither of the first two buttons checked the result is All, so RadioButton3 is not
    // asked.
    f.audit = RadioButton1->isChecked()   ? InOutDetail::AuditState::Audited
              : RadioButton2->isChecked() ? InOutDetail::AuditState::Unaudited
                                          : InOutDetail::AuditState::All;
    return f;
}

void TfrmInOutDetail::RefreshRecord()
{
    runQuery(InOutDetail::query(dm->dialect(), filter()), QStringLiteral("库存变动"),
             QStringLiteral("生成货品出入库明细报表错误,请重试："));
}

void TfrmInOutDetail::PrintRecord()
{
    printLastRun(btInOutReport);
}
