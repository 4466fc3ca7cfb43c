#pragma once

#include <memory>

#include "forms/base/choicecombobox.h"
#include "forms/base/frmbase.h"
#include "masterdata/masterimport.h"

class DataGrid;
class QGroupBox;
class QLabel;
class QPushButton;
class Workbook;
class WorkbookSheetModel;

// The spreadsheet import window of one master table: open a workbook, pick
// a sheet and see it, tell which sheet column feeds each target column, and
// import. The windows of the three tables differ only by their definition.
//
// A list opens it modally and reloads itself afterwards, whatever happened:
//     TfrmExcelToSp form(this);
//     form.exec();
//     RefreshRecord(QString());
class TfrmExcelImport : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmExcelImport(ImportTarget target, QWidget *parent = nullptr);
    ~TfrmExcelImport() override;

    const ImportDefinition &definition() const { return m_def; }

    // Opens a workbook and lists its sheets (the first is selected but not
    // shown); false after telling the operator why not.
    bool OpenExcelFile(const QString &fileName);
    // Shows one sheet of the open workbook in the preview.
    bool OpenExcelSheet(const QString &sheetName);

    // The mapping box of the definition's box name.
    ChoiceComboBox *box(const QString &name) const;
    // Rows written by the last import; 0 until one succeeded.
    int importedRows() const { return m_importedRows; }
    bool isImporting() const { return m_importing; }

    QString strExcel;
    QPushButton *btnExcel;
    QPushButton *btnMoudle;
    QPushButton *btnYes;
    QPushButton *btnClose;
    QPushButton *btnHelp;
    ChoiceComboBox *cbbSheet;
    DataGrid *DBGrid;
    QGroupBox *grpFields;

public slots:
    void btnExcelClick();
    void btnYesClick();
    void btnMoudleClick();
    void btnHelpClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillColumnBox(ChoiceComboBox *box);
    void fillClassBox(ChoiceComboBox *box);
    void setImporting(bool importing);

    const ImportDefinition &m_def;
    std::unique_ptr<Workbook> m_book;
    WorkbookSheetModel *m_model;
    QList<ChoiceComboBox *> m_boxes;
    bool m_importing = false;
    int m_importedRows = 0;
};
