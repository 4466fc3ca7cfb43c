#pragma once

#include <QDialog>

class LoginService;
class OperatorComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The login of the start-up, over the open account set of the data module.
// The name list carries each operator's code, so operators that share a
// name are still told apart.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget *parent = nullptr);
    ~TfrmLogin() override;

    // True once an operator logged in.
    bool CanLogin() const { return FCanLogin; }

    QLineEdit *edtCode;
    OperatorComboBox *cbbName;
    QLineEdit *edtPassWord;
    QFrame *Image1;
    QFrame *Image2;
    QLabel *Label3;
    QPushButton *btnLogin;
    QPushButton *BitBtn2;
    QLabel *bitbtn1;
    QLabel *Label1;
    QLabel *Image3;

    // Fills the name list from the enabled operators, keeping the choice.
    void fillNames();
    // Puts the operator of 'code' into the code and name boxes.
    void selectOperator(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void cbbNameActivated(int index);
    void btnLoginClick();
    void BitBtn2Click();
    void bitbtn1Click();

private:
    LoginService service() const;

    bool FCanLogin = false;
    bool m_shown = false;
};
