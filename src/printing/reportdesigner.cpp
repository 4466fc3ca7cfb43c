/*
 * Edits a template's text and keeps a preview and a problem list in step with it. Typing restarts
 * a timer; when it runs out, refreshNow parses the text, checks it, fills a new ReportDocument
 * from the report's data and asks the preview to repaint. The preview draws whatever m_document
 * holds at that moment, so the document is replaced before the preview is updated. Unsaved work is
 * found by comparing the editor with m_savedText, which save and done bring up to date.
 */
#include "printing/reportdesigner.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/messages.h"
#include "printing/reportdocument.h"
#include "printing/reportresources.h"
#include "printing/reporttemplate.h"

ReportDesignerDialog::ReportDesignerDialog(const QString &templatePath, const ReportData &data,
                                           const QStringList &masterColumns, const QStringList &detailColumns,
                                           QWidget *parent)
    : QDialog(parent)
    , m_path(templatePath)
    , m_data(data)
    , m_masterColumns(masterColumns)
    , m_detailColumns(detailColumns)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(QStringLiteral("设计单据 - %1").arg(QFileInfo(templatePath).fileName()));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 800);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("edtTemplate"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("WenQuanYi Micro Hei Mono"), 10);
    mono.setStyleHint(QFont::Monospace);
    m_editor->setFont(mono);

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    // Runs each time the preview rebuilds its pages. m_document is null after a template error, so
    // it is tested here.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_document) {
            m_document->print(printer);
        } else {
            // Nothing to show while the template cannot be filled; an empty page.
            QPainter painter(printer);
        }
    });

    m_problemList = new QListWidget(this);
    m_problemList->setObjectName(QStringLiteral("lstProblems"));

    auto *editorSplit = new QSplitter(Qt::Horizontal, this);
    editorSplit->addWidget(m_editor);
    editorSplit->addWidget(m_preview);
    editorSplit->setSizes({600, 600});
    auto *mainSplit = new QSplitter(Qt::Vertical, this);
    mainSplit->addWidget(editorSplit);
    mainSplit->addWidget(m_problemList);
    mainSplit->setSizes({640, 120});

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("保存"), QKeySequence::Save,
                   this, [this] { save(); });
    bar->addAction(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("刷新预览"), this,
                   &ReportDesignerDialog::refreshNow);
    bar->addSeparator();
    bar->addAction(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral("关闭"), this, &QDialog::reject);
    bar->addWidget(new QLabel(QStringLiteral("  模板标签：{{主表.字段}} {{#从表}}…{{/从表}} {{#空行}}…{{/空行}} "
                                             "{{合计.字段}} {{#SmallToBig}}{{合计.原值.金额}}{{/SmallToBig}}"),
                              bar));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(mainSplit, 1);

    m_refreshTimer = new QTimer(this);
    // Each change starts the 500 ms anew, so the report is rendered once after a pause in typing
    // and not for each key.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(500);
    connect(m_refreshTimer, &QTimer::timeout, this, &ReportDesignerDialog::refreshNow);

    QFile file(templatePath);
    if (file.open(QIODevice::ReadOnly))
        m_editor->setPlainText(QString::fromUtf8(file.readAll()));
    else
        ShowError(QStringLiteral("无法打开模板文件：%1").arg(file.errorString()));
    // Taken from the editor and not from the file's bytes, because the editor turns CRLF into LF.
    // Compared with the bytes, a CRLF template would count as modified right after opening.
    m_savedText = m_editor->toPlainText();
    // Connected after the text is loaded, so that loading does not start the timer; the first
    // rendering is the direct call below.
    connect(m_editor, &QPlainTextEdit::textChanged, m_refreshTimer, qOverload<>(&QTimer::start));
    refreshNow();
}

ReportDesignerDialog::~ReportDesignerDialog() = default;

int ReportDesignerDialog::previewPageCount() const
{
    // A template that could not be filled has no document and counts as 0 pages, while a filled
    // one has at least 1.
    return m_document ? m_document->pageCount() : 0;
}

bool ReportDesignerDialog::isModified() const
{
    return m_editor->toPlainText() != m_savedText;
}

void ReportDesignerDialog::refreshNow()
{
    // A refresh from the toolbar cancels the pending one, which would only render the same text
    // again.
    m_refreshTimer->stop();
    // The template's own folder is passed along because the text, unlike a file, does not say
    // where it belongs.
    const ReportTemplate tpl = ReportTemplate::fromText(m_editor->toPlainText(), QFileInfo(m_path).absolutePath());
    // This check assigns the list anew and drops the problems of the last run; the steps below
    // only append to it.
    m_problems = checkTemplate(tpl, m_masterColumns, m_detailColumns);
    try {
        m_document = std::make_unique<ReportDocument>(fillReport(tpl, m_data));
        // Gives the preview the paper and margins of this template before it repaints.
        // ReportDocument::print takes over the printer's layout, so an old one would paginate the
        // report for the wrong page.
        m_printer->setPageLayout(m_document->pageLayout());
        // What only the filled report shows: an address put together from
        // data, a picture too large in pixels or not a picture at all.
        for (const ReportDocument::Refusal &r : m_document->refusedResources()) {
            // The quotation marks are part of the search text: “a.png” is not found in a message
            // about “logo/a.png”, so a different picture with a similar ending is still reported.
            const QString named = u'“' + ReportResources::shown(r.source) + u'”';
            const bool known = std::any_of(m_problems.cbegin(), m_problems.cend(),
                                           [&named](const QString &p) { return p.contains(named); });
            if (!known)
                m_problems << ReportResources::refusal(r.source, r.problem);
        }
    } catch (const ReportError &e) {
        // Drops the document of the previous text, so the preview shows an empty page and not an
        // outdated report.
        m_document.reset();
        if (!m_problems.contains(e.message()))
            m_problems << e.message();
    }
    showProblems();
    m_preview->updatePreview();
}

void ReportDesignerDialog::showProblems()
{
    m_problemList->clear();
    if (m_problems.isEmpty()) {
        m_problemList->addItem(QStringLiteral("模板检查通过。"));
        return;
    }
    for (const QString &p : std::as_const(m_problems)) {
        auto *item = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("dialog-warning")), p, m_problemList);
        item->setForeground(Qt::darkRed);
    }
}

bool ReportDesignerDialog::save()
{
    const QString text = m_editor->toPlainText();
    // QSaveFile writes to a temporary file and replaces the template only in commit, so a failure
    // halfway leaves the old template whole. A failed write also makes commit return false, which
    // is why write itself is not checked.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        if (file.commit()) {
            // Set only after commit, so a failed save still counts as modified and done asks
            // again.
            m_savedText = text;
            return true;
        }
    }
    ShowError(QStringLiteral("保存失败，错误信息：%1").arg(file.errorString()));
    return false;
}

// Closing by the toolbar, Esc or the window frame ends up here through reject, so the question
// about unsaved text needs no other place.
void ReportDesignerDialog::done(int result)
{
    if (isModified()) {
        if (AskYesNo(QStringLiteral("模板已修改，是否保存？"))) {
            if (!save())
                return; // keep the window and the text after a failed save
        } else {
            // Declining makes the present text the reference, so a further call of done does not
            // ask a second time.
            m_savedText = m_editor->toPlainText();
        }
    }
    QDialog::done(result);
}
