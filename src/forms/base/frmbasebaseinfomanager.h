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

    // Re-queries the list with the condition (empty: every row).
    virtual void RefreshRecord(const WhereCondition &Where) { Q_UNUSED(Where); }
};
