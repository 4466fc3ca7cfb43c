#pragma once

#include "forms/base/frmbasemanager.h"

// The base of the query and report windows: a reduced toolbar whose view,
// export and print refuse an empty result, and the result grid with its
// footer row. No popup menu and no control rights.
class TfrmBaseQueryManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    explicit TfrmBaseQueryManager(QWidget *parent = nullptr);
    ~TfrmBaseQueryManager() override;

    QFrame *ttBar = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnClose = nullptr;
    QToolButton *ToolButton1 = nullptr;

    QWidget *Panel1 = nullptr;
    DataGrid *DBGrid = nullptr;

    virtual void ViewRecord() {}
    // Builds and runs the query; empty here.
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}

public slots:
    void btnViewClick();
    void btnExcelClick();
    void btnPrintClick();

protected:
    void FormCreate() override;
    void FormClose() override;
    // True when the result is open and has rows.
    bool hasResult() const;
};
