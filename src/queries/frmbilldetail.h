#pragma once

#include "queries/queryfilterwindow.h"
#include "queries/statquery.h"

// The lines of the stock-out or stock-in bills of a date range with their
// bill header, filtered by partner, handler, product, class and audit state;
// the bill of a line opens from the view button.
class BillLineDetailWindow : public QueryFilterWindow
{
    Q_OBJECT

public:
    // SXCH.BillType of the bills listed.
    int billType() const { return m_billType; }

    QCheckBox *btnUnit = nullptr;
    PickerComboBox *cbbUnit = nullptr;
    QCheckBox *btnMan = nullptr;
    PickerComboBox *cbbMan = nullptr;
    QCheckBox *btnSpCode = nullptr;
    PickerComboBox *cbbSpCode = nullptr;
    QCheckBox *btnSpName = nullptr;
    PickerComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    PickerComboBox *cbbkg = nullptr;
    QCheckBox *btnClass = nullptr;
    PickerComboBox *cbbClass = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;

    SelectBuilder currentQuery() const;

    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    explicit BillLineDetailWindow(int billType, QWidget *parent);
    void FormCreate() override;

private:
    int m_billType;
};

class TfrmSXCHDetail : public BillLineDetailWindow
{
    Q_OBJECT

public:
    explicit TfrmSXCHDetail(QWidget *parent = nullptr);
};

class TfrmSXTHDETAIL : public BillLineDetailWindow
{
    Q_OBJECT

public:
    explicit TfrmSXTHDETAIL(QWidget *parent = nullptr);
};
