#pragma once

#include "forms/base/frmbasequerymanager.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
struct DayRange;

// The query window with a left page for the date range and the run button,
// whose click the descendants bind to their query.
class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager
{
    Q_OBJECT

public:
    explicit TfrmBaseQueryLeftManager(QWidget *parent = nullptr);

    QTabWidget *pgLeft = nullptr;
    QWidget *tsLeft = nullptr;
    QSplitter *Splitter1 = nullptr;
    QLabel *Label1 = nullptr;
    QDateEdit *dDate1 = nullptr;
    QLabel *Label2 = nullptr;
    QDateEdit *dDate2 = nullptr;
    QPushButton *btnCount = nullptr;

    // The chosen days as a half-open range for the queries.
    DayRange range() const;
    // Where descendants add their filter boxes (above the run button).
    QVBoxLayout *leftPageLayout() const { return m_page; }
    // Inserts a filter row into the page, above the run button.
    void addFilterWidget(QWidget *widget);

private:
    QVBoxLayout *m_page = nullptr;
    int m_filterRows = 0;
};

// The query window without a left page.
class TfrmBaseQueryNotLeftManager : public TfrmBaseQueryManager
{
    Q_OBJECT

public:
    using TfrmBaseQueryManager::TfrmBaseQueryManager;
};
