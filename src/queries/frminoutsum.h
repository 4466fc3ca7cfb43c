#pragma once

#include "forms/base/frmbasequeryleftmanager.h"
#include "queries/inoutsum.h"
#include "queries/queryfilters.h"

// "商品进出存汇总表": per product the audited stock-in, stock-out and count
// differences of a period, the net change and the current stock.
class TfrmInOutSum : public TfrmBaseQueryLeftManager
{
    Q_OBJECT

public:
    explicit TfrmInOutSum(QWidget *parent = nullptr);

    QCheckBox *btnSpCode = nullptr;
    QComboBox *cbbSpCode = nullptr;
    QCheckBox *btnSpName = nullptr;
    QComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    QComboBox *cbbkg = nullptr;
    QCheckBox *btnColor = nullptr; // present, hidden, takes no part
    QComboBox *cbbColor = nullptr;
    QLabel *Label3 = nullptr;

    InOutSum::Filter filter() const;
    void RefreshRecord() override;

protected:
    void FormCreate() override;

private:
    QueryFilters::Row m_code, m_name, m_kg, m_color;
};
