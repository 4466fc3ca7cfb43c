#include "data/rowstore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "common/cellvalues.h"
#include "common/dates.h"
#include "data/dberror.h"
#include "data/postgresrowreader.h"
#include "data/sqliterowreader.h"

namespace {

constexpr int ChunkRows = 256;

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
        , tags(new Tag[size_t(ChunkRows) * size_t(std::max(columns, 1))])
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
    const size_t at = size_t(row % ChunkRows) * size_t(m_columns) + size_t(column);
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
    const std::optional<quint64> text = m_texts.addBytes(bytes, size);
    if (!text)
        return false;
    const Cell to = cell(row, column);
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
    return m_chunks[size_t(row / ChunkRows)]->tags[size_t(row % ChunkRows) * size_t(m_columns) + size_t(column)];
}

quint64 RowStore::payloadAt(int row, int column) const
{
    return m_chunks[size_t(row / ChunkRows)]->payload[size_t(row % ChunkRows) * size_t(m_columns) + size_t(column)];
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
    const quint64 payload = payloadAt(row, column);
    switch (tagAt(row, column)) {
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
    default:
        return Money::fromVariant(value(row, column));
    }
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

int digits(QStringView text, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The wall-clock time of a date or timestamp, in milliseconds from the
// julian day count's start; nothing when the value is no date. Dates stored
// as text in their usual forms are read without the general parser.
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
        const qsizetype n = text.size();
        if ((n == 10 || n == 19) && text[4] == u'-' && text[7] == u'-'
            && (n == 10 || ((text[10] == u' ' || text[10] == u'T') && text[13] == u':' && text[16] == u':'))) {
            date = QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
            if (n == 19)
                time = QTime(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
        } else {
            const QDateTime dt = Dates::toDateTime(value);
            date = dt.date();
            time = dt.time();
        }
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toJulianDay() * DayMs + time.msecsSinceStartOfDay();
}

// Dense ranks of the rows in the order 'less' gives, blank rows first.
template<class Less>
std::vector<int> ranksOf(int rows, const std::vector<char> &blank, Less less)
{
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](int a, int b) {
        if (blank[size_t(a)] || blank[size_t(b)])
            return blank[size_t(a)] > blank[size_t(b)];
        return less(a, b);
    };
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<int> ranks(static_cast<size_t>(rows));
    for (size_t i = 0; i < order.size(); ++i) {
        const int row = order[i];
        const bool same = i > 0 && !before(order[i - 1], row) && !before(row, order[i - 1]);
        ranks[size_t(row)] = same ? ranks[size_t(order[i - 1])] : int(i);
    }
    return ranks;
}

} // namespace

std::vector<int> RowStore::sortRanks(int column, int cellKind) const
{
    if (column < 0 || column >= m_columns)
        return {};
    std::vector<char> blank(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        blank[size_t(r)] = isBlank(r, column) ? 1 : 0;
    switch (CellKind(cellKind)) {
    case CellKind::Number:
    case CellKind::Bool: {
        std::vector<qint64> units(static_cast<size_t>(m_rows));
        for (int r = 0; r < m_rows; ++r)
            units[size_t(r)] = blank[size_t(r)] ? 0 : moneyAt(r, column).units();
        return ranksOf(m_rows, blank, [&](int a, int b) { return units[size_t(a)] < units[size_t(b)];
        });
    }
    case CellKind::Date:
    case CellKind::DateTime: {
        std::vector<qint64> wall(static_cast<size_t>(m_rows));
        for (int r = 0; r < m_rows; ++r) {
            if (blank[size_t(r)])
                continue;
            const quint64 payload = payloadAt(r, column);
            const Tag tag = tagAt(r, column);
            std::optional<qint64> key;
            if (tag == Date)
                key = qint64(payload) * DayMs;
            else if (tag == DateTime)
                key = qint64(qint32(payload >> 32)) * DayMs + qint64(quint32(payload));
            else if (tag == PgDate || tag == PgTimestamp)
                key = wallClock(textAt(payload, Latin1)); // the wall-clock time as sent
            else
                key = wallClock(value(r, column));
            if (!key) {
                // An empty text comes before every date, as its text does;
                // other text that is no date orders by its text.
                const QVariant v = value(r, column);
                if (v.typeId() != QMetaType::QString || !v.toString().isEmpty())
                    return {};
                key = std::numeric_limits<qint64>::min();
            }
            wall[size_t(r)] = *key;
        }
        return ranksOf(m_rows, blank, [&](int a, int b) { return wall[size_t(a)] < wall[size_t(b)];
        });
    }
    case CellKind::Text:
        break;
    }
    std::vector<QString> texts(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        if (!blank[size_t(r)])
            texts[size_t(r)] = value(r, column).toString();
    return ranksOf(m_rows, blank, [&](int a, int b) { return texts[size_t(a)] < texts[size_t(b)];
        });
}
