#include "masterdata/xlsxworkbook.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcXlsx, "vantrel.import.xlsx")

namespace {

// Beyond this an inflating part is taken for a damaged or hostile file.
constexpr qint64 MaxPartBytes = qint64(1) << 30;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// Attributes are matched by local name: writers differ in prefixes.
QStringView attribute(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return attribute(xml.attributes(), name).toString();
}

// "_x000D_" and the like stand for characters XML cannot carry.
QString decodeEscapes(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The text of a string item (<si> or <is>): its runs, without the phonetic
// guide runs. Leaves the reader on the item's end element.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return decodeEscapes(text);
}

// Column (from 0) and row (from 1) of a reference such as "AB12"; the row
// is 0 when the reference has none.
bool parseReference(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (column > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    --column;
    row = 0;
    if (i == ref.size())
        return true;
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    return ok && row >= 1 && row <= MaxRows;
}

QString resolvePart(const QString &baseFolder, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(baseFolder + target);
}

} // namespace

namespace XlsxFormats {

bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; colours and locales are not dates.
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() && inner.count(inner.at(0)) == inner.size()
                && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's'))
                return true;
            if (end < 0)
                return false;
            i = end;
            ++bracket;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is
        } else {
            switch (c.toLower().unicode()) {
            case 'y': case 'm': case 'd': case 'h': case 's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

std::optional<QDateTime> fromSerial(double serial, bool date1904, bool *hasTime)
{
    // Up to 9999-12-31; spreadsheets have no dates before their epoch.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    const double whole = std::floor(serial);
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    qint64 days = qint64(whole);
    if (seconds >= 86400) {
        ++days;
        seconds = 0;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // before the 29 February 1900 the format counts in error
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    *hasTime = seconds != 0;
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

} // namespace XlsxFormats

namespace {

// A number as QString::toDouble reads it; plain decimals ("12.5", "-3",
// "1E-3", the form the writers use) without its locale machinery.
// 'asWritten' tells a text that WorkbookText::numberText gives back
// unchanged: an integer of at most 15 digits, or a decimal of at most 15
// significant digits without trailing zeros that is not shown with an
// exponent.
double plainNumber(QStringView text, bool &ok, bool &asWritten)
{
    bool integral = false;
    asWritten = false;
    char buffer[64];
    const qsizetype n = text.size();
    bool plain = n > 0 && n < qsizetype(sizeof buffer);
    qsizetype i = 0;
    if (plain && text[0] == u'-')
        ++i;
    const qsizetype digitsFrom = i;
    while (plain && i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - digitsFrom;
    plain = plain && intDigits > 0;
    integral = plain && i == n && intDigits <= 15 && (text[digitsFrom] != u'0' || intDigits == 1)
        && !(digitsFrom == 1 && intDigits == 1 && text[1] == u'0');
    bool decimal = false;
    if (plain && i < n && text[i] == u'.') {
        ++i;
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        plain = i > from;
        if (plain && i == n && text[i - 1] != u'0' && (text[digitsFrom] != u'0' || intDigits == 1)) {
            qsizetype zeros = 0; // after the point, before the first other digit
            if (intDigits == 1 && text[digitsFrom] == u'0')
                while (text[from + zeros] == u'0')
                    ++zeros;
            const qsizetype significant =
                (intDigits == 1 && text[digitsFrom] == u'0' ? 0 : intDigits) + (i - from) - zeros;
            decimal = significant <= 15 && zeros <= 3;
        }
    }
    if (plain && i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        plain = i > from;
    }
    if (plain && i == n) {
        for (qsizetype k = 0; k < n; ++k)
            buffer[k] = char(text[k].unicode());
        double value = 0;
        const auto [end, error] = std::from_chars(buffer, buffer + n, value);
        if (error == std::errc() && end == buffer + n && std::isfinite(value)) {
            ok = true;
            asWritten = integral || decimal;
            return value;
        }
    }
    return text.toDouble(&ok);
}

// A worksheet part held whole for the quick scanner; larger ones stream.
constexpr qsizetype QuickScanMaxBytes = qsizetype(64) << 20;

// Builds the rows of a worksheet from its <row> and <c> elements, whichever
// parser reads them.
class SheetBuilder
{
public:
    SheetBuilder(const QStringList &sharedStrings, const QVector<bool> &dateStyles, bool date1904,
                 QList<WorkbookRow> &rows)
        : m_sharedStrings(sharedStrings)
        , m_dateStyles(dateStyles)
        , m_date1904(date1904)
        , m_rows(rows)
    {
    }

    bool rowStarts(QStringView r)
    {
        flush();
        m_rowNumber = r.isEmpty() ? m_rowNumber + 1 : r.toInt();
        if (m_rowNumber < 1 || m_rowNumber > MaxRows)
            return false;
        m_row.number = m_rowNumber;
        m_nextColumn = 0;
        return true;
    }
    void rowEnds() { flush(); }
    // Cells count only inside a row.
    bool inRow() const { return m_rowNumber != 0; }

    // One <c> element; false when it is damaged.
    bool cell(QStringView ref, QStringView type, QStringView style, const QString &value, bool hasValue);

    void finish() { flush(); }

private:
    void flush()
    {
        if (!m_row.cells.isEmpty())
            m_rows.append(std::move(m_row));
        m_row = WorkbookRow();
    }

    const QStringList &m_sharedStrings;
    const QVector<bool> &m_dateStyles;
    const bool m_date1904;
    QList<WorkbookRow> &m_rows;
    WorkbookRow m_row;
    int m_rowNumber = 0;
    int m_nextColumn = 0;
};

bool SheetBuilder::cell(QStringView ref, QStringView type, QStringView styleText, const QString &value, bool hasValue)
{
    int column = m_nextColumn;
    int refRow = 0;
    if (!ref.isEmpty() && !parseReference(ref, column, refRow))
        return false;
    if (column >= MaxColumns)
        return false;
    m_nextColumn = column + 1;
    if (!hasValue)
        return true;
    const int style = styleText.toInt();

    WorkbookCell cell;
    cell.column = column;
    if (type == QLatin1String("s")) {
        bool isIndex = false;
        const int i = QStringView(value).trimmed().toInt(&isIndex);
        if (!isIndex || i < 0 || i >= m_sharedStrings.size())
            return false;
        cell.kind = WorkbookCell::Kind::Text;
        cell.text = m_sharedStrings.at(i);
    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("e")) {
        cell.kind = WorkbookCell::Kind::Text;
        cell.text = value;
    } else if (type == QLatin1String("str")) {
        cell.kind = WorkbookCell::Kind::Text;
        cell.text = decodeEscapes(value);
    } else if (type == QLatin1String("b")) {
        cell.kind = WorkbookCell::Kind::Text;
        cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("d")) {
        QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (!moment.isValid())
            moment = QDateTime(QDate::fromString(value.trimmed(), Qt::ISODate), QTime(0, 0));
        if (moment.isValid()) {
            cell.kind = WorkbookCell::Kind::Date;
            cell.dateTime = QDateTime(moment.date(), moment.time(), Qt::UTC);
            cell.hasTime = moment.time() != QTime(0, 0);
        } else {
            cell.kind = WorkbookCell::Kind::Text;
            cell.text = value;
        }
    } else {
        const QStringView trimmed = QStringView(value).trimmed();
        bool isNumber = false;
        bool asWritten = false;
        const double number = plainNumber(trimmed, isNumber, asWritten);
        if (!isNumber)
            return trimmed.isEmpty();
        std::optional<QDateTime> moment;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            moment = XlsxFormats::fromSerial(number, m_date1904, &cell.hasTime);
        if (moment) {
            cell.kind = WorkbookCell::Kind::Date;
            cell.dateTime = *moment;
        } else {
            cell.kind = WorkbookCell::Kind::Number;
            cell.number = number;
            // Most numbers are written in their shortest form already.
            cell.text = asWritten && trimmed.size() == value.size() ? value : WorkbookText::numberText(number);
        }
    }
    if (cell.kind == WorkbookCell::Kind::Date)
        cell.text = cell.dateTime.toString(cell.hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                        : QStringLiteral("yyyy-MM-dd"));
    m_row.cells.append(std::move(cell));
    return true;
}


// Reads a worksheet part held whole, in UTF-8, several times quicker than
// QXmlStreamReader: the same <row> and <c> elements with the same meaning
// (or, given a list, the <si> items of the shared strings part).
// It takes on the well-formed parts the usual writers produce and answers
// nothing for anything else (comments, CDATA, other encodings, prefixed
// elements, an entity in an attribute, anything not well formed), which the
// stream reader then decides.
class SheetScanner
{
public:
    SheetScanner(const QByteArray &data, SheetBuilder &builder)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_builder(&builder)
    {
    }
    SheetScanner(const QByteArray &data, QStringList &sharedStrings)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_strings(&sharedStrings)
    {
    }

    // The outcome as the stream reader gives it; nothing when not decided.
    std::optional<bool> run();

private:
    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };
    struct Tag
    {
        QByteArrayView name;
        QVarLengthArray<Attribute, 8> attributes;
        bool end = false;
        bool empty = false; // <name/>

        // By local name, as the stream reader matches them; namespace
        // declarations are no attributes.
        QByteArrayView value(const char *localName) const
        {
            for (const Attribute &a : attributes) {
                const qsizetype colon = a.name.indexOf(':');
                if (a.name.sliced(colon + 1) == localName && !(colon >= 0 && a.name.first(colon) == "xmlns"))
                    return a.value;
            }
            return {};
        }
    };
    enum class Mode { Outside, Cell, Skip, Value, Rich, RichText, RichSkip };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool cleanBytes(const char *p, const char *end);
    bool declaration();
    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool name(QByteArrayView &out);
    bool tag(Tag &tag);
    bool text(QString *out, bool blankOnly);
    bool start(const Tag &tag, int depth);
    bool end(QByteArrayView name, int depth);

    const char *m_p;
    const char *m_end;
    SheetBuilder *m_builder = nullptr;
    QStringList *m_strings = nullptr;
    QVarLengthArray<QByteArrayView, 16> m_prefixes; // declared on the root
    Mode m_mode = Mode::Outside;
    int m_cellDepth = 0;
    int m_childDepth = 0;
    int m_innerDepth = 0;
    QString m_ref, m_type, m_style, m_value, m_rich;
    bool m_hasValue = false;
};

// Control characters, malformed UTF-8 and the non-characters U+FFFE and U+FFFF are left to the
// stream reader.
bool SheetScanner::cleanBytes(const char *p, const char *end)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    while (u < e) {
        const unsigned char c = *u;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++u;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (e - u < length || u[1] < low || u[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (u[i] < 0x80 || u[i] > 0xBF)
                return false;
        if (c == 0xEF && u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF))
            return false;
        u += length;
    }
    return true;
}

// An optional byte order mark and XML declaration of version 1.0 in UTF-8.
bool SheetScanner::declaration()
{
    if (m_end - m_p >= 3 && QByteArrayView(m_p, 3) == "\xEF\xBB\xBF")
        m_p += 3;
    if (!QByteArrayView(m_p, m_end - m_p).startsWith("<?"))
        return true;
    const qsizetype close = QByteArrayView(m_p, m_end - m_p).indexOf("?>");
    if (close < 0 || close > 200)
        return false;
    static const QRegularExpression pattern(QStringLiteral(
        "^<\\?xml[ \\t\\n]+version[ \\t\\n]*=[ \\t\\n]*(['\"])1\\.0\\1"
        "([ \\t\\n]+encoding[ \\t\\n]*=[ \\t\\n]*(['\"])[Uu][Tt][Ff]-8\\3)?"
        "([ \\t\\n]+standalone[ \\t\\n]*=[ \\t\\n]*(['\"])(yes|no)\\5)?[ \\t\\n]*\\?>$"));
    if (!pattern.match(QLatin1StringView(m_p, close + 2)).hasMatch())
        return false;
    m_p += close + 2;
    return true;
}

bool SheetScanner::name(QByteArrayView &out)
{
    const char *begin = m_p;
    if (m_p >= m_end || !(std::isalpha(static_cast<unsigned char>(*m_p)) || *m_p == '_'))
        return false;
    ++m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':')
            ++m_p;
        else
            break;
    }
    out = QByteArrayView(begin, m_p - begin);
    return true;
}

// The tag after its '<'.
bool SheetScanner::tag(Tag &t)
{
    if (m_p < m_end && *m_p == '/') {
        ++m_p;
        t.end = true;
        if (!name(t.name))
            return false;
        skipSpace();
        if (m_p >= m_end || *m_p != '>')
            return false;
        ++m_p;
        return true;
    }
    if (!name(t.name))
        return false;
    while (true) {
        const char *before = m_p;
        skipSpace();
        if (m_p >= m_end)
            return false;
        if (*m_p == '>') {
            ++m_p;
            return true;
        }
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return false;
            m_p += 2;
            t.empty = true;
            return true;
        }
        Attribute a;
        if (m_p == before || !name(a.name))
            return false;
        skipSpace();
        if (m_p >= m_end || *m_p != '=')
            return false;
        ++m_p;
        skipSpace();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const char quote = *m_p++;
        const char *value = m_p;
        while (m_p < m_end && *m_p != quote) {
            // Entities and white space the parser would replace.
            if (*m_p == '<' || *m_p == '&' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')
                return false;
            ++m_p;
        }
        if (m_p >= m_end)
            return false;
        a.value = QByteArrayView(value, m_p - value);
        ++m_p;
        // A repeated name, also under another prefix, is left to the parser.
        const QByteArrayView local = a.name.sliced(a.name.lastIndexOf(':') + 1);
        for (const Attribute &other : t.attributes)
            if (other.name.sliced(other.name.lastIndexOf(':') + 1) == local)
                return false;
        t.attributes.append(a);
    }
}

// The text up to the next '<' (or the end), entities resolved, appended to
// 'out' when given.
bool SheetScanner::text(QString *out, bool blankOnly)
{
    const char *begin = m_p;
    while (m_p < m_end && *m_p != '<')
        ++m_p;
    const QByteArrayView raw(begin, m_p - begin);
    if (raw.isEmpty())
        return true;
    if (blankOnly) {
        for (const char c : raw)
            if (!isSpace(c))
                return false;
        return true;
    }
    if (raw.contains("]]>"))
        return false;
    qsizetype from = 0;
    while (from < raw.size()) {
        const qsizetype amp = raw.indexOf('&', from);
        const qsizetype plainEnd = amp < 0 ? raw.size() : amp;
        if (out && plainEnd > from) {
            const QByteArrayView plain = raw.sliced(from, plainEnd - from);
            if (plain.contains('\r')) {
                // Line ends as the parser gives them; a "&#13;" stays.
                QString lines = QString::fromUtf8(plain);
                lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
                out->append(lines);
            } else {
                out->append(QString::fromUtf8(plain));
            }
        }
        if (amp < 0)
            break;
        const qsizetype semi = raw.indexOf(';', amp);
        if (semi < 0 || semi - amp > 12)
            return false;
        const QByteArrayView entity = raw.sliced(amp + 1, semi - amp - 1);
        char32_t c = 0;
        if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "amp")
            c = '&';
        else if (entity == "quot")
            c = '"';
        else if (entity == "apos")
            c = '\'';
        else if (entity.startsWith('#')) {
            const bool hex = entity.size() > 1 && entity.at(1) == 'x';
            const QByteArrayView digits = entity.sliced(hex ? 2 : 1);
            bool ok = !digits.isEmpty();
            for (const char d : digits)
                ok = ok && (hex ? std::isxdigit(static_cast<unsigned char>(d)) : std::isdigit(static_cast<unsigned char>(d)));
            const uint value = ok ? digits.toByteArray().toUInt(&ok, hex ? 16 : 10) : 0;
            const bool valid = ok
                && (value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF)
                    || (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF));
            if (!valid)
                return false;
            c = char32_t(value);
        } else {
            return false;
        }
        if (out)
            out->append(QString::fromUcs4(&c, 1));
        from = semi + 1;
    }
    return true;
}

bool SheetScanner::start(const Tag &t, int depth)
{
    switch (m_mode) {
    case Mode::Outside:
        if (m_strings) {
            if (t.name == "si") {
                m_rich.clear();
                if (t.empty) {
                    m_strings->append(QString());
                } else {
                    m_mode = Mode::Rich;
                    m_childDepth = depth;
                }
            }
        } else if (t.name == "row") {
            if (!m_builder->rowStarts(QString::fromUtf8(t.value("r"))))
                return false;
        } else if (t.name == "c" && m_builder->inRow()) {
            m_ref = QString::fromUtf8(t.value("r"));
            m_type = QString::fromUtf8(t.value("t"));
            m_style = QString::fromUtf8(t.value("s"));
            m_value.clear();
            m_hasValue = false;
            if (t.empty)
                return m_builder->cell(m_ref, m_type, m_style, m_value, false);
            m_mode = Mode::Cell;
            m_cellDepth = depth;
        }
        return true;
    case Mode::Cell:
        if (t.name == "v" || t.name == "is") {
            m_value.clear();
            m_rich.clear();
            m_hasValue = true;
            if (!t.empty) {
                m_mode = t.name == "v" ? Mode::Value : Mode::Rich;
                m_childDepth = depth;
            }
        } else if (!t.empty) {
            m_mode = Mode::Skip;
            m_childDepth = depth;
        }
        return true;
    case Mode::Rich:
        if (!t.empty && (t.name == "t" || t.name == "rPh")) {
            m_mode = t.name == "t" ? Mode::RichText : Mode::RichSkip;
            m_innerDepth = depth;
        }
        return true;
    case Mode::Skip:
    case Mode::Value:
    case Mode::RichText:
    case Mode::RichSkip:
        return true;
    }
    return true;
}

bool SheetScanner::end(QByteArrayView name, int depth)
{
    switch (m_mode) {
    case Mode::Outside:
        if (!m_strings && name == "row")
            m_builder->rowEnds();
        return true;
    case Mode::Cell:
        if (depth != m_cellDepth)
            return true;
        m_mode = Mode::Outside;
        return m_builder->cell(m_ref, m_type, m_style, m_value, m_hasValue);
    case Mode::Skip:
    case Mode::Value:
        if (depth == m_childDepth)
            m_mode = Mode::Cell;
        return true;
    case Mode::Rich:
        if (depth == m_childDepth) {
            if (m_strings) {
                m_strings->append(decodeEscapes(m_rich));
                m_mode = Mode::Outside;
            } else {
                m_value = decodeEscapes(m_rich);
                m_mode = Mode::Cell;
            }
        }
        return true;
    case Mode::RichText:
    case Mode::RichSkip:
        if (depth == m_innerDepth)
            m_mode = Mode::Rich;
        return true;
    }
    return true;
}

std::optional<bool> SheetScanner::run()
{
    if (!cleanBytes(m_p, m_end) || !declaration())
        return std::nullopt;
    QVarLengthArray<QByteArrayView, 32> open;
    bool rootSeen = false;
    while (true) {
        QString *collect = m_mode == Mode::Value ? &m_value : m_mode == Mode::RichText ? &m_rich : nullptr;
        if (!text(collect, open.isEmpty()))
            return std::nullopt;
        if (m_p >= m_end)
            break;
        ++m_p; // '<'
        if (m_p >= m_end || *m_p == '!' || *m_p == '?')
            return std::nullopt;
        Tag t;
        if (!tag(t) || t.name.contains(':'))
            return std::nullopt;
        if (t.end) {
            if (open.isEmpty() || open.last() != t.name)
                return std::nullopt;
            if (!end(t.name, int(open.size())))
                return false;
            open.removeLast();
            continue;
        }
        if (open.isEmpty()) {
            if (rootSeen)
                return std::nullopt;
            rootSeen = true;
        }
        for (const Attribute &a : t.attributes) {
            const qsizetype colon = a.name.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArrayView prefix = a.name.first(colon);
            if (prefix == "xmlns") {
                if (!open.isEmpty() || colon + 1 == a.name.size() || a.value.isEmpty())
                    return std::nullopt;
                m_prefixes.append(a.name.sliced(colon + 1));
            }
        }
        for (const Attribute &a : t.attributes) {
            const qsizetype colon = a.name.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArrayView prefix = a.name.first(colon);
            if (prefix != "xmlns" && prefix != "xml" && !m_prefixes.contains(prefix))
                return std::nullopt;
            if (a.name.indexOf(':', colon + 1) >= 0 || colon + 1 == a.name.size())
                return std::nullopt;
        }
        open.append(t.name);
        // A damaged cell ends the reading, as it does in the stream reader.
        if (!start(t, int(open.size())))
            return false;
        if (t.empty) {
            if (!end(t.name, int(open.size())))
                return false;
            open.removeLast();
        }
    }
    if (!rootSeen || !open.isEmpty())
        return std::nullopt;
    if (m_builder)
        m_builder->finish();
    return true;
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString &fileName)
    : m_zip(fileName)
{
}

std::unique_ptr<Workbook> XlsxWorkbook::open(const QString &fileName, QString *error)
{
    std::unique_ptr<XlsxWorkbook> book(new XlsxWorkbook(fileName));
    QString why;
    if (!book->m_zip.isOpen())
        why = damagedText();
    else if (book->m_zip.contains(QStringLiteral("EncryptionInfo")))
        why = encryptedText();
    else if (!book->readWorkbookParts())
        why = book->m_sheets.isEmpty() && !book->m_zip.contains(QStringLiteral("xl/workbook.xml"))
                  && !book->m_zip.contains(QStringLiteral("[Content_Types].xml"))
                  ? unsupportedText()
                  : damagedText();
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return nullptr;
    }
    return book;
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const SheetEntry &s : m_sheets)
        names << s.name;
    return names;
}

bool XlsxWorkbook::parse(const QString &part, const std::function<void(QXmlStreamReader &)> &reader) const
{
    std::unique_ptr<QIODevice> device = m_zip.openMember(part, MaxPartBytes);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    reader(xml);
    if (xml.hasError()) {
        qCInfo(lcXlsx) << part << xml.errorString() << xml.lineNumber();
        return false;
    }
    return true;
}

bool XlsxWorkbook::readWorkbookParts()
{
    // The package relationships name the workbook part; the usual place
    // stands when they are missing.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    parse(QStringLiteral("_rels/.rels"), [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")
                && attribute(xml, QLatin1StringView("Type")).endsWith(QLatin1String("/officeDocument")))
                workbookPart = resolvePart(QString(), attribute(xml, QLatin1StringView("Target")));
        }
    });
    const QString folder = workbookPart.contains(u'/') ? workbookPart.left(workbookPart.lastIndexOf(u'/') + 1) : QString();
    const QString relsPart = folder + QStringLiteral("_rels/") + workbookPart.mid(folder.size()) + QStringLiteral(".rels");

    QHash<QString, QString> targets;
    const bool relsOk = parse(relsPart, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
                continue;
            if (attribute(xml, QLatin1StringView("TargetMode")) == QLatin1String("External"))
                continue;
            const QString type = attribute(xml, QLatin1StringView("Type"));
            const QString target = resolvePart(folder, attribute(xml, QLatin1StringView("Target")));
            targets.insert(attribute(xml, QLatin1StringView("Id")), target);
            if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStringsPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
        }
    });
    if (!relsOk)
        return false;

    const bool bookOk = parse(workbookPart, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = attribute(xml, QLatin1StringView("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                const QString part = targets.value(attribute(xml, QLatin1StringView("id")));
                // Chart sheets and dialog sheets have no cells to import.
                if (!part.isEmpty())
                    m_sheets.append({attribute(xml, QLatin1StringView("name")), part});
            }
        }
    });
    return bookOk && !m_sheets.isEmpty();
}

bool XlsxWorkbook::loadSharedParts()
{
    if (m_sharedLoaded)
        return true;
    if (!m_sharedStringsPart.isEmpty() && m_zip.contains(m_sharedStringsPart)) {
        // The quick scanner first, as for the sheets.
        QByteArray data;
        const WholePart whole = readWhole(m_sharedStringsPart, data);
        if (whole == WholePart::Failed)
            return false;
        std::optional<bool> quick;
        if (whole == WholePart::Read)
            quick = SheetScanner(data, m_sharedStrings).run();
        if (quick && !*quick)
            return false;
        if (!quick)
            m_sharedStrings.clear();
        const bool ok = quick || parse(m_sharedStringsPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                    m_sharedStrings.append(readRichText(xml));
            }
        });
        if (!ok)
            return false;
    }
    if (!m_stylesPart.isEmpty() && m_zip.contains(m_stylesPart)) {
        QHash<int, QString> formats;
        const bool ok = parse(m_stylesPart, [&](QXmlStreamReader &xml) {
            bool inCellFormats = false;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                    inCellFormats = false;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("numFmt")) {
                    formats.insert(attribute(xml, QLatin1StringView("numFmtId")).toInt(),
                                   attribute(xml, QLatin1StringView("formatCode")));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellFormats = true;
                } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                    const int id = attribute(xml, QLatin1StringView("numFmtId")).toInt();
                    m_dateStyles.append(XlsxFormats::isDateFormat(id, formats.value(id)));
                }
            }
        });
        if (!ok)
            return false;
    }
    m_sharedLoaded = true;
    return true;
}

bool XlsxWorkbook::readSheet(int index, WorkbookSheet &sheet, QString *error)
{
    QList<WorkbookRow> rows;
    if (index < 0 || index >= m_sheets.size() || !loadSharedParts() || !readSheetPart(m_sheets.at(index).part, rows)) {
        if (error)
            *error = damagedText();
        return false;
    }
    sheet.name = m_sheets.at(index).name;
    WorkbookText::finishSheet(sheet, std::move(rows));
    return true;
}

XlsxWorkbook::WholePart XlsxWorkbook::readWhole(const QString &part, QByteArray &data) const
{
    bool tooLarge = false;
    const bool read = m_zip.read(part, [&](const char *bytes, int size) {
        if (data.size() + size > QuickScanMaxBytes) {
            tooLarge = true;
            return false;
        }
        data.append(bytes, size);
        return true;
    });
    return read ? WholePart::Read : tooLarge ? WholePart::TooLarge : WholePart::Failed;
}

bool XlsxWorkbook::readSheetPart(const QString &part, QList<WorkbookRow> &rows) const
{
    // Most sheets are read by the quick scanner; what it does not take on
    // (other encodings, comments, prefixed elements, anything not well
    // formed, a part too large to hold) goes through the stream reader.
    QByteArray data;
    const WholePart whole = readWhole(part, data);
    if (whole == WholePart::Failed)
        return false;
    if (whole == WholePart::Read) {
        SheetBuilder builder(m_sharedStrings, m_dateStyles, m_date1904, rows);
        if (const std::optional<bool> result = SheetScanner(data, builder).run())
            return *result;
        rows.clear();
    }

    SheetBuilder builder(m_sharedStrings, m_dateStyles, m_date1904, rows);
    bool damaged = false;
    const bool ok = parse(part, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd() && !damaged) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
                builder.rowEnds();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("row")) {
                if (!builder.rowStarts(attribute(xml.attributes(), QLatin1StringView("r"))))
                    damaged = true;
                continue;
            }
            if (xml.name() != QLatin1String("c") || !builder.inRow())
                continue;

            const QXmlStreamAttributes attributes = xml.attributes();
            QString value;
            bool hasValue = false;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                const auto t = xml.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        value = readRichText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (t == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            if (!builder.cell(attribute(attributes, QLatin1StringView("r")), attribute(attributes, QLatin1StringView("t")),
                              attribute(attributes, QLatin1StringView("s")), value, hasValue))
                damaged = true;
        }
        builder.finish();
    });
    return ok && !damaged;
}
