#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "printing/reportdata.h"

class PrinterBox;
class QDialog;
class QPushButton;
class QTreeWidget;
class QWidget;
class ReportDocument;

// What both print dialogs do with a template and its data.
namespace ReportOutput {

enum class Mode { Preview, Print, Design };

struct Request
{
    QString templatePath;
    QString title;
    ReportData data;
    QStringList masterColumns; // what the template check knows
    QStringList detailColumns;
    QString printerName;
};

// Loads, fills and lays out the template; throws ReportError.
std::unique_ptr<ReportDocument> build(const QString &templatePath, const ReportData &data);

// Shows the preview, prints, or opens the designer. Throws ReportError when
// the template cannot be read or filled. False when the operator cancelled
// the print dialog.
bool run(Mode mode, const Request &request, QWidget *parent);

// The columns a template may name: the report kind's, and any other the
// data carries.
QStringList knownColumns(const ReportTable &table, const QStringList &declared);

// The parts both print dialogs share.
QTreeWidget *makeReportList(QWidget *parent);
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &icon, const QString &text);
// The preview, print and design buttons ("btnYes", "btnPrint", "btnDes").
struct OutputButtons
{
    QPushButton *preview, *print, *design;
};
OutputButtons makeOutputButtons(QWidget *parent);
// The printer row on top, the list on the left, the output buttons on the
// right with the close button at the bottom.
void layOut(QDialog *dialog, PrinterBox *printers, QTreeWidget *list, const QList<QPushButton *> &actions,
            QPushButton *close);
// The printer chosen for direct printing; empty after the warning (and with
// the printer list opened) when there is none.
QString chosenPrinter(PrinterBox *printers);
// The message of a template that could not be loaded, filled or printed.
void showFailure(const QString &message);

} // namespace ReportOutput
