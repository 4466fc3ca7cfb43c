#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

#include "printing/reportdata.h"

class QListWidget;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QTimer;
class ReportDocument;

// The template editor: the template's text beside a live preview filled
// with the report's own data, the problems of the template below, saved
// atomically.
class ReportDesignerDialog : public QDialog
{
    Q_OBJECT

public:
    ReportDesignerDialog(const QString &templatePath, const ReportData &data, const QStringList &masterColumns,
                         const QStringList &detailColumns, QWidget *parent = nullptr);
    ~ReportDesignerDialog() override;

    QPlainTextEdit *editor() const { return m_editor; }
    QStringList problems() const { return m_problems; }
    int previewPageCount() const;
    bool isModified() const;

    // Checks and re-renders now instead of after the typing pause.
    void refreshNow();
    // Writes the file through a temporary file; false after an error message.
    bool save();

protected:
    void done(int result) override;

private:
    void showProblems();

    QString m_path;
    QString m_savedText; // the text as the file holds it
    ReportData m_data;
    QStringList m_masterColumns;
    QStringList m_detailColumns;
    QStringList m_problems;
    std::unique_ptr<ReportDocument> m_document;
    std::unique_ptr<QPrinter> m_printer;
    QPlainTextEdit *m_editor = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
    QListWidget *m_problemList = nullptr;
    QTimer *m_refreshTimer = nullptr;
};
