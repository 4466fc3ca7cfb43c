#pragma once

#include "forms/base/frmbasemanager.h"
#include "forms/base/searchcondition.h"

class QAction;
class QMenu;

// The base of the master-data lists: toolbar, popup menu, navigation, the
// grid with title-click sorting, saved column layout and column chooser.
class TfrmBaseBaseInfoManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    explicit TfrmBaseBaseInfoManager(QWidget *parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    QFrame *ttBar = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnMod = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnFirst = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnLast = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *btnClose = nullptr;

    QWidget *Panel1 = nullptr;
    DataGrid *DBGrid = nullptr;

    QMenu *PopupMenu = nullptr;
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

    // The operations the toolbar and the popup menu run; empty here.
    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    // Re-queries the list with the condition (empty: every row).
    virtual void RefreshRecord(const WhereCondition &Where) { Q_UNUSED(Where); }
    virtual void PrintRecord() {}

protected:
    void FormCreate() override;
    void FormClose() override;

private:
    void exportList();
};
