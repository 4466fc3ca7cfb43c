/*
 * Keeps the operator's printer choice in the settings file and sends a laid-out report to a
 * printer. The box shows the saved name even when that printer is not installed, and asks the
 * system for the installed ones at each drop-down. ReportPrinting::print compares the name it is
 * given with the same system list to decide whether the print dialog is needed.
 */
#include "printing/printerbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "common/inifile.h"
#include "data/apppaths.h"
#include "printing/reportdocument.h"

namespace {
const QString Section = QStringLiteral("SysSet");
const QString Key = QStringLiteral("Printer");
} // namespace

PrinterBox::PrinterBox(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("ComboBox1"));
    setEditable(true);
    lineEdit()->setReadOnly(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(24);
    setEditText(savedPrinter());
    // textActivated comes only from a choice by the user, so setting the text in code does not
    // write the settings.
    connect(this, &QComboBox::textActivated, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            savePrinter(text.trimmed());
    });
}

QString PrinterBox::savedPrinter()
{
    return IniFile(AppPaths::settingsFile()).readString(Section, Key, DefaultText);
}

void PrinterBox::savePrinter(const QString &name)
{
    IniFile ini(AppPaths::settingsFile());
    ini.writeString(Section, Key, name);
    ini.save();
}

void PrinterBox::showPopup()
{
    const QString shown = currentText();
    // Refilling would otherwise announce text and index changes although the choice stays the
    // same.
    blockSignals(true);
    clear();
    addItems(QPrinterInfo::availablePrinterNames());
    // An uninstalled name gives index -1, which empties the edit field; setEditText then puts the
    // name back.
    setCurrentIndex(findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    setEditText(shown);
    blockSignals(false);
    QComboBox::showPopup();
}

void PrinterBox::keyPressEvent(QKeyEvent *event)
{
    // The text changes only by choosing a printer; the keys that open the
    // list still work.
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier))
        showPopup();
    // Accepted keys do not travel on to the dialog, so Esc pressed here does not close it.
    event->accept();
}

namespace ReportPrinting {

bool isInstalled(const QString &printerName, const QStringList &installed)
{
    return !printerName.isEmpty() && installed.contains(printerName);
}

bool print(ReportDocument &document, const QString &printerName, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document.pageLayout());
    printer.setDocName(QStringLiteral("vantrel"));
    if (isInstalled(printerName, QPrinterInfo::availablePrinterNames())) {
        printer.setPrinterName(printerName);
        // Applied again so that the printer just named has the document's page layout.
        printer.setPageLayout(document.pageLayout());
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, document.pageCount());
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    document.print(&printer);
    return true;
}

} // namespace ReportPrinting
