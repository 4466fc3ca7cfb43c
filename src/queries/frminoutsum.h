#pragma once

#include "queries/inoutsum.h"
#include "queries/queryfilterwindow.h"

// "商品进出存汇总表": per product the audited stock-in, stock-out and count
// differences of a period, the net change and the current stock.
class TfrmInOutSum : public QueryFilterWindow
{
    Q_OBJECT

public:
    explicit TfrmInOutSum(QWidget *parent = nullptr);

    QCheckBox *btnSpCode = nullptr;
    PickerComboBox *cbbSpCode = nullptr;
    QCheckBox *btnSpName = nullptr;
    PickerComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    PickerComboBox *cbbkg = nullptr;
    QCheckBox *btnColor = nullptr; // present, hidden, takes no part
    PickerComboBox *cbbColor = nullptr;
    QLabel *Label3 = nullptr;

    InOutSum::Filter filter() const;
    void RefreshRecord() override;

protected:
    void FormCreate() override;
};
