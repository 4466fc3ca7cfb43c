#include "data/rowstore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "common/cellvalues.h"
#include "common/dates.h"
#include "data/dberror.h"
#include "data/postgresrowreader.h"
#include "data/sqliterowreader.h"

namespace {

// Rows are kept in chunks of this many, each chunk column by column, so
// that the cells of one column (a sort, a sum) lie side by side.
constexpr int ChunkRows = 256;

size_t slotOf(int row, int column)
{
    return size_t(column) * ChunkRows + size_t(row % ChunkRows);
}

// The length of a text cell's payload (a TextBlocks reference).
constexpr quint64 FieldMask = TextBlocks::LengthMask;

bool isAscii(const char *bytes, qsizetype size)
{
    unsigned char any = 0;
    for (qsizetype i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
}

bool fitsLatin1(QStringView text)
{
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x100;
}

} // namespace

struct RowStore::Chunk
{
    explicit Chunk(int columns)
        : payload(new quint64[size_t(ChunkRows) * size_t(std::max(columns, 1))])
        , tags(new Tag[size_t(ChunkRows) * size_t(std::max(columns, 1))]()) // Null until set
    {
    }
    std::unique_ptr<quint64[]> payload;
    std::unique_ptr<Tag[]> tags;
};

RowStore::RowStore() = default;
RowStore::~RowStore() = default;
RowStore::RowStore(RowStore &&other) noexcept = default;
RowStore &RowStore::operator=(RowStore &&other) noexcept = default;

RowStore RowStore::read(QSqlQuery &query)
{
    RowStore store;
    store.m_fields = query.record();
    store.m_columns = store.m_fields.count();
    store.m_nullTypes.resize(size_t(store.m_columns));
    if (!SqliteRowReader::read(query, store) && !PostgresRowReader::read(query, store))
        store.readRows(query);
    return store;
}

void RowStore::readRows(QSqlQuery &query)
{
    while (query.next()) {
        addRow();
        for (int c = 0; c < m_columns; ++c)
            setValue(m_rows - 1, c, query.value(c));
    }
    if (query.lastError().isValid())
        throw DbError(QString(), query.lastError());
}

void RowStore::addRow()
{
    if (m_rows % ChunkRows == 0)
        m_chunks.push_back(std::make_unique<Chunk>(m_columns));
    ++m_rows;
}

RowStore::Cell RowStore::cell(int row, int column)
{
    Chunk &chunk = *m_chunks[size_t(row / ChunkRows)];
    const size_t at = slotOf(row, column);
    return {&chunk.payload[at], &chunk.tags[at]};
}

void RowStore::setNull(int row, int column, QMetaType type)
{
    QMetaType &known = m_nullTypes[size_t(column)];
    if (!known.isValid())
        known = type;
    if (known != type) {
        setOther(row, column, QVariant(type));
        return;
    }
    const Cell to = cell(row, column);
    *to.payload = 0;
    *to.tag = Null;
}

void RowStore::setOther(int row, int column, const QVariant &value)
{
    const Cell to = cell(row, column);
    *to.payload = quint64(m_others.size());
    *to.tag = Other;
    m_others.append(value);
}

bool RowStore::setUtf8(int row, int column, const char *bytes, qsizetype size)
{
    if (size > TextBlocks::LongestText)
        return false;
    return setText(row, column, bytes, size, isAscii(bytes, size) ? Latin1 : Utf8);
}

bool RowStore::setText(int row, int column, const char *bytes, qsizetype size, Tag tag)
{
    const Cell to = cell(row, column);
    // The lines of one bill repeat its day, partner and the like: a text
    // equal to the one above it shares its bytes, which costs no memory and
    // lets a walk down the column see the repeat without reading the text.
    if (row > 0 && size > 0) {
        const quint64 above = payloadAt(row - 1, column);
        if (tagAt(row - 1, column) == tag && TextBlocks::length(above) == size
            && std::memcmp(m_texts.bytes(above), bytes, size_t(size)) == 0) {
            *to.payload = above;
            *to.tag = tag;
            return true;
        }
    }
    const std::optional<quint64> text = m_texts.addBytes(bytes, size);
    if (!text)
        return false;
    *to.payload = *text;
    *to.tag = tag;
    return true;
}

void RowStore::setValue(int row, int column, const QVariant &value)
{
    if (value.isNull()) {
        setNull(row, column, value.metaType());
        return;
    }
    const Cell to = cell(row, column);
    switch (value.typeId()) {
    case QMetaType::Int:
        *to.payload = quint64(qint64(value.toInt()));
        *to.tag = Int;
        return;
    case QMetaType::LongLong:
        *to.payload = quint64(value.toLongLong());
        *to.tag = LongLong;
        return;
    case QMetaType::Double: {
        const double d = value.toDouble();
        std::memcpy(to.payload, &d, sizeof d);
        *to.tag = Double;
        return;
    }
    case QMetaType::Bool:
        *to.payload = value.toBool() ? 1 : 0;
        *to.tag = Bool;
        return;
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            break;
        *to.payload = quint64(d.toJulianDay());
        *to.tag = Date;
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
            break;
        *to.payload = (quint64(quint32(dt.date().toJulianDay())) << 32) | quint32(dt.time().msecsSinceStartOfDay());
        *to.tag = DateTime;
        return;
    }
    case QMetaType::QString: {
        const QString *text = static_cast<const QString *>(value.constData());
        const bool latin1 = fitsLatin1(*text);
        const std::optional<quint64> stored = latin1 ? m_texts.addLatin1(*text) : m_texts.addUtf16(*text);
        if (!stored)
            break; // too long for the text blocks
        *to.payload = *stored;
        *to.tag = latin1 ? Latin1 : Utf16;
        return;
    }
    default:
        break;
    }
    setOther(row, column, value);
}

RowStore::Tag RowStore::tagAt(int row, int column) const
{
    return m_chunks[size_t(row / ChunkRows)]->tags[slotOf(row, column)];
}

quint64 RowStore::payloadAt(int row, int column) const
{
    return m_chunks[size_t(row / ChunkRows)]->payload[slotOf(row, column)];
}

const char *RowStore::textBytes(quint64 payload) const
{
    return m_texts.bytes(payload);
}

QString RowStore::textAt(quint64 payload, Tag tag) const
{
    const qsizetype length = TextBlocks::length(payload);
    if (length == 0)
        return QStringLiteral("");
    const char *from = textBytes(payload);
    switch (tag) {
    case Latin1:
        return QString::fromLatin1(from, length);
    case Utf8:
        return QString::fromUtf8(from, length);
    default:
        return QString(reinterpret_cast<const QChar *>(from), length);
    }
}

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return QVariant();
    const quint64 payload = payloadAt(row, column);
    const Tag tag = tagAt(row, column);
    switch (tag) {
    case Null:
        return QVariant(m_nullTypes[size_t(column)]);
    case Int:
        return QVariant(int(qint64(payload)));
    case LongLong:
        return QVariant(qlonglong(payload));
    case Double: {
        double d;
        std::memcpy(&d, &payload, sizeof d);
        return QVariant(d);
    }
    case Bool:
        return QVariant(payload != 0);
    case Date:
        return QVariant(QDate::fromJulianDay(qint64(payload)));
    case DateTime:
        return QVariant(QDateTime(QDate::fromJulianDay(qint32(payload >> 32)),
                                  QTime::fromMSecsSinceStartOfDay(int(quint32(payload)))));
    case Latin1:
    case Utf8:
    case Utf16:
        return QVariant(textAt(payload, tag));
    case PgDate:
        return PostgresRowReader::date(textAt(payload, Latin1));
    case PgTimestamp:
        return PostgresRowReader::timestamp(textAt(payload, Latin1));
    case Other:
        break;
    }
    return m_others.at(qsizetype(payload));
}

Money RowStore::moneyAt(int row, int column) const
{
    return moneyOf(tagAt(row, column), payloadAt(row, column), row, column);
}

Money RowStore::moneyOf(Tag tag, quint64 payload, int row, int column) const
{
    switch (tag) {
    case Null:
        return Money();
    case Int:
    case LongLong:
        return Money::fromInt(qint64(payload));
    case Double: {
        double d;
        std::memcpy(&d, &payload, sizeof d);
        return Money::fromDouble(d);
    }
    case Bool:
        return Money::fromInt(payload != 0 ? 1 : 0);
    case Latin1:
        // PostgreSQL's NUMERIC text, read without making a QString of it.
        if (const std::optional<Money> exact = Money::fromDecimalText(
                QLatin1StringView(textBytes(payload), qsizetype(payload & FieldMask))))
            return *exact;
        break;
    default:
        break;
    }
    return Money::fromVariant(value(row, column));
}

QList<Money> RowStore::sums(const QList<int> &columns) const
{
    QList<Money> totals(columns.size());
    for (int r = 0; r < m_rows; ++r) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            if (c >= 0 && c < m_columns)
                totals[i] += moneyAt(r, c);
        }
    }
    return totals;
}

namespace {

// The UTF-16 code units of a stored text, one at a time, so that texts
// compare as QString::compare compares them whatever form they are kept in.
class CodeUnits
{
public:
    CodeUnits(const char *bytes, qsizetype length, int form)
        : m_at(bytes)
        , m_form(form)
        , m_end(bytes + (form == 2 ? length * 2 : length))
    {
    }

    // False at the end.
    bool next(char16_t &unit)
    {
        if (m_low) {
            unit = m_low;
            m_low = 0;
            return true;
        }
        if (m_at >= m_end)
            return false;
        if (m_form == 0) { // Latin-1
            unit = char16_t(static_cast<unsigned char>(*m_at++));
            return true;
        }
        if (m_form == 2) { // UTF-16
            std::memcpy(&unit, m_at, 2);
            m_at += 2;
            return true;
        }
        unit = decodeUtf8();
        return true;
    }

private:
    char16_t decodeUtf8()
    {
        const auto byte = [this](int i) { return static_cast<unsigned char>(m_at[i]); };
        const unsigned char lead = byte(0);
        int count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && lead < 0xC0)
            count = 1; // a stray continuation byte
        if (m_at + count > m_end) {
            m_at = m_end;
            return 0xFFFD;
        }
        char32_t cp = count == 1 ? lead : count == 2 ? lead & 0x1F : count == 3 ? lead & 0x0F : lead & 0x07;
        for (int i = 1; i < count; ++i)
            cp = (cp << 6) | (byte(i) & 0x3F);
        m_at += count;
        if (count == 1 && lead >= 0x80)
            return 0xFFFD;
        if (cp < 0x10000)
            return char16_t(cp);
        cp -= 0x10000;
        m_low = char16_t(0xDC00 + (cp & 0x3FF));
        return char16_t(0xD800 + (cp >> 10));
    }

    const char *m_at;
    int m_form;
    const char *m_end;
    char16_t m_low = 0;
};

} // namespace

int RowStore::compare(int rowA, int rowB, int column, int cellKind) const
{
    const Tag a = tagAt(rowA, column);
    const Tag b = tagAt(rowB, column);
    const auto isText = [](Tag t) { return t == Latin1 || t == Utf8 || t == Utf16; };
    const auto form = [](Tag t) { return t == Latin1 ? 0 : t == Utf8 ? 1 : 2; };
    const CellKind kind = CellKind(cellKind);
    if (kind == CellKind::Text && isText(a) && isText(b)) {
        const quint64 pa = payloadAt(rowA, column);
        const quint64 pb = payloadAt(rowB, column);
        CodeUnits x(textBytes(pa), qsizetype(pa & FieldMask), form(a));
        CodeUnits y(textBytes(pb), qsizetype(pb & FieldMask), form(b));
        for (;;) {
            char16_t ux = 0;
            char16_t uy = 0;
            const bool more = x.next(ux);
            const bool moreY = y.next(uy);
            if (!more || !moreY)
                return more == moreY ? 0 : (more ? 1 : -1);
            if (ux != uy)
                return ux < uy ? -1 : 1;
        }
    }
    if ((kind == CellKind::Number || kind == CellKind::Bool) && a != Other && b != Other) {
        const bool na = a == Null;
        const bool nb = b == Null;
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        const Money x = moneyAt(rowA, column);
        const Money y = moneyAt(rowB, column);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return CellValues::compare(value(rowA, column), value(rowB, column), kind);
}

bool RowStore::isBlank(int row, int column) const
{
    const Tag tag = tagAt(row, column);
    if (tag == Other) {
        const QVariant &v = m_others.at(qsizetype(payloadAt(row, column)));
        return !v.isValid() || v.isNull();
    }
    return tag == Null;
}

namespace {

constexpr qint64 DayMs = 86400000;

// 'count' decimal digits of a text from 'from'; -1 when one is no digit.
template<typename Text>
int digits(Text text, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = char16_t(text[i].unicode());
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The parts of a date kept as text in its usual forms, "yyyy-MM-dd" and
// "yyyy-MM-dd hh:mm:ss" (or with a T), read without the general parser:
// year, month, day, hour, minute, second (-1 for a part that is not all
// digits, 0 for the time of a date alone); false for text of another form.
template<typename Text>
bool usualDateParts(Text text, int *parts)
{
    const qsizetype n = text.size();
    const auto at = [&text](qsizetype i) { return char16_t(text[i].unicode()); };
    if (!((n == 10 || n == 19) && at(4) == u'-' && at(7) == u'-'
          && (n == 10 || ((at(10) == u' ' || at(10) == u'T') && at(13) == u':' && at(16) == u':'))))
        return false;
    parts[0] = digits(text, 0, 4);
    parts[1] = digits(text, 5, 2);
    parts[2] = digits(text, 8, 2);
    parts[3] = n == 19 ? digits(text, 11, 2) : 0;
    parts[4] = n == 19 ? digits(text, 14, 2) : 0;
    parts[5] = n == 19 ? digits(text, 17, 2) : 0;
    return true;
}

std::optional<qint64> wallClockOf(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toJulianDay() * DayMs + time.msecsSinceStartOfDay();
}

// The wall-clock time of a date or timestamp, in milliseconds from the
// julian day count's start; nothing when the value is no date.
std::optional<qint64> wallClock(const QVariant &value)
{
    QDate date;
    QTime time(0, 0);
    if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        date = dt.date();
        time = dt.time();
    } else {
        const QString text = value.toString();
        int parts[6];
        if (usualDateParts(QStringView(text), parts)) {
            date = QDate(parts[0], parts[1], parts[2]);
            time = QTime(parts[3], parts[4], parts[5]);
        } else {
            const QDateTime dt = Dates::toDateTime(value);
            date = dt.date();
            time = dt.time();
        }
    }
    return wallClockOf(date, time);
}

// A row and the key it sorts by; signed keys are stored with their sign bit
// turned, so that they order as unsigned numbers.
struct Keyed
{
    quint64 key;
    int row;
};

constexpr quint64 SignBit = quint64(1) << 63;

// Sorts by key, equal keys keeping their order. Keys already in order (a
// list read in the order of the column) are left as they are; keys within a
// narrow span take one counting pass, others one pass for each eleven bits
// in which they differ.
void radixSort(std::vector<Keyed> &items)
{
    if (items.size() < 2)
        return;
    quint64 low = items.front().key;
    quint64 high = low;
    bool ordered = true;
    for (size_t i = 1; i < items.size(); ++i) {
        const quint64 key = items[i].key;
        ordered = ordered && items[i - 1].key <= key;
        low = std::min(low, key);
        high = std::max(high, key);
    }
    if (ordered)
        return;
    const quint64 span = high - low;
    std::vector<Keyed> other(items.size());
    const auto pass = [&](int shift, quint64 mask, std::vector<size_t> &start) {
        std::fill(start.begin(), start.end(), 0);
        for (const Keyed &item : items)
            ++start[((item.key - low) >> shift) & mask];
        size_t at = 0;
        for (size_t &n : start)
            at += std::exchange(n, at);
        for (const Keyed &item : items)
            other[start[((item.key - low) >> shift) & mask]++] = item;
        items.swap(other);
    };
    if (span < std::max<quint64>(items.size(), 1 << 16)) {
        std::vector<size_t> start(size_t(span) + 1);
        pass(0, ~quint64(0), start);
        return;
    }
    constexpr int Bits = 11;
    std::vector<size_t> start(size_t(1) << Bits);
    for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += Bits)
        pass(shift, (quint64(1) << Bits) - 1, start);
}

// A text held as UTF-8 and its first eight bytes as one number (zeros after
// its end), which decides most comparisons without reading the text.
struct TextKey
{
    quint64 head;
    const unsigned char *bytes;
    int length;
    int row;
};

quint64 bigEndian(const unsigned char *bytes, int length)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | (i < length ? bytes[i] : 0);
    return value;
}

// Whether UTF-8 text holds only characters that QString::fromUtf8 reads
// back as they are (no malformed or overlong sequence, surrogate, byte
// order mark or noncharacter): then its bytes are its characters in order.
bool isPlainUtf8(const unsigned char *bytes, int length)
{
    int i = 0;
    while (i < length) {
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        char32_t least = 0;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            least = 0x80;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            least = 0x800;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            least = 0x10000;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (i + more >= length)
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF
            || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
            return false;
        i += more + 1;
    }
    return true;
}

// Whether a byte where two UTF-8 texts first differ puts the first text
// before the second in QString's order of UTF-16 code units: the bytes'
// order, except that characters beyond U+FFFF (lead bytes F0 to F4) come
// before U+E000 to U+FFFF (lead bytes EE and EF), as their surrogates do.
bool utf16Before(unsigned a, unsigned b)
{
    if (a >= 0xEE && b >= 0xEE && (a >= 0xF0) != (b >= 0xF0))
        return a >= 0xF0;
    return a < b;
}

int compareText(const TextKey &a, const TextKey &b)
{
    if (a.head != b.head) {
        const int shift = 56 - (std::countl_zero(a.head ^ b.head) & ~7);
        return utf16Before(unsigned(a.head >> shift) & 0xFF, unsigned(b.head >> shift) & 0xFF) ? -1 : 1;
    }
    const int common = std::min(a.length, b.length);
    for (int i = 8; i < common; ++i) {
        if (a.bytes[i] != b.bytes[i])
            return utf16Before(a.bytes[i], b.bytes[i]) ? -1 : 1;
    }
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

// Appends the rows of 'sorted' (in that order) to the order, each row's
// place being that of the first row of its value; 'same' tells equal
// neighbours.
template<class Item, class Same>
void appendSorted(const std::vector<Item> &sorted, Same same, RowStore::Order &order)
{
    for (size_t i = 0; i < sorted.size(); ++i) {
        const int row = sorted[i].row;
        const bool equal = i > 0 && same(sorted[i - 1], sorted[i]);
        order.ranks[size_t(row)] = equal ? order.ranks[size_t(sorted[i - 1].row)] : int(order.rows.size());
        order.rows.push_back(row);
    }
}

// Appends rows that share one place.
void appendEqual(const std::vector<int> &rows, RowStore::Order &order)
{
    const int place = int(order.rows.size());
    for (const int row : rows)
        order.ranks[size_t(row)] = place;
    order.rows.insert(order.rows.end(), rows.begin(), rows.end());
}

} // namespace

RowStore::Order RowStore::sortOrder(int column, int cellKind) const
{
    if (column < 0 || column >= m_columns)
        return Order();
    // Every cell of the column in row order, read chunk by chunk.
    const auto eachCell = [this, column](auto fn) {
        for (size_t c = 0; c < m_chunks.size(); ++c) {
            const Chunk &chunk = *m_chunks[c];
            const int first = int(c) * ChunkRows;
            const int count = std::min(ChunkRows, m_rows - first);
            const size_t at = slotOf(first, column);
            for (int i = 0; i < count; ++i)
                fn(first + i, chunk.tags[at + size_t(i)], chunk.payload[at + size_t(i)]);
        }
    };
    const auto blank = [this](Tag tag, quint64 payload) {
        if (tag != Other)
            return tag == Null;
        const QVariant &v = m_others.at(qsizetype(payload));
        return !v.isValid() || v.isNull();
    };
    // Blank cells come first and share the first place.
    Order order;
    order.rows.reserve(size_t(m_rows));
    order.ranks.resize(size_t(m_rows));
    std::vector<int> blanks;
    const auto sameKey = [](const Keyed &a, const Keyed &b) { return a.key == b.key; };

    switch (CellKind(cellKind)) {
    case CellKind::Number:
    case CellKind::Bool: {
        std::vector<Keyed> keys;
        keys.reserve(size_t(m_rows));
        eachCell([&](int row, Tag tag, quint64 payload) {
            if (blank(tag, payload))
                blanks.push_back(row);
            else
                keys.push_back({quint64(moneyOf(tag, payload, row, column).units()) ^ SignBit, row});
        });
        radixSort(keys);
        appendEqual(blanks, order);
        appendSorted(keys, sameKey, order);
        return order;
    }
    case CellKind::Date:
    case CellKind::DateTime: {
        // Days (julian day numbers) while every time is midnight, else
        // milliseconds; an empty text comes before every date, as its text
        // does, and other text that is no date orders by its text.
        std::vector<Keyed> keys;
        keys.reserve(size_t(m_rows));
        std::vector<int> times;
        times.reserve(size_t(m_rows));
        std::vector<int> empties;
        bool unordered = false;
        // The last text read and its day and time, as the lines of one
        // bill repeat their bill's day.
        QLatin1StringView lastText;
        quint64 lastPayload = 0;
        std::optional<qint64> lastDay;
        qint64 lastTime = 0;
        eachCell([&](int row, Tag tag, quint64 payload) {
            if (unordered)
                return;
            if (blank(tag, payload)) {
                blanks.push_back(row);
                return;
            }
            std::optional<qint64> day;
            qint64 time = 0;
            const bool asText = tag == Latin1 || tag == PgDate || tag == PgTimestamp;
            // The same text as the row before (see setText) is not read again.
            const bool repeated = asText && !lastText.isNull() && payload == lastPayload;
            const QLatin1StringView text(asText && !repeated ? textBytes(payload) : nullptr,
                                         asText && !repeated ? qsizetype(payload & FieldMask) : 0);
            int parts[6];
            if (tag == Date) {
                day = qint64(payload);
            } else if (tag == DateTime) {
                day = qint64(qint32(payload >> 32));
                time = qint64(quint32(payload));
            } else if (repeated
                       || (asText && !lastText.isNull() && text.size() == lastText.size()
                           && std::memcmp(text.data(), lastText.data(), size_t(text.size())) == 0)) {
                day = lastDay;
                time = lastTime;
            } else if (asText && usualDateParts(text, parts)) {
                const QDate date(parts[0], parts[1], parts[2]);
                const QTime clock(parts[3], parts[4], parts[5]);
                if (date.isValid() && clock.isValid()) {
                    day = date.toJulianDay();
                    time = clock.msecsSinceStartOfDay();
                }
                lastText = text;
                lastPayload = payload;
                lastDay = day;
                lastTime = time;
            } else {
                const std::optional<qint64> wall = tag == PgDate || tag == PgTimestamp
                    ? wallClock(textAt(payload, Latin1)) // the wall-clock time as sent
                    : wallClock(value(row, column));
                if (wall) {
                    day = *wall / DayMs;
                    time = *wall % DayMs;
                    if (time < 0) {
                        time += DayMs;
                        --*day;
                    }
                }
            }
            if (!day) {
                const QVariant v = value(row, column);
                if (v.typeId() != QMetaType::QString || !v.toString().isEmpty())
                    unordered = true;
                else
                    empties.push_back(row);
                return;
            }
            keys.push_back({quint64(*day) ^ SignBit, row});
            times.push_back(int(time));
        });
        if (unordered)
            return Order();
        if (std::any_of(times.begin(), times.end(), [](qint64 t) { return t != 0; })) {
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i].key = quint64(qint64(keys[i].key ^ SignBit) * DayMs + times[i]) ^ SignBit;
        }
        radixSort(keys);
        appendEqual(blanks, order);
        appendEqual(empties, order);
        appendSorted(keys, sameKey, order);
        return order;
    }
    case CellKind::Text:
        break;
    }

    // Texts as their UTF-8 bytes where those order as QString orders the
    // texts (ASCII kept one byte a character, and plain UTF-8).
    std::vector<TextKey> texts;
    texts.reserve(size_t(m_rows));
    bool plain = true;
    eachCell([&](int row, Tag tag, quint64 payload) {
        if (blank(tag, payload)) {
            blanks.push_back(row);
            return;
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(tag == Latin1 || tag == Utf8 ? textBytes(payload) : nullptr);
        const int length = int(payload & FieldMask);
        plain = plain
            && ((tag == Latin1 && isAscii(reinterpret_cast<const char *>(bytes), length))
                || (tag == Utf8 && isPlainUtf8(bytes, length)));
        texts.push_back({plain ? bigEndian(bytes, length) : 0, bytes, length, row});
    });
    if (plain) {
        std::sort(texts.begin(), texts.end(), [](const TextKey &a, const TextKey &b) {
            const int c = compareText(a, b);
            return c != 0 ? c < 0 : a.row < b.row;
        });
        appendEqual(blanks, order);
        appendSorted(texts, [](const TextKey &a, const TextKey &b) { return compareText(a, b) == 0; }, order);
        return order;
    }
    // Any other text as a QString.
    struct Shown
    {
        QString text;
        int row;
    };
    std::vector<Shown> shown(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        shown[i] = {value(texts[i].row, column).toString(), texts[i].row};
    std::sort(shown.begin(), shown.end(), [](const Shown &a, const Shown &b) {
        const int c = QString::compare(a.text, b.text);
        return c != 0 ? c < 0 : a.row < b.row;
    });
    appendEqual(blanks, order);
    appendSorted(shown, [](const Shown &a, const Shown &b) { return a.text == b.text; }, order);
    return order;
}
