/*
 * Builds the partner dialog and moves one record between its widgets and PartnerStore.
 * MasterEntryDialog drives the work through the overrides: loadRecord fills the widgets,
 * CheckInput refuses bad input by throwing SilentAbort, and storeRecord writes what the widgets
 * hold. The code, name and edtIMCode boxes and the save button come from the base class.
 */
#include "masterdata/frmeditcustom.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/messages.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/choicecombobox.h"
#include "forms/base/silentabort.h"

TfrmEditCustom::TfrmEditCustom(QWidget *parent)
    : MasterEntryDialog(MasterKind::Partner,
                        {QStringLiteral("系统已存在相同的编码，重新录入。"), QStringLiteral("编码更新成功，将关闭该窗口。"), true},
                        parent)
{
    setObjectName(QStringLiteral("frmEditCustom"));
    setCodeCaption(QStringLiteral("编码"));

    // Gives each box this dialog as parent, so Qt deletes it, and an object name equal to its
    // member name.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtMan = edit("edtMan");
    edtPhone = edit("edtPhone");
    edtFax = edit("edtFax");
    edtAddr = edit("edtAddr");
    edtEmail = edit("edtEmail");
    edtUrl = edit("edtUrl");
    edtBank = edit("edtBank");
    edtAcc = edit("edtAcc");
    edtTax = edit("edtTax");
    edtRemark = edit("edtRemark");
    cbbState = new ChoiceComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("启用"), QStringLiteral("停用")});

    // The arguments are row, column, caption and widget, then a flag set here for the two fields
    // that CheckInput requires, and the table column the widget edits.
    place(-1, 1, QStringLiteral("使用状态 "), cbbState, true, QStringLiteral("CusState"));
    place(0, 0, QStringLiteral("名称"), edtName, true, QStringLiteral("CusName"));
    place(0, 1, QStringLiteral("拼音码"), edtIMCode);
    place(1, 0, QStringLiteral("联系人"), edtMan, false, QStringLiteral("CusMan"));
    place(1, 1, QStringLiteral("电话"), edtPhone, false, QStringLiteral("CusPhone"));
    place(2, 0, QStringLiteral("传真"), edtFax, false, QStringLiteral("CusFax"));
    place(2, 1, QStringLiteral("电子邮箱"), edtEmail, false, QStringLiteral("CusEmail"));
    place(3, 0, QStringLiteral("联系地址"), edtAddr, false, QStringLiteral("CusAddr"), 2);
    place(4, 0, QStringLiteral("企业网址"), edtUrl, false, QStringLiteral("CusUrl"), 2);
    place(5, 0, QStringLiteral("开户行"), edtBank, false, QStringLiteral("CusBank"));
    place(5, 1, QStringLiteral("帐号"), edtAcc, false, QStringLiteral("CusAccNo"));
    place(6, 0, QStringLiteral("税号"), edtTax, false, QStringLiteral("CusTaxNo"));
    place(7, 0, QStringLiteral("备注"), edtRemark, false, QStringLiteral("CusNote"), 2);

    // The chain is built link by link from the front, since each setTabOrder call places its
    // second widget right after its first.
    setTabOrder(edtCode, btn1);
    setTabOrder(btn1, cbbState);
    QWidget *order[] = {cbbState, edtName, edtMan, edtPhone, edtFax, edtEmail, edtAddr,
                        edtUrl,   edtBank, edtAcc, edtTax,   edtRemark, btnSave};
    // Stops one short of the end because each step links a pair: 13 widgets make 12 links, the
    // last from edtRemark to btnSave. edtIMCode is not part of the chain.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

int TfrmEditCustom::autoCodeSetting() const
{
    return vars().AutoCusCode;
}

SharedDataset *TfrmEditCustom::sharedDataset() const
{
    // Null while there is no data module, so a caller has to expect that.
    return dm ? dm->dsQryZlCustom : nullptr;
}

bool TfrmEditCustom::loadRecord(const QString &code)
{
    const auto p = PartnerStore(database()).find(code);
    // Leaves before any widget is changed, so a missing record does not leave the dialog half
    // filled.
    if (!p)
        return false;
    edtCode->setText(p->CusCode);
    edtName->setText(p->CusName);
    edtIMCode->setText(p->IMCode);
    edtMan->setText(p->CusMan);
    edtPhone->setText(p->CusPhone);
    edtFax->setText(p->CusFax);
    edtAddr->setText(p->CusAddr);
    edtEmail->setText(p->CusEmail);
    edtUrl->setText(p->CusUrl);
    edtBank->setText(p->CusBank);
    edtAcc->setText(p->CusAccNo);
    edtTax->setText(p->CusTaxNo);
    edtRemark->setText(p->CusNote);
    cbbState->setCurrentText(p->CusState);
    return true;
}

void TfrmEditCustom::CheckInput()
{
    // Required fields come first, in the order code, name, state, so the operator hears about a
    // gap before widths and duplicate codes are looked at.
    if (codeMissing())
        failInput(edtCode, QStringLiteral("编码不能为空。"));
    if (edtName->text().trimmed().isEmpty())
        failInput(edtName, QStringLiteral("名称不能为空。"));
    if (cbbState->currentText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("使用状态不能为空。"));
        // Opened after the warning is closed, so the operator can choose a state at once.
        cbbState->showPopup();
        throw SilentAbort();
    }
    checkWidths();
    checkNewCode();
    // Asked last, once the other checks have run. The question appears only for 停用; answering no
    // ends the save without a further message, as the operator made the choice.
    if (cbbState->currentText().trimmed() == QStringLiteral("停用")
        && !AskYesNo(QStringLiteral("是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？")))
        throw SilentAbort();
}

MasterStore::SaveResult TfrmEditCustom::storeRecord(bool isNew, bool autoCode)
{
    // Texts are trimmed as in CheckInput, so a name that passed as not empty is not stored as
    // blanks.
    Partner p;
    p.CusCode = edtCode->text().trimmed();
    p.CusName = edtName->text().trimmed();
    p.IMCode = edtIMCode->text().trimmed();
    p.CusMan = edtMan->text().trimmed();
    p.CusPhone = edtPhone->text().trimmed();
    p.CusFax = edtFax->text().trimmed();
    p.CusAddr = edtAddr->text().trimmed();
    p.CusEmail = edtEmail->text().trimmed();
    p.CusUrl = edtUrl->text().trimmed();
    p.CusBank = edtBank->text().trimmed();
    p.CusAccNo = edtAcc->text().trimmed();
    p.CusTaxNo = edtTax->text().trimmed();
    p.CusNote = edtRemark->text().trimmed();
    p.CusState = cbbState->currentText().trimmed();
    PartnerStore store(database());
    // autoCode matters for a new record only; an update finds its record by the code in edtCode.
    return isNew ? store.insert(p, vars().LoginUserName, autoCode) : store.update(p, vars().LoginUserName);
}
