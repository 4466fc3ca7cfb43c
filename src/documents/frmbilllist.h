#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "documents/billkind.h"
#include "forms/base/datagrid.h"
#include "forms/base/frmbasedataleftmanager.h"

class BillService;
struct BillResult;
class SharedDataset;

// How a list opens a bill window. 'billCode' is empty for a new bill. The
// window answers with the number of the bill it stored or showed (empty when
// nothing was stored), so the list can select it after reading its rows again.
enum class BillWindowMode { Add, Edit, View };
using BillWindowFn = std::function<QString(BillKind kind, BillWindowMode mode, const QString &billCode)>;

// The list of one kind of bill: the bills of the period and audit state, the
// lines of the current bill below, and the operations on the current bill.
// Every change goes through the bill service; afterwards, whether it worked or
// not, the bills are read again so the list shows what the database holds.
class TfrmBillList : public TfrmBaseDataLeftManager
{
    Q_OBJECT

public:
    // The bill windows install themselves here; tests put their own answer.
    static BillWindowFn &billWindow();

    BillKind kind() const { return m_kind; }
    SharedDataset *bills() const { return m_bills; }
    SharedDataset *lines() const { return m_lines; }
    // The number of the current bill (empty when there is none).
    QString currentBillCode() const;
    // Makes the bill with this number current; false when it is not listed.
    bool selectBill(const QString &billCode);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;
    void ConfirRecord() override;
    void CancelRecord() override;
    void FillComboBoxField() override;
    void SearchRecord(const QString &BeginDate, const QString &EndDate, const QString &FieldName,
                      const QString &FieldValue, bool Like, TBillState BillState) override;

    // Settle and unsettle (stock-out and stock-in lists only).
    void ToolButton3Click();
    void ToolButton4Click();

    QToolButton *ToolButton3 = nullptr;
    QToolButton *ToolButton4 = nullptr;

protected:
    // The texts in which the three lists differ.
    struct Texts
    {
        QString noRecord;        // edit
        QString noRecordView;    // view and delete
        QString noBill;          // audit and un-audit
        QString noBillSettle;    // settle and unsettle
        QString deleteAudited;
        QString deleteQuestion;
        QString alreadyAudited;
        QString notAudited;
        QString unauditDone;
        bool blankCodeWarns = true; // edit and view of a bill without number
    };

    struct Setup
    {
        BillKind kind;
        QString objectName;
        QString caption;
        QString rightsModule;
        SharedDataset *bills;
        SharedDataset *lines; // null: the list has no line grid
        QList<GridColumn> billColumns;
        QList<GridColumn> lineColumns;
        QList<TFieldObj> searchFields;
        Texts texts;
    };

    TfrmBillList(const Setup &setup, QWidget *parent);

public:
    ~TfrmBillList() override;

protected:

    void FormShow() override;

private:
    bool hasCurrentBill() const;
    bool currentFlag(const QString &field) const;
    BillService service() const;
    // Reads the bills again and makes 'billCode' current where it is listed.
    void reread(const QString &billCode);
    void showLines();
    void openWindow(BillWindowMode mode, const QString &billCode);
    void changeAudit(bool audit);
    void changeSettled(bool settle);
    // The message of a refused or failed operation; 'failed' heads a
    // database error ("单据审核失败。").
    void report(const BillResult &result, const QString &failed);

    BillKind m_kind;
    SharedDataset *m_bills;
    SharedDataset *m_lines;
    QList<TFieldObj> m_searchFields;
    Texts m_texts;
};

class TfrmSXCH : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmSXCH(QWidget *parent = nullptr);
};

class TfrmSXTH : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmSXTH(QWidget *parent = nullptr);
};

class TfrmKCPD : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmKCPD(QWidget *parent = nullptr);
};
