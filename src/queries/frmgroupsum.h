#pragma once

#include "queries/queryfilterwindow.h"
#include "queries/statquery.h"

// The stock-out or stock-in lines of a date range totalled per partner, per
// handler or per product, for audited, unaudited or all bills.
class GroupSumWindow : public QueryFilterWindow
{
    Q_OBJECT

public:
    enum class Dimension { Partner, Handler, Product };

    Dimension dimension() const { return m_dimension; }

    QComboBox *kindSelector() const { return m_kind; }
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;

    virtual SelectBuilder currentQuery() const = 0;

    void RefreshRecord() override;
    void PrintRecord() override;

protected:
    GroupSumWindow(Dimension dimension, QWidget *parent);
    // The in/out type filter "cbbType" of the partner and handler sums.
    FilterPair addInOutTypeFilter(const QString &checkName);
    // Adds the kind selector and the audit options below the filters.
    void finishLeftPage(const QString &kindName, bool auditedAtStart);
    // The range, the kind and the audit option of the left page.
    StatQueries::Filter baseFilter() const;
    void FormCreate() override;

private:
    Dimension m_dimension;
    QComboBox *m_kind = nullptr;
};

class TfrmKhSum : public GroupSumWindow
{
    Q_OBJECT

public:
    explicit TfrmKhSum(QWidget *parent = nullptr);

    QCheckBox *btnUnit = nullptr;
    PickerComboBox *cbbUnit = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    PickerComboBox *cbbType = nullptr;
    QComboBox *ComboBox2 = nullptr;

    SelectBuilder currentQuery() const override;
};

class TfrmEmpSum : public GroupSumWindow
{
    Q_OBJECT

public:
    explicit TfrmEmpSum(QWidget *parent = nullptr);

    QCheckBox *btnMan = nullptr;
    PickerComboBox *cbbMan = nullptr;
    QCheckBox *btnType = nullptr;
    PickerComboBox *cbbType = nullptr;
    QComboBox *ComboBox1 = nullptr;

    SelectBuilder currentQuery() const override;
};

class TfrmSpSum : public GroupSumWindow
{
    Q_OBJECT

public:
    explicit TfrmSpSum(QWidget *parent = nullptr);

    QCheckBox *btnSpCode = nullptr;
    PickerComboBox *cbbSpCode = nullptr;
    QCheckBox *btnSpName = nullptr;
    PickerComboBox *cbbSpName = nullptr;
    QCheckBox *btnSpKg = nullptr;
    PickerComboBox *cbbkg = nullptr;
    QComboBox *cbbType = nullptr;

    SelectBuilder currentQuery() const override;
};
