/*
 * Builds a small .xls workbook in memory and saves it. workbookStream turns the sheets into one
 * run of records: globals first (formats, sheet list, shared strings), then one block per sheet,
 * whose start is patched back into the globals. compoundFile wraps that stream in 512-byte sectors
 * with the allocation table and directory readers need to find it, and write joins both steps and
 * stores the result. Record cuts long bodies into continuations. All integers go out
 * little-endian, whatever the host's byte order.
 */
#include "xlsfixture.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QtEndian>

namespace XlsFixture {

namespace {

constexpr quint16 Bof = 0x0809, Eof = 0x000A, Continue = 0x003C, CodePage = 0x0042, DateMode = 0x0022,
                  Format = 0x041E, Xf = 0x00E0, BoundSheet = 0x0085, Sst = 0x00FC, Dimension = 0x0200,
                  NumberRecord = 0x0203, LabelSst = 0x00FD, BoolErr = 0x0205, Formula = 0x0006, String = 0x0207;
// The limit for one record's body; the four bytes of type and size in front don't count.
constexpr int MaxBody = 8224;

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray &out, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// A record whose body may run on in CONTINUE records: plain bytes are
// never split, the characters of a string are, each continuation starting
// again with the string's flags byte.
class Record
{
public:
    explicit Record(quint16 type)
        : m_type(type)
    {
        m_bodies.append(QByteArray());
    }

    // Moves the whole piece to a new continuation if it doesn't fit: with 8220 bytes used, an
    // 8-byte piece would reach 8228, so it opens the next one. A single piece must not exceed
    // MaxBody itself.
    void bytes(const QByteArray &b)
    {
        if (m_bodies.last().size() + b.size() > MaxBody)
            m_bodies.append(QByteArray());
        m_bodies.last() += b;
    }

    // A string of 16-bit characters after a count of 'countBytes' bytes.
    void string(const QString &s, int countBytes)
    {
        QByteArray head;
        // The count is in 16-bit units, not bytes, and is cut to its field: a one-byte count holds
        // at most 255, a two-byte count 65535.
        if (countBytes == 1)
            head.append(char(s.size()));
        else
            put16(head, quint16(s.size()));
        // Flags byte 1 says that the characters are 16 bits wide, which is how they are written
        // below.
        head.append(char(1));
        // The count, the flags and a first character stay together.
        if (m_bodies.last().size() + head.size() + 2 > MaxBody)
            m_bodies.append(QByteArray());
        m_bodies.last() += head;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // A continuation spends one byte on the flags, so it takes 4111 characters (8223
            // bytes) and leaves the last byte unused rather than split a character.
            if (m_bodies.last().size() + 2 > MaxBody) {
                m_bodies.append(QByteArray());
                m_bodies.last().append(char(1));
            }
            put16(m_bodies.last(), s.at(i).unicode());
        }
    }

    // Only the first body carries the record's own type; the others follow as CONTINUE, each with
    // its own size.
    QByteArray finish() const
    {
        QByteArray out;
        for (qsizetype i = 0; i < m_bodies.size(); ++i) {
            put16(out, i == 0 ? m_type : Continue);
            put16(out, quint16(m_bodies.at(i).size()));
            out += m_bodies.at(i);
        }
        return out;
    }

private:
    quint16 m_type;
    QList<QByteArray> m_bodies;
};

// For bodies known to fit in one record. An empty body is allowed and gives just the four header
// bytes, as for EOF.
QByteArray simple(quint16 type, const QByteArray &body)
{
    Record r(type);
    r.bytes(body);
    return r.finish();
}

QByteArray bof(quint16 kind)
{
    QByteArray body;
    put16(body, 0x0600); // BIFF8
    put16(body, kind);
    put16(body, 0x0DBB);
    put16(body, 0x07CC);
    put32(body, 0);
    put32(body, 0x06);
    return simple(Bof, body);
}

QByteArray xf(quint16 format, bool style)
{
    QByteArray body;
    put16(body, 0);      // font
    put16(body, format); // number format
    put16(body, style ? 0xFFF5 : 0x0001);
    body.append(QByteArray(14, '\0'));
    return simple(Xf, body);
}

// The six bytes that every cell record starts with. Row and column are cut to 16 bits, so both
// must stay within 0 to 65535.
QByteArray cellHead(const Cell &c)
{
    QByteArray body;
    put16(body, quint16(c.row));
    put16(body, quint16(c.column));
    put16(body, quint16(c.xf));
    return body;
}

// A formula record: its cached result, then a parsed expression (the
// integer 0; readers take the cached result).
QByteArray formulaRecord(const Cell &c)
{
    QByteArray body = cellHead(c);
    // Fills the eight bytes where a numeric result would stand: type in byte 0, value in byte 2,
    // 0xFFFF in bytes 6 and 7. As a double those top bits would be a NaN, so no ordinary number
    // looks like this.
    auto special = [&](quint8 type, quint8 value) {
        body.append(char(type));
        body.append(char(0));
        body.append(char(value));
        body.append(QByteArray(3, '\0'));
        put16(body, 0xFFFF);
    };
    switch (c.kind) {
    case Cell::Kind::FormulaNumber:
        putDouble(body, c.number);
        break;
    // Both kinds claim a text result in the same way; they differ only in whether a STRING record
    // is added at the end.
    case Cell::Kind::FormulaText:
    case Cell::Kind::FormulaLostText:
        special(0, 0);
        break;
    case Cell::Kind::FormulaBoolean:
        special(1, quint8(c.number));
        break;
    case Cell::Kind::FormulaError:
        special(2, quint8(c.number));
        break;
    // FormulaEmpty lands here. Its type says the text is empty, so no STRING record is needed.
    default:
        special(3, 0);
        break;
    }
    put16(body, 0);     // options
    put32(body, 0);     // reserved
    // Counts the token byte and its two-byte value written next; it has to change with them.
    put16(body, 3);     // expression size
    body.append(char(0x1E)); // an integer
    put16(body, 0);
    QByteArray out = simple(Formula, body);
    // The text must come directly after its formula, as nothing in the STRING record names the
    // cell.
    if (c.kind == Cell::Kind::FormulaText) {
        Record s(String);
        s.string(c.text, 2);
        out += s.finish();
    }
    return out;
}

} // namespace

Cell number(int row, int column, double value, int xf)
{
    return Cell{row, column, Cell::Kind::Number, value, {}, xf};
}

Cell text(int row, int column, const QString &value)
{
    return Cell{row, column, Cell::Kind::Text, 0, value, GeneralXf};
}

Cell formula(int row, int column, double cached, int xf)
{
    return Cell{row, column, Cell::Kind::FormulaNumber, cached, {}, xf};
}

Cell formula(int row, int column, const QString &cached)
{
    return Cell{row, column, Cell::Kind::FormulaText, 0, cached, GeneralXf};
}

// Leaves the text empty, so FormulaText made this way gets a STRING record of zero characters.
Cell formula(Cell::Kind kind, int row, int column, double cached)
{
    return Cell{row, column, kind, cached, {}, GeneralXf};
}

QByteArray workbookStream(const QList<Sheet> &sheets)
{
    // The shared string table.
    QList<QString> strings;
    // The table's header needs both the uses and the distinct texts: cells "a", "b", "a" give 3
    // uses and 2 strings.
    int textCells = 0;
    for (const Sheet &sheet : sheets)
        for (const Cell &c : sheet.cells)
            if (c.kind == Cell::Kind::Text) {
                ++textCells;
                if (!strings.contains(c.text))
                    strings.append(c.text);
            }

    QByteArray globals = bof(0x0005);
    QByteArray codePage;
    // 1200 is the code page number of UTF-16.
    put16(codePage, 1200);
    globals += simple(CodePage, codePage);
    // Zero selects the 1900 date system, on which the serial numbers of date cells depend.
    globals += simple(DateMode, QByteArray(2, '\0'));
    Record format(Format);
    QByteArray formatId;
    put16(formatId, 164);
    format.bytes(formatId);
    format.string(QStringLiteral("yyyy/m/d h:mm:ss"), 2);
    globals += format.finish();
    // Style formats fill indexes 0 to 14, so the three cell formats after them land on GeneralXf,
    // DateXf and MomentXf. Adding or reordering one here shifts what those constants point to.
    for (int i = 0; i < GeneralXf; ++i)
        globals += xf(0, true);
    globals += xf(0, false);
    globals += xf(14, false);
    // Refers to the format by the identifier 164 given to it above.
    globals += xf(164, false);
    // Sheet offsets are known once the globals are; they are patched in.
    QList<qsizetype> offsetAt;
    for (const Sheet &sheet : sheets) {
        Record r(BoundSheet);
        QByteArray head;
        put32(head, 0);
        head.append(char(0)); // visible
        head.append(char(0)); // worksheet
        // Taken before the record is appended: four bytes of record header come first, then the
        // offset field, so that field must stay first in the body.
        offsetAt.append(globals.size() + 4);
        r.bytes(head);
        r.string(sheet.name, 1);
        globals += r.finish();
    }
    Record sst(Sst);
    QByteArray counts;
    put32(counts, quint32(textCells));
    put32(counts, quint32(strings.size()));
    sst.bytes(counts);
    for (const QString &s : std::as_const(strings))
        sst.string(s, 2);
    globals += sst.finish();
    globals += simple(Eof, {});

    QByteArray stream = globals;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // The sheet's BOF is about to be appended, so the current size is its offset from the
        // start of the workbook stream. The globals are the front of the stream and don't change
        // length, so the noted positions still hold.
        qToLittleEndian(quint32(stream.size()), stream.data() + offsetAt.at(i));
        const Sheet &sheet = sheets.at(i);
        int rows = 0;
        int columns = 0;
        for (const Cell &c : sheet.cells) {
            // The bounds are one past the last used cell: a cell at row 4, column 2 gives 5 and 3.
            // A sheet without cells gives 0 and 0.
            rows = std::max(rows, c.row + 1);
            columns = std::max(columns, c.column + 1);
        }
        stream += bof(0x0010);
        QByteArray dimension;
        put32(dimension, 0);
        put32(dimension, quint32(rows));
        put16(dimension, 0);
        put16(dimension, quint16(columns));
        put16(dimension, 0);
        stream += simple(Dimension, dimension);
        // Cells are written in the order of the list, without sorting or checking for duplicates.
        for (const Cell &c : sheet.cells) {
            QByteArray body = cellHead(c);
            switch (c.kind) {
            case Cell::Kind::Number:
                putDouble(body, c.number);
                stream += simple(NumberRecord, body);
                break;
            case Cell::Kind::Text:
                // Always found, since the first pass collected the text of every such cell.
                put32(body, quint32(strings.indexOf(c.text)));
                stream += simple(LabelSst, body);
                break;
            case Cell::Kind::Boolean:
                body.append(char(c.number != 0));
                // Zero marks the byte before it as a boolean and not an error code.
                body.append(char(0));
                stream += simple(BoolErr, body);
                break;
            default:
                stream += formulaRecord(c);
                break;
            }
        }
        stream += simple(Eof, {});
    }
    return stream;
}

// Sectors follow the header in this order: stream, directory, allocation table, table index.
// Sector numbers start after the header, so sector s begins at byte (s + 1) * 512.
QByteArray compoundFile(const QByteArray &workbook, int fatSectors)
{
    constexpr quint32 EndOfChain = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatSector = 0xFFFFFFFD, DifSector = 0xFFFFFFFC;
    constexpr int PerSector = 128;
    // Streams under 4096 bytes would go to the mini stream: the workbook
    // stream is padded, as spreadsheet programs pad it.
    QByteArray stream = workbook;
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const int data = int((stream.size() + 511) / 512);
    const int directory = data;
    int fat = std::max(fatSectors, 1);
    int difat = 0;
    // The allocation table must also cover its own sectors and those of its index, so it grows
    // until everything fits. With 128 data sectors, one table sector would have to cover 130 and
    // can't; two cover 131.
    for (;;) {
        // The header lists 109 table sectors and each index sector 127 more, its last slot being
        // the link to the next: 110 table sectors need one index sector, 236 still one, 237 two.
        difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        const int total = data + 1 + fat + difat;
        if (fat * PerSector >= total)
            break;
        ++fat;
    }
    const int firstFat = data + 1;
    const int firstDifat = firstFat + fat;

    // Entries beyond the last used sector stay free, which is what extra table sectors requested
    // by the caller consist of.
    QList<quint32> table(fat * PerSector, Free);
    // Each data sector points to the next one: with 8 sectors, entries 0 to 6 hold 1 to 7 and
    // entry 7 ends the chain.
    for (int s = 0; s < data; ++s)
        table[s] = s + 1 < data ? quint32(s + 1) : EndOfChain;
    table[directory] = EndOfChain;
    for (int s = 0; s < fat; ++s)
        table[firstFat + s] = FatSector;
    for (int s = 0; s < difat; ++s)
        table[firstDifat + s] = DifSector;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 3);
    put16(header, 0xFFFE);
    put16(header, 9); // 512-byte sectors
    put16(header, 6); // 64-byte mini sectors
    header.append(QByteArray(6, '\0'));
    put32(header, 0);              // directory sectors (version 3)
    put32(header, quint32(fat));   // allocation table sectors
    put32(header, quint32(directory));
    put32(header, 0);
    put32(header, 4096);           // mini stream cutoff
    put32(header, EndOfChain);     // mini table
    put32(header, 0);
    put32(header, difat ? quint32(firstDifat) : EndOfChain);
    put32(header, quint32(difat));
    // Unused slots are written too, because these 109 entries bring the header to exactly 512
    // bytes.
    for (int i = 0; i < 109; ++i)
        put32(header, i < fat ? quint32(firstFat + i) : Free);

    QByteArray body = stream;
    // Fills up the last sector: 5000 bytes take 10 sectors, so 120 zeros are added.
    body.append(QByteArray(qsizetype(data) * 512 - stream.size(), '\0'));

    // The directory: the root and the workbook stream.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (qsizetype i = 0; i < name.size(); ++i)
            qToLittleEndian(name.at(i).unicode(), e.data() + 2 * i);
        // The length is in bytes and includes the closing null: "Workbook" gives 18. The field has
        // 64 bytes, so a name can have at most 31 characters.
        qToLittleEndian(quint16((name.size() + 1) * 2), e.data() + 0x40);
        e[0x42] = char(type);
        e[0x43] = char(1); // black
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 0x44);
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 0x48);
        qToLittleEndian(child, e.data() + 0x4C);
        qToLittleEndian(start, e.data() + 0x74);
        qToLittleEndian(size, e.data() + 0x78);
        return e;
    };
    body += entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The size recorded is the padded one. With the unpadded size of a small workbook, readers
    // would look for it in the mini stream, which doesn't exist here.
    body += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(stream.size()));
    // Two unused entries complete the four that fill the single directory sector.
    for (int i = 0; i < 2; ++i)
        body += entry(QString(), 0, 0xFFFFFFFF, 0, 0);

    for (const quint32 v : std::as_const(table))
        put32(body, v);
    for (int d = 0; d < difat; ++d) {
        for (int i = 0; i < 127; ++i) {
            // Continues where the header's list stopped: the first slot of the first index sector
            // is table sector 109.
            const int index = 109 + d * 127 + i;
            put32(body, index < fat ? quint32(firstFat + index) : Free);
        }
        put32(body, d + 1 < difat ? quint32(firstDifat + d + 1) : EndOfChain);
    }
    return header + body;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // False if the file can't be opened or fewer bytes than given were accepted; an existing file
    // is replaced.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool write(const QString &path, const QList<Sheet> &sheets)
{
    return writeFile(path, compoundFile(workbookStream(sheets)));
}

} // namespace XlsFixture
