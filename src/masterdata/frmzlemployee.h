#pragma once

#include "masterdata/masterdatalist.h"

// The employee list by job number.
class TfrmZlEmployee : public MasterDataList
{
    Q_OBJECT

public:
    explicit TfrmZlEmployee(QWidget *parent = nullptr);
};
