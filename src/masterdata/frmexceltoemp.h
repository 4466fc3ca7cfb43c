/*
 * Binds the shared import window to the employee definition and adds no behaviour beyond that.
 */
#pragma once

#include "masterdata/frmexcelimport.h"

// The spreadsheet import of employees.
class TfrmExceltoEmp final : public TfrmExcelImport
{
    Q_OBJECT

public:
    explicit TfrmExceltoEmp(QWidget *parent = nullptr)
        : TfrmExcelImport(ImportTarget::Employees, parent)
    {
    }
};
