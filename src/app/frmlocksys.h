#pragma once

#include "forms/base/frmbase.h"

class QLineEdit;
class QPushButton;

// The lock screen: keeps the program blocked until the logged-in operator
// types his password again (checked against the stored password of
// ZlUserInfo), or ends the program. Neither Esc nor the close box closes it.
class TfrmLockSys : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmLockSys(QWidget *parent = nullptr);

    // True once the operator chose to end the program from the lock screen;
    // the connection is closed then and the caller ends the program.
    bool exitRequested() const { return m_exitRequested; }

    QLineEdit *edtPWD;
    QPushButton *BitBtn1; // unlock
    QPushButton *BitBtn2; // exit the program

    // True once the window may close.
    bool FIfLocal = false;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void unlock();
    void exitProgram();

    bool m_exitRequested = false;
};
