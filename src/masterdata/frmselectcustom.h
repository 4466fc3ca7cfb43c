#pragma once

#include "masterdata/pickerform.h"

class QLabel;

// The partner picker: partners in use, searched by keyword. The result
// travels as the code, ")" and the name.
class TfrmSelectCustom : public PickerForm
{
    Q_OBJECT

public:
    explicit TfrmSelectCustom(QWidget *parent = nullptr);

    QLineEdit *edtCustom = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnAddUnit = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lblHint = nullptr;

    static inline const QString KeyHint = QStringLiteral("输入编码、名称、联系人、电话等关键字按回车键搜索");

    // Code + ")" + name of the chosen partner; empty when nothing was chosen.
    QString GetCusCode() const;
    // Every partner in use again.
    void LoadPartners();

public slots:
    void btnAddUnitClick();

protected:
    void FormShow() override;
    void searchEntered(QLineEdit *box) override;

private:
    bool m_loaded = false;
};
