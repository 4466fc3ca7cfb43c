/*
 * Lets the logged-in operator change the question and answer kept for password recovery. FormShow
 * displays the login and puts the stored question into the old-question box. btnYesClick sends the
 * password, the old pair and the new pair to OwnAccount::changeQuestion, which decides the
 * outcome. The dialog closes only when that succeeds; otherwise it stays open with the inputs as
 * typed.
 */
#include "admin/frmmodwenti.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "admin/ownaccount.h"
#include "admin/userstore.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"

namespace {

// Builds a question box that accepts free text besides the suggested questions. NoInsert keeps a
// typed question from being added to the list when Enter is pressed.
QComboBox *questionBox(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(UserTexts::recoveryQuestions());
    // The box has a line edit only once it is editable, so setEditable has to come before this.
    box->lineEdit()->setMaxLength(UserLimits::Question);
    // Adding items to an empty box selects the first one; -1 undoes that, so no question is given
    // unless the operator chooses or types one.
    box->setCurrentIndex(-1);
    return box;
}

// Asked for at each use, so the connection is the data module's current one; without a data module
// it is an invalid one.
QSqlDatabase database()
{
    return dm ? dm->ADOCon() : QSqlDatabase();
}

} // namespace

TfrmModWenTi::TfrmModWenTi(QWidget *parent)
    : AdminDialogBase(parent)
{
    setObjectName(QStringLiteral("frmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    showAsReadOnly(edtCode);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(UserLimits::Password);
    cbbOldWenTi = questionBox("cbbOldWenTi", this);
    edtOldDaan = new QLineEdit(this);
    edtOldDaan->setObjectName(QStringLiteral("edtOldDaan"));
    edtOldDaan->setMaxLength(UserLimits::Answer);
    cbbNewWenTi = questionBox("cbbNewWenTi", this);
    edtNewDaan = new QLineEdit(this);
    edtNewDaan->setObjectName(QStringLiteral("edtNewDaan"));
    edtNewDaan->setMaxLength(UserLimits::Answer);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前操作员"), edtCode);
    form->addRow(QStringLiteral("操作员密码"), edtPassword);
    form->addRow(QStringLiteral("旧的密码问题"), cbbOldWenTi);
    form->addRow(QStringLiteral("旧的密码答案"), edtOldDaan);
    form->addRow(QStringLiteral("新的密码问题 "), cbbNewWenTi);
    form->addRow(QStringLiteral("新的密码答案"), edtNewDaan);

    btnYes = dialogButton(QStringLiteral("btnYes"), QStringLiteral("确定(&Y)"), QStringLiteral("emblem-default"), this);
    btnCancel = dialogButton(QStringLiteral("btnCancel"), QStringLiteral("取消(&C)"), QStringLiteral("window-close"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({btnYes, btnCancel}));
    setMinimumWidth(380);

    connect(btnYes, &QPushButton::clicked, this, &TfrmModWenTi::btnYesClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmModWenTi::FormShow()
{
    // For display only: code 01 and name Li appear as "01)Li". The save takes the code from
    // vars(), so this text never has to be split again.
    edtCode->setText(vars().LoginUserCode + QStringLiteral(")") + vars().LoginUserName);
    QString question;
    try {
        question = OwnAccount::storedQuestion(database(), vars().LoginUserCode);
    } catch (const DbError &) {
        // The box stays empty; the operator can still type the question.
    }
    // setEditText works for a question that is not in the list, and after a failed read it empties
    // whatever the box held.
    cbbOldWenTi->setEditText(question);
    edtPassword->setFocus();
}

void TfrmModWenTi::btnYesClick()
{
    using Result = OwnAccount::Result;
    // The code shown before the ")" is the logged-in operator's own.
    const Result result =
        OwnAccount::changeQuestion(database(), vars().LoginUserCode, edtPassword->text(), cbbOldWenTi->currentText(),
                                   edtOldDaan->text(), cbbNewWenTi->currentText(), edtNewDaan->text());
    switch (result.kind) {
    case Result::Kind::Done:
        ShowTip(OwnAccount::QuestionChanged);
        accept();
        break;
    case Result::Kind::Failed:
        ShowError(result.message);
        break;
    // Only a refusal that points at the password moves the focus; the message alone has to explain
    // the others.
    case Result::Kind::Refused:
        ShowWarning(result.message);
        if (result.focus == Result::Focus::Password)
            edtPassword->setFocus();
        break;
    }
}
