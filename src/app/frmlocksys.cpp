/*
 * Runs a modal window that holds the operator until unlock() or exitProgram() permits it to close.
 * Both set FIfLocal and then call accept(), while reject() and closeEvent() turn away each attempt
 * made before that flag is set. The caller reads exitRequested() after exec() to tell an unlock
 * from an exit. The operator code comes from vars() and the password check runs over the
 * connection of dm, so both must still belong to the current session.
 */
#include "app/frmlocksys.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogparts.h"
#include "app/loginservice.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/formtools.h"

TfrmLockSys::TfrmLockSys(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmLockSys"));
    setWindowTitle(QStringLiteral("系统锁定"));
    setModal(true);

    auto *label = new QLabel(QStringLiteral("系统已锁定，请输入密码："), this);
    label->setObjectName(QStringLiteral("Label1"));
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setEchoMode(QLineEdit::Password);
    edtPWD->setMaxLength(LoginService::MaxPasswordLength);
    label->setBuddy(edtPWD);
    // Enter in the password box unlocks.
    setHandlesEnter(edtPWD);
    connect(edtPWD, &QLineEdit::returnPressed, this, &TfrmLockSys::unlock);

    BitBtn1 = new QPushButton(FormTools::themeIcon({QStringLiteral("changes-allow"), QStringLiteral("system-lock-screen")}),
                              QStringLiteral("解锁"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(FormTools::themeIcon({QStringLiteral("application-exit"), QStringLiteral("system-shutdown")}),
                              QStringLiteral("退出系统"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, Enter does not also press one of the buttons; edtPWD already reaches
    // unlock() through returnPressed.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmLockSys::unlock);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmLockSys::exitProgram);

    // The two-argument arg() fills both places in one pass, so a code that itself contains "%2" is
    // not replaced by the name.
    auto *user = new QLabel(QStringLiteral("当前操作员：[%1]%2").arg(vars().LoginUserCode, vars().LoginUserName), this);
    user->setObjectName(QStringLiteral("lbUser"));
    user->setStyleSheet(QStringLiteral("color: #555;"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 20, 14);
    body->setSpacing(8);
    body->addWidget(user);
    body->addWidget(label);
    body->addWidget(edtPWD);
    body->addSpacing(6);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DialogParts::banner(this, QStringLiteral("系统已锁定"), QStringLiteral("system-lock-screen")));
    layout->addLayout(body);
    // The height is taken from the finished layout, so this has to stay after the last widget is
    // added.
    setFixedSize(380, sizeHint().height());
    edtPWD->setFocus();
}

// Without a data module the result stays false and counts as a wrong password. A database error is
// shown by itself, and the window stays locked in both cases.
void TfrmLockSys::unlock()
{
    bool matches = false;
    try {
        // The stored password decides, as at the login: a password changed
        // meanwhile counts, the one typed at the login no longer.
        matches = dm && LoginService(dm->ADOCon()).CheckUserPassword(vars().LoginUserCode, edtPWD->text());
    } catch (const DbError &e) {
        ShowError(e.message());
        return;
    }
    if (!matches) {
        ShowWarning(QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
        edtPWD->setFocus();
        edtPWD->selectAll();
        return;
    }
    // Set before accept(), so that the guards in reject() and closeEvent() let the window go from
    // here on.
    FIfLocal = true;
    accept();
}

void TfrmLockSys::exitProgram()
{
    if (!AskYesNo(QStringLiteral("退出系统吗？")))
        return;
    if (dm)
        dm->closeConnection();
    // Must be set before accept() ends exec(), because the caller asks for it right afterwards.
    m_exitRequested = true;
    FIfLocal = true;
    accept();
}

void TfrmLockSys::reject()
{
    // Esc ends up here: only the password or the exit button leave.
    if (!FIfLocal) {
        ShowWarning(QStringLiteral("请输入正确的密码解锁。"));
        return;
    }
    TfrmBase::reject();
}

void TfrmLockSys::closeEvent(QCloseEvent *event)
{
    if (!FIfLocal) {
        event->ignore();
        ShowWarning(QStringLiteral("请输入正确的密码解锁。"));
        return;
    }
    TfrmBase::closeEvent(event);
}
