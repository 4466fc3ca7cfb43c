#pragma once

#include <QStringList>

#include "documents/billdocument.h"
#include "documents/billkind.h"
#include "documents/billservice.h"
#include "forms/base/frmbaseinput.h"

class BillLineModel;
class ButtonedEdit;
class LineGridController;
class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

// The common base of the bill entry windows: the header strip, the grid of
// 50 numbered lines over a BillLineModel, the save / audit / print flow, the
// line delete, clear and copy, and the window layout file
// GridDB/<component name>.ini. The grid's keys, the product fills from the
// picker, the code-cell search and the barcode panel are a
// LineGridController's. Every read, save and audit goes through the
// BillService of the window's kind.
//
// A list opens a bill by constructing the window on its own and calling
// AddRecord(), EditRecord(code) or ViewRecord(code), which show it modally;
// afterwards storedBills() names every bill the window saved or audited (the
// billChanged signal reports each at once), so the list knows to reload.
class TfrmBaseBillInput : public TfrmBaseInput
{
    Q_OBJECT

public:
    enum TOpType { otAdd, otEdit, otView };

    // What distinguishes the kinds of bill on screen.
    struct Texts
    {
        QString componentName;  // frmSXCHBill: the layout file and the window's object name
        QString rightsModule;   // mmSXCH
        QString captionNew, captionEdit, captionView;
        QString partnerLabel;   // empty: no partner
        QString typeLabel;      // empty: no in/out type
        QString pickerKind;     // product picker: "SX", "JH", "" for a count
        QStringList titles;     // grid columns 0..8
        QList<int> widths;      // designed column widths 0..8
        QSize clientSize;       // designed client size
    };

    TfrmBaseBillInput(BillKind kind, const Texts &texts, QWidget *parent = nullptr);
    ~TfrmBaseBillInput() override;

    BillKind kind() const { return m_kind; }
    TOpType mode() const { return FOpt; }

    // Controls (names fixed: the rights tables name them).
    QDateEdit *dDate = nullptr;
    QLabel *lblDate = nullptr;
    ButtonedEdit *edtEmp = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtNote = nullptr;        // stock count only
    ButtonedEdit *edtCustomName = nullptr; // stock-out and stock-in only
    ButtonedEdit *cbbType = nullptr;       // stock-out and stock-in only
    QLineEdit *edtMoney = nullptr;       // totals: stock-out and stock-in only
    QLineEdit *edtqty = nullptr;
    QTableView *strGrid = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSh = nullptr;
    QToolButton *btnSelectSP = nullptr;
    QCheckBox *btnScan = nullptr;
    QFrame *pnlSn = nullptr;
    QLineEdit *edtSn = nullptr;
    QMenu *pMenu = nullptr;
    QAction *mmAddSp = nullptr;
    QAction *mmPrint = nullptr;
    QAction *mmDel = nullptr;
    QAction *N2 = nullptr;
    QAction *mmClean = nullptr;

    BillLineModel *lines() const { return m_lines; }

    // The list's entry points: prepare the window and show it modally.
    virtual void AddRecord();
    virtual void EditRecord(const QString &code);
    virtual void ViewRecord(const QString &code);
    // The same without showing; false when the bill could not be read (the
    // operator has been told why).
    bool prepareAdd();
    bool prepareEdit(const QString &code);
    bool prepareView(const QString &code);

    // Bills stored or audited in this window, in order.
    QStringList storedBills() const { return m_storedBills; }
    bool isSaved() const { return FIfsave; }

    // The bill as the window shows it.
    BillDocument document() const;

    // Fills products onto the grid as the product picker delivers them.
    void FillSpToGrid(const QStringList &codes);
    // Fills a line from a scanned barcode.
    void FillSpToGrid_SN(const QString &sn);
    // The code-cell search on the current row.
    void searchCode(int row, const QString &text);

    void SaveFormInfo();
    void GetFormInfo();
    QString layoutFile() const;

    void SaveCusInfo(const QString &cusCode);

signals:
    void billChanged(const QString &billCode);

public slots:
    void btnAddClick();
    void btnSaveClick();
    void btnShClick();
    void btnPrintClick();
    void btnSelectSPClick();
    void btnScanClick();
    void edtEmpRightButtonClick();
    void edtCustomNameRightButtonClick();
    void cbbTypeRightButtonClick();
    void edtSnReturn();
    // A double-click on a product code or name opens the product picker;
    // false where it does nothing.
    bool strGridDblClick();
    void mmDelClick();
    void mmCleanClick();
    void N2Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    virtual void InitGrid();
    virtual bool AuditBill();
    virtual bool SaveAdd();
    virtual bool SaveEdit();
    // Prints the bill under the number shown (never a list's current row).
    virtual void PrintBill();
    // Warns and throws SilentAbort on a fault.
    virtual void CheckInput();
    virtual bool NewBill();

    BillService service() const;
    // Shows a loaded bill; false when it is not there.
    bool loadBill(const QString &code);
    void showTotals();
    void setGridEnabled(bool enabled);
    // The number of the bill on screen, trimmed.
    QString billCode() const;
    void afterStored(const QString &code);

    BillKind m_kind;
    Texts m_texts;
    TOpType FOpt = otAdd;
    bool FIfsave = false;
    QString FCusAddr, FCusPhone, FCusMan;

private:
    void buildWindow();
    void printAfterSave();
    void runSaveFlow();

    BillLineModel *m_lines = nullptr;
    // The grid's keys, product picks and barcode scan.
    LineGridController *m_grid = nullptr;
    BillDocument m_loaded; // the header as stored (edit and view)
    bool m_auditAllowed = true;
    QStringList m_storedBills;
};
