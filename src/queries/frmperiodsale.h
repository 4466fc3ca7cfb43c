#pragma once

#include "queries/queryfilterwindow.h"
#include "queries/statquery.h"

// The stock-out or stock-in lines of a date range totalled per product and
// per day, month or year. The three windows differ only in the period, their
// texts and the month and year presets.
class PeriodSaleWindow : public QueryFilterWindow
{
    Q_OBJECT

public:
    StatQueries::Period period() const { return m_period; }

    QComboBox *cbbMonth = nullptr; // month window only
    QComboBox *cbbYear = nullptr;  // year window only
    QCheckBox *btnUnit = nullptr;
    PickerComboBox *cbbUnit = nullptr;
    QCheckBox *btnMan = nullptr;
    PickerComboBox *cbbMan = nullptr;
    QCheckBox *btnSh = nullptr;
    QComboBox *cbbSh = nullptr;
    QCheckBox *btnSpName = nullptr;
    PickerComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    PickerComboBox *cbbSpkg = nullptr;
    QComboBox *cbbType = nullptr;

    // The statement the left page asks for now.
    SelectBuilder currentQuery() const;

    void RefreshRecord() override;
    void PrintRecord() override;

    // The month or year preset chosen: sets the range only.
    void applyPreset(const QString &item);

protected:
    PeriodSaleWindow(StatQueries::Period period, QWidget *parent);
    void FormCreate() override;

private:
    StatQueries::Period m_period;
};

class TfrmDaySale : public PeriodSaleWindow
{
    Q_OBJECT

public:
    explicit TfrmDaySale(QWidget *parent = nullptr);
};

class TfrmMonthSale : public PeriodSaleWindow
{
    Q_OBJECT

public:
    explicit TfrmMonthSale(QWidget *parent = nullptr);
};

class TfrmYearSale : public PeriodSaleWindow
{
    Q_OBJECT

public:
    explicit TfrmYearSale(QWidget *parent = nullptr);
};
