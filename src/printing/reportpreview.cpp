/*
 * Shows a filled report in a print preview and lets the operator print it, change the paper, or
 * export it. One printer object links the parts: the preview, the print dialog and the page setup
 * dialog all work on it, and the document is painted through it. After a change to the printer the
 * preview has to be refreshed. The exports bypass the printer and work from the document, all
 * through exportTo(), which asks for a path and reports the outcome.
 */
#include "printing/reportpreview.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/prompter.h"
#include "printing/reportdocument.h"
#include "printing/reportxlsx.h"

namespace {

// A theme without the icon yields an empty one; the buttons show their text beside it, so they
// stay readable.
QIcon themeIcon(const char *name)
{
    return QIcon::fromTheme(QLatin1String(name));
}

} // namespace

ReportPreviewDialog::ReportPreviewDialog(std::unique_ptr<ReportDocument> document, const QString &title,
                                         const ReportMasks &masks, QWidget *parent)
    : QDialog(parent)
    , m_document(std::move(document))
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , m_title(title)
    , m_masks(masks)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(title));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 760);

    // The document prints with the printer's paper and margins, so the printer must first take
    // over those of the template. Otherwise the preview would start with the printer's own default
    // page.
    m_printer->setPageLayout(m_document->pageLayout());
    m_printer->setDocName(title);
    // The widget does not own the printer passed to it; m_printer does.
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    // The preview is painted by the same print() call as the paper output, so both show the same
    // pages.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { m_document->print(printer); });
    // Connected before the handler at the end of the constructor, and slots run in the order of
    // connection. The maximum is thus raised before the value is set: going from 3 pages to 5 with
    // page 5 current, the box would otherwise cut the value to 3.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::updatePageControls);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(themeIcon("document-print"), QStringLiteral("打印"), QKeySequence::Print, this,
                   &ReportPreviewDialog::printReport);
    bar->addAction(themeIcon("document-page-setup"), QStringLiteral("页面设置"), this, &ReportPreviewDialog::pageSetup);

    auto *exportMenu = new QMenu(this);
    exportMenu->addAction(QStringLiteral("PDF 文件..."), this, &ReportPreviewDialog::exportPdf);
    exportMenu->addAction(QStringLiteral("HTML 网页..."), this, &ReportPreviewDialog::exportHtml);
    exportMenu->addAction(QStringLiteral("PNG 图片（每页一张）..."), this, &ReportPreviewDialog::exportPng);
    exportMenu->addAction(QStringLiteral("Excel 表格（明细数据）..."), this, &ReportPreviewDialog::exportXlsx);
    auto *exportButton = new QToolButton(bar);
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setIcon(themeIcon("document-save-as"));
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once, as the button has no action of its own.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);
    bar->addSeparator();

    bar->addAction(themeIcon("go-first"), QStringLiteral("首页"), this, [this] { m_preview->setCurrentPage(1); });
    bar->addAction(themeIcon("go-previous"), QStringLiteral("上一页"), this,
                   [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("edtPage"));
    m_pageBox->setMinimum(1);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        // Skips the jump when the view already shows that page.
        if (page != m_preview->currentPage())
            m_preview->setCurrentPage(page);
    });
    bar->addWidget(new QLabel(QStringLiteral(" 第 "), bar));
    bar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(bar);
    bar->addWidget(m_pageCountLabel);
    bar->addAction(themeIcon("go-next"), QStringLiteral("下一页"), this,
                   [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    bar->addAction(themeIcon("go-last"), QStringLiteral("末页"), this,
                   [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    bar->addSeparator();
    bar->addAction(themeIcon("zoom-in"), QStringLiteral("放大"), this, [this] { m_preview->zoomIn(); });
    bar->addAction(themeIcon("zoom-out"), QStringLiteral("缩小"), this, [this] { m_preview->zoomOut(); });
    bar->addAction(themeIcon("zoom-fit-best"), QStringLiteral("整页"), this, [this] { m_preview->fitInView(); });
    bar->addAction(themeIcon("zoom-fit-width"), QStringLiteral("适合宽度"), this, [this] { m_preview->fitToWidth(); });
    bar->addSeparator();
    bar->addAction(themeIcon("window-close"), QStringLiteral("关闭"), this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);

    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        // The box follows the view here. Without the block, setValue() would emit valueChanged and
        // run the handler that moves the view.
        m_pageBox->blockSignals(true);
        m_pageBox->setValue(m_preview->currentPage());
        m_pageBox->blockSignals(false);
    });
}

// Defined here, where ReportDocument and QPrinter are complete types, which their unique_ptr
// members need in order to delete them.
ReportPreviewDialog::~ReportPreviewDialog() = default;

void ReportPreviewDialog::updatePageControls()
{
    // A count of 0 would make the spin box pull its minimum down from 1 as well, and page 0 could
    // then be entered.
    const int count = std::max(1, m_preview->pageCount());
    m_pageBox->setMaximum(count);
    m_pageCountLabel->setText(QStringLiteral(" 页 / 共 %1 页 ").arg(count));
}

void ReportPreviewDialog::printReport()
{
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setMinMax(1, m_document->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_document->print(m_printer.get());
    // The chosen range stays in the shared printer, and print() honours it. After printing pages 2
    // to 3, the preview would otherwise be limited to them too.
    m_printer->setPrintRange(QPrinter::AllPages);
    // The dialog may have changed the paper as well, so the preview is drawn afresh.
    m_preview->updatePreview();
}

void ReportPreviewDialog::pageSetup()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog has written its choice into the printer. Passing it on lays the document out
    // again, so the page count and the PDF and PNG exports, which do not see the printer, follow
    // the new paper.
    m_document->setPageLayout(m_printer->pageLayout());
    m_preview->updatePreview();
}

// Runs one export from file dialog to message. The callback gets the final path, returns whether
// it succeeded and, on failure, leaves the reason in the string it is given. An empty path means
// the operator cancelled, and nothing is written or shown.
void ReportPreviewDialog::exportTo(const QString &caption, const QString &extension, const QString &filter,
                                   const std::function<bool(const QString &, QString *)> &write)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = prompter().saveFileName(caption, QDir(folder).filePath(m_title + extension), filter);
    if (path.isEmpty())
        return;
    // The extension is compared without regard to case: for ".pdf", "a.PDF" stays as it is and "a"
    // becomes "a.pdf".
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    QString error;
    if (write(path, &error))
        ShowTip(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)));
    else
        ShowError(QStringLiteral("导出失败，错误信息：%1").arg(error));
}

void ReportPreviewDialog::exportPdf()
{
    exportTo(QStringLiteral("导出为 PDF 文件"), QStringLiteral(".pdf"), QStringLiteral("PDF 文件 (*.pdf)"),
             [this](const QString &path, QString *error) { return m_document->exportPdf(path, error); });
}

void ReportPreviewDialog::exportHtml()
{
    exportTo(QStringLiteral("导出为 HTML 网页"), QStringLiteral(".html"), QStringLiteral("HTML 网页 (*.html *.htm)"),
             [this](const QString &path, QString *error) { return m_document->exportHtml(path, error); });
}

// The chosen path serves as the base of the page file names. At 150 dpi an A4 sheet of 210 by 297
// mm comes to about 1240 by 1754 pixels.
void ReportPreviewDialog::exportPng()
{
    // One file per page: 名称-1.png, 名称-2.png ...
    exportTo(QStringLiteral("导出为 PNG 图片"), QStringLiteral(".png"), QStringLiteral("PNG 图片 (*.png)"),
             [this](const QString &path, QString *error) { return m_document->exportPng(path, 150, nullptr, error); });
}

// Writes the detail rows of the filled report together with the masks kept from the constructor,
// not the laid-out pages, so paper and margins have no effect on it.
void ReportPreviewDialog::exportXlsx()
{
    exportTo(QStringLiteral("导出为 Excel 表格"), QStringLiteral(".xlsx"), QStringLiteral("Excel 表格 (*.xlsx)"),
             [this](const QString &path, QString *error) {
                 return writeReportXlsx(m_document->report().detail, m_masks, path, error);
             });
}
