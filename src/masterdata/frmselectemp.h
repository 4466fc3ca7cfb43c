#pragma once

#include "masterdata/pickerform.h"

class QComboBox;
class QLabel;

// The employee picker: employees at work, searched in one field. Bills keep
// the handler by name, so the result is the name.
class TfrmSelectEmp : public PickerForm
{
    Q_OBJECT

public:
    explicit TfrmSelectEmp(QWidget *parent = nullptr);

    QComboBox *cbbField = nullptr;
    QLineEdit *edtCustom = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnAddUnit = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lblHint = nullptr;

    // The chosen employee's name; empty when nothing was chosen.
    QString GetEmpCode() const { return chosenText(QStringLiteral("EmpName")); }
    // Every employee at work again.
    void LoadEmployees();

public slots:
    void btnFindClick();
    void btnAddUnitClick();

protected:
    void FormShow() override;
    void searchEntered(QLineEdit *box) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_loaded = false;
};
