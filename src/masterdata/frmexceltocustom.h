/*
 * Binds the shared import window to the partner definition and adds no behaviour beyond that.
 */
#pragma once

#include "masterdata/frmexcelimport.h"

// The spreadsheet import of partners.
class TfrmExcelToCustom final : public TfrmExcelImport
{
    Q_OBJECT

public:
    explicit TfrmExcelToCustom(QWidget *parent = nullptr)
        : TfrmExcelImport(ImportTarget::Partners, parent)
    {
    }
};
