#pragma once

#include "forms/base/frmbaserecordmanager.h"
#include "forms/base/searchcondition.h"

// The base of the master-data lists: toolbar, popup menu, navigation, the
// grid with title-click sorting, saved column layout and column chooser.
class TfrmBaseBaseInfoManager : public TfrmBaseRecordManager
{
    Q_OBJECT

public:
    explicit TfrmBaseBaseInfoManager(QWidget *parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    QToolButton *ToolButton1 = nullptr;

    DataGrid *DBGrid = nullptr;

    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QAction *N5 = nullptr;
    QAction *N6 = nullptr;
    QAction *N7 = nullptr;
    QAction *N8 = nullptr;
    QAction *N9 = nullptr;
    QAction *N10 = nullptr;
    QAction *N11 = nullptr;
    QAction *N12 = nullptr;

    // Re-queries the list with the condition (empty: every row).
    virtual void RefreshRecord(const WhereCondition &Where) { Q_UNUSED(Where); }
};
