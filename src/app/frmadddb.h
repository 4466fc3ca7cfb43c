#pragma once

#include <QDialog>

class AccountSetCatalogue;
class QLabel;
class QLineEdit;
class QPushButton;

// A new account set: a copy of the template under the name typed here, and
// its catalogue row, written through the chooser's catalogue.
class TfrmAddDB : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAddDB(AccountSetCatalogue &catalogue, QWidget *parent = nullptr);

    QLineEdit *edtName;
    QLineEdit *mmNote;
    QLineEdit *edtPWD;
    QLabel *lblPwdHint;
    QPushButton *btnYes;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void btnYesClick();

private:
    AccountSetCatalogue &m_catalogue;
};
