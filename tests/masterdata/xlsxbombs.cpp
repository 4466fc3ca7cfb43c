/*
 * Writes minimal one-sheet .xlsx packages whose sheet and shared strings can be far larger
 * unpacked than packed. Small parts are compressed by the zip library in add; large ones go
 * through addRepeated, which compresses a block once and writes its packed bytes as often as
 * needed, so the full text is never held in memory. A part can be padded to a chosen packing ratio
 * or declare a size other than its real one. rowsXml and stringsXml instead build ordinary XML in
 * memory.
 */
#include "xlsxbombs.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

namespace XlsxBombs {

namespace {

const char *const ContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(</Types>)";
const char *const PackageRels =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
const char *const Workbook =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// rId1 must match the r:id of the sheet in Workbook. addFrame cuts out the rId2 element by its
// exact text, so both places have to be edited together.
const char *const WorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";
const QByteArray SheetHead = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                             R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const QByteArray SheetTail = "</sheetData></worksheet>";
const QByteArray StringsHead = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

// Hands over the content in slices of 16 MiB, as the library takes an unsigned length: 40 MiB go
// as 16, 16 and 8. Without 'deflate' the method is 0, stored as is. Empty content gives an empty
// entry.
bool add(zipFile zip, const char *name, const QByteArray &content, bool deflate)
{
    if (zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
                              deflate ? Z_DEFAULT_COMPRESSION : 0, 1)
        != ZIP_OK)
        return false;
    for (qsizetype at = 0; at < content.size(); at += 1 << 24) {
        const qsizetype n = std::min<qsizetype>(1 << 24, content.size() - at);
        if (zipWriteInFileInZip(zip, content.constData() + at, unsigned(n)) != ZIP_OK)
            return false;
    }
    return zipCloseFileInZip(zip) == ZIP_OK;
}

// The parts every workbook here has besides its sheet.
bool addFrame(zipFile zip, bool sharedStrings)
{
    QByteArray rels(WorkbookRels);
    // Without the part, its relationship has to go too, or the workbook would point to an entry
    // that isn't in the package.
    if (!sharedStrings)
        rels.replace(QByteArray(R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/)"
                                R"(2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"),
                     QByteArray());
    return add(zip, "[Content_Types].xml", ContentTypes, true) && add(zip, "_rels/.rels", PackageRels, true)
        && add(zip, "xl/workbook.xml", Workbook, true) && add(zip, "xl/_rels/workbook.xml.rels", rels, true);
}

// Raw deflate of 'data' ending in a full flush: byte aligned and with no
// reference to what came before, so copies of it follow one another in one
// stream. 'finish' ends the stream instead.
QByteArray deflated(const QByteArray &data, bool finish)
{
    z_stream z{};
    // Negative window bits leave out the zlib header and trailer, which a zip entry must not
    // contain.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // A single deflate call has to take all the input, so the buffer is sized for the worst case
    // with some room for the flush marker, then cut to what was written.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, finish ? Z_FINISH : Z_FULL_FLUSH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

uLong crcOf(const QByteArray &b)
{
    return crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size()));
}

bool addRepeated(zipFile zip, const char *name, const Repeated &part)
{
    // Small units go in blocks of about a megabyte, which deflate packs as
    // well as it packs anything.
    const qint64 perBlock = std::min<qint64>(part.count, std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(1, part.unit.size())));
    const qint64 blocks = perBlock > 0 ? part.count / perBlock : 0;
    const QByteArray block = part.unit.repeated(perBlock);
    const QByteArray last = part.unit.repeated(part.count - blocks * perBlock) + part.tail;
    const QByteArray head = deflated(part.head, false);
    const QByteArray body = deflated(block, false);
    const QByteArray rest = deflated(last, true);

    // The checksum of the whole, from those of its pieces.
    uLong crc = crcOf(part.head);
    const uLong blockCrc = crcOf(block);
    for (qint64 i = 0; i < blocks; ++i)
        crc = crc32_combine(crc, blockCrc, block.size());
    crc = crc32_combine(crc, crcOf(last), last.size());

    // An empty stored block: five packed bytes that unpack to nothing.
    static const QByteArray emptyBlock("\x00\x00\x00\xFF\xFF", 5);
    const qint64 packed = head.size() + blocks * body.size() + rest.size();
    qint64 padding = 0;
    if (part.ratio > 0) {
        // For 10,000,000 bytes at ratio 100 the target is 100,000 packed bytes; if the pieces take
        // 20,000, 16,000 empty blocks make up the rest. A part that already packs to more than the
        // target is refused before its entry is opened.
        const qint64 wanted = part.size() / part.ratio;
        if (wanted < packed)
            return false;
        padding = (wanted - packed) / emptyBlock.size();
    }

    // Opened in raw mode: the library stores the bytes as they are, so the real size and checksum
    // must be supplied on closing.
    bool ok = zipOpenNewFileInZip2_64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_BEST_COMPRESSION, 1, 1)
        == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, head.constData(), unsigned(head.size())) == ZIP_OK;
    for (qint64 i = 0; ok && i < blocks; ++i)
        ok = zipWriteInFileInZip(zip, body.constData(), unsigned(body.size())) == ZIP_OK;
    const QByteArray pad = emptyBlock.repeated(4096);
    // The padding has to come before 'rest', which holds the block that ends the stream; the flush
    // before it left the stream byte aligned, as these blocks require. It is written in runs of up
    // to 4096 blocks.
    for (qint64 left = padding; ok && left > 0; left -= 4096) {
        const qint64 n = std::min<qint64>(left, 4096) * emptyBlock.size();
        ok = zipWriteInFileInZip(zip, pad.constData(), unsigned(n)) == ZIP_OK;
    }
    ok = ok && zipWriteInFileInZip(zip, rest.constData(), unsigned(rest.size())) == ZIP_OK;
    // The entry is closed even after a failed write. A positive 'declared' replaces the unpacked
    // size in the entry, while the checksum remains that of the real data.
    return zipCloseFileInZipRaw64(zip, ZPOS64_T(part.declared > 0 ? part.declared : part.size()), crc) == ZIP_OK && ok;
}

} // namespace

// The unit is repeated inside sheetData, so it should be whole rows or other content valid there.
// A ratio of 0 means no padding, and the final 0 declares the real size.
Repeated sheet(const QByteArray &unit, qint64 count, int ratio)
{
    return Repeated{SheetHead, unit, count, SheetTail, ratio, 0};
}

Repeated strings(const QByteArray &unit, qint64 count, int ratio)
{
    return Repeated{StringsHead, unit, count, "</sst>", ratio, 0};
}

bool write(const QString &path, const Repeated &sheetPart, const Repeated &sharedStrings)
{
    QFile::remove(path);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // An empty head stands for no shared strings; the part and its relationship are then both left
    // out.
    const bool strings = !sharedStrings.head.isEmpty();
    bool ok = addFrame(zip, strings) && addRepeated(zip, "xl/worksheets/sheet1.xml", sheetPart);
    if (ok && strings)
        ok = addRepeated(zip, "xl/sharedStrings.xml", sharedStrings);
    // Closing comes first in the condition so that it also happens after an error. A failed call
    // can therefore leave an incomplete file behind.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Takes finished XML; 'deflate' applies to the sheet and strings, while the frame parts are
// compressed either way.
bool write(const QString &path, const QByteArray &sheetXml, bool deflate, const QByteArray &sharedStrings)
{
    QFile::remove(path);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = addFrame(zip, !sharedStrings.isEmpty()) && add(zip, "xl/worksheets/sheet1.xml", sheetXml, deflate);
    if (ok && !sharedStrings.isEmpty())
        ok = add(zip, "xl/sharedStrings.xml", sharedStrings, deflate);
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool writeBlanks(const QString &path, qint64 blanks, qint64 declared, int ratio)
{
    constexpr qint64 Chunk = qint64(1) << 20;
    // The remainder goes into the tail, ahead of the closing tags: 2,500,000 blanks are 2 chunks
    // and 402,848 more. The sheet has no rows, only white space.
    Repeated part{SheetHead, QByteArray(Chunk, ' '), blanks / Chunk, QByteArray(blanks % Chunk, ' ') + SheetTail, ratio,
                  declared};
    return write(path, part);
}

// Gives rows + 1 rows in all: a header with the texts C1, C2 and so on, then data rows numbered
// from 2. Cells carry no reference, so their order alone sets the column.
QByteArray rowsXml(int rows, int columns)
{
    QByteArray xml = SheetHead;
    xml.reserve(qsizetype(rows) * (24 + columns * 16));
    xml += R"(<row r="1">)";
    for (int c = 0; c < columns; ++c)
        xml += R"(<c t="inlineStr"><is><t>C)" + QByteArray::number(c + 1) + "</t></is></c>";
    xml += "</row>";
    // Every data row holds the same numbers: quick to make by the million.
    QByteArray cells;
    for (int c = 0; c < columns; ++c)
        cells += "<c><v>" + QByteArray::number(c + 1) + "</v></c>";
    for (int r = 2; r <= rows + 1; ++r) {
        xml += R"(<row r=")";
        xml += QByteArray::number(r);
        xml += R"(">)";
        xml += cells;
        xml += "</row>";
    }
    return xml + SheetTail;
}

QByteArray stringsXml(qint64 strings)
{
    QByteArray xml = StringsHead;
    // Each entry is 17 bytes long; the 8 leave room for the closing tag.
    xml.reserve(xml.size() + strings * 17 + 8);
    // Entries are added 1024 at a time and the remainder after the loop: 2500 strings are 2 blocks
    // and 452 single entries.
    const QByteArray block = QByteArray("<si><t>a</t></si>").repeated(1024);
    for (qint64 i = 0; i < strings / 1024; ++i)
        xml += block;
    xml += QByteArray("<si><t>a</t></si>").repeated(strings % 1024);
    return xml + "</sst>";
}

} // namespace XlsxBombs
