#include "masterdata/xlssheetsizes.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

namespace XlsSheetSizes {

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
// Larger than any sound .xls; the file is read whole.
constexpr qint64 MaxFileBytes = qint64(512) << 20;

// The compound file around the workbook stream: sectors chained through an
// allocation table, a directory of named streams, and a mini stream with a
// table of its own for the small ones.
class CompoundFile
{
public:
    explicit CompoundFile(const QByteArray &file)
        : m_file(file)
    {
    }

    // The stream named 'name' (case ignored), whole; nothing when it is
    // missing or its chain is damaged.
    std::optional<QByteArray> stream(const QString &name);
    bool open();

private:
    quint32 u32(qsizetype offset) const { return qFromLittleEndian<quint32>(m_file.constData() + offset); }
    quint16 u16(qsizetype offset) const { return qFromLittleEndian<quint16>(m_file.constData() + offset); }
    // The sectors of a chain in order; nothing when it leaves the table or
    // loops.
    std::optional<QList<quint32>> chain(quint32 first, const QList<quint32> &table) const;
    std::optional<QByteArray> sectors(quint32 first, qint64 size);
    bool sectorFits(quint32 sector) const
    {
        return (qint64(sector) + 2) << m_shift <= m_file.size();
    }

    const QByteArray &m_file;
    int m_shift = 9;
    int m_miniShift = 6;
    quint32 m_miniCutoff = 4096;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    QByteArray m_miniStream;
    QByteArray m_directory;
};

std::optional<QList<quint32>> CompoundFile::chain(quint32 first, const QList<quint32> &table) const
{
    QList<quint32> out;
    for (quint32 s = first; s != EndOfChain;) {
        if (s >= quint32(table.size()) || out.size() >= table.size())
            return std::nullopt;
        out.append(s);
        s = table.at(s);
    }
    return out;
}

std::optional<QByteArray> CompoundFile::sectors(quint32 first, qint64 size)
{
    const auto list = chain(first, m_fat);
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
    m_shift = u16(0x1E);
    m_miniShift = u16(0x20);
    m_miniCutoff = u32(0x38);
    if ((m_shift != 9 && m_shift != 12) || m_miniShift != 6)
        return false;
    const qint64 sectorSize = qint64(1) << m_shift;
    const qint64 perSector = sectorSize / 4;

    // The allocation table's sectors: 109 in the header, the rest in a chain
    // of DIFAT sectors whose last entry points to the next.
    QList<quint32> fatSectors;
    const quint32 fatCount = u32(0x2C);
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors.append(u32(0x4C + 4 * i));
    quint32 difat = u32(0x44);
    for (quint32 hops = 0; quint32(fatSectors.size()) < fatCount && difat != EndOfChain && difat != FreeSector; ++hops) {
        if (!sectorFits(difat) || hops > quint32(m_file.size() >> m_shift))
            return false;
        const qsizetype base = (qsizetype(difat) + 1) << m_shift;
        for (qint64 i = 0; i < perSector - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(u32(base + 4 * i));
        difat = u32(base + 4 * (perSector - 1));
    }
    if (quint32(fatSectors.size()) != fatCount)
        return false;
    for (quint32 s : std::as_const(fatSectors)) {
        if (!sectorFits(s))
            return false;
        const qsizetype base = (qsizetype(s) + 1) << m_shift;
        for (qint64 i = 0; i < perSector; ++i)
            m_fat.append(u32(base + 4 * i));
    }

    const auto directory = sectors(u32(0x30), -1);
    if (!directory || directory->size() < 128)
        return false;
    m_directory = *directory;
    // The root entry holds the mini stream; its table is a chain of its own.
    const quint32 miniCount = u32(0x40);
    if (miniCount > 0) {
        const auto miniFat = sectors(u32(0x3C), qint64(miniCount) << m_shift);
        if (!miniFat)
            return false;
        for (qsizetype i = 0; i + 4 <= miniFat->size(); i += 4)
            m_miniFat.append(qFromLittleEndian<quint32>(miniFat->constData() + i));
        const qint64 rootSize = qint64(qFromLittleEndian<quint64>(m_directory.constData() + 0x78) & 0xFFFFFFFFu);
        const auto mini = sectors(qFromLittleEndian<quint32>(m_directory.constData() + 0x74), rootSize);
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
        const int nameBytes = qFromLittleEndian<quint16>(entry + 0x40);
        if (entry[0x42] != 2 || nameBytes < 2 || nameBytes > 64)
            continue;
        const QString entryName = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), nameBytes / 2 - 1);
        if (entryName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const quint32 start = qFromLittleEndian<quint32>(entry + 0x74);
        // Version 3 files keep only the low half of the size.
        const qint64 size = qint64(qFromLittleEndian<quint64>(entry + 0x78) & 0xFFFFFFFFu);
        if (size > m_file.size())
            return std::nullopt;
        if (quint32(size) >= m_miniCutoff)
            return sectors(start, size);
        const auto list = chain(start, m_miniFat);
        if (!list)
            return std::nullopt;
        QByteArray out;
        const qint64 miniSize = qint64(1) << m_miniShift;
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

// A sheet's name in its BOUNDSHEET record: in BIFF8 a count, a flag for
// 16-bit characters, then the characters. The older format writes the
// name in the workbook's code page, which only FreeXL knows; it stays empty.
QString sheetName(const char *data, int length)
{
    if (length < 8)
        return QString();
    const int count = quint8(data[6]);
    const bool wide = data[7] & 1;
    if (8 + count * (wide ? 2 : 1) > length)
        return QString();
    if (wide) {
        QString name;
        for (int i = 0; i < count; ++i)
            name.append(QChar(qFromLittleEndian<quint16>(data + 8 + 2 * i)));
        return name;
    }
    return QString::fromLatin1(data + 8, count);
}

} // namespace

std::optional<QList<Declared>> fromCompoundFile(const QByteArray &file)
{
    CompoundFile compound(file);
    if (!compound.open())
        return std::nullopt;
    std::optional<QByteArray> book = compound.stream(QStringLiteral("Workbook"));
    if (!book)
        book = compound.stream(QStringLiteral("Book"));
    if (!book)
        return std::nullopt;

    constexpr quint16 Bof = 0x0809, BoundSheet = 0x0085, Dimension = 0x0200, FilePass = 0x002F, Eof = 0x000A;
    QHash<quint32, std::pair<int, QString>> sheets; // by the offset of the sheet's BOF record
    QList<Declared> out;
    const char *data = book->constData();
    const qsizetype size = book->size();
    bool inGlobals = true;
    bool biff8 = false;
    Declared current;
    for (qsizetype pos = 0; pos + 4 <= size;) {
        const quint16 type = qFromLittleEndian<quint16>(data + pos);
        const quint16 length = qFromLittleEndian<quint16>(data + pos + 2);
        const char *body = data + pos + 4;
        if (pos + 4 + length > size)
            break;
        if (type == Bof) {
            biff8 = biff8 || (length >= 2 && qFromLittleEndian<quint16>(body) == 0x0600);
            if (!inGlobals) {
                const auto sheet = sheets.value(quint32(pos), {int(out.size()), QString()});
                current = Declared{sheet.second, sheet.first, 0, 0};
            }
        } else if (type == FilePass) {
            break; // encrypted: the records that follow say nothing readable
        } else if (type == BoundSheet && inGlobals && length >= 6) {
            sheets.insert(qFromLittleEndian<quint32>(body), {int(sheets.size()), biff8 ? sheetName(body, length) : QString()});
        } else if (type == Dimension && !inGlobals) {
            if (length >= 14) {
                current.rows = qFromLittleEndian<quint32>(body + 4);
                current.columns = qFromLittleEndian<quint16>(body + 10);
            } else if (length >= 10) {
                current.rows = qFromLittleEndian<quint16>(body + 2);
                current.columns = qFromLittleEndian<quint16>(body + 6);
            }
            out.append(current);
        } else if (type == Eof) {
            inGlobals = false;
        }
        pos += 4 + length;
    }
    return out;
}

std::optional<QList<Declared>> read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return std::nullopt;
    return fromCompoundFile(file.readAll());
}

} // namespace XlsSheetSizes
