// Feeds fuzzed input to the workbook readers: as a whole file (either
// format, told by its first bytes), and for fuzz_xlsx also as the XML parts
// of an otherwise sound .xlsx, so the mutations reach the XML parsers
// instead of stopping at the zip's checksums.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <zip.h>

#include <QBuffer>
#include <QFile>

#include "masterdata/workbook.h"
#include "masterdata/xlsprocessworkbook.h"

namespace {

// The process id keeps fuzzers running side by side out of each other's files: process 812 with
// ".book" gets /tmp/vantrel-fuzz-812.book. Within one process the name repeats, so callers remove
// the file after use.
std::string tempPath(const char *suffix)
{
    return "/tmp/vantrel-fuzz-" + std::to_string(getpid()) + suffix;
}

// A binary workbook goes the way the helper program reads it and back
// through the stream the program receives; the rest through Workbook::open.
std::unique_ptr<Workbook> openBook(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // The explicit length makes this a comparison of exactly eight bytes. A shorter or empty file
    // never matches and goes to Workbook::open().
    if (file.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Workbook::open(path, error);
    // A memory buffer stands between the two ends: whatever bytes serve() writes are what
    // fromStream() has to parse.
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    XlsProcessWorkbook::serve(path, &stream);
    return XlsProcessWorkbook::fromStream(stream.data(), error);
}

// Walks through a workbook only to make the readers run; the values are dropped. A file that does
// not open ends the walk, while a sheet that fails is skipped and the next one still tried.
void readEverything(const std::string &path)
{
    QString error;
    std::unique_ptr<Workbook> book = openBook(QString::fromStdString(path), &error);
    if (!book)
        return;
    const QStringList names = book->sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        WorkbookSheet sheet;
        if (!book->readSheet(i, sheet, &error))
            continue;
        // Each row is asked for every column of the sheet, so gaps are exercised too; text() is
        // called to run the conversion of the cells that exist.
        for (const WorkbookRow row : sheet.rows)
            for (int c = 0; c < sheet.columns.size(); ++c)
                if (const std::optional<WorkbookCell> cell = row.cell(c))
                    (void)cell->text().size();
    }
}

#ifdef FUZZ_XLSX_PARTS
// The order must match PartNames, since both are indexed together. The parts also refer to each
// other: A1's value 0 is the first shared string, and A2's s="1" picks the second xf, whose format
// 164 is yyyy/m/d, which makes 44197 a date.
const char *const DefaultParts[] = {
    // xl/worksheets/sheet1.xml
    R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>名称</t></is></c></row>)"
    R"(<row r="2"><c r="A2" s="1"><v>44197</v></c><c r="B2"><v>12.5</v></c></row></sheetData></worksheet>)",
    // xl/sharedStrings.xml
    R"(<sst><si><t>编码</t></si><si><r><t>a</t></r><rPh><t>x</t></rPh></si></sst>)",
    // xl/styles.xml
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy/m/d"/></numFmts>)"
    R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>)",
    // xl/workbook.xml
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<workbookPr date1904="0"/><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)",
};
const char *const PartNames[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml"};

// Fuzzed input never replaces this part. Its rId1 has to match the r:id of the sheet in the
// default workbook.xml, or the sheet could not be found.
const char *const Rels =
    R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

// Compresses at level 1, the fastest, because this runs for each input. The zip library computes
// the checksum from the bytes it is given, so even a mutated part gets a matching one.
bool addMember(zipFile zip, const char *name, const std::string &content)
{
    if (zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1) != ZIP_OK)
        return false;
    zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
    return zipCloseFileInZip(zip) == ZIP_OK;
}

// Input split at "\n##\n" replaces the parts in order; missing ones keep
// their sound defaults.
void fuzzParts(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts(std::begin(DefaultParts), std::end(DefaultParts));
    const std::string input(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    // With "A\n##\nB" the first separator is at 1, so the sheet becomes "A" and start moves to 5;
    // "B" then replaces the shared strings and the loop ends, leaving styles and workbook at their
    // defaults. A separator at the very end makes the next part empty, not default, and empty
    // input empties the sheet. Text after a fourth separator is ignored.
    for (size_t i = 0; i < parts.size() && start <= input.size(); ++i) {
        const size_t end = input.find("\n##\n", start);
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 4;
    }
    const std::string path = tempPath(".parts.xlsx");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return;
    bool ok = addMember(zip, "xl/_rels/workbook.xml.rels", Rels);
    for (size_t i = 0; i < parts.size(); ++i)
        ok = ok && addMember(zip, PartNames[i], parts[i]);
    // Closing writes the zip's directory, so it must come before the file is read; it also
    // releases the handle when adding a member failed.
    zipClose(zip, nullptr);
    if (ok)
        readEverything(path);
    std::remove(path.c_str());
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#ifdef FUZZ_XLSX_PARTS
    // Input that starts like a zip is tried as a whole file, all other input as parts. The size is
    // tested first so that the four bytes are not read past the end of data.
    if (size < 4 || std::string(reinterpret_cast<const char *>(data), 4) != std::string("PK\x03\x04", 4)) {
        fuzzParts(data, size);
        return 0;
    }
#endif
    const std::string path = tempPath(".book");
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        readEverything(path);
    }
    std::remove(path.c_str());
    return 0;
}
