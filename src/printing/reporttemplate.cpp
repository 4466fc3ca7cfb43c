/*
 * Reads report templates, checks them against the fields of a report kind, and fills them with
 * data to give HTML. ReportTemplate::fromText() takes out the page settings and locates the page
 * header and footer by offsets into the unchanged text; mistakes are collected as problems and do
 * not stop it. checkTemplate() walks the tags against a schema tree, while fillReport() renders
 * the same parts with a data tree, so rootSchema() and rootData() have to offer the same names.
 * Page numbers are unknown while filling: header and footer carry marks that
 * FilledReport::pageBlock() replaces for a given page.
 */
#include "printing/reporttemplate.h"

#include <algorithm>
#include <map>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <kainjow/mustache.hpp>

#include "common/dates.h"
#include "common/money.h"
#include "common/smalltobig.h"
#include "printing/reportresources.h"

namespace mustache = kainjow::mustache;

// The message is kept twice: as UTF-8 for what() and unchanged as a QString.
ReportError::ReportError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// ---------------------------------------------------------------- page setup

namespace {

struct NamedSize
{
    const char *name;
    double width;
    double height;
};

// Sizes are in millimetres, upright, with the shorter side first; orientedPaperMm() turns them.
constexpr NamedSize NamedSizes[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
    {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

QString mm(double value)
{
    // Six significant digits without trailing zeros: 210 gives "210" and 215.9 gives "215.9".
    return QString::number(value, 'g', 6);
}

} // namespace

QSizeF PageSetup::orientedPaperMm() const
{
    const double shortSide = std::min(paperMm.width(), paperMm.height());
    const double longSide = std::max(paperMm.width(), paperMm.height());
    if (sizeName.isEmpty())
        return paperMm; // a custom size is given as it is printed
    // A4 is stored as 210 x 297 and comes back as 297 x 210 when landscape.
    return landscape ? QSizeF(longSide, shortSide) : QSizeF(shortSide, longSide);
}

QString PageSetup::toComment() const
{
    const QString size = sizeName.isEmpty()
        ? mm(paperMm.width()) + u'x' + mm(paperMm.height())
        : sizeName;
    // Writes the form that fromText() and parse() read back, with the margins in the order top,
    // right, bottom, left. A custom size appears as, for example, "241x140".
    return QStringLiteral("<!-- page: size=%1 orientation=%2 margins=%3,%4,%5,%6 -->")
        .arg(size, landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
             mm(marginsMm.top()), mm(marginsMm.right()), mm(marginsMm.bottom()), mm(marginsMm.left()));
}

// Reads key=value items into a PageSetup that starts with its defaults, so an item left out keeps
// the default. The first item that cannot be read ends the parse with nullopt and its problem; no
// half-read setup is returned.
std::optional<PageSetup> PageSetup::parse(const QString &settings, QString *problem)
{
    auto fail = [problem](const QString &text) -> std::optional<PageSetup> {
        if (problem)
            *problem = text;
        return std::nullopt;
    };
    PageSetup setup;
    bool customSize = false;
    // Items are split at blanks, so a value cannot contain any: "margins=10, 12" is refused.
    const QStringList items = settings.simplified().split(u' ', Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(u'=');
        // Refuses an item with no "=" as well as one with nothing before it.
        if (eq <= 0)
            return fail(QStringLiteral("无法识别“%1”").arg(item));
        const QString key = item.left(eq).toLower();
        const QString value = item.mid(eq + 1);
        if (key == u"size") {
            bool named = false;
            for (const NamedSize &s : NamedSizes) {
                if (value.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                    setup.sizeName = QLatin1String(s.name);
                    setup.paperMm = QSizeF(s.width, s.height);
                    named = true;
                }
            }
            if (!named) {
                static const QRegularExpression custom(
                    QStringLiteral("^(\\d+(?:\\.\\d+)?)[xX*](\\d+(?:\\.\\d+)?)(?:mm)?$"));
                const auto m = custom.match(value);
                // No match gives 0 for both sides, so one range test covers unreadable text and
                // sides outside 20 to 2000 mm. "241x140" gives 241 and 140.
                const double w = m.hasMatch() ? m.captured(1).toDouble() : 0;
                const double h = m.hasMatch() ? m.captured(2).toDouble() : 0;
                if (w < 20 || h < 20 || w > 2000 || h > 2000)
                    return fail(QStringLiteral("纸张“%1”无法识别（可用 A3、A4、A5、B5、Letter、Legal "
                                               "或 宽x高 毫米，如 241x140）")
                                    .arg(value));
                // An empty size name marks a custom size for orientedPaperMm() and toComment().
                setup.sizeName.clear();
                setup.paperMm = QSizeF(w, h);
                // Lets the step after the loop set landscape from the sides: 241x140 ends as
                // landscape and 140x241 as portrait, whatever the orientation item said.
                customSize = true;
            }
        } else if (key == u"orientation") {
            if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
                setup.landscape = false;
            else if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
                setup.landscape = true;
            else
                return fail(QStringLiteral("方向“%1”无法识别（portrait 或 landscape）").arg(value));
        } else if (key == u"margins") {
            QList<double> numbers;
            for (const QString &part : value.split(u',')) {
                bool ok = false;
                const double n = part.trimmed().remove(QStringLiteral("mm")).toDouble(&ok);
                if (!ok || n < 0 || n > 100)
                    return fail(QStringLiteral("页边距“%1”无法识别").arg(value));
                numbers << n;
            }
            // "margins=10" stands for 10 on all four sides; two or three numbers are refused
            // below.
            if (numbers.size() == 1)
                numbers = {numbers[0], numbers[0], numbers[0], numbers[0]};
            if (numbers.size() != 4)
                return fail(QStringLiteral("页边距应为 上,右,下,左 四个毫米数：“%1”").arg(value));
            // QMarginsF takes left, top, right, bottom, while the text gives top, right, bottom,
            // left.
            setup.marginsMm = QMarginsF(numbers[3], numbers[0], numbers[1], numbers[2]);
        } else {
            return fail(QStringLiteral("未知的页面设置项“%1”").arg(key));
        }
    }
    // A custom size is taken as printed; orientation only names it.
    if (customSize && setup.landscape != (setup.paperMm.width() > setup.paperMm.height()))
        setup.landscape = setup.paperMm.width() > setup.paperMm.height();
    // Checked after all items, since the paper depends on both size and orientation, in whichever
    // order they came. At least 20 mm must remain each way: on upright A4, left and right may add
    // up to 190.
    const QSizeF paper = setup.orientedPaperMm();
    if (setup.marginsMm.left() + setup.marginsMm.right() > paper.width() - 20
        || setup.marginsMm.top() + setup.marginsMm.bottom() > paper.height() - 20)
        return fail(QStringLiteral("页边距过大，纸张上已没有可打印的地方"));
    return setup;
}

// ---------------------------------------------------------------- template

namespace {

int lineOf(const QString &text, qsizetype offset)
{
    // Line numbers start at 1: only line breaks before the offset are counted.
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

} // namespace

ReportTemplate ReportTemplate::fromText(const QString &text, const QString &folder)
{
    ReportTemplate t;
    t.m_text = text;
    t.m_folder = folder;

    static const QRegularExpression pageComment(QStringLiteral("<!--\\s*page\\s*:(.*?)-->"),
                                                QRegularExpression::DotMatchesEverythingOption
                                                    | QRegularExpression::CaseInsensitiveOption);
    // Only the first page comment counts. If it cannot be read, m_page keeps its defaults and the
    // problem is noted with its line.
    const auto pm = pageComment.match(text);
    if (pm.hasMatch()) {
        QString problem;
        if (auto setup = PageSetup::parse(pm.captured(1), &problem))
            t.m_page = *setup;
        else
            t.m_problems << QStringLiteral("第 %1 行：页面设置：%2").arg(lineOf(text, pm.capturedStart())).arg(problem);
    }

    // Looks for a marker pair by name and stores offsets only for a complete pair; otherwise the
    // block stays invalid and its text remains part of body(). start and end take in the markers,
    // for cutting the block out; contentStart and contentEnd leave them out, for its text.
    auto findBlock = [&t, &text](const QString &name, Block &block) {
        const QRegularExpression open(QStringLiteral("<!--\\s*%1\\s*-->").arg(name),
                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression close(QStringLiteral("<!--\\s*/%1\\s*-->").arg(name),
                                       QRegularExpression::CaseInsensitiveOption);
        const auto o = open.match(text);
        // The end marker is looked for after the start marker, so a stray one further up does not
        // pair with it.
        const auto c = close.match(text, o.hasMatch() ? o.capturedEnd() : 0);
        if (!o.hasMatch()) {
            if (close.match(text).hasMatch())
                t.m_problems << QStringLiteral("第 %1 行：<!-- /%2 --> 前面缺少 <!-- %2 -->")
                                    .arg(lineOf(text, close.match(text).capturedStart()))
                                    .arg(name);
            return;
        }
        if (!c.hasMatch()) {
            t.m_problems << QStringLiteral("第 %1 行：<!-- %2 --> 缺少结束标记 <!-- /%2 -->")
                                .arg(lineOf(text, o.capturedStart()))
                                .arg(name);
            return;
        }
        // A second start marker is only reported; the first pair is still used.
        if (open.match(text, o.capturedEnd()).hasMatch())
            t.m_problems << QStringLiteral("第 %1 行：<!-- %2 --> 只能有一个")
                                .arg(lineOf(text, open.match(text, o.capturedEnd()).capturedStart()))
                                .arg(name);
        block.start = o.capturedStart();
        block.contentStart = o.capturedEnd();
        block.contentEnd = c.capturedStart();
        block.end = c.capturedEnd();
    };
    findBlock(QStringLiteral("page-header"), t.m_header);
    findBlock(QStringLiteral("page-footer"), t.m_footer);
    // The ranges overlap when each starts before the other ends: 100 to 200 and 150 to 180 do. The
    // footer is then dropped, because body() cuts the two ranges one after the other and needs
    // them apart.
    if (t.m_header.isValid() && t.m_footer.isValid()
        && t.m_header.start < t.m_footer.end && t.m_footer.start < t.m_header.end) {
        t.m_problems << QStringLiteral("页眉和页脚不能相互嵌套");
        t.m_footer = Block();
    }
    return t;
}

std::optional<ReportTemplate> ReportTemplate::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The file is read as UTF-8, and its own folder becomes the one pictures are loaded from. Only
    // a file that cannot be opened gives nullopt; mistakes in the text end up in the template's
    // problems.
    return fromText(QString::fromUtf8(file.readAll()), QFileInfo(path).absolutePath());
}

QString ReportTemplate::blockText(const Block &block) const
{
    return block.isValid() ? m_text.mid(block.contentStart, block.contentEnd - block.contentStart) : QString();
}

QString ReportTemplate::body() const
{
    QString result = m_text;
    // Cut the later block first so the earlier offsets stay right.
    const Block *blocks[2] = {&m_header, &m_footer};
    if (m_header.start < m_footer.start)
        std::swap(blocks[0], blocks[1]);
    for (const Block *b : blocks)
        if (b->isValid())
            result.remove(b->start, b->end - b->start);
    return result;
}

// ---------------------------------------------------------------- names

namespace {

// What a name stands for, so that the check resolves tags as the renderer does.
struct SchemaNode
{
    enum Kind { Value, Object, List, Lambda };
    Kind kind = Value;
    std::map<QString, SchemaNode> children;

    const SchemaNode *child(const QString &name) const
    {
        const auto it = children.find(name);
        return it == children.end() ? nullptr : &it->second;
    }
};

// These have to match the plain values rootData() sets; a name added only there would be reported
// as unknown by the check.
QStringList variableNames()
{
    return {QStringLiteral("SumRow"), QStringLiteral("RecordCount"), QStringLiteral("vtBeginDate"),
            QStringLiteral("vtEndDate"), QStringLiteral("vtInOutType"), QStringLiteral("CompanyName"),
            QStringLiteral("CompanyPhone"), QStringLiteral("CompanyFax"), QStringLiteral("CompanyMan"),
            QStringLiteral("CompanyEmail"), QStringLiteral("CompanyAddress"), ReportNames::PrintDate,
            ReportNames::Operator, ReportNames::Period};
}

// Mirrors rowData(): each column appears twice, formatted under its own name and again under Raw,
// next to the row number.
SchemaNode rowSchema(const QStringList &columns, SchemaNode::Kind kind)
{
    SchemaNode node;
    node.kind = kind;
    SchemaNode raw;
    raw.kind = SchemaNode::Object;
    for (const QString &c : columns) {
        node.children[c] = SchemaNode();
        raw.children[c] = SchemaNode();
    }
    node.children[ReportNames::RowNumber] = SchemaNode();
    node.children[ReportNames::Raw] = raw;
    return node;
}

QStringList totalledColumns(const QStringList &columns)
{
    QStringList result;
    // The same test as in totalsData(), so the check accepts just the totals that are filled in.
    for (const QString &c : columns)
        if (isTotalled(columnKind(c)))
            result << c;
    return result;
}

SchemaNode rootSchema(const QStringList &masterColumns, const QStringList &detailColumns, bool pageBlock)
{
    SchemaNode root;
    root.kind = SchemaNode::Object;
    for (const QString &v : variableNames())
        root.children[v] = SchemaNode();
    root.children[ReportNames::Master] = rowSchema(masterColumns, SchemaNode::Object);
    root.children[ReportNames::Detail] = rowSchema(detailColumns, SchemaNode::List);
    SchemaNode padding;
    padding.kind = SchemaNode::List;
    padding.children[ReportNames::RowNumber] = SchemaNode();
    root.children[ReportNames::Padding] = padding;
    SchemaNode totals = rowSchema(totalledColumns(detailColumns), SchemaNode::Object);
    // rowSchema() adds a row number, which totalsData() does not set.
    totals.children.erase(ReportNames::RowNumber);
    root.children[ReportNames::Totals] = totals;
    SchemaNode lambda;
    lambda.kind = SchemaNode::Lambda;
    root.children[ReportNames::SmallToBig] = lambda;
    // fillReport() supplies the page names for the header and footer only.
    if (pageBlock) {
        root.children[ReportNames::PageNumber] = SchemaNode();
        root.children[ReportNames::PageCount] = SchemaNode();
    }
    return root;
}

// Searches from the innermost open section outwards. All parts of a dotted name must be found
// within one scope: if "a" is there but has no child "b", then "a.b" is tried again from its first
// part in the next outer scope.
const SchemaNode *resolve(const QList<const SchemaNode *> &scopes, const QString &name)
{
    const QStringList parts = name.split(u'.');
    for (auto it = scopes.crbegin(); it != scopes.crend(); ++it) {
        const SchemaNode *node = *it;
        for (const QString &part : parts) {
            node = node ? node->child(part) : nullptr;
            if (!node)
                break;
        }
        if (node)
            return node;
    }
    return nullptr;
}

// Walks the tags of one part of a template ('region' is the part, the rest of
// the text blanked so that offsets and line numbers stay those of the file).
void checkRegion(const QString &fullText, const QString &region, const SchemaNode &root, QStringList &problems)
{
    // Stands for a scope without names of its own. Pushed for sections on plain values, lambdas or
    // unknown names, it keeps scopes one entry longer than sections, so an end tag can pop both.
    static const SchemaNode empty;
    QList<const SchemaNode *> scopes{&root};
    struct Open
    {
        QString name;
        int line;
    };
    QList<Open> sections;

    qsizetype pos = 0;
    while ((pos = region.indexOf(QLatin1String("{{"), pos)) >= 0) {
        const int line = lineOf(fullText, pos);
        const bool triple = region.mid(pos, 3) == QLatin1String("{{{");
        const QString closer = triple ? QStringLiteral("}}}") : QStringLiteral("}}");
        const qsizetype end = region.indexOf(closer, pos + (triple ? 3 : 2));
        if (end < 0) {
            problems << QStringLiteral("第 %1 行：标签缺少结尾的 %2").arg(line).arg(closer);
            return;
        }
        const QString contents = region.mid(pos + (triple ? 3 : 2), end - pos - (triple ? 3 : 2)).trimmed();
        // Moved on before any continue below, or the loop would find the same tag again.
        pos = end + closer.size();

        QChar sigil = contents.isEmpty() ? QChar() : contents.front();
        QString name = contents;
        // Without a leading mark sigil becomes null and the switch falls to its default.
        if (QStringLiteral("#^/!>&=").contains(sigil) && !sigil.isNull())
            name = contents.mid(1).trimmed();
        else
            sigil = QChar();
        if (triple) {
            problems << QStringLiteral("第 %1 行：{{{%2}}} 不转义输出数据，不允许使用，请改为 {{%2}}").arg(line).arg(name);
            continue;
        }
        switch (sigil.unicode()) {
        case u'!':
            continue;
        case u'&':
            problems << QStringLiteral("第 %1 行：{{&%2}} 不转义输出数据，不允许使用，请改为 {{%2}}").arg(line).arg(name);
            continue;
        case u'>':
            problems << QStringLiteral("第 %1 行：不支持子模板 {{>%2}}").arg(line).arg(name);
            continue;
        case u'=':
            problems << QStringLiteral("第 %1 行：不支持更改标签定界符").arg(line);
            return; // the rest cannot be read with the default delimiters
        case u'/': {
            if (sections.isEmpty()) {
                // Reported without stopping: no section was open, so the nesting is still known.
                problems << QStringLiteral("第 %1 行：{{/%2}} 前面没有对应的 {{#%2}}").arg(line).arg(name);
            } else if (sections.last().name != name) {
                problems << QStringLiteral("第 %1 行：{{/%2}} 与第 %3 行的 {{#%4}} 不匹配")
                                .arg(line)
                                .arg(name)
                                .arg(sections.last().line)
                                .arg(sections.last().name);
                return; // nesting is lost; further messages would only follow from this one
            } else {
                sections.removeLast();
                scopes.removeLast();
            }
            continue;
        }
        default:
            break;
        }
        if (name.isEmpty()) {
            problems << QStringLiteral("第 %1 行：空标签 {{}}").arg(line);
            continue;
        }
        // "{{.}}" is the current item and needs no name in the schema.
        const SchemaNode *node = name == u"." ? &empty : resolve(scopes, name);
        if (!node) {
            if (name == ReportNames::PageNumber || name == ReportNames::PageCount)
                problems << QStringLiteral("第 %1 行：{{%2}} 只能用在页眉或页脚中").arg(line).arg(name);
            else
                problems << QStringLiteral("第 %1 行：标签 {{%2}} 不对应任何字段或变量").arg(line).arg(name);
        }
        // Both kinds of section push their node, so names within a list or an object are resolved
        // against its own columns first.
        if (sigil == u'#' || sigil == u'^') {
            sections << Open{name, line};
            scopes << ((node && (node->kind == SchemaNode::Object || node->kind == SchemaNode::List)) ? node : &empty);
        } else if (node && node->kind == SchemaNode::Lambda) {
            problems << QStringLiteral("第 %1 行：%2 须写成 {{#%2}}金额{{/%2}}").arg(line).arg(name);
        } else if (node && (node->kind == SchemaNode::List || node->kind == SchemaNode::Object)) {
            problems << QStringLiteral("第 %1 行：{{%2}} 是一组数据，须写成 {{#%2}}…{{/%2}}").arg(line).arg(name);
        }
    }
    // What is left was never closed; each is reported at the line where it was opened.
    for (const Open &open : sections)
        problems << QStringLiteral("第 %1 行：{{#%2}} 缺少结束标签 {{/%2}}").arg(open.line).arg(open.name);
}

QString blankedExcept(const QString &text, qsizetype from, qsizetype to)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i)
        if ((i < from || i >= to) && result[i] != u'\n')
            result[i] = u' ';
    return result;
}

} // namespace

// Gathers problems from the structure, the tags, the renderer and the addresses, in that order and
// not sorted by line. An empty list means that none of these found anything.
QStringList checkTemplate(const ReportTemplate &tpl, const QStringList &masterColumns,
                          const QStringList &detailColumns)
{
    QStringList problems = tpl.structureProblems();
    const QString &text = tpl.m_text;

    QString body = text;
    // Each page block is checked by itself with the page names allowed, and blanked in the body
    // copy so that its tags are not checked again without them.
    for (const ReportTemplate::Block *b : {&tpl.m_header, &tpl.m_footer}) {
        if (!b->isValid())
            continue;
        for (qsizetype i = b->start; i < b->end; ++i)
            if (body[i] != u'\n')
                body[i] = u' ';
        checkRegion(text, blankedExcept(text, b->contentStart, b->contentEnd),
                    rootSchema(masterColumns, detailColumns, true), problems);
    }
    checkRegion(text, body, rootSchema(masterColumns, detailColumns, false), problems);

    // Anything the renderer itself refuses that the walk above let through.
    if (problems.isEmpty()) {
        // The renderer can repeat a mistake already reported above with its line number, so it is
        // asked only when the list is still empty, and it stops at the first part refused.
        for (const QString &part : {tpl.headerBlock(), tpl.footerBlock(), tpl.body()}) {
            mustache::mustache m(part.toStdString());
            if (!m.is_valid()) {
                problems << QStringLiteral("模板语法错误：%1").arg(QString::fromStdString(m.error_message()));
                break;
            }
        }
    }

    for (const ReportResources::Reference &ref : ReportResources::references(text)) {
        QString problem;
        // A source with a tag in it has no fixed address yet, so locate() cannot judge it here.
        if (ref.source.contains(QLatin1String("{{")))
            problem = QStringLiteral("地址不能由数据标签组成，数据可能指向任何文件");
        else if (const auto located = ReportResources::locate(ref.source, tpl.folder()); !located.allowed())
            problem = located.problem;
        if (!problem.isEmpty())
            problems << QStringLiteral("第 %1 行：%2").arg(lineOf(text, ref.offset)).arg(ReportResources::refusal(ref.source, problem));
    }
    return problems;
}

// ---------------------------------------------------------------- filling

namespace {

// Stand-ins for the page number and count in the header and footer; put in
// per page by the layout. Private-use characters, removed from all data.
const QChar PageNumberMark(0xE000);
const QChar PageCountMark(0xE001);

// Turns text into the renderer's UTF-8. Stripping the marks here keeps a character in the data
// from being replaced by a page number in pageBlock().
std::string utf8(const QString &text)
{
    QString clean = text;
    clean.remove(PageNumberMark).remove(PageCountMark);
    return clean.toStdString();
}

std::string escapeHtml(const std::string &s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    // Working byte by byte is enough: in UTF-8 the bytes of a multi-byte character never equal
    // these ASCII characters.
    for (const char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch; break;
        }
    }
    return out;
}

mustache::data rowData(const ReportTable &table, int row, const ReportMasks &masks)
{
    mustache::data obj{mustache::data::type::object};
    mustache::data raw{mustache::data::type::object};
    for (int c = 0; c < table.columns.size(); ++c) {
        const QString &column = table.columns[c];
        // A missing row or a short one gives an invalid QVariant, so the columns exist as tags
        // even if the master table has no row.
        const QVariant value = row < table.rowCount() && c < table.rows[row].size() ? table.rows[row][c] : QVariant();
        obj.set(utf8(column), utf8(ReportValues::display(value, column, masks)));
        raw.set(utf8(column), utf8(ReportValues::raw(value, column)));
    }
    // The place in the table counted from 1, not the line number stored with a bill.
    obj.set(utf8(ReportNames::RowNumber), std::to_string(row + 1));
    obj.set(utf8(ReportNames::Raw), raw);
    return obj;
}

mustache::data totalsData(const ReportTable &detail, const ReportMasks &masks)
{
    mustache::data obj{mustache::data::type::object};
    mustache::data raw{mustache::data::type::object};
    for (int c = 0; c < detail.columns.size(); ++c) {
        const QString &column = detail.columns[c];
        const ColumnKind kind = columnKind(column);
        if (!isTotalled(kind))
            continue;
        // Money is added from the stored values and formatted once at the end, so the display
        // masks do not affect the sum.
        Money sum;
        for (const QVariantList &row : detail.rows)
            if (c < row.size())
                sum += Money::fromVariant(row[c]);
        obj.set(utf8(column), utf8(ReportValues::number(sum, kind, masks)));
        raw.set(utf8(column), utf8(sum.toExactString()));
    }
    obj.set(utf8(ReportNames::Raw), raw);
    return obj;
}

QString dateText(const QDateTime &value)
{
    // An unset date prints as empty text.
    return value.isValid() ? Dates::formatDate(value.date()) : QString();
}

mustache::data rootData(const ReportData &data)
{
    const ReportVariables &v = data.variables;
    const ReportTable &detail = data.detail;
    mustache::data root{mustache::data::type::object};

    root.set("SumRow", std::to_string(v.SumRow));
    // Counts the real detail rows, not the blank ones added below.
    root.set("RecordCount", std::to_string(detail.rowCount()));
    root.set("vtBeginDate", utf8(dateText(v.vtBeginDate)));
    root.set("vtEndDate", utf8(dateText(v.vtEndDate)));
    root.set("vtInOutType", utf8(v.vtInOutType));
    root.set("CompanyName", utf8(v.CompanyName));
    root.set("CompanyPhone", utf8(v.CompanyPhone));
    root.set("CompanyFax", utf8(v.CompanyFax));
    root.set("CompanyMan", utf8(v.CompanyMan));
    root.set("CompanyEmail", utf8(v.CompanyEmail));
    root.set("CompanyAddress", utf8(v.CompanyAddress));
    root.set(utf8(ReportNames::PrintDate), utf8(Dates::formatDate(v.printDate)));
    root.set(utf8(ReportNames::Operator), utf8(v.operatorName));
    // A section that shows only when the caller gave a period.
    if (v.vtBeginDate.isValid() || v.vtEndDate.isValid())
        root.set(utf8(ReportNames::Period),
                 utf8(dateText(v.vtBeginDate) + QStringLiteral(" 至 ") + dateText(v.vtEndDate)));
    else
        root.set(utf8(ReportNames::Period), mustache::data::type::bool_false);

    root.set(utf8(ReportNames::Master), rowData(data.master, 0, data.masks));

    mustache::data rows{mustache::data::type::list};
    for (int r = 0; r < detail.rowCount(); ++r)
        rows.push_back(rowData(detail, r, data.masks));
    root.set(utf8(ReportNames::Detail), rows);

    // Blank rows fill up to SumRow. A bill prints its lines' stored numbers,
    // which keep the gap of a deleted line, so the blank rows are numbered on
    // from the largest of them, never again with a number already printed.
    int lastNumber = detail.rowCount();
    if (const int column = detail.columnIndex(ReportNames::LineNumber); column >= 0) {
        for (const QVariantList &row : detail.rows)
            if (column < row.size())
                lastNumber = std::max(lastNumber, row[column].toInt());
    }
    mustache::data padding{mustache::data::type::list};
    // Lines numbered 1, 2 and 5 with SumRow 5 give lastNumber 5, and n runs over 4 and 5, so two
    // blank rows get the numbers 6 and 7. With SumRow lines or more there are none.
    for (int n = detail.rowCount() + 1; n <= v.SumRow; ++n) {
        mustache::data blank{mustache::data::type::object};
        blank.set(utf8(ReportNames::RowNumber), std::to_string(++lastNumber));
        padding.push_back(blank);
    }
    root.set(utf8(ReportNames::Padding), padding);
    root.set(utf8(ReportNames::Totals), totalsData(detail, data.masks));

    root.set(utf8(ReportNames::SmallToBig),
             mustache::lambda2{[](const std::string &text, const mustache::renderer &render) -> std::string {
                 // The section's text is rendered without escaping, so Money::parse() sees the
                 // value itself; that is why the message repeating it is escaped by hand. Empty
                 // text counts as Money().
                 const QString inner = QString::fromStdString(render(text, false)).trimmed();
                 const std::optional<Money> amount = inner.isEmpty() ? Money() : Money::parse(inner);
                 if (!amount)
                     return escapeHtml(QStringLiteral("（金额无效：%1）").arg(inner).toStdString());
                 const std::optional<QString> words = SmallToBig(*amount);
                 if (!words)
                     return QStringLiteral("（金额超出大写范围）").toStdString();
                 return words->toStdString();
             }});
    return root;
}

// Unescaped tags are filled escaped all the same: data never reaches the
// page as markup, whatever the template says.
QString escapedTagsOnly(const QString &text)
{
    // Rewrites "{{{x}}}" and "{{&x}}" to "{{x}}". checkTemplate() reports both forms, but
    // fillReport() does not call it and cannot count on it having run.
    static const QRegularExpression triple(QStringLiteral("\\{\\{\\{\\s*([^{}]*?)\\s*\\}\\}\\}"));
    static const QRegularExpression ampersand(QStringLiteral("\\{\\{\\s*&\\s*([^{}]*?)\\s*\\}\\}"));
    QString result = text;
    result.replace(triple, QStringLiteral("{{\\1}}"));
    result.replace(ampersand, QStringLiteral("{{\\1}}"));
    return result;
}

// Renders one part of the template, or throws ReportError if its syntax is refused. extra holds
// names pushed over root, the page marks for header and footer, and is null for the body.
QString render(const QString &templateText, const mustache::data &root, const mustache::data *extra)
{
    // Under other delimiters the unescaped tags would no longer be found above.
    static const QRegularExpression setDelimiters(QStringLiteral("\\{\\{\\s*="));
    if (templateText.contains(setDelimiters))
        throw ReportError(QStringLiteral("模板语法错误：不支持更改标签定界符"));
    mustache::mustache m(utf8(escapedTagsOnly(templateText)));
    if (!m.is_valid())
        throw ReportError(QStringLiteral("模板语法错误：%1").arg(QString::fromStdString(m.error_message())));
    m.set_custom_escape(escapeHtml);
    mustache::context<std::string> ctx(&root);
    if (extra)
        ctx.push(extra);
    return QString::fromStdString(m.render(ctx));
}

} // namespace

// Works on a copy, so the same filled header or footer can be used for each page in turn.
QString FilledReport::pageBlock(const QString &html, int pageNumber, int pageCount)
{
    QString result = html;
    result.replace(PageNumberMark, QString::number(pageNumber));
    result.replace(PageCountMark, QString::number(pageCount));
    return result;
}

FilledReport fillReport(const ReportTemplate &tpl, const ReportData &data)
{
    // Built once and shared by body, header and footer, so their figures agree.
    const mustache::data root = rootData(data);
    mustache::data page{mustache::data::type::object};
    // Converted without utf8(), which would remove the marks.
    page.set(ReportNames::PageNumber.toStdString(), QString(PageNumberMark).toStdString());
    page.set(ReportNames::PageCount.toStdString(), QString(PageCountMark).toStdString());

    FilledReport filled;
    filled.page = tpl.page();
    filled.resourceFolder = tpl.folder();
    // The body comes first because the style sheets are collected from its rendered text, where
    // tags inside a style element are already filled in.
    filled.bodyHtml = render(tpl.body(), root, nullptr);
    // The page blocks are laid out on their own; they share the style sheets
    // of the template's head.
    static const QRegularExpression styleElement(QStringLiteral("<style\\b.*?</style>"),
                                                 QRegularExpression::DotMatchesEverythingOption
                                                     | QRegularExpression::CaseInsensitiveOption);
    QString styles;
    for (auto it = styleElement.globalMatch(filled.bodyHtml); it.hasNext();)
        styles += it.next().captured(0);
    // A blank or absent block leaves its HTML empty, without even the styles.
    if (!tpl.headerBlock().trimmed().isEmpty())
        filled.headerHtml = styles + render(tpl.headerBlock(), root, &page);
    if (!tpl.footerBlock().trimmed().isEmpty())
        filled.footerHtml = styles + render(tpl.footerBlock(), root, &page);
    filled.detail = data.detail;
    return filled;
}
