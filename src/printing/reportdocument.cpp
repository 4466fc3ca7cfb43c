/*
 * Lays out a filled report's HTML as pages and puts them on a printer, into a PDF, into pictures
 * or into an HTML file. All measuring is done in LayoutDpi units against a small in-memory image,
 * and each output only scales the result. layout() measures header and footer, gives the rest of
 * the page to the body and counts pages; paintPage draws one page from those numbers. They depend
 * on m_layout, so a changed page layout must run layout() again before painting. Pictures and
 * style sheets come through one cache, which also collects the refused addresses.
 */
#include "printing/reportdocument.h"

#include <functional>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>

#include "printing/reportresources.h"

namespace {

const QString ReportFont = QStringLiteral("WenQuanYi Micro Hei");

double mmToUnits(double mm)
{
    // An inch is 25.4 mm and LayoutDpi units, so 50.8 mm become 2 × LayoutDpi.
    return mm / 25.4 * ReportDocument::LayoutDpi;
}

QString withExtension(const QString &path, const QString &extension)
{
    // Case is ignored: "a.PDF" stays as it is, while "a.b" becomes "a.b.pdf".
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

// A text document that loads nothing by itself: every picture and style
// sheet is asked of the report's resources.
class ReportTextDocument final : public QTextDocument
{
public:
    using Loader = std::function<QVariant(int type, const QUrl &name)>;
    explicit ReportTextDocument(Loader loader)
        : m_loader(std::move(loader))
    {
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override { return m_loader(type, name); }

private:
    Loader m_loader;
};

QImage decodePicture(const QByteArray &bytes, QString *problem)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file may unpack to a huge picture; its size is in the header.
    const QSize size = reader.size();
    // The product is taken in 64 bits: 50000×50000 is 2,500,000,000, more than an int holds, and
    // could otherwise slip under the limit. A format that does not tell its size gives an invalid
    // one and goes on to the allocation limit below.
    if (size.isValid() && qint64(size.width()) * size.height() > ReportResources::MaxPixels) {
        *problem = QStringLiteral("图片有 %1×%2 像素，超过 %3 万像素")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(ReportResources::MaxPixels / 10000);
        return {};
    }
    // The limit is in megabytes, at four bytes a pixel. The 1 makes up for the division rounding
    // down: 10,000,000 pixels would give 38 + 1 = 39.
    reader.setAllocationLimit(int(ReportResources::MaxPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        *problem = QStringLiteral("不是可识别的图片（%1）").arg(reader.errorString());
    return image;
}

} // namespace

// Each address is loaded once per report, however many rows and pages show it.
class ReportDocument::Resources
{
public:
    explicit Resources(QString folder)
        : m_folder(std::move(folder))
    {
    }

    QVariant load(int type, const QUrl &url)
    {
        // The type is part of the key, so one address asked for as a picture and as a style sheet
        // gets two entries.
        const QString key = QString::number(type) + u' ' + url.toString();
        if (const auto it = m_loaded.constFind(key); it != m_loaded.constEnd())
            return *it;
        const QVariant value = fetch(type, url);
        // Failures are stored too, as their substitute value, so a broken picture in a hundred
        // rows is listed once in refused.
        m_loaded.insert(key, value);
        return value;
    }

    QList<Refusal> refused;

private:
    QVariant fetch(int type, const QUrl &url)
    {
        // This text stands for types that are neither picture nor style sheet; for those two, the
        // loading or decoding step that fails puts its own reason in its place.
        QString problem = QStringLiteral("只载入图片和样式表");
        if (type == QTextDocument::ImageResource || type == QTextDocument::StyleSheetResource) {
            if (const std::optional<QByteArray> bytes = ReportResources::load(url, m_folder, &problem)) {
                if (type == QTextDocument::StyleSheetResource)
                    return *bytes;
                QImage image = decodePicture(*bytes, &problem);
                if (!image.isNull())
                    return image;
            }
        }
        // An address QUrl cannot parse keeps its text in the path.
        refused << Refusal{url.isValid() ? url.toString() : url.path(), problem};
        if (type != QTextDocument::ImageResource)
            return QByteArray();
        // A picture that is not loaded leaves a blank. It must not be empty:
        // the text layout then reads the file by its name itself.
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }

    QString m_folder;
    QHash<QString, QVariant> m_loaded;
};

ReportDocument::ReportDocument(FilledReport report)
    : m_report(std::move(report))
    , m_resources(std::make_unique<Resources>(m_report.resourceFolder))
    , m_layoutDevice(8, 8, QImage::Format_RGB32)
{
    const int dotsPerMeter = qRound(LayoutDpi / 0.0254);
    m_layoutDevice.setDotsPerMeterX(dotsPerMeter);
    m_layoutDevice.setDotsPerMeterY(dotsPerMeter);
    // The layout device and m_layout must be set before layout() runs, as it measures with both.
    m_layout = pageLayoutOf(m_report.page);
    layout();
}

ReportDocument::~ReportDocument() = default;

QPageLayout ReportDocument::pageLayoutOf(const PageSetup &setup)
{
    QPageSize size;
    if (setup.sizeName.isEmpty()) {
        size = QPageSize(setup.paperMm, QPageSize::Millimeter, QStringLiteral("%1×%2 mm")
                                                                    .arg(setup.paperMm.width())
                                                                    .arg(setup.paperMm.height()),
                         QPageSize::ExactMatch);
        // A custom size is given as printed; QPageLayout wants it upright.
        if (setup.paperMm.width() > setup.paperMm.height())
            size = QPageSize(setup.paperMm.transposed(), QPageSize::Millimeter, size.name(), QPageSize::ExactMatch);
    } else {
        // A named size is used as it stands, and setup.landscape alone decides whether it is
        // turned. The fuzzy match allows small differences from the standard size.
        size = QPageSize(setup.paperMm, QPageSize::Millimeter, setup.sizeName, QPageSize::FuzzyMatch);
    }
    const bool landscape = setup.sizeName.isEmpty() ? setup.paperMm.width() > setup.paperMm.height()
                                                    : setup.landscape;
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, setup.marginsMm,
                       QPageLayout::Millimeter);
}

void ReportDocument::setPageLayout(const QPageLayout &layout)
{
    // Every print passes through here, so an equivalent layout must not cost a new pagination. An
    // invalid one is ignored and the last good one stays.
    if (layout.isValid() && !layout.isEquivalentTo(m_layout)) {
        m_layout = layout;
        // The parameter hides the method of the same name, hence this->.
        this->layout();
    }
}

std::unique_ptr<QTextDocument> ReportDocument::blockDocument(const QString &html) const
{
    // The loader keeps this bare pointer, so a block document must not load anything after the
    // ReportDocument is gone.
    Resources *resources = m_resources.get();
    auto doc = std::make_unique<ReportTextDocument>(
        [resources](int type, const QUrl &name) { return resources->load(type, name); });
    // Font sizes are resolved against this device and not the screen or printer, so lines break
    // alike in the preview, on paper and in the PDF. The cast is needed because the method is
    // const and Qt takes a non-const pointer.
    doc->documentLayout()->setPaintDevice(const_cast<QImage *>(&m_layoutDevice));
    doc->setDefaultFont(QFont(ReportFont, 9));
    // Unhinted glyph widths scale evenly, so text measured here still fits its line when painted
    // at another resolution.
    doc->setUseDesignMetrics(true);
    // Qt's default document margin would add to the page margins and shift the block.
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    // Reads m_width, which layout() therefore sets before it creates a block.
    doc->setTextWidth(m_width);
    return doc;
}

void ReportDocument::layout()
{
    const QRectF printable = m_layout.paintRect(QPageLayout::Millimeter);
    m_width = mmToUnits(printable.width());
    const double height = mmToUnits(printable.height());
    m_gap = mmToUnits(2);

    // The blocks are measured with a wide page count, so that the longest
    // page number fits the height kept for them.
    auto measure = [this](const QString &html) {
        // A blank block has height 0 and so takes no gap either.
        if (html.trimmed().isEmpty())
            return 0.0;
        return blockDocument(FilledReport::pageBlock(html, 888, 888))->size().height();
    };
    m_headerHeight = measure(m_report.headerHtml);
    m_footerHeight = measure(m_report.footerHtml);
    // With 1000 units of height, a header of 100, a footer of 50 and a gap of 8, the body gets
    // 1000 - 100 - 50 - 8 - 8 = 834. Blocks of 900 together would leave 84, and the next step
    // raises that to 333.
    m_bodyHeight = height - m_headerHeight - m_footerHeight - (m_headerHeight > 0 ? m_gap : 0)
        - (m_footerHeight > 0 ? m_gap : 0);
    // Blocks taller than the page leave at least a third of it for the body.
    m_bodyHeight = std::max(m_bodyHeight, height / 3);

    m_body = blockDocument(m_report.bodyHtml);
    // The page size makes Qt break the body into pages of m_bodyHeight; paintPage relies on page n
    // starting at n × m_bodyHeight.
    m_body->setPageSize(QSizeF(m_width, m_bodyHeight));
    m_pageCount = std::max(1, m_body->pageCount());
}

void ReportDocument::paintPage(QPainter &painter, int index) const
{
    // An index outside the report paints nothing, so pageImage returns a white sheet for it.
    if (index < 0 || index >= m_pageCount)
        return;
    painter.save();
    const double bodyTop = m_headerHeight > 0 ? m_headerHeight + m_gap : 0;

    if (!m_report.headerHtml.trimmed().isEmpty()) {
        // Built anew for each page because the page number is part of its HTML; index counts from
        // 0, the printed number from 1.
        auto header = blockDocument(FilledReport::pageBlock(m_report.headerHtml, index + 1, m_pageCount));
        header->drawContents(&painter);
    }

    painter.save();
    // Moves the long body up so that this page's strip lies below the header. With m_bodyHeight
    // 800 and index 2, the strip from 1600 to 2400 starts at bodyTop.
    painter.translate(0, bodyTop - index * m_bodyHeight);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, index * m_bodyHeight, m_width, m_bodyHeight);
    // The clip is given in body coordinates, so it has to follow the translation. It keeps the
    // neighbouring pages' lines out of header and footer.
    painter.setClipRect(context.clip);
    m_body->documentLayout()->draw(&painter, context);
    // Ends the clip and the shift; the footer is placed from the top of the page again.
    painter.restore();

    if (!m_report.footerHtml.trimmed().isEmpty()) {
        auto footer = blockDocument(FilledReport::pageBlock(m_report.footerHtml, index + 1, m_pageCount));
        painter.translate(0, bodyTop + m_bodyHeight + m_gap);
        footer->drawContents(&painter);
    }
    painter.restore();
}

void ReportDocument::paintPages(QPagedPaintDevice *device, int resolution, int from, int to)
{
    QPainter painter(device);
    // Brings layout units to device dots, so line breaks and page count do not change with the
    // resolution.
    const double scale = resolution / LayoutDpi;
    for (int i = from; i <= to; ++i) {
        // A painter starts on a first page by itself, so only later pages need newPage; one more
        // call would leave an empty sheet.
        if (i > from)
            device->newPage();
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, i);
        painter.restore();
    }
}

void ReportDocument::print(QPrinter *printer)
{
    // The operator may have changed paper or margins in the print dialog. Taking them over first
    // can change m_pageCount, so the range is worked out afterwards.
    setPageLayout(printer->pageLayout());
    int from = 0;
    int to = m_pageCount - 1;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = std::clamp(printer->fromPage() - 1, 0, m_pageCount - 1);
        // Pages 3 to 5 of a 4-page report become indexes 2 to 3. Without a last page the range
        // runs to the end, and a last page before the first prints the first alone.
        to = std::clamp(printer->toPage() > 0 ? printer->toPage() - 1 : to, from, m_pageCount - 1);
    }
    paintPages(printer, printer->resolution(), from, to);
}

QImage ReportDocument::pageImage(int index, int dpi) const
{
    const QSizeF paper = m_layout.fullRect(QPageLayout::Millimeter).size();
    // A4 at 100 dpi gives 827×1169 pixels: 210 / 25.4 × 100 is 826.8 and 297 / 25.4 × 100 is
    // 1169.3.
    QImage image(qRound(paper.width() / 25.4 * dpi), qRound(paper.height() / 25.4 * dpi), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF printable = m_layout.paintRect(QPageLayout::Millimeter);
    // The image covers the whole sheet, while paintPage starts at the printable area, so the
    // margins are added here. This comes before scaling because the offset is in pixels.
    painter.translate(printable.left() / 25.4 * dpi, printable.top() / 25.4 * dpi);
    painter.scale(dpi / LayoutDpi, dpi / LayoutDpi);
    paintPage(painter, index);
    return image;
}

bool ReportDocument::exportPdf(const QString &path, QString *error)
{
    const QString target = withExtension(path, QStringLiteral(".pdf"));
    {
        // Opening the target first yields the system's error text for the caller. The block closes
        // the file again before QPdfWriter opens it, and an existing file is emptied by this.
        QFile probe(target);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = probe.errorString();
            return false;
        }
    }
    QPdfWriter writer(target);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("vantrel"));
    // Set before painting starts, so that the first page already has the right size. It is the
    // layout the pages were counted for, so nothing is laid out again.
    writer.setPageLayout(m_layout);
    paintPages(&writer, writer.resolution(), 0, m_pageCount - 1);
    return true;
}

bool ReportDocument::exportPng(const QString &path, int dpi, QStringList *written, QString *error) const
{
    QString base = path;
    // Removed so that the page number goes before the extension: "x.png" with three pages gives
    // x-1.png to x-3.png, with one page x.png.
    if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        base.chop(4);
    for (int i = 0; i < m_pageCount; ++i) {
        const QString file = m_pageCount == 1 ? base + QStringLiteral(".png")
                                              : QStringLiteral("%1-%2.png").arg(base).arg(i + 1);
        // Pages written before a failure stay on disk and in the written list.
        if (!pageImage(i, dpi).save(file, "PNG")) {
            if (error)
                *error = QStringLiteral("无法写入 %1").arg(file);
            return false;
        }
        if (written)
            *written << file;
    }
    return true;
}

QList<ReportDocument::Refusal> ReportDocument::refusedResources() const
{
    // Layout already loads what body, header and footer show, so the list can be read straight
    // after construction.
    return m_resources->refused;
}

bool ReportDocument::exportHtml(const QString &path, QString *error) const
{
    QSaveFile file(withExtension(path, QStringLiteral(".html")));
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Only the body is exported; header and footer belong to printed pages.
    QString html = m_report.bodyHtml;
    // The bytes are UTF-8, and without a declared charset a browser might read the Chinese text in
    // another encoding.
    if (!html.contains(QLatin1String("charset"), Qt::CaseInsensitive))
        html.prepend(QStringLiteral("<meta charset=\"utf-8\">\n"));
    file.write(html.toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
