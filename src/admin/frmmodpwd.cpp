/*
 * Lets the logged-in operator replace his password after giving the old one. FormShow puts the
 * login from vars() into two read-only fields, and btnSaveClick passes the code shown there with
 * the three password inputs to OwnAccount::changePassword. The dialog checks nothing itself: the
 * returned kind decides between closing, an error and a warning, and the returned focus says which
 * input to go back to.
 */
#include "admin/frmmodpwd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "admin/ownaccount.h"
#include "admin/userstore.h"
#include "common/messages.h"
#include "data/programvars.h"
#include "data/tdm.h"

TfrmModPWD::TfrmModPWD(QWidget *parent)
    : AdminDialogBase(parent)
{
    setObjectName(QStringLiteral("frmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));

    // Makes either a masked input limited to the password length or a read-only display field.
    const auto edit = [this](const char *name, bool masked) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (masked) {
            e->setEchoMode(QLineEdit::Password);
            e->setMaxLength(UserLimits::Password);
        } else {
            showAsReadOnly(e);
        }
        return e;
    };
    edtCurUser = edit("edtCurUser", false);
    edtUserName = edit("edtUserName", false);
    edtOldPWD = edit("edtOldPWD", true);
    edtNewPWD = edit("edtNewPWD", true);
    edtNewPWD2 = edit("edtNewPWD2", true);

    auto *user = new QHBoxLayout;
    user->addWidget(edtCurUser);
    user->addWidget(edtUserName);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前用户"), user);
    form->addRow(QStringLiteral("旧密码"), edtOldPWD);
    form->addRow(QStringLiteral("新密码"), edtNewPWD);
    form->addRow(QStringLiteral("确认新密码"), edtNewPWD2);

    btnSave = dialogButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"), QStringLiteral("document-save"), this);
    btnClose = dialogButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"), QStringLiteral("window-close"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({btnSave, btnClose}));
    setMinimumWidth(360);

    connect(btnSave, &QPushButton::clicked, this, &TfrmModPWD::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    setFocusProxy(edtOldPWD);
}

// Must have run before a save, because btnSaveClick takes the operator code from edtCurUser and
// not from vars().
void TfrmModPWD::FormShow()
{
    edtCurUser->setText(vars().LoginUserCode.trimmed());
    edtUserName->setText(vars().LoginUserName.trimmed());
    edtOldPWD->setFocus();
}

void TfrmModPWD::btnSaveClick()
{
    using Result = OwnAccount::Result;
    // Without a data module an invalid connection is passed, and the outcome is still reported
    // through the result.
    const Result result = OwnAccount::changePassword(dm ? dm->ADOCon() : QSqlDatabase(), edtCurUser->text(),
                                                     edtOldPWD->text(), edtNewPWD->text(), edtNewPWD2->text());
    // Done and Failed leave the method here; only Refused goes on to the choice of focus below.
    switch (result.kind) {
    case Result::Kind::Done:
        ShowTip(OwnAccount::PasswordChanged);
        accept();
        return;
    case Result::Kind::Failed:
        ShowError(result.message);
        return;
    case Result::Kind::Refused:
        ShowWarning(result.message);
        break;
    }
    switch (result.focus) {
    case Result::Focus::OldPassword:
        edtOldPWD->setFocus();
        break;
    case Result::Focus::NewPassword:
        edtNewPWD->setFocus();
        // With the text selected, typing replaces the rejected password at once.
        edtNewPWD->selectAll();
        break;
    case Result::Focus::NewPassword2:
        edtNewPWD2->setFocus();
        edtNewPWD2->selectAll();
        break;
    default:
        break;
    }
}
