#pragma once

#include <optional>
#include <stdexcept>

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "printing/reportdata.h"

// Paper, orientation and margins of a template, from the comment at its top:
//   <!-- page: size=A4 orientation=portrait margins=10,10,10,10 -->
// size is A3, A4, A5, B5, Letter, Legal or WIDTHxHEIGHT in millimetres
// ("241x140"); margins are top,right,bottom,left in millimetres (one value
// for all four is accepted). Without the comment: A4, portrait, 10 mm.
struct PageSetup
{
    QString sizeName = QStringLiteral("A4"); // empty for a custom size
    QSizeF paperMm{210, 297};                // as named, before orientation
    bool landscape = false;
    QMarginsF marginsMm{10, 10, 10, 10};     // left, top, right, bottom

    // Paper width and height as printed, after orientation.
    QSizeF orientedPaperMm() const;
    // The comment that gives this setup.
    QString toComment() const;

    // Parses the text after "page:"; nothing (and 'problem' set) when a key
    // or value is not understood.
    static std::optional<PageSetup> parse(const QString &settings, QString *problem = nullptr);
};

// The names a template sees besides the report variables.
namespace ReportNames {
inline const QString Master = QStringLiteral("主表");
inline const QString Detail = QStringLiteral("从表");
inline const QString Padding = QStringLiteral("空行");
inline const QString Totals = QStringLiteral("合计");
inline const QString RowNumber = QStringLiteral("行号");
// The detail column of a bill line's stored number (SH).
inline const QString LineNumber = QStringLiteral("序号");
inline const QString Raw = QStringLiteral("原值");
inline const QString PageNumber = QStringLiteral("页码");
inline const QString PageCount = QStringLiteral("总页数");
inline const QString PrintDate = QStringLiteral("打印日期");
inline const QString Operator = QStringLiteral("制表人");
inline const QString Period = QStringLiteral("统计期间");
inline const QString SmallToBig = QStringLiteral("SmallToBig");
} // namespace ReportNames

// A failure to fill or lay out a report; the message is shown to the operator.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A report template: an HTML file with Mustache tags, an optional page-setup
// comment and optional page header and footer blocks, repeated on every page:
//   <!-- page-header --> ... <!-- /page-header -->
//   <!-- page-footer --> ... <!-- /page-footer -->
// Only the blocks may use {{页码}} and {{总页数}}.
class ReportTemplate
{
public:
    // 'folder' is where the template's pictures are found; empty: nowhere.
    static ReportTemplate fromText(const QString &text, const QString &folder = QString());
    // Reads a UTF-8 file; nothing (and 'error' set) when it cannot be read.
    static std::optional<ReportTemplate> load(const QString &path, QString *error = nullptr);

    QString text() const { return m_text; }
    QString folder() const { return m_folder; }
    PageSetup page() const { return m_page; }
    QString headerBlock() const { return blockText(m_header); }
    QString footerBlock() const { return blockText(m_footer); }
    // The template without its page header and footer blocks.
    QString body() const;
    // Problems of the page-setup comment and the block markers.
    QStringList structureProblems() const { return m_problems; }

private:
    struct Block
    {
        qsizetype start = -1;        // offset of the opening marker
        qsizetype contentStart = -1; // after the opening marker
        qsizetype contentEnd = -1;   // before the closing marker
        qsizetype end = -1;          // after the closing marker
        bool isValid() const { return start >= 0; }
    };
    QString blockText(const Block &block) const;
    friend QStringList checkTemplate(const ReportTemplate &, const QStringList &, const QStringList &);

    QString m_text;
    QString m_folder;
    PageSetup m_page;
    Block m_header;
    Block m_footer;
    QStringList m_problems;
};

// Everything wrong with a template for the given columns: syntax errors,
// tags that name no field or variable, unescaped output of data ({{{x}}} or
// {{&x}}), partials, delimiter changes, page tags outside the page blocks,
// and pictures or style sheets a report will not load (see ReportResources).
// Each problem names its line.
QStringList checkTemplate(const ReportTemplate &tpl, const QStringList &masterColumns,
                          const QStringList &detailColumns);

// A filled template, ready to be laid out.
struct FilledReport
{
    PageSetup page;
    QString headerHtml; // with page placeholders, see pageBlock()
    QString footerHtml;
    QString bodyHtml;
    QString resourceFolder; // the template's folder, where its pictures are
    ReportTable detail; // the detail rows, for the spreadsheet export

    // A header or footer with the page number and count put in.
    static QString pageBlock(const QString &html, int pageNumber, int pageCount);
};

// Fills the template; throws ReportError when its syntax is broken. Every
// value is HTML-escaped; unescaped tags are filled escaped all the same.
FilledReport fillReport(const ReportTemplate &tpl, const ReportData &data);
