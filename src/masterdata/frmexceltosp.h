/*
 * Binds the shared import window to the product definition and adds no further behaviour.
 */
#pragma once

#include "masterdata/frmexcelimport.h"

// The spreadsheet import of products.
class TfrmExcelToSp final : public TfrmExcelImport
{
    Q_OBJECT

public:
    explicit TfrmExcelToSp(QWidget *parent = nullptr)
        : TfrmExcelImport(ImportTarget::Products, parent)
    {
    }
};
