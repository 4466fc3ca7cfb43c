#pragma once

#include "queries/inoutdetail.h"
#include "queries/queryfilterwindow.h"

// "货品出入库明细表": every stock movement line of a period with its signed
// stock change, filtered by product and audit state.
class TfrmInOutDetail : public QueryFilterWindow
{
    Q_OBJECT

public:
    explicit TfrmInOutDetail(QWidget *parent = nullptr);

    QCheckBox *btnSpCode = nullptr;
    PickerComboBox *cbbSpCode = nullptr;
    QCheckBox *btnSpName = nullptr;
    PickerComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    PickerComboBox *cbbSpKg = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // 统计已审核单据
    QRadioButton *RadioButton2 = nullptr; // 统计未审核单据
    QRadioButton *RadioButton3 = nullptr; // 统计全部单据

    InOutDetail::Filter filter() const;
    void RefreshRecord() override;
    // Prints the period of the last run, not what the date boxes hold now.
    void PrintRecord() override;

protected:
    void FormCreate() override;
};
