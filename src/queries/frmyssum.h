#pragma once

#include "queries/queryfilterwindow.h"
#include "queries/yssum.h"

// "应收客户账款总帐": per customer the billed, received and open amounts of
// the audited stock-out bills of a period.
class TfrmYsSum : public QueryFilterWindow
{
    Q_OBJECT

public:
    explicit TfrmYsSum(QWidget *parent = nullptr);

    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    void FormCreate() override;
};
