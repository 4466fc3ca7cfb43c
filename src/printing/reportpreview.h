#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "printing/reportdata.h"

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QSpinBox;
class ReportDocument;

// The preview of a laid-out report: pages, zoom, page navigation, page
// setup, printing, and export to PDF, HTML, PNG pages and .xlsx of the
// detail rows. File names are asked through the prompter.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(std::unique_ptr<ReportDocument> document, const QString &title, const ReportMasks &masks,
                        QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    ReportDocument &document() { return *m_document; }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }

public slots:
    void printReport();
    void pageSetup();
    void exportPdf();
    void exportHtml();
    void exportPng();
    void exportXlsx();

private:
    void updatePageControls();
    // Asks for a file name through the prompter, writes and says how it went.
    void exportTo(const QString &caption, const QString &extension, const QString &filter,
                  const std::function<bool(const QString &path, QString *error)> &write);

    std::unique_ptr<ReportDocument> m_document;
    std::unique_ptr<QPrinter> m_printer;
    QString m_title;
    ReportMasks m_masks;
    QPrintPreviewWidget *m_preview = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCountLabel = nullptr;
};
