/*
 * Collects a problem report and mails it without blocking the window. BitBtn1Click checks the
 * inputs and the mail settings, builds the message and starts m_delivery, whose finished signal
 * leads to sendFinished. While the delivery is busy, a second submit and both ways of closing,
 * reject and closeEvent, are held off. m_settings is kept between start and finish because the
 * failure text names the recipient.
 */
#include "admin/frmsendmail.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/messages.h"

TfrmSendMail::TfrmSendMail(QWidget *parent)
    : AdminDialogBase(parent)
{
    setObjectName(QStringLiteral("frmSendMail"));
    setWindowTitle(QStringLiteral("问题反馈"));

    auto *note = new QLabel(QStringLiteral("为了更好地答复您的反馈，请认真填写以下信息，谢谢！"), this);
    note->setObjectName(QStringLiteral("Label1"));
    note->setStyleSheet(QStringLiteral("color: red;"));

    // Makes a named single-line input that takes at most 255 characters.
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(255);
        return e;
    };
    edtEmail = edit("edtEmail");
    edtIM = edit("edtIM");
    edtName = edit("edtName");
    edtPhone = edit("edtPhone");
    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    mmText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the memo instead of typing a tab character, so the keyboard can reach the
    // buttons.
    mmText->setTabChangesFocus(true);
    // Enter moves on through the inputs (the base) and makes new lines in the memo.
    keepsEnter(mmText);


    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("您的邮箱地址："), edtEmail);
    form->addRow(QStringLiteral("QQ号码："), edtIM);
    form->addRow(QStringLiteral("公司名称："), edtName);
    form->addRow(QStringLiteral("联系电话："), edtPhone);
    form->addRow(QStringLiteral("问题描述："), mmText);

    Label2 = new QLabel(ReadyText, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    BitBtn1 = dialogButton(QStringLiteral("BitBtn1"), QStringLiteral("提交(&S)"), QStringLiteral("mail-send"), this);
    BitBtn2 = dialogButton(QStringLiteral("BitBtn2"), QStringLiteral("关闭(&C)"), QStringLiteral("window-close"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label2, 1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form, 1);
    layout->addLayout(bottom);
    resize(460, 400);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSendMail::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSendMail::reject);
    // Connected once here, so a single connection serves repeated attempts.
    connect(&m_delivery, &MailDelivery::finished, this, &TfrmSendMail::sendFinished);
    setFocusProxy(edtEmail);
}

// The checks run from the inputs to the settings, and the first one that fails ends the click with
// a warning and leaves the report as it is.
void TfrmSendMail::BitBtn1Click()
{
    if (isSending())
        return;
    if (edtEmail->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("请正确输入您的邮箱地址。"));
        edtEmail->setFocus();
        return;
    }
    if (mmText->toPlainText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("请输入您要提交的问题描述，以便我们审核。"));
        mmText->setFocus();
        return;
    }
    // Loaded anew on each attempt, so settings changed after a failure count for the next try.
    m_settings = MailSettings::load();
    if (!m_settings.isConfigured()) {
        ShowWarning(FeedbackMail::NotConfigured);
        return;
    }
    if (!m_settings.passwordProblem.isEmpty()) {
        ShowWarning(m_settings.passwordProblem);
        return;
    }
    FeedbackForm form;
    form.email = edtEmail->text();
    form.qq = edtIM->text();
    form.company = edtName->text();
    form.phone = edtPhone->text();
    form.text = mmText->toPlainText();

    // The label and buttons change before the start, so sendFinished has the last word however
    // soon the result comes.
    Label2->setText(SendingText);
    setSending(true);
    m_delivery.start(m_settings, FeedbackMail::buildMessage(m_settings, form));
}

// An empty error means the mail went out; other text is shown to the operator as the reason.
void TfrmSendMail::sendFinished(const QString &error)
{
    // Done first because both outcomes need it: after a failure the operator has to be able to
    // submit again or close.
    setSending(false);
    if (!error.isEmpty()) {
        // The report stays in the window so the operator can try again.
        Label2->setText(ReadyText);
        ShowError(QStringLiteral("问题提交失败：您可以手工写邮件致 ") + m_settings.Recipient
                  + QStringLiteral("，我们会认真审核您的邮件内容\n错误信息：") + error);
        return;
    }
    Label2->setText(SentText);
    ShowTip(QStringLiteral("您的反馈已成功提交给Vantrel软件科技客服中心，感谢您对我们产品的支持。"));
    accept();
}

void TfrmSendMail::setSending(bool sending)
{
    BitBtn1->setEnabled(!sending);
    BitBtn2->setEnabled(!sending);
}

// Escape and the close button both end here, so one check covers the two.
void TfrmSendMail::reject()
{
    // The send in progress finishes first (it has a time limit of its own).
    if (!isSending())
        AdminDialogBase::reject();
}

void TfrmSendMail::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open when it is closed from its frame during a send.
    if (isSending()) {
        event->ignore();
        return;
    }
    AdminDialogBase::closeEvent(event);
}
