/*
 * Declares the window whose check box and picker pairs feed filter(), from which RefreshRecord
 * builds its statement; the pointers are null until the constructor fills them.
 */
#pragma once

#include "queries/queryfilterwindow.h"
#include "queries/ysgetcount.h"

// "应收客户账款对账单": audited bills of a period with an open balance.
class TfrmYsGetCount : public QueryFilterWindow
{
    Q_OBJECT

public:
    explicit TfrmYsGetCount(QWidget *parent = nullptr);

    QCheckBox *btnUnit = nullptr;
    PickerComboBox *cbbUnit = nullptr;
    QCheckBox *btnMan = nullptr;
    PickerComboBox *cbbMan = nullptr;

    YsGetCount::Filter filter() const;
    void RefreshRecord() override;
    void ViewRecord() override;
    void PrintRecord() override;

protected:
    void FormCreate() override;
};
