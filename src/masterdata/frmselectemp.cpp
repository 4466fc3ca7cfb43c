/*
 * Lets the operator pick an employee from those at work, narrowed by a key looked up in one
 * selectable field. The first FormShow loads the whole list through the base form's query. The
 * find button and Enter in the key box both end in btnFindClick, which checks the input before it
 * replaces the rows. An event filter on the field box makes Enter move on to the key box, so a
 * search can be done from the keyboard alone.
 */
#include "masterdata/frmselectemp.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/tdm.h"
#include "forms/base/choicecombobox.h"
#include "forms/base/datagrid.h"
#include "masterdata/entrydialogs.h"
#include "masterdata/masterqueries.h"

TfrmSelectEmp::TfrmSelectEmp(QWidget *parent)
    : PickerForm(parent)
{
    setObjectName(QStringLiteral("frmSelectEmp"));
    setWindowTitle(QStringLiteral("员工选择"));
    setEmptyWarning(QStringLiteral("没有经手人信息。"));
    setBaseQuery(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), MasterQueries::activeEmployees());
    gdGrid->setColumns({
        {QStringLiteral("EmpCode"), QStringLiteral("工号"), true, 80},
        {QStringLiteral("EmpName"), QStringLiteral("姓名"), true, 100},
        {QStringLiteral("EmpSex"), QStringLiteral("性别"), true, 50},
        {QStringLiteral("EmpPhone"), QStringLiteral("联系电话"), true, 120},
        {QStringLiteral("EmpAddr"), QStringLiteral("联系地址"), true, 200},
        {QStringLiteral("EmpInDate"), QStringLiteral("入职日期"), true, 100},
        {QStringLiteral("EmpNote"), QStringLiteral("描述"), true, 160},
    });

    auto *fieldLabel = new QLabel(QStringLiteral("查询字段： "), this);
    cbbField = new ChoiceComboBox(this);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    // The captions also serve as keys: btnFindClick passes the displayed text to employeeField, so
    // the box must show exactly the captions that MasterQueries knows.
    for (const MasterQueries::FieldChoice &f : MasterQueries::employeeSearchFields())
        cbbField->addItem(f.caption);
    cbbField->setCurrentIndex(0);
    cbbField->setMinimumWidth(110);
    setHandlesEnter(cbbField);
    // Key presses in the field box reach eventFilter only because of this call.
    cbbField->installEventFilter(this);
    auto *keyLabel = new QLabel(QStringLiteral("关键字"), this);
    edtCustom = createSearchBox(QStringLiteral("edtCustom"), QString());
    edtCustom->setMinimumWidth(200);
    keyLabel->setBuddy(edtCustom);
    btnFind = createButton(QStringLiteral("btnFind"), QStringLiteral("查询(&F)"));

    auto *search = new QHBoxLayout;
    search->addWidget(fieldLabel);
    search->addWidget(cbbField);
    search->addSpacing(8);
    search->addWidget(keyLabel);
    search->addWidget(edtCustom, 1);
    search->addWidget(btnFind);

    btnSelect = createButton(QStringLiteral("btnSelect"), QStringLiteral("选中(&S)"));
    btnAddUnit = createButton(QStringLiteral("btnAddUnit"), QStringLiteral("增加员工"));
    btnClose = createButton(QStringLiteral("btnClose"), QStringLiteral("返回(&C)"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(gdGrid, 1);
    lblHint = addHintRow(layout, QStringLiteral("双击可选中经手人信息"), {btnSelect, btnAddUnit, btnClose});
    resize(820, 480);

    connect(btnFind, &QPushButton::clicked, this, &TfrmSelectEmp::btnFindClick);
    connect(btnSelect, &QPushButton::clicked, this, &PickerForm::confirm);
    connect(btnClose, &QPushButton::clicked, this, &PickerForm::cancel);
    connect(btnAddUnit, &QPushButton::clicked, this, &TfrmSelectEmp::btnAddUnitClick);
    setTabOrder(cbbField, edtCustom);
    setTabOrder(edtCustom, btnFind);
    // Tab follows the order of a search: field, key, find button, then the grid with the results.
    setTabOrder(btnFind, gdGrid);
    gdGrid->setFocus();
}

void TfrmSelectEmp::FormShow()
{
    PickerForm::FormShow();
    btnAddUnit->setEnabled(menuEntryEnabled(QStringLiteral("mmEmp")));
    // Later shows of the same form keep the rows and the key of the last search.
    if (!m_loaded) {
        m_loaded = true;
        LoadEmployees();
    }
}

void TfrmSelectEmp::LoadEmployees()
{
    runQuery(WhereCondition());
}

void TfrmSelectEmp::btnFindClick()
{
    if (cbbField->currentText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("请选择一个查询字段。"));
        // Opening the list puts the missing choice directly in front of the operator; no query has
        // run at this point.
        cbbField->showPopup();
        return;
    }
    const QString key = edtCustom->text().trimmed();
    if (key.isEmpty()) {
        ShowWarning(QStringLiteral("请输入查询关键字。"));
        edtCustom->setFocus();
        return;
    }
    // The key is trimmed but otherwise passed as typed. Without a data module the condition is
    // built for the SQLite dialect.
    runQuery(MasterQueries::employeeField(dm ? dm->dialect() : SqlDialect::sqlite(), cbbField->currentText(), key));
}

// Enter in the key box acts like the find button. The text is then selected whether the search ran
// or only a warning appeared, so the next key typed replaces the old one.
void TfrmSelectEmp::searchEntered(QLineEdit *box)
{
    btnFindClick();
    box->selectAll();
    box->setFocus();
}

bool TfrmSelectEmp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbbField && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was tested first.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the number pad; both have to
        // be accepted.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With the Tab reason a line edit selects its whole text on focus, so typing
            // overwrites the previous key.
            edtCustom->setFocus(Qt::TabFocusReason);
            // Returning true ends the key press here; otherwise it would go on to the field box as
            // well.
            return true;
        }
    }
    return PickerForm::eventFilter(watched, event);
}

void TfrmSelectEmp::btnAddUnitClick()
{
    // The full list is loaded rather than the last search, which might not match the new employee.
    if (EntryDialogs::open(MasterKind::Employee, otAdd, QString(), this))
        LoadEmployees();
}
