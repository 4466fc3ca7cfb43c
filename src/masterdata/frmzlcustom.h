#pragma once

#include "masterdata/masterdatalist.h"

// The partner list: customers and suppliers by code.
class TfrmZlCustom : public MasterDataList
{
    Q_OBJECT

public:
    explicit TfrmZlCustom(QWidget *parent = nullptr);
};
