#pragma once

#include <QDialog>

#include "printing/reportdata.h"

class QPushButton;
class QTreeWidget;
class PrinterBox;

// Prints one stock-out bill through a template the operator picks from the
// named templates of ZlReport (files Reports/<name>.html); renames templates.
// It prints the bill on which the data module's dsQrySXCH1 stands, or the
// bill given with setBillCode().
class TfrmBillReport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBillReport(QWidget *parent = nullptr);

    // Prints this bill instead of the current row of dsQrySXCH1 (a bill
    // window opened from a query window shows a bill the list does not).
    void setBillCode(const QString &billCode) { m_billCode = billCode.trimmed(); }

    // The template names as listed.
    QStringList templateNames() const;
    // The header and lines of the bill to print, as the template receives them.
    // Throws DbError.
    ReportData billData() const;

    PrinterBox *ComboBox1 = nullptr;
    QTreeWidget *ltvReport = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnDes = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnClose = nullptr;

public slots:
    void LoadTemplates();
    void BitBtn1Click();

private slots:
    void btnYesClick();

private:
    QString selectedName() const;
    void output(int mode);

    QString m_billCode;
};
