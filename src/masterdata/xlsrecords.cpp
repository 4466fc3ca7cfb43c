#include "masterdata/xlsrecords.h"

#include <optional>

#include <QFile>
#include <QSet>
#include <QtEndian>

#include "masterdata/workbook.h"
#include "masterdata/xlsxworkbook.h"

namespace XlsRecords {

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
// Larger than any sound .xls; the file is read whole.
constexpr qint64 MaxFileBytes = qint64(512) << 20;

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

// The compound file around the workbook stream: sectors chained through an
// allocation table, a directory of named streams, and a mini stream with a
// table of its own for the small ones. Each chain is followed at most as
// far as the file has sectors: a longer one runs in a circle.
class CompoundFile
{
public:
    explicit CompoundFile(const QByteArray &file)
        : m_file(file)
    {
    }

    bool open();
    // The stream named 'name' (case ignored), whole; nothing when it is
    // missing or its chain is damaged.
    std::optional<QByteArray> stream(const QString &name);
    // A chain looped or was longer than the file allows.
    bool damaged() const { return m_damaged; }

private:
    quint32 at(qsizetype offset) const { return u32(m_file.constData() + offset); }
    // The sectors of a chain in order; nothing when it leaves the table or
    // is longer than 'limit' sectors, which only a circle can be.
    std::optional<QList<quint32>> chain(quint32 first, const QList<quint32> &table, qint64 limit);
    std::optional<QByteArray> sectors(quint32 first, qint64 size);
    bool sectorFits(quint32 sector) const { return (qint64(sector) + 2) << m_shift <= m_file.size(); }

    const QByteArray &m_file;
    int m_shift = 9;
    int m_miniShift = 6;
    quint32 m_miniCutoff = 4096;
    qint64 m_sectors = 0; // after the header, a last partial one included
    bool m_damaged = false;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    QByteArray m_miniStream;
    QByteArray m_directory;
};

std::optional<QList<quint32>> CompoundFile::chain(quint32 first, const QList<quint32> &table, qint64 limit)
{
    QList<quint32> out;
    for (quint32 s = first; s != EndOfChain;) {
        if (s >= quint32(table.size()))
            return std::nullopt;
        if (out.size() >= limit) {
            m_damaged = true;
            return std::nullopt;
        }
        out.append(s);
        s = table.at(s);
    }
    return out;
}

std::optional<QByteArray> CompoundFile::sectors(quint32 first, qint64 size)
{
    const auto list = chain(first, m_fat, m_sectors);
    if (!list)
        return std::nullopt;
    const qint64 sectorSize = qint64(1) << m_shift;
    QByteArray out;
    for (quint32 s : *list) {
        if (!sectorFits(s))
            return std::nullopt;
        out.append(m_file.constData() + ((qint64(s) + 1) << m_shift), sectorSize);
        if (size >= 0 && out.size() >= size)
            break;
    }
    if (size >= 0) {
        if (out.size() < size)
            return std::nullopt;
        out.truncate(size);
    }
    return out;
}

bool CompoundFile::open()
{
    if (m_file.size() < 512 || !m_file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return false;
    m_shift = u16(m_file.constData() + 0x1E);
    m_miniShift = u16(m_file.constData() + 0x20);
    m_miniCutoff = at(0x38);
    if ((m_shift != 9 && m_shift != 12) || m_miniShift != 6)
        return false;
    const qint64 sectorSize = qint64(1) << m_shift;
    const qint64 perSector = sectorSize / 4;
    m_sectors = (m_file.size() + sectorSize - 1) / sectorSize - 1;

    // The allocation table's sectors: 109 in the header, the rest in a chain
    // of index sectors whose last entry points to the next. Each is a
    // sector of the file.
    const quint32 fatCount = at(0x2C);
    if (fatCount > m_sectors) {
        m_damaged = true;
        return false;
    }
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors.append(at(0x4C + 4 * i));
    QSet<quint32> seen;
    for (quint32 difat = at(0x44); quint32(fatSectors.size()) < fatCount && difat != EndOfChain && difat != FreeSector;) {
        if (seen.contains(difat)) {
            m_damaged = true;
            return false;
        }
        seen.insert(difat);
        if (!sectorFits(difat))
            return false;
        const qsizetype base = (qsizetype(difat) + 1) << m_shift;
        for (qint64 i = 0; i < perSector - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(at(base + 4 * i));
        difat = at(base + 4 * (perSector - 1));
    }
    if (quint32(fatSectors.size()) != fatCount)
        return false;
    for (quint32 s : std::as_const(fatSectors)) {
        if (!sectorFits(s))
            return false;
        const qsizetype base = (qsizetype(s) + 1) << m_shift;
        for (qint64 i = 0; i < perSector; ++i)
            m_fat.append(at(base + 4 * i));
    }

    const auto directory = sectors(at(0x30), -1);
    if (!directory || directory->size() < 128)
        return false;
    m_directory = *directory;
    // The root entry holds the mini stream; its table is a chain of its own.
    const quint32 miniCount = at(0x40);
    if (miniCount > 0) {
        if (miniCount > m_sectors) {
            m_damaged = true;
            return false;
        }
        const auto miniFat = sectors(at(0x3C), qint64(miniCount) << m_shift);
        if (!miniFat)
            return false;
        for (qsizetype i = 0; i + 4 <= miniFat->size(); i += 4)
            m_miniFat.append(u32(miniFat->constData() + i));
        const qint64 rootSize = qint64(qFromLittleEndian<quint64>(m_directory.constData() + 0x78) & 0xFFFFFFFFu);
        const auto mini = sectors(u32(m_directory.constData() + 0x74), rootSize);
        if (!mini)
            return false;
        m_miniStream = *mini;
    }
    return true;
}

std::optional<QByteArray> CompoundFile::stream(const QString &name)
{
    for (qsizetype e = 0; e + 128 <= m_directory.size(); e += 128) {
        const char *entry = m_directory.constData() + e;
        const int nameBytes = u16(entry + 0x40);
        if (entry[0x42] != 2 || nameBytes < 2 || nameBytes > 64)
            continue;
        const QString entryName = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), nameBytes / 2 - 1);
        if (entryName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const quint32 start = u32(entry + 0x74);
        // Version 3 files keep only the low half of the size.
        const qint64 size = qint64(qFromLittleEndian<quint64>(entry + 0x78) & 0xFFFFFFFFu);
        if (size > m_file.size())
            return std::nullopt;
        if (quint32(size) >= m_miniCutoff)
            return sectors(start, size);
        const qint64 miniSize = qint64(1) << m_miniShift;
        const auto list = chain(start, m_miniFat, m_miniStream.size() / miniSize);
        if (!list)
            return std::nullopt;
        QByteArray out;
        for (quint32 s : *list) {
            if ((qint64(s) + 1) * miniSize > m_miniStream.size())
                return std::nullopt;
            out.append(m_miniStream.constData() + qint64(s) * miniSize, miniSize);
        }
        if (out.size() < size)
            return std::nullopt;
        out.truncate(size);
        return out;
    }
    return std::nullopt;
}

// 'count' characters at 'p', two bytes each when 'wide', else one (the
// low byte of each); nothing when fewer than that many bytes are left.
std::optional<QString> characters(const char *p, qsizetype available, int count, bool wide)
{
    if (available < qsizetype(count) * (wide ? 2 : 1))
        return std::nullopt;
    QString out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        out[i] = QChar(wide ? u16(p + 2 * i) : quint8(p[i]));
    return out;
}

// A sheet's name in its BOUNDSHEET record: in BIFF8 a count, a flag for
// 16-bit characters, then the characters. The older format writes the
// name in the workbook's code page, which only FreeXL knows; it stays empty.
QString sheetName(const char *data, int length)
{
    if (length < 8)
        return QString();
    return characters(data + 8, length - 8, quint8(data[6]), data[7] & 1).value_or(QString());
}

// The name a spreadsheet program shows for an error value.
QString errorName(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QString();
    }
}

// The text a formula's STRING record holds, which may run on in CONTINUE
// records: in BIFF8 a count and a flags byte, each continuation starting
// again with a flags byte; in the older format a count and bytes in the
// workbook's code page, of which only plain ASCII is read here.
class PendingText
{
public:
    void start(const char *body, int length, bool biff8)
    {
        m_biff8 = biff8;
        m_text.clear();
        m_count = length >= 2 ? u16(body) : -1;
        if (m_count < 0)
            return;
        if (biff8)
            more(body + 2, length - 2);
        else
            add(body + 2, length - 2, false);
    }
    // A CONTINUE record's body.
    void more(const char *body, int length)
    {
        if (length < 1 || m_count < 0)
            return;
        add(body + 1, length - 1, body[0] & 1);
    }
    bool complete() const { return m_count >= 0 && m_text.size() == m_count; }
    bool wanting() const { return m_count >= 0 && m_text.size() < m_count; }
    const QString &text() const { return m_text; }

private:
    void add(const char *p, int length, bool wide)
    {
        const int n = std::min<int>(int(m_count - m_text.size()), length / (wide ? 2 : 1));
        for (int i = 0; i < n; ++i) {
            const char16_t c = wide ? u16(p + 2 * i) : quint8(p[i]);
            if (!m_biff8 && c >= 0x80) {
                m_count = -1; // a code page only FreeXL knows
                return;
            }
            m_text.append(QChar(c));
        }
    }

    bool m_biff8 = true;
    qsizetype m_count = -1;
    QString m_text;
};

} // namespace

Book fromCompoundFile(const QByteArray &file)
{
    Book result;
    CompoundFile compound(file);
    const bool opened = compound.open();
    std::optional<QByteArray> book;
    if (opened) {
        book = compound.stream(QStringLiteral("Workbook"));
        if (!book && !compound.damaged())
            book = compound.stream(QStringLiteral("Book"));
    }
    if (compound.damaged())
        result.status = Book::Status::Damaged;
    if (!book)
        return result;

    constexpr quint16 Bof = 0x0809, BoundSheet = 0x0085, Dimension = 0x0200, FilePass = 0x002F, Eof = 0x000A,
                      DateMode = 0x0022, Format = 0x041E, Xf = 0x00E0, Formula = 0x0006, String = 0x0207,
                      Continue = 0x003C, SharedFormula = 0x04BC, Array = 0x0221, Table = 0x0236, BoolErr = 0x0205;
    QHash<quint32, std::pair<int, QString>> bound; // by the offset of the sheet's BOF record
    QHash<int, QString> formats;
    QList<quint16> xfFormats;
    const char *data = book->constData();
    const qsizetype size = book->size();
    bool globalsDone = false;
    bool biff8 = false;
    int depth = 0; // of BOF records: a chart inside a sheet has its own
    Sheet *sheet = nullptr;
    // A formula whose text is in the STRING record to come.
    quint32 pendingKey = 0;
    bool pending = false;
    PendingText text;
    const auto settle = [&] {
        if (!pending)
            return;
        Value &v = sheet->values[pendingKey];
        if (text.complete()) {
            v.kind = Value::Kind::Text;
            v.text = text.text();
        } else {
            v.kind = Value::Kind::Unreadable;
        }
        pending = false;
    };

    for (qsizetype pos = 0; pos + 4 <= size;) {
        const quint16 type = u16(data + pos);
        const quint16 length = u16(data + pos + 2);
        const char *body = data + pos + 4;
        if (pos + 4 + length > size)
            break;
        pos += 4 + length;

        if (pending) {
            if (type == String && !text.wanting() && !text.complete()) {
                text.start(body, length, biff8);
                continue;
            }
            if (type == Continue && text.wanting()) {
                text.more(body, length);
                continue;
            }
            if (type == SharedFormula || type == Array || type == Table)
                continue;
            settle();
        }

        if (type == Bof) {
            ++depth;
            biff8 = biff8 || (length >= 2 && u16(body) == 0x0600);
            if (globalsDone && depth == 1) {
                const auto named = bound.value(quint32(pos - 4 - length), {int(result.sheets.size()), QString()});
                result.sheets.append(Sheet{named.second, named.first, 0, 0, {}});
                sheet = &result.sheets.last();
            }
        } else if (type == Eof) {
            depth = std::max(0, depth - 1);
            if (depth == 0) {
                globalsDone = true;
                sheet = nullptr;
            }
        } else if (type == FilePass) {
            break; // encrypted: the records that follow say nothing readable
        } else if (!globalsDone) {
            if (type == BoundSheet && length >= 6)
                bound.insert(u32(body), {int(bound.size()), biff8 ? sheetName(body, length) : QString()});
            else if (type == DateMode && length >= 2)
                result.date1904 = u16(body) == 1;
            else if (type == Xf && length >= 4)
                xfFormats.append(u16(body + 2));
            else if (type == Format && length >= 3) {
                const int id = u16(body);
                const std::optional<QString> code = biff8
                    ? (length >= 5 ? characters(body + 5, length - 5, u16(body + 2), body[4] & 1) : std::nullopt)
                    : characters(body + 3, length - 3, quint8(body[2]), false);
                formats.insert(id, code.value_or(QString()));
            }
        } else if (sheet && depth == 1) {
            if (type == Dimension) {
                if (length >= 14) {
                    sheet->rows = u32(body + 4);
                    sheet->columns = u16(body + 10);
                } else if (length >= 10) {
                    sheet->rows = u16(body + 2);
                    sheet->columns = u16(body + 6);
                }
            } else if ((type == Formula && length >= 14) || (type == BoolErr && length >= 8)) {
                // More values than a sheet may hold cells: the size check
                // refuses the sheet, no need to keep them.
                if (sheet->values.size() > WorkbookLimits::MaxCells)
                    continue;
                const quint32 cell = key(u16(body), u16(body + 2));
                Value v;
                v.xf = u16(body + 4);
                const bool special = type == BoolErr || u16(body + 12) == 0xFFFF;
                const quint8 kind = type == BoolErr ? (body[7] ? 2 : 1) : special ? quint8(body[6]) : 0xFF;
                const quint8 value = type == BoolErr ? quint8(body[6]) : quint8(body[8]);
                if (!special) {
                    v.kind = Value::Kind::Number;
                    v.number = qFromLittleEndian<double>(body + 6);
                } else if (kind == 0) {
                    pending = true;
                    pendingKey = cell;
                    text = PendingText();
                    continue;
                } else if (kind == 1) {
                    v.kind = Value::Kind::Boolean;
                    v.number = value != 0;
                } else if (kind == 2 && !errorName(value).isEmpty()) {
                    v.kind = Value::Kind::Error;
                    v.text = errorName(value);
                } else if (kind == 3) {
                    v.kind = Value::Kind::Empty;
                } else {
                    v.kind = Value::Kind::Unreadable;
                }
                sheet->values.insert(cell, v);
            }
        }
    }
    if (pending)
        settle();

    result.status = Book::Status::Read;
    for (const quint16 id : std::as_const(xfFormats))
        result.dateFormats.append(XlsxFormats::isDateFormat(id, formats.value(id)));
    return result;
}

Book read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return Book();
    return fromCompoundFile(file.readAll());
}

} // namespace XlsRecords
