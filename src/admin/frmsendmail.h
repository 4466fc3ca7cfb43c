#pragma once

#include "admin/admindialogbase.h"
#include "admin/feedbackmail.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The operator's problem report, mailed to the support mailbox. Sending runs
// in the background; the window stays responsive with its buttons disabled,
// closes after a successful send and keeps the report when the send fails.
class TfrmSendMail : public AdminDialogBase
{
    Q_OBJECT

public:
    static inline const QString ReadyText = QStringLiteral("就绪：");
    static inline const QString SendingText = QStringLiteral("正在提交......");
    static inline const QString SentText = QStringLiteral("提交成功。");

    explicit TfrmSendMail(QWidget *parent = nullptr);

    QLineEdit *edtEmail;
    QLineEdit *edtIM;
    QLineEdit *edtName;
    QLineEdit *edtPhone;
    QPlainTextEdit *mmText;
    QLabel *Label2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    bool isSending() const { return m_delivery.isBusy(); }

public slots:
    void BitBtn1Click();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void sendFinished(const QString &error);
    void setSending(bool sending);

    MailDelivery m_delivery;
    MailSettings m_settings;
};
