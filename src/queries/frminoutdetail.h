#pragma once

#include "forms/base/frmbasequeryleftmanager.h"
#include "queries/inoutdetail.h"
#include "queries/queryfilters.h"

class QGroupBox;
class QRadioButton;

// "货品出入库明细表": every stock movement line of a period with its signed
// stock change, filtered by product and audit state.
class TfrmInOutDetail : public TfrmBaseQueryLeftManager
{
    Q_OBJECT

public:
    explicit TfrmInOutDetail(QWidget *parent = nullptr);

    QCheckBox *btnSpCode = nullptr;
    QComboBox *cbbSpCode = nullptr;
    QCheckBox *btnSpName = nullptr;
    QComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    QComboBox *cbbSpKg = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // 统计已审核单据
    QRadioButton *RadioButton2 = nullptr; // 统计未审核单据
    QRadioButton *RadioButton3 = nullptr; // 统计全部单据

    InOutDetail::Filter filter() const;
    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    void FormCreate() override;

private:
    QueryFilters::Row m_code, m_name, m_kg;
};
