/*
 * Declares the product entry form: the overrides fill in the steps of the entry base, while the
 * slots open pickers that write the choice into their box.
 */
#pragma once

#include "masterdata/masterentrydialog.h"
#include "masterdata/productstore.h"

class ButtonedEdit;
class QComboBox;

// Adds, edits or shows one product.
class TfrmEditSp : public MasterEntryDialog
{
    Q_OBJECT

public:
    explicit TfrmEditSp(QWidget *parent = nullptr);

    // "MainID)ClsName" of a class; ")" when there is no such class.
    QString GetClass(int ClassID);

    QLineEdit *edtSn = nullptr;
    ButtonedEdit *edtkg = nullptr;
    ButtonedEdit *cbbCls = nullptr;
    QComboBox *cbbState = nullptr;
    ButtonedEdit *cbbPinpai = nullptr;
    ButtonedEdit *edtDW = nullptr;
    QLineEdit *edtOutPrice = nullptr;
    QLineEdit *edtPrice = nullptr;
    QLineEdit *edtRemark = nullptr;

public slots:
    void edtkgRightButtonClick();
    void cbbPinpaiRightButtonClick();
    void edtDWRightButtonClick();
    void cbbClsRightButtonClick();

protected:
    void CheckInput() override;
    bool loadRecord(const QString &code) override;
    MasterStore::SaveResult storeRecord(bool isNew, bool autoCode) override;
    int autoCodeSetting() const override;
    SharedDataset *sharedDataset() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickFromList(ButtonedEdit *edit, int kind);
    // Returns the parsed price or leaves through failInput; a blank box is set to 0 first.
    Money checkedPrice(QLineEdit *edit, const QString &caption);
    // Builds the record from the boxes without refusing anything; call it after CheckInput has
    // passed.
    Product gathered() const;
};
