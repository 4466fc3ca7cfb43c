#pragma once

#include <QComboBox>
#include <QStringList>

class ReportDocument;

// The printer box of the print dialogs: shows the printer remembered in
// SysSet.ini ([SysSet] Printer), lists the installed printers when it drops
// down, takes no typing, and remembers every printer chosen from the list.
class PrinterBox : public QComboBox
{
    Q_OBJECT

public:
    static inline const QString DefaultText = QStringLiteral("请选择打印机");

    explicit PrinterBox(QWidget *parent = nullptr);

    QString printerName() const { return currentText().trimmed(); }

    static QString savedPrinter();
    static void savePrinter(const QString &name);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

namespace ReportPrinting {

bool isInstalled(const QString &printerName, const QStringList &installed);

// Prints on the installed printer of that exact name without asking;
// when no installed printer has the name, the print dialog chooses one.
// False when the operator cancels the dialog.
bool print(ReportDocument &document, const QString &printerName, QWidget *parent);

} // namespace ReportPrinting
