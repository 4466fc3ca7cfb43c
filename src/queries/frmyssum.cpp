/*
 * Shows receivable totals per customer for a date range, starting with the month of today's date.
 * The count button and RefreshRecord share one path, which builds the statement from the two date
 * boxes and hands it to runQuery.
 */
#include "queries/frmyssum.h"

#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>

#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "printing/frmreport.h"
#include "queries/statperiods.h"

TfrmYsSum::TfrmYsSum(QWidget *parent)
    : QueryFilterWindow(QStringLiteral("dsQryYsSum"), parent)
{
    setObjectName(QStringLiteral("frmYsSum"));
    setWindowTitle(QStringLiteral("应收客户账款总帐"));
    btnView->setVisible(false);

    QList<GridColumn> columns = {GridColumn(QStringLiteral("UnitCODE"), QStringLiteral("客户编码")),
                                 GridColumn(QStringLiteral("TheUnit"), QStringLiteral("客户名称"), true, 200)};
    // The three amounts share width and Money mask, so a further amount needs one more pair here
    // and its title in RefreshRecord.
    for (const auto &[field, title] : {std::pair{QStringLiteral("BillMoney"), QStringLiteral("应收款总金额")},
                                       std::pair{QStringLiteral("GetedMoney"), QStringLiteral("已收款总金额")},
                                       std::pair{QStringLiteral("NoGetMoney"), QStringLiteral("本期应收余额")}}) {
        GridColumn c(field, title, true, 110);
        c.mask = MaskKind::Money;
        columns << c;
    }
    DBGrid->setColumns(columns);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
}

void TfrmYsSum::FormCreate()
{
    QueryFilterWindow::FormCreate();
    startWith(StatPeriods::monthOf(dm->today()));
}

void TfrmYsSum::RefreshRecord()
{
    // The dates are read at each run, so an edited range takes effect only with the next count.
    // The summed columns are named by title: 本期应收余额 is NoGetMoney.
    runQuery(YsSum::query(dm->dialect(), YsSum::Dates::period(dDate1->date(), dDate2->date())),
             QStringLiteral("应收款总金额,已收款总金额,本期应收余额"), QStringLiteral("统计应收客户账款总帐发生错误："));
}

void TfrmYsSum::PrintRecord()
{
    TfrmReport report;
    report.ShowReport(btYsSum, QString());
}
