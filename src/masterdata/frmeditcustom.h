/*
 * Declares the partner dialog, which adds its own input fields and the partner-specific steps to
 * the shared entry dialog.
 */
#pragma once

#include "masterdata/masterentrydialog.h"
#include "masterdata/partnerstore.h"

class QComboBox;

// Adds, edits or shows one partner (customer or supplier).
class TfrmEditCustom : public MasterEntryDialog
{
    Q_OBJECT

public:
    explicit TfrmEditCustom(QWidget *parent = nullptr);

    // Null only until the constructor creates the widgets as children of the dialog, which deletes
    // them.
    QLineEdit *edtMan = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtFax = nullptr;
    QLineEdit *edtAddr = nullptr;
    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtUrl = nullptr;
    QLineEdit *edtBank = nullptr;
    QLineEdit *edtAcc = nullptr;
    QLineEdit *edtTax = nullptr;
    QLineEdit *edtRemark = nullptr;
    QComboBox *cbbState = nullptr;

protected:
    // Throws SilentAbort after telling the operator what is wrong.
    void CheckInput() override;
    bool loadRecord(const QString &code) override;
    MasterStore::SaveResult storeRecord(bool isNew, bool autoCode) override;
    int autoCodeSetting() const override;
    SharedDataset *sharedDataset() const override;
};
