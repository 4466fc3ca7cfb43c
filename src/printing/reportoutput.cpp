/*
 * Carries a report request from template to result, and builds the widgets that the print dialogs
 * share. run() chooses between preview, printing and design; the first two get a filled document
 * from build(), while the designer receives the template path and the data themselves. Template
 * errors leave as exceptions, and showFailure() words the message for the operator.
 */
#include "printing/reportoutput.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"

#include "printing/printerbox.h"
#include "printing/reportdesigner.h"
#include "printing/reportdocument.h"
#include "printing/reportpreview.h"
#include "printing/reporttemplate.h"

namespace ReportOutput {

// A load failure arrives as an empty optional with a text and leaves as a ReportError naming the
// file without its folder. The returned document belongs to the caller.
std::unique_ptr<ReportDocument> build(const QString &templatePath, const ReportData &data)
{
    QString error;
    const std::optional<ReportTemplate> tpl = ReportTemplate::load(templatePath, &error);
    if (!tpl)
        throw ReportError(QStringLiteral("无法读取报表文件 %1：%2").arg(QFileInfo(templatePath).fileName(), error));
    return std::make_unique<ReportDocument>(fillReport(*tpl, data));
}

bool run(Mode mode, const Request &request, QWidget *parent)
{
    switch (mode) {
    case Mode::Preview: {
        // build() runs before the dialog is constructed, so a template that fails throws without a
        // window appearing. The dialog takes over the document.
        ReportPreviewDialog preview(build(request.templatePath, request.data), request.title, request.data.masks,
                                    parent);
        preview.exec();
        return true;
    }
    case Mode::Print: {
        std::unique_ptr<ReportDocument> document = build(request.templatePath, request.data);
        return ReportPrinting::print(*document, request.printerName, parent);
    }
    case Mode::Design: {
        ReportDesignerDialog designer(request.templatePath, request.data, request.masterColumns,
                                      request.detailColumns, parent);
        designer.exec();
        return true;
    }
    }
    // Reached only if mode holds a value outside the enum, since each case above returns.
    return false;
}

// Declared columns keep their order and extra ones follow. The comparison is case-sensitive:
// declared {A, B} with data columns {b, A} gives {A, B, b}.
QStringList knownColumns(const ReportTable &table, const QStringList &declared)
{
    QStringList columns = declared;
    for (const QString &c : table.columns)
        if (!columns.contains(c))
            columns << c;
    return columns;
}

QTreeWidget *makeReportList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ltvReport"));
    list->setHeaderLabels({QStringLiteral("报表名称")});
    list->setRootIsDecorated(false);
    list->setMinimumHeight(160);
    return list;
}

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &icon, const QString &text)
{
    auto *button = new QPushButton(QIcon::fromTheme(icon), text, parent);
    button->setObjectName(objectName);
    return button;
}

OutputButtons makeOutputButtons(QWidget *parent)
{
    return {makeButton(parent, QStringLiteral("btnYes"), QStringLiteral("document-print-preview"),
                       QStringLiteral("打印预览")),
            makeButton(parent, QStringLiteral("btnPrint"), QStringLiteral("document-print"), QStringLiteral("直接打印")),
            makeButton(parent, QStringLiteral("btnDes"), QStringLiteral("document-edit"), QStringLiteral("设计单据"))};
}

void layOut(QDialog *dialog, PrinterBox *printers, QTreeWidget *list, const QList<QPushButton *> &actions,
            QPushButton *close)
{
    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("选择打印机 "), dialog));
    printerRow->addWidget(printers, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : actions)
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *body = new QHBoxLayout;
    body->addWidget(list, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(printerRow);
    layout->addLayout(body);
    // Done after the layouts are filled, so that the size hint covers them. The window is fixed at
    // that size, but no smaller than 480 by 280.
    dialog->setFixedSize(dialog->sizeHint().expandedTo(QSize(480, 280)));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
}

// An empty result tells the caller to stop; the operator has been warned by then and the open list
// invites a choice.
QString chosenPrinter(PrinterBox *printers)
{
    const QString name = printers->printerName();
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("请选择打印机。"));
        printers->showPopup();
    }
    return name;
}

void showFailure(const QString &message)
{
    ShowError(QStringLiteral("打印失败，调用打印进程出错，错误信息：%1; 请与软件开发商联系。").arg(message));
}

} // namespace ReportOutput
