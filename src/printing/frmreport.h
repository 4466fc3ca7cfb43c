#pragma once

#include <QDateTime>
#include <QDialog>

#include "printing/reportdata.h"
#include "printing/reportkinds.h"

class QAbstractItemModel;
class QPushButton;
class QTreeWidget;
class PrinterBox;

// The print dialog of every fixed report: the caller names a report kind,
// which fixes the data and the template Reports/<kind's file>.html; the
// dialog previews, prints on the chosen printer or opens the designer.
//
// The caller creates it without an owner, sets FBeginDate, FEndDate and
// FInOutType where its report has them, calls one ShowReport and deletes it.
// ShowReport throws DbError when the bill's lines cannot be read; callers
// catch it in their slot.
class TfrmReport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReport(QWidget *parent = nullptr);

    // The period and the out/in choice of the calling window (not set: invalid / empty).
    QDateTime FBeginDate;
    QDateTime FEndDate;
    QString FInOutType;

    // Prints the kind's data from the data module; bill kinds print the bill
    // with that number. Shows the dialog modally; false when the template
    // is missing (the error has been shown).
    bool ShowReport(TBillType kind, const QString &billCode);
    // Prints a master row and detail rows the caller opened; only the bill
    // kinds (btSXCH, btSXTH, btSXSK, btKCPD) have a template for this.
    bool ShowReport(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail);

    // ShowReport without showing: binds the data and chooses the template.
    bool PrepareReport(TBillType kind, const QString &billCode);
    bool PrepareReport(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail);

    QString FstrReportFileName() const { return m_reportFileName; }
    // The data as the template receives it, with the fields set above.
    ReportData reportData() const;

    PrinterBox *ComboBox1 = nullptr;
    QTreeWidget *ltvReport = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnDes = nullptr;
    QPushButton *btnExit = nullptr;

private slots:
    // One handler for the three output buttons, told apart by their names.
    void btnYesClick();

private:
    bool chooseTemplate(const QString &file);
    void addListItem();

    TBillType m_kind = btSXCH;
    ReportData m_data;
    QString m_reportFileName;
};
