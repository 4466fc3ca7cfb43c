/*
 * Builds the product entry form on top of MasterEntryDialog and supplies the product-specific
 * steps. loadRecord fills the boxes from ProductStore, CheckInput refuses bad input, and
 * storeRecord turns the boxes into a Product with gathered and inserts or updates it. CheckInput
 * has to pass first, because gathered replaces a class or price it cannot parse with 0. The class
 * travels as text of the form "number)name": GetClass and the class picker write it, classNumber
 * reads the number back.
 */
#include "masterdata/frmeditsp.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/buttonededit.h"
#include "forms/base/choicecombobox.h"
#include "forms/base/silentabort.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"

namespace {

const QString Stopped = QStringLiteral("停用");
const QString Active = QStringLiteral("启用");

// The class number before the first ")" of the class box; nothing when it
// is not a number.
std::optional<int> classNumber(const QString &text)
{
    // For "12)Paper" the part before the first ")" is "12", giving 12. The lone ")" that GetClass
    // returns for a missing class leaves an empty part, so toInt fails and the result is empty;
    // zero and negative numbers are rejected too.
    bool ok = false;
    const int id = text.section(u')', 0, 0).trimmed().toInt(&ok);
    return ok && id > 0 ? std::optional<int>(id) : std::nullopt;
}

} // namespace

TfrmEditSp::TfrmEditSp(QWidget *parent)
    : MasterEntryDialog(MasterKind::Product,
                        {QStringLiteral("注：货品编号具有唯一性，不能重复。系统已存在了相同的货品资料编号，重新录入。"),
                         QStringLiteral("编码更新成功。将关闭该窗口"), true},
                        parent)
{
    setObjectName(QStringLiteral("frmEditSp"));
    setCodeCaption(QStringLiteral("货品编码"));

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    edtSn = new QLineEdit(this);
    edtkg = new ButtonedEdit(this);
    cbbCls = new ButtonedEdit(this);
    // Typing is blocked, so the text comes from loadRecord or the class picker and keeps the
    // number that classNumber needs.
    cbbCls->setReadOnly(true);
    cbbState = new ChoiceComboBox(this);
    cbbState->addItems({Stopped, Active});
    cbbState->setCurrentText(Active);
    cbbPinpai = new ButtonedEdit(this);
    edtDW = new ButtonedEdit(this);
    edtOutPrice = new QLineEdit(this);
    edtPrice = new QLineEdit(this);
    edtRemark = new QLineEdit(this);
    named(edtSn, "edtSn");
    named(edtkg, "edtkg");
    named(cbbCls, "cbbCls");
    named(cbbState, "cbbState");
    named(cbbPinpai, "cbbPinpai");
    named(edtDW, "edtDW");
    named(edtOutPrice, "edtOutPrice");
    named(edtPrice, "edtPrice");
    named(edtRemark, "edtRemark");
    // Without the filter installed here, eventFilter would not see the keys of these boxes.
    for (QLineEdit *e : {edtOutPrice, edtPrice}) {
        e->installEventFilter(this);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    place(-1, 1, QStringLiteral("货品条码"), edtSn, false, QStringLiteral("SpSn"));
    place(0, 0, QStringLiteral("货品名称"), edtName, true, QStringLiteral("SpName"));
    place(0, 1, QStringLiteral("拼音简码"), edtIMCode);
    place(1, 0, QStringLiteral("规格型号"), edtkg, false, QStringLiteral("SpKg"));
    place(1, 1, QStringLiteral("所属类别"), cbbCls, true);
    place(2, 0, QStringLiteral("货品状态 "), cbbState, true, QStringLiteral("SpState"));
    place(2, 1, QStringLiteral("货品品牌"), cbbPinpai, false, QStringLiteral("SpPinPai"));
    place(3, 0, QStringLiteral("计量单位"), edtDW, false, QStringLiteral("SpDw"));
    place(4, 0, QStringLiteral("预设出价"), edtOutPrice, true);
    place(4, 1, QStringLiteral("预设进价"), edtPrice, true);
    place(5, 0, QStringLiteral("备注"), edtRemark, false, QStringLiteral("SpNote"), 2);

    // Each call places its second widget right after its first, so the chain has to be built front
    // to back. edtIMCode takes no part in it.
    setTabOrder(edtCode, btn1);
    setTabOrder(btn1, edtSn);
    setTabOrder(edtSn, edtName);
    setTabOrder(edtName, edtkg);
    setTabOrder(edtkg, cbbCls);
    setTabOrder(cbbCls, cbbState);
    setTabOrder(cbbState, cbbPinpai);
    setTabOrder(cbbPinpai, edtDW);
    setTabOrder(edtDW, edtOutPrice);
    setTabOrder(edtOutPrice, edtPrice);
    setTabOrder(edtPrice, edtRemark);
    setTabOrder(edtRemark, btnSave);

    connect(edtkg, &ButtonedEdit::rightButtonClicked, this, &TfrmEditSp::edtkgRightButtonClick);
    connect(cbbPinpai, &ButtonedEdit::rightButtonClicked, this, &TfrmEditSp::cbbPinpaiRightButtonClick);
    connect(edtDW, &ButtonedEdit::rightButtonClicked, this, &TfrmEditSp::edtDWRightButtonClick);
    connect(cbbCls, &ButtonedEdit::rightButtonClicked, this, &TfrmEditSp::cbbClsRightButtonClick);
}

int TfrmEditSp::autoCodeSetting() const
{
    return vars().AutoSpCode;
}

SharedDataset *TfrmEditSp::sharedDataset() const
{
    return dm ? dm->dsQrySp : nullptr;
}

QString TfrmEditSp::GetClass(int ClassID)
{
    const QVariant name = Sql::scalar(database(), QStringLiteral("SELECT ClsName FROM ZlSpClass WHERE MainID = ?"), {ClassID});
    // The bare ")" fails classNumber, so CheckInput makes the operator pick a class before such a
    // product can be saved.
    if (!name.isValid())
        return QStringLiteral(")");
    return QString::number(ClassID) + u')' + name.toString();
}

bool TfrmEditSp::eventFilter(QObject *watched, QEvent *event)
{
    // Price boxes take digits and the point; editing and moving keys pass.
    if ((watched == edtOutPrice || watched == edtPrice) && event->type() == QEvent::KeyPress) {
        // Backspace, arrows and the like yield no printable text and pass. A minus sign, a space
        // or a full-width digit such as "５" is swallowed; Qt counts the last as a digit, hence the
        // test for codes below 128. Pasted characters do not arrive as key presses, so
        // checkedPrice still has to parse the value.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !(text.at(0).isDigit() && text.at(0).unicode() < 128)
            && text != QLatin1String("."))
            return true;
    }
    return MasterEntryDialog::eventFilter(watched, event);
}

bool TfrmEditSp::loadRecord(const QString &code)
{
    const auto p = ProductStore(database()).find(code);
    if (!p)
        return false;
    edtCode->setText(p->SpCode);
    edtSn->setText(p->SpSn);
    edtName->setText(p->SpName);
    edtkg->setText(p->SpKg);
    edtDW->setText(p->SpDw);
    edtRemark->setText(p->SpNote);
    cbbState->setCurrentText(p->SpState);
    cbbPinpai->setText(p->SpPinPai);
    edtIMCode->setText(p->IMCode);
    cbbCls->setText(GetClass(p->SpClass));
    // Drops trailing zeros and a point left bare: "12.5000" shows as "12.5" and "100.0000" as
    // "100". This relies on toString writing a decimal part; a plain "100" would shrink to "1".
    edtOutPrice->setText(p->SpOutPrice.toString(Money::Decimals).remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
    edtPrice->setText(p->SpPrice.toString(Money::Decimals).remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
    return true;
}

// Reads one price box for CheckInput: blank becomes a visible 0, other text has to parse and be at
// least 0. failInput must not return, since the last line dereferences the optional.
Money TfrmEditSp::checkedPrice(QLineEdit *edit, const QString &caption)
{
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
    const auto value = Money::parse(edit->text());
    // Never store a price that is not a number as 0.
    if (!value || *value < Money())
        failInput(edit, QStringLiteral("“%1”必须是不小于0的数字，最多四位小数。").arg(caption));
    return *value;
}

void TfrmEditSp::CheckInput()
{
    if (codeMissing())
        failInput(edtCode, QStringLiteral("货品编码不能为空。"));
    if (edtName->text().trimmed().isEmpty())
        failInput(edtName, QStringLiteral("货品名称不能为空。"));
    if (cbbCls->text().trimmed().isEmpty() || !classNumber(cbbCls->text()))
        failInput(nullptr, QStringLiteral("该货品所属类别不能为空，请检查是否添加了货品分类信息。"));
    // Here the state list is opened after the warning so a state can be picked at once; the throw
    // then stops the save.
    if (cbbState->currentText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("使用状态不能为空。"));
        cbbState->showPopup();
        throw SilentAbort();
    }
    checkedPrice(edtOutPrice, QStringLiteral("预设出价"));
    checkedPrice(edtPrice, QStringLiteral("预设进价"));
    checkWidths();
    checkNewCode();
    // Asked last, so the question appears only for input that passed the other checks. It looks at
    // the chosen state alone and therefore comes up again when a product that is already stopped
    // is saved.
    if (cbbState->currentText().trimmed() == Stopped
        && !AskYesNo(QStringLiteral("是否真的要停用该货品资料？停用后将不能在业务单据中使用本货品资料，继续吗？")))
        throw SilentAbort();
}

Product TfrmEditSp::gathered() const
{
    Product p;
    p.SpCode = edtCode->text().trimmed();
    p.SpSn = edtSn->text().trimmed();
    p.SpName = edtName->text().trimmed();
    p.SpKg = edtkg->text().trimmed();
    p.SpClass = classNumber(cbbCls->text()).value_or(0);
    p.SpPinPai = cbbPinpai->text().trimmed();
    p.SpDw = edtDW->text().trimmed();
    p.SpPrice = Money::parse(edtPrice->text()).value_or(Money());
    p.SpOutPrice = Money::parse(edtOutPrice->text()).value_or(Money());
    p.SpNote = edtRemark->text().trimmed();
    p.SpState = cbbState->currentText().trimmed();
    p.IMCode = edtIMCode->text().trimmed();
    return p;
}

MasterStore::SaveResult TfrmEditSp::storeRecord(bool isNew, bool autoCode)
{
    ProductStore store(database());
    const Product p = gathered();
    return isNew ? store.insert(p, vars().LoginUserName, autoCode) : store.update(p, vars().LoginUserName);
}

void TfrmEditSp::pickFromList(ButtonedEdit *edit, int kind)
{
    TfrmGroup dialog(this);
    dialog.ShowME(kind);
    // An empty name means the list was closed without a pick; the box then keeps its text.
    if (!dialog.FClassName.isEmpty())
        edit->setText(dialog.FClassName);
}

void TfrmEditSp::edtkgRightButtonClick()
{
    pickFromList(edtkg, 3);
}

void TfrmEditSp::cbbPinpaiRightButtonClick()
{
    pickFromList(cbbPinpai, 2);
}

void TfrmEditSp::edtDWRightButtonClick()
{
    pickFromList(edtDW, 5);
}

void TfrmEditSp::cbbClsRightButtonClick()
{
    TfrmEditSpClass dialog(this);
    dialog.exec();
    // The result of exec is not needed: the picker fills FClassName just before it accepts, so
    // blank means nothing was picked and the old class stays.
    if (!dialog.FClassName.trimmed().isEmpty())
        cbbCls->setText(dialog.FClassName.trimmed());
}
