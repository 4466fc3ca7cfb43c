#pragma once

#include <memory>

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include "printing/reporttemplate.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

// A filled report laid out page by page: the page header and footer blocks
// on every page with its number and the page count, the body in between,
// table header rows (<thead>) repeated at the top of each page.
//
// The layout is made once in device-independent units of 1/96 inch and
// scaled to whatever it is painted on, so screen, printer, PDF and PNG
// pages break at the same places.
class ReportDocument
{
public:
    static constexpr double LayoutDpi = 96.0;

    explicit ReportDocument(FilledReport report);
    ~ReportDocument();

    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    const FilledReport &report() const { return m_report; }

    static QPageLayout pageLayoutOf(const PageSetup &setup);
    QPageLayout pageLayout() const { return m_layout; }
    // Lays the report out again for other paper or margins.
    void setPageLayout(const QPageLayout &layout);

    int pageCount() const { return m_pageCount; }

    // Paints page 'index' (from 0) in layout units, the painter's origin at
    // the top-left corner of the printable area.
    void paintPage(QPainter &painter, int index) const;

    // Prints every page (or the range chosen in the print dialog) with the
    // printer's paper and margins.
    void print(QPrinter *printer);

    // The page as an image of the whole sheet at 'dpi'.
    QImage pageImage(int index, int dpi) const;

    bool exportPdf(const QString &path, QString *error = nullptr);
    // One PNG per page: base name, "-1", "-2"..., ".png"; the files written in 'written'.
    bool exportPng(const QString &path, int dpi, QStringList *written = nullptr, QString *error = nullptr) const;
    // The filled body as a standalone HTML file (UTF-8).
    bool exportHtml(const QString &path, QString *error = nullptr) const;

    // The pictures and style sheets the report asked for and did not get,
    // each with the reason (see ReportResources); in the order first asked.
    struct Refusal
    {
        QString source;
        QString problem;
    };
    QList<Refusal> refusedResources() const;

private:
    class Resources;

    void layout();
    std::unique_ptr<QTextDocument> blockDocument(const QString &html) const;
    void paintPages(QPagedPaintDevice *device, int resolution, int from, int to);

    FilledReport m_report;
    std::unique_ptr<Resources> m_resources; // shared by the body and the page blocks
    QPageLayout m_layout;
    QImage m_layoutDevice; // fixes the resolution the text is measured at
    std::unique_ptr<QTextDocument> m_body;
    double m_width = 0;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
    double m_bodyHeight = 0;
    double m_gap = 0;
    int m_pageCount = 1;
};
