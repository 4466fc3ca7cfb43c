/*
 * Turns the bytes of an .xlsx part, a worksheet or a table of shared strings, into rows or
 * strings, and measures such a part without keeping its text. SheetScanner takes the part in
 * pieces, cuts them into tags and text, and hands each finished cell to SheetBuilder or each
 * finished string to the string table. SheetBuilder turns a cell's reference, type, style and text
 * into a typed value of the row under way. The scanner accepts a narrow form of XML: anything
 * outside it makes the outcome undecided, which leaves the part to the stream reader, while a cell
 * or string that is refused makes it damaged. SheetMeasure is separate and more lenient: it counts
 * cells, rows, characters and the longest piece from the raw bytes, keeping its state between
 * buffers.
 */
#include "masterdata/xlsxsheetparts.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include <QRegularExpression>

#include "masterdata/xlsxworkbook.h"

namespace XlsxParts {

namespace {

// A number as QString::toDouble reads it; plain decimals ("12.5", "-3",
// "1E-3", the form the writers use) without its locale machinery.
double plainNumber(QStringView text, bool &ok)
{
    char buffer[64];
    const qsizetype n = text.size();
    bool plain = n > 0 && n < qsizetype(sizeof buffer);
    qsizetype i = 0;
    if (plain && text[0] == u'-')
        ++i;
    const qsizetype digitsFrom = i;
    while (plain && i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    plain = plain && i > digitsFrom;
    if (plain && i < n && text[i] == u'.') {
        ++i;
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        plain = i > from;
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
    // The checks above let through ASCII digits, signs, a point and an exponent letter, so
    // narrowing each character to a char loses nothing.
    if (plain && i == n) {
        for (qsizetype k = 0; k < n; ++k)
            buffer[k] = char(text[k].unicode());
        double value = 0;
        const auto [end, error] = std::from_chars(buffer, buffer + n, value);
        if (error == std::errc() && end == buffer + n && std::isfinite(value)) {
            ok = true;
            return value;
        }
    }
    return text.toDouble(&ok);
}

} // namespace

// "_x000D_" and the like stand for characters XML cannot carry.
QString decodeEscapes(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    // Replaced characters are not searched again. "_x005F_x000D_" matches "_x005F_" first, which
    // gives "_"; the rest, "x000D_", has lost its leading underscore and stays, so the result is
    // the literal text "_x000D_".
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Column (from 0) and row (from 1) of a reference such as "AB12"; the row
// is 0 when the reference has none.
bool parseReference(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters are digits from 1 to 26 in base 26: "AB" gives 1, then 1 * 26 + 2 = 28, and 27
        // once counted from 0. Checking the limit at every letter also keeps a long run of letters
        // from overflowing the int.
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

// Places one cell in the current row. False means the cell cannot be right (a bad reference, a
// column out of range, a text where a number belongs), and the scanner then reports the part as
// damaged.
bool SheetBuilder::cell(QStringView ref, QStringView type, QStringView styleText, const QString &value, bool hasValue)
{
    // A cell without a reference takes the column after the previous cell; one with a reference
    // overwrites this default.
    int column = m_nextColumn;
    int refRow = 0;
    if (!ref.isEmpty() && !parseReference(ref, column, refRow))
        return false;
    if (column >= MaxColumns)
        return false;
    // Moved on before the value is looked at, so that a cell without content still takes up its
    // column for the cells after it that have no reference.
    m_nextColumn = column + 1;
    if (!hasValue)
        return true;
    // An absent or unreadable style gives 0, the first cell format.
    const int style = styleText.toInt();

    if (type == QLatin1String("s")) {
        bool isIndex = false;
        const int i = QStringView(value).trimmed().toInt(&isIndex);
        return isIndex && m_rows.addSharedText(column, i);
    }
    // The scanner has already decoded the escapes of an "is" element. Decoding again here would
    // turn a literal "_x000D_", written as "_x005F_x000D_", into a carriage return.
    if (type == QLatin1String("inlineStr") || type == QLatin1String("e"))
        return m_rows.addText(column, value);
    if (type == QLatin1String("str"))
        return m_rows.addText(column, decodeEscapes(value));
    if (type == QLatin1String("b"))
        return m_rows.addText(column, value.trimmed() == QLatin1String("1") ? u"TRUE" : u"FALSE");
    if (type == QLatin1String("d")) {
        QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (!moment.isValid())
            moment = QDateTime(QDate::fromString(value.trimmed(), Qt::ISODate), QTime(0, 0));
        if (!moment.isValid())
            return m_rows.addText(column, value);
        // Date and clock time are kept as written and only labelled UTC; an offset is dropped, not
        // applied: "2024-03-01T10:00:00+02:00" stays at 10:00. Midnight counts as a date without a
        // time.
        return m_rows.addDate(column, QDateTime(moment.date(), moment.time(), Qt::UTC), moment.time() != QTime(0, 0));
    }
    const QStringView trimmed = QStringView(value).trimmed();
    bool isNumber = false;
    const double number = plainNumber(trimmed, isNumber);
    // An empty value is accepted and adds nothing; any other text that is not a number refuses the
    // cell.
    if (!isNumber)
        return trimmed.isEmpty();
    bool hasTime = false;
    // The style alone tells a date from a number. A serial number that cannot be turned into a
    // date stays a number.
    if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
        if (const std::optional<QDateTime> moment = XlsxFormats::fromSerial(number, m_date1904, &hasTime))
            return m_rows.addDate(column, *moment, hasTime);
    return m_rows.addNumber(column, number);
}

// Walks the bytes as a state machine. The state lives in members, so a buffer may end anywhere,
// even inside a name, a quoted value or an entity, and the next call goes on from there.
void SheetMeasure::feed(const char *data, qsizetype size)
{
    const char *p = data;
    const char *const end = data + size;
    const char *piece = data; // where the piece under way began in this buffer
    const auto pieceEnds = [&](const char *at) {
        // A piece is a run of text or one whole tag, and m_piece holds what earlier buffers had of
        // it. "<v>12</v>" gives pieces of 3, 2 and 4 bytes.
        m_piece += at - piece;
        m_longestPiece = std::max(m_longestPiece, m_piece);
        m_piece = 0;
        piece = at;
    };
    while (p < end) {
        if (m_state == State::Text) {
            // Most of a part's bytes lie inside tags, but text runs can be long.
            const void *open = std::memchr(p, '<', size_t(end - p));
            const char *stop = open ? static_cast<const char *>(open) : end;
            if (m_inValue)
                countText(p, stop);
            p = stop;
            if (!open)
                break;
            pieceEnds(p);
            ++p;
            m_state = State::Open;
            // Neither an entity nor an escape runs across a tag, so a half-seen one is forgotten
            // here.
            m_entity = false;
            m_escape = 0;
            continue;
        }
        const char c = *p++;
        switch (m_state) {
        case State::Text:
            break;
        case State::Open:
            m_nameLength = 0;
            m_endTag = c == '/';
            m_cellTag = false;
            m_valueTag = false;
            m_last = 0;
            if (c == '!') {
                m_state = State::Bang;
            } else if (c == '?') {
                m_state = State::Instruction;
                m_previous[0] = m_previous[1] = 0;
            } else {
                m_state = State::Name;
                if (!m_endTag)
                    --p; // the name's first character
            }
            break;
        case State::Bang:
            // "<!--", "<![CDATA[" or a declaration, which ends at its '>'.
            m_previous[0] = m_previous[1] = 0;
            // The first character after "<!" decides: a dash for a comment, a bracket for CDATA,
            // anything else for a declaration. A 'D' is remembered as a document type.
            m_documentType = m_documentType || c == 'D';
            m_state = c == '-' ? State::Comment : c == '[' ? State::CData : State::Tag;
            break;
        case State::Name:
            // The ending character goes back to the Tag state, which has to see the '/' of "<c/>"
            // to know the tag is empty and the '>' to close it.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>') {
                nameEnds();
                m_state = State::Tag;
                --p; // the tag goes on from here
            } else if (c == ':') {
                m_nameLength = 0; // only the local name counts
            } else if (m_nameLength < int(sizeof m_name)) {
                m_name[m_nameLength++] = c;
            } else {
                // One past the buffer's size marks the name as too long, and nameEnds then ignores
                // it. A later colon still resets the length, so a long prefix does not hide a
                // short local name.
                m_nameLength = int(sizeof m_name) + 1; // longer than any name that matters
            }
            break;
        case State::Tag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::Quote;
            } else if (c == '>') {
                tagEnds();
                m_state = State::Text;
                pieceEnds(p);
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                // Holds the last character that is neither blank nor quoted; tagEnds takes a '/'
                // here as the sign of an empty tag. A '/' or '>' inside an attribute value never
                // reaches this state.
                m_last = c;
            }
            break;
        case State::Quote:
            if (c == m_quote)
                m_state = State::Tag;
            break;
        case State::Comment:
        case State::CData:
        case State::Instruction: {
            const char closing = m_state == State::Comment ? '-' : m_state == State::CData ? ']' : '?';
            // A comment needs two dashes before its '>' and CDATA two brackets, an instruction a
            // single question mark. The two bytes are members because a closing sequence may be
            // split between buffers.
            const bool closes = m_state == State::Instruction ? m_previous[1] == '?' : m_previous[0] == closing && m_previous[1] == closing;
            // A CDATA section inside a value is part of its text.
            if (m_state == State::CData && m_inValue && (static_cast<unsigned char>(c) & 0xC0) != 0x80)
                addText(static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1);
            if (c == '>' && closes) {
                m_state = State::Text;
                pieceEnds(p);
            }
            m_previous[0] = m_previous[1];
            m_previous[1] = c;
            break;
        }
        }
    }
    // The unfinished piece is carried over and also counted at its present length, so a piece that
    // never ends still shows in m_longestPiece.
    m_piece += end - piece;
    m_longestPiece = std::max(m_longestPiece, m_piece);
}

// Notes what kind of tag this is as soon as its name is complete. Cells and values take effect in
// tagEnds, since only the end of the tag tells whether it is empty.
void SheetMeasure::nameEnds()
{
    const QByteArrayView name(m_name, std::min<qsizetype>(m_nameLength, sizeof m_name));
    if (m_nameLength > int(sizeof m_name))
        return;
    if (name == "row") {
        // A row counts once, when its first cell with content is seen.
        m_rowHasCell = false;
    } else if (name == m_item && !m_endTag) {
        m_cellTag = true;
    } else if (name == "v" || name == "t") {
        if (m_endTag)
            m_inValue = false;
        else
            m_valueTag = true;
    }
}

// Counts a cell when its start tag closes. Empty cells such as "<c r="A1" s="3"/>" are left out,
// and so are rows that hold nothing else.
void SheetMeasure::tagEnds()
{
    const bool empty = m_last == '/';
    if (m_valueTag && !empty)
        m_inValue = true;
    if (!m_cellTag || empty)
        return;
    ++m_cells;
    m_itemText = 0;
    if (!m_rowHasCell) {
        m_rowHasCell = true;
        ++m_rows;
    }
    // The first row is the first one with a cell that counts: after a row of empty cells, a row
    // with two filled ones gives m_rows 1 and m_firstRowCells 2.
    if (m_rows == 1)
        ++m_firstRowCells;
}

// Counts UTF-16 units, as QString would hold the text, without decoding it. An entity counts as
// one, so "a&amp;b" gives 3.
void SheetMeasure::countText(const char *p, const char *end)
{
    qint64 characters = 0;
    for (; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (m_entity) {
            m_entity = b != ';';
            continue;
        }
        if (b == '&') {
            m_entity = true;
            m_escape = 0;
            ++characters;
            continue;
        }
        // Continuation bytes count nothing. A lead byte from 0xF0 starts a character beyond
        // U+FFFF, which takes a surrogate pair in UTF-16 and so counts 2.
        if ((b & 0xC0) != 0x80)
            characters += b >= 0xF0 ? 2 : 1;
        // "_x000D_" and the like are one character once read.
        if (m_escape == 6 && b == '_') {
            // m_escape goes 1 for the underscore, 2 for the 'x', and 3 to 6 for the four hex
            // digits. The closing underscore makes seven characters counted; taking off 6 leaves
            // the one they stand for. It does not open another escape, as in decodeEscapes.
            characters -= 6;
            m_escape = 0;
        } else if (m_escape >= 2 && m_escape < 6 && std::isxdigit(b)) {
            ++m_escape;
        } else {
            m_escape = m_escape == 1 && b == 'x' ? 2 : b == '_' ? 1 : 0;
        }
    }
    // Can be negative: when an escape began in an earlier buffer, its first characters were added
    // then and are taken off now.
    addText(characters);
}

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
        // The range of the second byte keeps out longer encodings than needed, surrogates and code
        // points above U+10FFFF: 0xE0 must be followed by at least 0xA0, 0xF4 by at most 0x8F. The
        // bytes after it have the full range.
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
        // The length is tested first, so a character cut off at the end is refused without reading
        // past it.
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
    // A part without a declaration is fine; nothing more is skipped.
    if (!QByteArrayView(m_p, m_end - m_p).startsWith("<?"))
        return true;
    const qsizetype close = QByteArrayView(m_p, m_end - m_p).indexOf("?>");
    if (close < 0 || close > 200)
        return false;
    // White space here is a blank, a tab or a line feed. A carriage return, another encoding or
    // another version does not match, and the part becomes undecided.
    static const QRegularExpression pattern(QStringLiteral(
        "^<\\?xml[ \\t\\n]+version[ \\t\\n]*=[ \\t\\n]*(['\"])1\\.0\\1"
        "([ \\t\\n]+encoding[ \\t\\n]*=[ \\t\\n]*(['\"])[Uu][Tt][Ff]-8\\3)?"
        "([ \\t\\n]+standalone[ \\t\\n]*=[ \\t\\n]*(['\"])(yes|no)\\5)?[ \\t\\n]*\\?>$"));
    if (!pattern.match(QLatin1StringView(m_p, close + 2)).hasMatch())
        return false;
    m_p += close + 2;
    return true;
}

// Reads a name at m_p and leaves m_p behind it. The result is a view into the scanned bytes, so it
// must not be kept once feed has removed them from m_pending.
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
    // An end tag may have white space before its '>', but no attributes.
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
        // If skipSpace did not move, the attribute touches what stands before it, as in
        // a="1"b="2", which is not well formed.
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
    // False means the text is left to the stream reader. Entities are checked even when 'out' is
    // null, so text that is not collected must be sound too. As feed cuts just behind a '>', a
    // "\r\n" or an entity is not split between two calls.
    const char *begin = m_p;
    while (m_p < m_end && *m_p != '<')
        ++m_p;
    const QByteArrayView raw(begin, m_p - begin);
    if (raw.isEmpty())
        return true;
    // Outside the root element nothing but white space may stand.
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
        // The longest useful reference, "&#x10FFFF;", has its semicolon 9 characters after the
        // ampersand; the limit leaves room for a few leading zeros.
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
            // Checked digit by digit because toUInt would also take a sign or white space. A
            // number too large for it clears 'ok'.
            bool ok = !digits.isEmpty();
            for (const char d : digits)
                ok = ok && (hex ? std::isxdigit(static_cast<unsigned char>(d)) : std::isdigit(static_cast<unsigned char>(d)));
            const uint value = ok ? digits.toByteArray().toUInt(&ok, hex ? 16 : 10) : 0;
            // The characters XML 1.0 allows: no surrogates, no U+FFFE or U+FFFF, and of the
            // control characters below 0x20 only tab, line feed and carriage return.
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

// Acts on a start tag according to the mode. 'depth' counts the open elements including this one;
// it is stored when a mode is entered, so that end() can tell the matching end tag from those
// nested inside. False stops the reading as damaged.
bool SheetScanner::start(const Tag &t, int depth)
{
    switch (m_mode) {
    case Mode::Outside:
        if (m_strings) {
            if (t.name == "si") {
                m_rich.clear();
                if (t.empty) {
                    // An empty string still takes its place in the table, since cells refer to
                    // strings by index.
                    if (!m_strings->append(QStringView()))
                        return false;
                } else {
                    m_mode = Mode::Rich;
                    m_childDepth = depth;
                }
            }
        } else if (t.name == "row") {
            if (!m_builder->rowStarts(QString::fromUtf8(t.value("r"))))
                return false;
        } else if (t.name == "c" && m_builder->inRow()) {
            // Copied, because the tag's views may be gone by the time the cell ends, which can be
            // in a later piece.
            m_ref = QString::fromUtf8(t.value("r"));
            m_type = QString::fromUtf8(t.value("t"));
            m_style = QString::fromUtf8(t.value("s"));
            m_value.clear();
            m_hasValue = false;
            // An empty cell is reported at once and the mode stays Outside, so the end() that scan
            // calls right after finds nothing to do.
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
            // Other children, such as a formula, are passed over whole; a "v" nested inside one is
            // not taken for the cell's value.
            m_mode = Mode::Skip;
            m_childDepth = depth;
        }
        return true;
    case Mode::Rich:
        // Other elements leave the mode at Rich, so the "t" of every formatted run is appended to
        // m_rich: runs "ab" and "c" give "abc". A "rPh" has a "t" of its own, which would mix the
        // phonetic text into the string.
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

// Undoes what start() entered, once the depth matches. scan calls it before the element is popped,
// so both see the same depth for the same element.
bool SheetScanner::end(QByteArrayView name, int depth)
{
    switch (m_mode) {
    case Mode::Outside:
        if (!m_strings && name == "row")
            m_builder->rowEnds();
        return true;
    case Mode::Cell:
        // Empty children such as "<v/>" end while the mode is still Cell; their depth is greater,
        // so they do not end the cell.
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
                // Decoded once over the joined runs, so an escape divided between two runs is
                // recognised as well.
                if (!m_strings->append(decodeEscapes(m_rich)))
                    return false;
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

// Takes the next bytes; false once the outcome is settled, after which further bytes are ignored.
// The result comes from finish().
bool SheetScanner::feed(const char *data, qsizetype size)
{
    if (m_outcome != Outcome::Reading)
        return false;
    m_pending.append(data, size);
    if (m_pending.size() < ScanBytes)
        return true;
    // Scanned up to the last '>': no tag and no character is cut in two. A
    // text cut there is continued by the next piece; an attribute value cut
    // there leaves its tag unfinished, which the stream reader then reads.
    const qsizetype cut = m_pending.lastIndexOf('>') + 1;
    // Without a '>' there is no place to cut yet. More bytes are gathered, but not beyond twice
    // ScanBytes, which bounds the memory a single tag or text can take.
    if (cut == 0) {
        if (m_pending.size() > 2 * ScanBytes)
            m_outcome = Outcome::Undecided;
        return m_outcome == Outcome::Reading;
    }
    m_outcome = scan(m_pending.constData(), m_pending.constData() + cut);
    m_pending.remove(0, cut);
    return m_outcome == Outcome::Reading;
}

// True when the part was read whole, false when it is damaged, nothing when the stream reader has
// to decide. Rows or strings already handed on are not taken back here.
std::optional<bool> SheetScanner::finish()
{
    if (m_outcome == Outcome::Reading) {
        m_outcome = scan(m_pending.constData(), m_pending.constData() + m_pending.size());
        m_pending.clear();
        // The end of the bytes is a sound end only when a root element was seen and every element
        // has been closed.
        if (m_outcome == Outcome::Reading)
            m_outcome = m_rootSeen && m_openLengths.isEmpty() ? Outcome::Read : Outcome::Undecided;
    }
    switch (m_outcome) {
    case Outcome::Read:
        return true;
    case Outcome::Damaged:
        return false;
    case Outcome::Reading:
    case Outcome::Undecided:
        break;
    }
    return std::nullopt;
}

// Scans one piece; Reading means it was used up and more may follow. Mode, open elements and
// collected text are members, so an element can span many pieces.
SheetScanner::Outcome SheetScanner::scan(const char *begin, const char *end)
{
    m_p = begin;
    m_end = end;
    // Checked before anything is taken from the piece, so the conversions from UTF-8 below meet
    // well-formed input.
    if (!cleanBytes(m_p, m_end))
        return Outcome::Undecided;
    if (!m_started) {
        m_started = true;
        if (!declaration())
            return Outcome::Undecided;
    }
    while (true) {
        QString *collect = m_mode == Mode::Value ? &m_value : m_mode == Mode::RichText ? &m_rich : nullptr;
        if (!text(collect, m_openLengths.isEmpty()))
            return Outcome::Undecided;
        if (m_p >= m_end)
            return Outcome::Reading;
        ++m_p; // '<'
        // Comments, CDATA, declarations and instructions are not handled here.
        if (m_p >= m_end || *m_p == '!' || *m_p == '?')
            return Outcome::Undecided;
        Tag t;
        // start() and end() compare bare names, so an element with a prefix would be missed; it
        // makes the part undecided.
        if (!tag(t) || t.name.contains(':'))
            return Outcome::Undecided;
        if (t.end) {
            if (m_openLengths.isEmpty() || lastOpen() != t.name)
                return Outcome::Undecided;
            if (!this->end(t.name, int(m_openLengths.size())))
                return Outcome::Damaged;
            popOpen();
            continue;
        }
        if (m_openLengths.isEmpty()) {
            if (m_rootSeen)
                return Outcome::Undecided;
            m_rootSeen = true;
        }
        // Prefixes are gathered before they are checked, since an attribute may use a prefix that
        // the same tag declares further on. Declarations below the root are not followed, which
        // spares tracking where each one holds.
        for (const Attribute &a : t.attributes) {
            const qsizetype colon = a.name.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArrayView prefix = a.name.first(colon);
            if (prefix == "xmlns") {
                if (!m_openLengths.isEmpty() || colon + 1 == a.name.size() || a.value.isEmpty())
                    return Outcome::Undecided;
                m_prefixes.append(a.name.sliced(colon + 1).toByteArray());
            }
        }
        for (const Attribute &a : t.attributes) {
            const qsizetype colon = a.name.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArrayView prefix = a.name.first(colon);
            if (prefix != "xmlns" && prefix != "xml" && !m_prefixes.contains(prefix))
                return Outcome::Undecided;
            // A second colon, or a colon with nothing behind it, is no valid name.
            if (a.name.indexOf(':', colon + 1) >= 0 || colon + 1 == a.name.size())
                return Outcome::Undecided;
        }
        pushOpen(t.name);
        // A damaged cell ends the reading, as it does in the stream reader.
        if (!start(t, int(m_openLengths.size())))
            return Outcome::Damaged;
        // An empty element has no end tag to come, so it is ended here, at the depth start() was
        // given.
        if (t.empty) {
            if (!this->end(t.name, int(m_openLengths.size())))
                return Outcome::Damaged;
            popOpen();
        }
    }
}

} // namespace XlsxParts
