/*
 * Declares a dialog with the login shown for reading, one input for the old password and two for
 * the new one, saved through btnSaveClick.
 */
#pragma once

#include "admin/admindialogbase.h"

class QLineEdit;

// The logged-in operator changes his own password.
class TfrmModPWD : public AdminDialogBase
{
    Q_OBJECT

public:
    explicit TfrmModPWD(QWidget *parent = nullptr);

    QLineEdit *edtCurUser;
    QLineEdit *edtUserName;
    QLineEdit *edtOldPWD;
    QLineEdit *edtNewPWD;
    QLineEdit *edtNewPWD2;
    QPushButton *btnSave;
    QPushButton *btnClose;

public slots:
    void btnSaveClick();

protected:
    void FormShow() override;
};
