#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Regaining access with the recovery question: after the right answer the
// operator sets a new password; the stored one is never shown.
class TfrmGetPassWord : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGetPassWord(QWidget *parent = nullptr);

    QLineEdit *edtUserCode;
    QLineEdit *edtWen;
    QLineEdit *edtTi;
    QPushButton *btnYes;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void edtUserCodeExit();
    void btnYesClick();
};
