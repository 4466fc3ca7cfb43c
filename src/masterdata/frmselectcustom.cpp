/*
 * Offers the partners in use in a grid and hands the chosen one back as text. The constructor
 * gives the base form its table, key column and base condition; each later load adds its own
 * condition through runQuery. The first FormShow fills the grid, a keyword replaces its rows, and
 * a newly entered partner brings the full list back. Callers read the result with GetCusCode once
 * the form has closed.
 */
#include "masterdata/frmselectcustom.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "masterdata/entrydialogs.h"
#include "masterdata/masterqueries.h"

TfrmSelectCustom::TfrmSelectCustom(QWidget *parent)
    : PickerForm(parent)
{
    setObjectName(QStringLiteral("frmSelectCustom"));
    setWindowTitle(QStringLiteral("往来单位选择"));
    setEmptyWarning(QStringLiteral("没有往来单位信息。"));
    setBaseQuery(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), MasterQueries::activePartners());
    gdGrid->setColumns({
        {QStringLiteral("CusCode"), QStringLiteral("客户编码"), true, 90},
        {QStringLiteral("CusName"), QStringLiteral("客户名称"), true, 200},
        {QStringLiteral("CusMan"), QStringLiteral("联系人"), true, 80},
        {QStringLiteral("CusAddr"), QStringLiteral("联系地址"), true, 200},
        {QStringLiteral("CusPhone"), QStringLiteral("联系电话"), true, 125},
        {QStringLiteral("CusEmail"), QStringLiteral("电子邮箱"), true, 150},
        {QStringLiteral("CusUrl"), QStringLiteral("企业网址"), true, 150},
        {QStringLiteral("CusFax"), QStringLiteral("传真号码"), true, 110},
    });

    edtCustom = createSearchBox(QStringLiteral("edtCustom"), KeyHint);
    edtCustom->setMinimumHeight(28);
    btnSelect = createButton(QStringLiteral("btnSelect"), QStringLiteral("确定(&Y)"));
    btnAddUnit = createButton(QStringLiteral("btnAddUnit"), QStringLiteral("新增(&A)"));
    btnClose = createButton(QStringLiteral("btnClose"), QStringLiteral("取消(&C)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtCustom);
    layout->addWidget(gdGrid, 1);
    lblHint = addHintRow(layout, QStringLiteral("双击可选中往来单位信息"), {btnSelect, btnAddUnit, btnClose});
    resize(900, 520);

    connect(btnSelect, &QPushButton::clicked, this, &PickerForm::confirm);
    connect(btnClose, &QPushButton::clicked, this, &PickerForm::cancel);
    connect(btnAddUnit, &QPushButton::clicked, this, &TfrmSelectCustom::btnAddUnitClick);
    setTabOrder(edtCustom, gdGrid);
    gdGrid->setFocus();
}

QString TfrmSelectCustom::GetCusCode() const
{
    // Without this test an empty choice would come back as a lone ")" instead of an empty string.
    if (!hasChoice())
        return QString();
    // Code "K01" with name "Acme" gives "K01)Acme".
    return chosenText(QStringLiteral("CusCode")) + u')' + chosenText(QStringLiteral("CusName"));
}

void TfrmSelectCustom::FormShow()
{
    PickerForm::FormShow();
    // The menu right is read again at each show, so the button follows a change between two uses
    // of the form.
    btnAddUnit->setEnabled(menuEntryEnabled(QStringLiteral("mmCustom")));
    // Only the first show loads; showing the same form again keeps the rows of the last search.
    if (!m_loaded) {
        m_loaded = true;
        LoadPartners();
    }
}

void TfrmSelectCustom::LoadPartners()
{
    runQuery(WhereCondition(), QStringLiteral("获取往来单位资料失败，请重试。"));
}

void TfrmSelectCustom::searchEntered(QLineEdit *box)
{
    const QString key = box->text().trimmed();
    // A blank key leaves the current rows alone; it does not bring back the full list.
    if (key.isEmpty())
        return;
    runQuery(MasterQueries::partnerKeyword(dm ? dm->dialect() : SqlDialect::sqlite(), key));
}

void TfrmSelectCustom::btnAddUnitClick()
{
    // The reload carries no keyword, so an earlier search cannot hide the new partner.
    if (EntryDialogs::open(MasterKind::Partner, otAdd, QString(), this))
        LoadPartners();
}
