#pragma once

#include "forms/base/frmbasedatamanager.h"
#include "forms/base/searchcondition.h"

class FieldComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;

// The bill list with the search page on the left (period lists, field
// search, audit state) and the lines of the current bill under the bills.
class TfrmBaseDataLeftManager : public TfrmBaseDataManager
{
    Q_OBJECT

public:
    explicit TfrmBaseDataLeftManager(QWidget *parent = nullptr);

    QTabWidget *pgLeft = nullptr;
    QWidget *stLeft = nullptr;
    QSplitter *Splitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QListWidget *lsbYear = nullptr;
    QListWidget *lsbMonth = nullptr;
    QLabel *Label1 = nullptr;
    FieldComboBox *cbbField = nullptr;
    QLabel *lblKey = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *btnShed = nullptr;
    QRadioButton *btnNotSh = nullptr;
    QRadioButton *btnAll = nullptr;
    DataGrid *DBGridEh1 = nullptr;

    TSearchObj FSearchObj;

    // Offers the searchable fields (addSearchField); empty here.
    virtual void FillComboBoxField() {}
    // Re-queries the bills; empty here.
    virtual void SearchRecord(const QString &BeginDate, const QString &EndDate, const QString &FieldName,
                              const QString &FieldValue, bool Like, TBillState BillState)
    {
        Q_UNUSED(BeginDate);
        Q_UNUSED(EndDate);
        Q_UNUSED(FieldName);
        Q_UNUSED(FieldValue);
        Q_UNUSED(Like);
        Q_UNUSED(BillState);
    }

    void addSearchField(const TFieldObj &field);
    // The condition of the current search for the bill kind's own query
    // (period, field, audit state); the caller adds its bill kind.
    BillSearch::Result searchCondition() const;

public slots:
    void lsbYearClick(QListWidgetItem *item);
    void lsbMonthClick(QListWidgetItem *item);
    void btnSearchClick();

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs SearchRecord with the current search state.
    void runSearch();
};
