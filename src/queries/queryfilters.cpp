#include "queries/queryfilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QSqlQuery>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/tdm.h"
#include "forms/base/formseams.h"
#include "forms/base/gridlayout.h"
#include "forms/base/gridservices.h"
#include "forms/base/frmbasequeryleftmanager.h"

namespace QueryFilters {

Row addRow(TfrmBaseQueryLeftManager *window, const QString &checkName, const QString &caption,
           const QString &boxName, bool editable)
{
    auto *line = new QWidget(window->tsLeft);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    Row row;
    row.check = new QCheckBox(caption, line);
    row.check->setObjectName(checkName);
    row.check->setMinimumWidth(84);
    row.box = new QComboBox(line);
    row.box->setObjectName(boxName);
    row.box->setEditable(editable);
    row.box->setEnabled(false);
    row.box->setMinimumContentsLength(8);
    row.box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(row.check);
    layout->addWidget(row.box, 1);
    QObject::connect(row.check, &QCheckBox::toggled, row.box, &QWidget::setEnabled);
    window->addFilterWidget(line);
    return row;
}

QString value(const Row &row)
{
    return row.check->isChecked() ? row.box->currentText().trimmed() : QString();
}

void setChoices(const Row &row, const QStringList &choices)
{
    const QString current = row.box->currentText();
    row.box->clear();
    row.box->addItems(choices);
    if (row.box->isEditable())
        row.box->setEditText(current);
    else
        row.box->setCurrentIndex(-1);
}

static QStringList column(const QString &sql)
{
    QStringList values;
    QSqlQuery q = Sql::exec(dm->ADOCon(), sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QStringList partnerChoices()
{
    return column(QStringLiteral("SELECT CusCode || ')' || COALESCE(CusName, '') FROM ZlCustom ORDER BY CusCode"));
}

QStringList employeeChoices()
{
    return column(QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpName IS NOT NULL ORDER BY EmpCode"));
}

void setCurrentMonth(TfrmBaseQueryLeftManager *window)
{
    const QDate today = dm->today();
    const QDate first(today.year(), today.month(), 1);
    window->dDate1->setDate(first);
    window->dDate2->setDate(first.addMonths(1).addDays(-1));
}

void restoreGridLayout(const QString &formName, DataGrid *grid)
{
    if (GridLayoutFile::load(GridLayoutFile::pathFor(formName)))
        GetDBGridCol(formName, grid);
}

void openBill(const QString &billCode, int billType)
{
    const FormSeams::OpenBillFn &open = FormSeams::openBill();
    if (!open) {
        ShowWarning(NoBillWindowText);
        return;
    }
    open(billCode, billType);
}

} // namespace QueryFilters
