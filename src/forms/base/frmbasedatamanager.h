#pragma once

#include "forms/base/frmbaserecordmanager.h"

// The base of the bill lists: the bill toolbar with audit and un-audit, the
// popup menu and the bill grid.
class TfrmBaseDataManager : public TfrmBaseRecordManager
{
    Q_OBJECT

public:
    explicit TfrmBaseDataManager(QWidget *parent = nullptr);

    QToolButton *btnSh = nullptr;
    QToolButton *btnNoSh = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QFrame *ToolButton1 = nullptr; // the hidden separator before the navigation

    QWidget *Panel22 = nullptr;
    DataGrid *DBGridMain = nullptr;

    // The popup entries after the navigation (audit, un-audit, close).
    QAction *N13 = nullptr;
    QAction *N14 = nullptr;
    QAction *N15 = nullptr;
    QAction *N16 = nullptr;
    QAction *N17 = nullptr;
    QAction *N18 = nullptr;

    // Re-queries the bills; empty here.
    virtual void RefreshRecord() {}
    // Audits the current bill.
    virtual void ConfirRecord() {}
    // Un-audits the current bill.
    virtual void CancelRecord() {}
};
