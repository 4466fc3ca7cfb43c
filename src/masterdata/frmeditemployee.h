#pragma once

#include "masterdata/employeestore.h"
#include "masterdata/masterentrydialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;

// Adds, edits or shows one employee, and can make the employee the default
// handler of new bills.
class TfrmEditEmployee : public MasterEntryDialog
{
    Q_OBJECT

public:
    explicit TfrmEditEmployee(QWidget *parent = nullptr);

    QComboBox *cbbSex = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtAddr = nullptr;
    QDateEdit *dDate = nullptr;
    QPlainTextEdit *mmNote = nullptr;
    QComboBox *cbbState = nullptr;
    QCheckBox *btnDefault = nullptr;

protected:
    void CheckInput() override;
    bool loadRecord(const QString &code) override;
    MasterStore::SaveResult storeRecord(bool isNew, bool autoCode) override;
    int autoCodeSetting() const override;
    SharedDataset *sharedDataset() const override;
    void afterSave() override;

private:
    // Makes the saved employee the default handler when the box is ticked;
    // runs only after the record is stored.
    void SaveDefaultEmp();
};
