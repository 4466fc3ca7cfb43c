#pragma once

#include "forms/base/frmbasequeryleftmanager.h"
#include "queries/queryfilters.h"
#include "queries/ysgetcount.h"

// "应收客户账款对账单": audited bills of a period with an open balance.
class TfrmYsGetCount : public TfrmBaseQueryLeftManager
{
    Q_OBJECT

public:
    explicit TfrmYsGetCount(QWidget *parent = nullptr);

    QCheckBox *btnUnit = nullptr;
    QComboBox *cbbUnit = nullptr;
    QCheckBox *btnMan = nullptr;
    QComboBox *cbbMan = nullptr;

    YsGetCount::Filter filter() const;
    void RefreshRecord() override;
    void ViewRecord() override;
    void PrintRecord() override;

protected:
    void FormCreate() override;

private:
    QueryFilters::Row m_unit, m_man;
};
