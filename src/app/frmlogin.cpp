/*
 * Lets an operator choose a name, type a password and log in, and records the result for
 * CanLogin(). The hidden edtCode holds the code that is really used: choosing a name writes its
 * code there, and login() receives it together with the name and the password. The first show
 * fills the list and then preselects an operator, in that order, because the selection searches
 * the list. Database errors are shown where they occur and leave the dialog open for another try.
 */
#include "app/frmlogin.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogparts.h"
#include "app/frmgetpassword.h"
#include "app/loginservice.h"
#include "app/operatorcombobox.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/formtools.h"

TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setFixedSize(565, 318);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = DialogParts::banner(this, QStringLiteral("欢迎使用，请选择用户并输入密码"), QStringLiteral("system-users"));
    Image2 = DialogParts::rule(this);

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(LoginService::MaxPasswordLength);
    edtCode->setToolTip(QStringLiteral("请输入您的用户编码"));
    edtCode->hide();

    Label3 = new QLabel(QStringLiteral("登陆用户"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    cbbName = new OperatorComboBox(this);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    cbbName->setToolTip(QStringLiteral("请选择您的用户名称"));
    // The list is read again through this hook, so operators changed since the first show can
    // appear without reopening the dialog.
    cbbName->beforePopup = [this] { fillNames(); };
    Label3->setBuddy(cbbName);

    auto *lblPassWord = new QLabel(QStringLiteral("验证密码"), this);
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setMaxLength(LoginService::MaxPasswordLength);
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setToolTip(QStringLiteral("请正确键入您的验证密码"));
    lblPassWord->setBuddy(edtPassWord);

    bitbtn1 = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#808080;\">找回密码</a>"), this);
    bitbtn1->setObjectName(QStringLiteral("bitbtn1"));
    bitbtn1->setTextFormat(Qt::RichText); // a link of the program's own
    bitbtn1->setCursor(Qt::PointingHandCursor);
    // The link target is only a placeholder. A mouse click arrives as linkActivated, which opens
    // the recovery dialog.
    bitbtn1->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    Label1 = new QLabel(QStringLiteral("友情提示：默认密码为空，直接点击登陆即可！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: #1d4f91;"));

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(FormTools::themePixmap({QStringLiteral("avatar-default")}, 88));
    Image3->setFixedSize(110, 110);
    Image3->setAlignment(Qt::AlignCenter);
    Image3->setStyleSheet(QStringLiteral("QLabel#Image3 { background: #e8eef7; border-radius: 8px; }"));

    btnLogin = new QPushButton(QIcon::fromTheme(QStringLiteral("go-next")), QStringLiteral("登 陆(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    BitBtn2 = new QPushButton(QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("退 出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Without auto-default a focused BitBtn2 does not take the default role from btnLogin, so
    // Enter still logs in there and Space presses the focused button.
    for (QPushButton *b : {btnLogin, BitBtn2}) {
        b->setAutoDefault(false);
        b->setMinimumSize(96, 30);
    }
    // Enter in the password box logs in.
    btnLogin->setDefault(true);

    auto *inputs = new QGridLayout;
    inputs->setHorizontalSpacing(10);
    inputs->setVerticalSpacing(12);
    inputs->addWidget(Label3, 0, 0);
    inputs->addWidget(cbbName, 0, 1);
    inputs->addWidget(lblPassWord, 1, 0);
    inputs->addWidget(edtPassWord, 1, 1);
    inputs->addWidget(bitbtn1, 1, 2);
    inputs->addWidget(Label1, 2, 0, 1, 3);
    inputs->setColumnStretch(1, 1);
    cbbName->setMinimumHeight(28);
    edtPassWord->setMinimumHeight(28);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 18, 28, 6);
    body->setSpacing(20);
    body->addWidget(Image3, 0, Qt::AlignTop);
    body->addLayout(inputs, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 28, 16);
    buttons->addStretch(1);
    buttons->addWidget(btnLogin);
    buttons->addSpacing(8);
    buttons->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1);
    layout->addWidget(Image2);
    layout->addLayout(body);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(cbbName, edtPassWord);
    setTabOrder(edtPassWord, btnLogin);
    setTabOrder(btnLogin, BitBtn2);

    connect(cbbName, &QComboBox::activated, this, &TfrmLogin::cbbNameActivated);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmLogin::BitBtn2Click);
    connect(bitbtn1, &QLabel::linkActivated, this, &TfrmLogin::bitbtn1Click);
    connect(edtCode, &QLineEdit::editingFinished, this, [this] { selectOperator(edtCode->text()); });
}

TfrmLogin::~TfrmLogin() = default;

// Built anew for each call, so it works on the connection the data module has at that moment.
LoginService TfrmLogin::service() const
{
    return LoginService(dm ? dm->ADOCon() : QSqlDatabase());
}

// The preselection runs on the first show only. A later show event, for example after the window
// was hidden, would otherwise overwrite the operator already chosen.
void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The last operator is offered only when IfLogin is 1; any other value starts with "admin".
    const QString code = vars().IfLogin == 1 ? vars().LastLoginUser.trimmed() : QStringLiteral("admin");
    fillNames();
    selectOperator(code);
    edtPassWord->setFocus();
}

// The code in edtCode is the anchor of the choice, since clear() loses the current index. If the
// query throws, clear() has not run yet, so the old entries stay and the same choice is set again.
void TfrmLogin::fillNames()
{
    const QString keep = edtCode->text().trimmed();
    try {
        const QList<OperatorEntry> operators = service().enabledOperators();
        cbbName->clear();
        for (const OperatorEntry &op : operators)
            cbbName->addItem(op.name, op.code);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
    // Needed even without a code to keep, because a combo box selects its first entry when it is
    // filled from empty. The search ignores case, so "ADMIN" finds "admin"; a code that is no
    // longer listed gives -1 and an empty name.
    cbbName->setCurrentIndex(keep.isEmpty() ? -1 : cbbName->findData(keep, Qt::UserRole, Qt::MatchFixedString));
}

// An unknown code stays in edtCode, trimmed, with the name left empty: " x1 " becomes "x1". When
// the lookup throws, neither box has been changed. Setting the index here does not call
// cbbNameActivated(), since activated is emitted for the user's own choice only.
void TfrmLogin::selectOperator(const QString &code)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const std::optional<OperatorEntry> row = service().findByCode(code);
        edtCode->setText(row ? row->code : code.trimmed());
        // A disabled operator is not in the list and leaves the name empty.
        cbbName->setCurrentIndex(row ? cbbName->findData(row->code) : -1);
    } catch (const DbError &e) {
        // The wait cursor is taken back before the message box opens. Override cursors are
        // stacked, so each path out needs exactly one restore.
        QApplication::restoreOverrideCursor();
        ShowError(e.message());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TfrmLogin::cbbNameActivated(int index)
{
    if (index < 0)
        return;
    edtCode->setText(cbbName->itemData(index).toString());
    edtPassWord->setFocus();
}

// Success closes the dialog, and Refused puts the cursor back on the selected password for
// retyping. For other results this method does nothing further, and the dialog stays open.
void TfrmLogin::btnLoginClick()
{
    try {
        const auto result = service().login(edtCode->text(), cbbName->currentText(), edtPassWord->text());
        if (result == LoginService::LoginResult::Success) {
            FCanLogin = true;
            accept();
        } else if (result == LoginService::LoginResult::Refused) {
            edtPassWord->selectAll();
            edtPassWord->setFocus();
        }
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmLogin::BitBtn2Click()
{
    FCanLogin = false;
    reject();
}

void TfrmLogin::bitbtn1Click()
{
    TfrmGetPassWord recovery(this);
    recovery.exec();
}
