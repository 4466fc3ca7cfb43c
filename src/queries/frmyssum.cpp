#include "queries/frmyssum.h"

#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridservices.h"
#include "printing/frmreport.h"
#include "queries/queryfilters.h"

TfrmYsSum::TfrmYsSum(QWidget *parent)
    : TfrmBaseQueryLeftManager(parent)
{
    setObjectName(QStringLiteral("frmYsSum"));
    setWindowTitle(QStringLiteral("应收客户账款总帐"));
    btnView->setVisible(false);

    QList<GridColumn> columns = {GridColumn(QStringLiteral("UnitCODE"), QStringLiteral("客户编码")),
                                 GridColumn(QStringLiteral("TheUnit"), QStringLiteral("客户名称"), true, 200)};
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
    TfrmBaseQueryLeftManager::FormCreate();
    DBGrid->setDataModel(dm->dsQryYsSum);
    QueryFilters::setCurrentMonth(this);
    RefreshRecord();
    QueryFilters::restoreGridLayout(formName(), DBGrid);
}

void TfrmYsSum::RefreshRecord()
{
    SharedDataset *ds = dm->dsQryYsSum;
    ProcessWait wait(this);
    try {
        ds->close();
        ds->setQuery(YsSum::query(dm->dialect(), YsSum::Dates::period(dDate1->date(), dDate2->date())));
        ds->open();
        DBGridEhSum(DBGrid, QStringLiteral("应收款总金额,已收款总金额,本期应收余额"), FooterKind::Sum);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("统计应收客户账款总帐发生错误：") + e.message());
    }
}

void TfrmYsSum::PrintRecord()
{
    TfrmReport report;
    report.ShowReport(btYsSum, QString());
}
