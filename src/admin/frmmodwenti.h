/*
 * Declares a dialog that takes the password, the old question with its answer and the new pair,
 * and saves them together through btnYesClick.
 */
#pragma once

#include "admin/admindialogbase.h"

class QComboBox;
class QLineEdit;

// The logged-in operator changes his recovery question and answer.
class TfrmModWenTi : public AdminDialogBase
{
    Q_OBJECT

public:
    explicit TfrmModWenTi(QWidget *parent = nullptr);

    QLineEdit *edtCode;
    QLineEdit *edtPassword;
    QComboBox *cbbOldWenTi;
    QLineEdit *edtOldDaan;
    QComboBox *cbbNewWenTi;
    QLineEdit *edtNewDaan;
    QPushButton *btnYes;
    QPushButton *btnCancel;

public slots:
    void btnYesClick();

protected:
    void FormShow() override;
};
