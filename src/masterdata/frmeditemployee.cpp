/*
 * Builds the employee dialog and moves one record between its widgets and EmployeeStore. The base
 * class reaches it through the overrides for loading, checking and storing. Beyond the record
 * itself it handles the default employee, a program setting held by name: loadRecord shows it in a
 * check box, and afterSave writes it.
 */
#include "masterdata/frmeditemployee.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/messages.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "forms/base/choicecombobox.h"
#include "forms/base/datebox.h"
#include "forms/base/silentabort.h"

TfrmEditEmployee::TfrmEditEmployee(QWidget *parent)
    : MasterEntryDialog(MasterKind::Employee,
                        {QStringLiteral("系统已存在相同的工号。"), QStringLiteral("更新成功。将关闭该窗口。"), false}, parent)
{
    setObjectName(QStringLiteral("frmEditEmployee"));
    setCodeCaption(QStringLiteral("职员工号"));

    cbbSex = new ChoiceComboBox(this);
    cbbSex->setObjectName(QStringLiteral("cbbSex"));
    cbbSex->addItems({QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")});
    edtPhone = new QLineEdit(this);
    edtPhone->setObjectName(QStringLiteral("edtPhone"));
    edtAddr = new QLineEdit(this);
    edtAddr->setObjectName(QStringLiteral("edtAddr"));
    // DateBox takes its object name in the constructor, so no setObjectName call follows.
    dDate = new DateBox(this, QStringLiteral("dDate"));
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(64);
    cbbState = new ChoiceComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("在职"), QStringLiteral("离职")});
    btnDefault = new QCheckBox(QStringLiteral("设为默认经手人"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));

    place(-1, 1, QStringLiteral("职员状态"), cbbState, true, QStringLiteral("EmpState"));
    place(0, 0, QStringLiteral("职员姓名"), edtName, true, QStringLiteral("EmpName"));
    place(0, 1, QStringLiteral("拼音简码"), edtIMCode);
    place(1, 0, QStringLiteral("职员性别 "), cbbSex, true, QStringLiteral("EmpSex"));
    place(1, 1, QStringLiteral("入职日期"), dDate, true);
    place(2, 0, QStringLiteral("联系电话"), edtPhone, false, QStringLiteral("EmpPhone"));
    place(2, 1, QStringLiteral("联系地址"), edtAddr, false, QStringLiteral("EmpAddr"));
    place(3, 0, QStringLiteral("备注说明 "), mmNote, false, QStringLiteral("EmpNote"), 2);
    // Added straight to the layout because it carries its own text and needs no caption; it spans
    // three columns.
    clientLayout()->addWidget(btnDefault, 5, 1, 1, 3);

    setTabOrder(edtCode, btn1);
    QWidget *order[] = {btn1, cbbState, edtName, cbbSex, dDate, edtPhone, edtAddr, mmNote, btnDefault, btnSave};
    // Ten widgets make nine links, from btn1 to btnSave. edtIMCode is left out of the chain.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

int TfrmEditEmployee::autoCodeSetting() const
{
    return vars().AutoEmpCode;
}

SharedDataset *TfrmEditEmployee::sharedDataset() const
{
    return dm ? dm->dsQryZlEmployee : nullptr;
}

bool TfrmEditEmployee::loadRecord(const QString &code)
{
    const auto e = EmployeeStore(database()).find(code);
    if (!e)
        return false;
    // The setting holds a name, not a code, so names are compared. Without the test for an empty
    // name, an employee without one would be ticked while no default is set.
    btnDefault->setChecked(!e->EmpName.isEmpty() && vars().DefaultEmp.trimmed() == e->EmpName);
    edtCode->setText(e->EmpCode);
    edtName->setText(e->EmpName);
    cbbSex->setCurrentText(e->EmpSex);
    edtPhone->setText(e->EmpPhone);
    edtAddr->setText(e->EmpAddr);
    cbbState->setCurrentText(e->EmpState);
    mmNote->setPlainText(e->EmpNote);
    edtIMCode->setText(e->IMCode);
    // A record without a valid date leaves the box at the date it already shows.
    if (e->EmpInDate.isValid())
        dDate->setDate(e->EmpInDate);
    return true;
}

void TfrmEditEmployee::CheckInput()
{
    if (codeMissing())
        failInput(edtCode, QStringLiteral("工号不能为空。"));
    if (edtName->text().trimmed().isEmpty())
        failInput(edtName, QStringLiteral("姓名不能为空。"));
    // Sex is checked before state, and the first empty box ends the check: its warning is shown,
    // its list opens, and SilentAbort stops the save.
    for (QComboBox *box : {cbbSex, cbbState}) {
        if (box->currentText().trimmed().isEmpty()) {
            ShowWarning(box == cbbSex ? QStringLiteral("请选择性别。") : QStringLiteral("请选择职员状态。"));
            box->showPopup();
            throw SilentAbort();
        }
    }
    // These run after the required fields, so an empty field is reported before a text that is too
    // long or a code already taken.
    checkWidths();
    checkNewCode();
}

MasterStore::SaveResult TfrmEditEmployee::storeRecord(bool isNew, bool autoCode)
{
    Employee e;
    e.EmpCode = edtCode->text().trimmed();
    e.EmpName = edtName->text().trimmed();
    e.EmpSex = cbbSex->currentText().trimmed();
    e.EmpPhone = edtPhone->text().trimmed();
    e.EmpAddr = edtAddr->text().trimmed();
    // Passed on as a date; EmployeeStore converts it for the database.
    e.EmpInDate = dDate->date();
    e.EmpNote = mmNote->toPlainText().trimmed();
    e.EmpState = cbbState->currentText().trimmed();
    e.IMCode = edtIMCode->text().trimmed();
    EmployeeStore store(database());
    // The login name goes along so that the store can stamp the record with who saved it.
    return isNew ? store.insert(e, vars().LoginUserName, autoCode) : store.update(e, vars().LoginUserName);
}

void TfrmEditEmployee::afterSave()
{
    // Runs apart from storeRecord, so a default that cannot be written does not undo the
    // employee's save.
    SaveDefaultEmp();
}

void TfrmEditEmployee::SaveDefaultEmp()
{
    // An unticked box leaves the current default as it is; this code does not clear it.
    if (btnDefault->isChecked()) {
        const QString name = edtName->text().trimmed();
        QString error;
        // The value in memory changes only after the setting was written, so both stay equal when
        // writing fails. The failure is a warning, not an exception.
        if (SysSettings::writeSysSetValue(QStringLiteral("DefaultEmp"), name, &error))
            vars().DefaultEmp = name;
        else
            ShowWarning(QStringLiteral("默认经手人没有保存：") + error);
    }
    // Cleared after each save, so that a further save in the same window does not make that
    // employee the default unasked.
    btnDefault->setChecked(false);
}
