// The workbook readers: typed cells of both formats (formula results of
// .xls files among them), numbers with all their digits, the title row and
// row numbers, the format told by the file's first bytes, and clear
// refusals of damaged, encrypted and foreign files and of files that would
// cost far more to read than any import needs, each limit held at its edge.
#include <QDataStream>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <zip.h>

#include "masterdata/workbook.h"
#include "masterdata/xlsprocessworkbook.h"
#include "masterdata/xlsworkbook.h"
#include "masterdata/xlsxsheetparts.h"
#include "masterdata/xlsxworkbook.h"
#include "xlsfixture.h"
#include "xlsxbombs.h"
#include "xlsxfixture.h"

using Kind = WorkbookCell::Kind;

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table of rows on which the slot of the same name is then run, so the two names
// must stay paired. Tests of the readers write or copy a workbook into one temporary directory,
// open it through Workbook::open and compare the sheet or the refusal text. Others skip the file
// and drive the parts beneath directly: the scanner, the measure, the row and text stores, the
// format helpers. The directory is the state the tests share; many reuse a file name and overwrite
// what stood there.
class TestWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void xlsxTypedCells_data();
    void xlsxTypedCells();
    void xlsxTitlesAndRowNumbers();
    void xlsReadsFixture();
    void formatFollowsSignature();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void refusesWhatCostsTooMuch_data();
    void refusesWhatCostsTooMuch();
    void sheetAtTheCapsIsRead();
    void limitsHoldAtTheirEdges_data();
    void limitsHoldAtTheirEdges();
    void dataRowsAndCellsAreCounted();
    void declaredEntitiesAreRefused_data();
    void declaredEntitiesAreRefused();
    void xlsCellValues_data();
    void xlsCellValues();
    void xlsFormulaWithoutItsValueIsRefused();
    void xlsDamagedChains_data();
    void xlsDamagedChains();
    void longNumbersKeepTheirDigits_data();
    void longNumbersKeepTheirDigits();
    void helperStreamBeyondTheCapsIsDamaged();
    void dateFormats_data();
    void dateFormats();
    void serialDates_data();
    void serialDates();
    void numberTexts_data();
    void numberTexts();
    void sheetPartsReadAlike_data();
    void sheetPartsReadAlike();
    void scannerReadsAPartInPieces_data();
    void scannerReadsAPartInPieces();
    void helperSendsRowsInBatches_data();
    void helperSendsRowsInBatches();
    void textsKeepEachTextAtTheBufferEdges_data();
    void textsKeepEachTextAtTheBufferEdges();
    void rowsTakeCellsWithinTheirBounds_data();
    void rowsTakeCellsWithinTheirBounds();
    void rowsAreArrangedAsTheFileMeantThem();
    void cellsGiveTheirValuesWhenAsked_data();
    void cellsGiveTheirValuesWhenAsked();

private:
    // A workbook of one sheet with the given worksheet part, two shared
    // strings ("编码", "名称") and a date format as cell format 1.
    QString writeSheetPart(const QString &name, const QByteArray &sheetXml);
    static QString fixture(const QString &name);
    // Reads the sheet at index 0. A failure shows as a warning in the log and a sheet lacking the
    // expected content, so callers compare columns or rows and need no error of their own.
    WorkbookSheet readFirst(const QString &path);
    // Deleted with its files when the test object goes. Data rows of one test often write the same
    // name here again, so no test may count on a file that an earlier one left.
    QTemporaryDir m_dir;
};

QString TestWorkbook::fixture(const QString &name)
{
    // The macro has to expand to a string literal, since the compiler joins it with the "/" beside
    // it; a build that defines it without quotes would not compile.
    return QStringLiteral(VANTREL_FIXTURE_DIR "/") + name;
}

// QVERIFY cannot stand in here: it leaves the function by a plain return, which a function that
// returns a value does not allow. Errors are therefore logged and left for the caller's
// comparisons to catch.
WorkbookSheet TestWorkbook::readFirst(const QString &path)
{
    WorkbookSheet sheet;
    QString error;
    // The book is destroyed when this function returns, while callers go on reading the sheet's
    // rows. What readSheet puts in the sheet must therefore not depend on the book staying open.
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    if (!book) {
        qWarning() << error;
        return sheet;
    }
    if (!book->readSheet(0, sheet, &error))
        qWarning() << error;
    return sheet;
}

void TestWorkbook::xlsxTypedCells_data()
{
    // The same cells are written in two ways, texts held in the shared table or inside the cells
    // themselves, and the test expects the same sheet from both.
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestWorkbook::xlsxTypedCells()
{
    QFETCH(bool, inlineStrings);
    const QString path = m_dir.filePath(QStringLiteral("typed%1.xlsx").arg(inlineStrings));
    // The type of each value decides how the cell is stored: whole number, decimal, text, date,
    // date with time. The date-like "2023/5/2" is given as a string on purpose, and the invalid
    // QVariant at the end of the last row leaves that position without a cell.
    QVERIFY(XlsxFixture::write(path, {{QStringLiteral("数据"),
                                       {{"编码", "名称", "单价", "日期", "时间"},
                                        {1001, " 螺丝 ", 12.5, QDate(2023, 5, 1), QDateTime(QDate(2023, 5, 1), QTime(8, 30))},
                                        {"A-02", "螺母", 6901234567890.0, "2023/5/2", QVariant()}}}},
                               inlineStrings));
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.name, QString("数据"));
    QCOMPARE(sheet.columns, QStringList({"编码", "名称", "单价", "日期", "时间"}));
    QCOMPARE(sheet.rows.size(), 2);

    // cell() takes a zero-based column and gives an optional, while number() is the one-based row
    // of the sheet. The title row is row 1, so the first data row is 2.
    const WorkbookRow first = sheet.rows.at(0);
    QCOMPARE(first.number(), 2);
    QCOMPARE(first.cell(0)->kind(), Kind::Number);
    QCOMPARE(first.cell(0)->text(), QString("1001"));
    QCOMPARE(first.cell(1)->kind(), Kind::Text);
    // The blanks around the name must survive the reading; whether to trim them is for a later
    // step to decide.
    QCOMPARE(first.cell(1)->text(), QString(" 螺丝 "));
    QCOMPARE(first.cell(2)->number(), 12.5);
    QCOMPARE(first.cell(2)->text(), QString("12.5"));
    QCOMPARE(first.cell(3)->kind(), Kind::Date);
    QCOMPARE(first.cell(3)->dateTime().date(), QDate(2023, 5, 1));
    // hasTime() decides the form of the text: without it the cell below reads "2023-05-01", with
    // it the next one reads "2023-05-01 08:30:00".
    QVERIFY(!first.cell(3)->hasTime());
    QCOMPARE(first.cell(3)->text(), QString("2023-05-01"));
    QCOMPARE(first.cell(4)->kind(), Kind::Date);
    QCOMPARE(first.cell(4)->text(), QString("2023-05-01 08:30:00"));

    const WorkbookRow second = sheet.rows.at(1);
    // A bar code of 13 digits: Qt's default conversion of a double keeps six digits and would give
    // 6.90123e+12, so this fails as soon as a reader formats numbers that way.
    QCOMPARE(second.cell(2)->text(), QString("6901234567890"));
    // A text that looks like a date stays text. The kind comes from how the cell was stored and
    // not from its characters.
    QCOMPARE(second.cell(3)->kind(), Kind::Text);
    // A position with no cell gives an empty optional, which callers must test before they use the
    // value.
    QVERIFY(!second.cell(4));
}

void TestWorkbook::xlsxTitlesAndRowNumbers()
{
    // Rows above the titles and empty rows between data rows keep the row
    // numbers the operator sees; unnamed and repeated titles get names.
    const QString path = m_dir.filePath(QStringLiteral("titles.xlsx"));
    // The sheet's rows are: 1 empty, 2 the titles, 3 data, 4 empty, 5 data whose last value stands
    // in a fifth column that has no title. The second sheet has no rows at all.
    QVERIFY(XlsxFixture::write(path, {{QStringLiteral("Sheet1"),
                                       {{},
                                        {"编码", QVariant(), "编码", "编码"},
                                        {"A", "x", "y", "z"},
                                        {},
                                        {"   ", QVariant(), QVariant(), QVariant(), "extra"}}},
                                      {QStringLiteral("空表"), {}}}));
    std::unique_ptr<Workbook> book = Workbook::open(path, nullptr);
    QVERIFY(book);
    QCOMPARE(book->sheetNames(), QStringList({"Sheet1", "空表"}));
    WorkbookSheet sheet;
    QVERIFY(book->readSheet(0, sheet, nullptr));
    // A column without a title is named F and its one-based position, here F2 and F5; a repeated
    // title gets a running number, so the second and third "编码" become "编码1" and "编码2". The fifth
    // column exists because a data row reaches that far, although the title row ends before it.
    QCOMPARE(sheet.columns, QStringList({"编码", "F2", "编码1", "编码2", "F5"}));
    QCOMPARE(sheet.rows.size(), 2);
    // Rows 3 and 5 are the two that hold data. Numbering them by their place in the list would
    // give 2 and 3 and send the operator to the wrong rows.
    QCOMPARE(sheet.rows.at(0).number(), 3);
    QCOMPARE(sheet.rows.at(1).number(), 5);
    // The first cell holds just blanks, but "extra" in the fifth column is enough to make the row
    // count as filled.
    QVERIFY(!sheet.rows.at(1).isBlank());
    // The index is zero-based and is looked up under the name made up for the column, not under
    // the title written in the file.
    QCOMPARE(sheet.columnIndex("编码1"), 2);

    WorkbookSheet empty;
    // A sheet with no rows is read successfully and comes back without columns; it is not treated
    // as an error.
    QVERIFY(book->readSheet(1, empty, nullptr));
    QVERIFY(empty.columns.isEmpty());
    QVERIFY(empty.rows.isEmpty());
}

void TestWorkbook::xlsReadsFixture()
{
    std::unique_ptr<Workbook> book = Workbook::open(fixture("master.xls"), nullptr);
    QVERIFY(book);
    QCOMPARE(book->sheetNames(), QStringList({"职员", "往来单位", "商品"}));
    WorkbookSheet sheet;
    QVERIFY(book->readSheet(0, sheet, nullptr));
    QCOMPARE(sheet.columns, QStringList({"工号", "姓名", "联系电话", "联系地址", "入职日期", "备注"}));
    QCOMPARE(sheet.rows.size(), 3);
    // The .xls reader keeps leading and trailing blanks just as the .xlsx reader does.
    QCOMPARE(sheet.rows.at(0).cell(1)->text(), QString("  张三 "));
    QCOMPARE(sheet.rows.at(0).cell(4)->kind(), Kind::Date);
    QCOMPARE(sheet.rows.at(0).cell(4)->text(), QString("2021-03-15"));
    // A numeric code reads back as "1002", without a decimal point, so it can be matched against
    // codes that were typed as text.
    QCOMPARE(sheet.rows.at(1).cell(0)->kind(), Kind::Number);
    QCOMPARE(sheet.rows.at(1).cell(0)->text(), QString("1002"));
    QCOMPARE(sheet.rows.at(1).cell(2)->text(), QString("88886666"));
    QCOMPARE(sheet.rows.at(1).cell(4)->text(), QString("2022-11-01 08:30:00"));
    // The sheet's own row number is expected here, not the position 2 that the row has in the
    // list.
    QCOMPARE(sheet.rows.at(2).number(), 5);
    // In the same column as the dates above, this cell holds a text. The kind belongs to the cell,
    // and one column may mix kinds.
    QCOMPARE(sheet.rows.at(2).cell(4)->kind(), Kind::Text);

    WorkbookSheet products;
    // A second sheet is read from the same open book, so reading one sheet must leave the others
    // readable.
    QVERIFY(book->readSheet(2, products, nullptr));
    QCOMPARE(products.rows.at(0).cell(5)->text(), QString("12.5"));
    QCOMPARE(products.rows.at(1).cell(1)->text(), QString("6901234567891"));
}

void TestWorkbook::formatFollowsSignature()
{
    // Both files carry the extension of the other format. If the reader were picked by name, each
    // would be handed to the one that cannot read it.
    const QString xlsx = m_dir.filePath(QStringLiteral("named-as-xls.xls"));
    QVERIFY(XlsxFixture::write(xlsx, {{QStringLiteral("S"), {{"编码"}, {"A1"}}}}));
    QCOMPARE(readFirst(xlsx).rows.at(0).cell(0)->text(), QString("A1"));

    const QString xls = m_dir.filePath(QStringLiteral("named-as-xlsx.xlsx"));
    // QFile::copy does not overwrite an existing file, so a leftover would make the copy fail.
    QFile::remove(xls);
    QVERIFY(QFile::copy(fixture("master.xls"), xls));
    QCOMPARE(readFirst(xls).columns.first(), QString("工号"));
}

void TestWorkbook::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QFile xls(fixture("master.xls"));
    // The table is built from real files read here. A QVERIFY that fails in a _data slot ends it
    // early and marks the test as failed, so a missing fixture does not pass unnoticed.
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray xlsBytes = xls.readAll();
    const QString xlsxPath = m_dir.filePath(QStringLiteral("whole.xlsx"));
    QVERIFY(XlsxFixture::write(xlsxPath, {{QStringLiteral("S"), {{"编码"}, {"A1"}}}}));
    QFile xlsx(xlsxPath);
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    const QByteArray xlsxBytes = xlsx.readAll();

    const QString encrypted = QStringLiteral("EncryptedPackage");
    // The first 512 bytes keep the signature and header of a compound file; after them come the
    // stream name that marks an encrypted workbook and filler. Names in such files are UTF-16, two
    // bytes a character, so the 16 characters of the name add 32 bytes. The refusal has to come
    // from these bytes, since there is no directory to walk.
    QByteArray ole = xlsBytes.left(512);
    ole.append(QByteArray(reinterpret_cast<const char *>(encrypted.utf16()), encrypted.size() * 2));
    ole.append(QByteArray(1024, '\0'));

    // A zip that holds no workbook, as an OpenDocument file is.
    const QString foreignPath = m_dir.filePath(QStringLiteral("foreign.zip"));
    // The archive itself is well formed, with one stored member, so the refusal can only be about
    // what it lacks.
    zipFile zip = zipOpen64(QFile::encodeName(foreignPath).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    QVERIFY(zipOpenNewFileInZip64(zip, "mimetype", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK);
    const QByteArray mime("application/vnd.oasis.opendocument.spreadsheet");
    zipWriteInFileInZip(zip, mime.constData(), unsigned(mime.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    // The file is read after zipClose, which writes the archive's directory; before that the bytes
    // on disk would be no complete zip.
    QFile foreign(foreignPath);
    QVERIFY(foreign.open(QIODevice::ReadOnly));

    QTest::newRow("empty file") << QByteArray() << Workbook::unsupportedText();
    QTest::newRow("text file") << QByteArray("编码,名称\nA1,螺丝\n") << Workbook::unsupportedText();
    // A zip keeps its directory at the end, so half a file has lost it while its first bytes still
    // tell the format. The user must hear "damaged" here and not "unsupported".
    QTest::newRow("truncated xlsx") << xlsxBytes.left(xlsxBytes.size() / 2) << Workbook::damagedText();
    // 1536 bytes are the 512-byte header and two sectors, so the signature is whole while the
    // chains point past the end.
    QTest::newRow("truncated xls") << xlsBytes.left(1536) << Workbook::damagedText();
    QTest::newRow("encrypted workbook") << ole << Workbook::encryptedText();
    // FreeXL reads past its buffers and frees what it never allocated on this
    // file, whose damage declares a range of a billion rows; the range is
    // refused before FreeXL sees it.
    QFile crashing(fixture("crashes-reader.xls"));
    QVERIFY(crashing.open(QIODevice::ReadOnly));
    QTest::newRow("xls the reader crashes on") << crashing.readAll() << Workbook::damagedText();
    // Being a zip is not enough: without a workbook inside, the file counts as a foreign format
    // and not as a damaged one.
    QTest::newRow("zip without workbook") << foreign.readAll() << Workbook::unsupportedText();
}

void TestWorkbook::refusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The row's tag becomes the name, with no extension added, so the refusal rests on the
    // content.
    const QString path = m_dir.filePath(QStringLiteral("bad-%1").arg(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The file is closed so that buffered bytes reach the disk before the reader opens it.
    file.close();
    QString error;
    // An unreadable file gives a null pointer and a filled-in error, and the exact text is
    // compared because it is what tells the user which of the three troubles it is.
    QVERIFY(!Workbook::open(path, &error));
    QCOMPARE(error, message);
}

void TestWorkbook::refusesWhatCostsTooMuch_data()
{
    // The column is a small command that the test splits at blanks: the first word picks the
    // generator, the others are its arguments. The pattern is a regular expression because a
    // packing ratio depends on the compressor.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    const QString sizeTail = "不能导入。文件可能已损坏，或不是电子表格程序保存的文件。";
    // The blanks alone are 1024 MB and the markup around them adds a few bytes; sizes are rounded
    // up to whole megabytes, so the message says 1025.
    QTest::newRow("a gigabyte of blanks in a megabyte")
        << "blanks 1024" << "^文件解压后有1025 MB，超过了导入的上限256 MB，" + sizeTail + "$";
    // 64 MB stay under the size limit of 256 MB, which leaves the packing ratio as the ground for
    // refusal. Long runs of one character pack by about a thousand, hence three or four digits.
    QTest::newRow("blanks packed a thousandfold")
        << "blanks 64" << "^文件解压后是原来的\\d{3,4}倍，超过了导入的上限100倍，" + sizeTail + "$";
    // The declared size is a harmless 4096 bytes, so the limits checked beforehand let it pass.
    // The excess shows while unpacking and is reported as damage.
    QTest::newRow("a part that unpacks to more than it declares")
        << "blanks lying" << "^" + QRegularExpression::escape(Workbook::damagedText()) + "$";
    QTest::newRow("rows beyond the cap")
        << "rows" << "^工作表“Sheet1”有200001行数据（不算标题行），超过了导入的上限200000行，不能导入。请把数据分成几个文件分批导入。$";
    // 100000 rows of 33 cells are 3300000 cells. The row count is well within its limit, so the
    // cell limit is tested by itself.
    QTest::newRow("cells beyond the cap")
        << "cells" << "^工作表“Sheet1”的数据有3300000个单元格，超过了导入的上限3200000个（200000行×16列），不能导入。";
    QTest::newRow("shared strings beyond the cap")
        << "strings" << "^文件中有3200001个不同的文字，超过了导入的上限1000000个，不能导入。";
    // The title row does not count: 65535 rows of 256 columns are 16776960 cells, where 65536 ×
    // 256 would be 16777216.
    QTest::newRow(".xls declaring the format's whole range")
        << "xls 65536 256" << "^工作表“职员”的数据有16776960个单元格，超过了导入的上限3200000个（200000行×16列），不能导入。";
    // An .xls sheet cannot have more than 65536 rows, so a declared million is damage and gets
    // that message, although 6 columns would pass the other checks on width.
    QTest::newRow(".xls declaring a million rows")
        << "xls 1048576 6" << "^" + QRegularExpression::escape(Workbook::damagedText()) + "$";
}

// Each file costs a few megabytes on disk and would cost gigabytes or
// minutes to read; it is refused, before a row is built, with the limit
// named.
void TestWorkbook::refusesWhatCostsTooMuch()
{
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    const QStringList words = file.split(u' ');
    QString path = m_dir.filePath(QTest::currentDataTag() + QString(".xlsx"));
    // A title row and no data, used where something other than the sheet has to exceed its limit.
    const QByteArray oneCell = XlsxBombs::rowsXml(0, 1);
    if (words.first() == "blanks") {
        // The shift by 20 turns megabytes into bytes. The "lying" file holds as much as the
        // largest one, 1024 MB, but declares 4096 bytes; for the other files the 0 leaves the
        // declared size alone.
        const qint64 megabytes = words.at(1) == "lying" ? 1024 : words.at(1).toLongLong();
        QVERIFY(XlsxBombs::writeBlanks(path, megabytes << 20, words.at(1) == "lying" ? 4096 : 0));
    } else if (words.first() == "rows") {
        // The generator writes the title row in addition to the rows asked for, so this is one
        // data row too many and 200002 rows in all.
        QVERIFY(XlsxBombs::write(path, XlsxBombs::rowsXml(WorkbookLimits::MaxRows + 1, 1), false));
    } else if (words.first() == "cells") {
        QVERIFY(XlsxBombs::write(path, XlsxBombs::rowsXml(100000, 33), false));
    } else if (words.first() == "strings") {
        // The sheet stays tiny, so the table of shared texts by itself has to cause the refusal.
        QVERIFY(XlsxBombs::write(path, oneCell, false, XlsxBombs::stringsXml(WorkbookLimits::MaxCells + 1)));
    } else {
        // The first sheet's DIMENSION record: rows (from 0, after) at +8,
        // columns (after) at +14.
        QFile fixtureFile(fixture("master.xls"));
        QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
        QByteArray bytes = fixtureFile.readAll();
        // The pattern is the record's type 0x0200 and its length of 14, both little-endian. The
        // length is passed explicitly because the bytes begin with a zero, at which a plain C
        // string would end. The first match belongs to the first sheet.
        const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
        QVERIFY(at > 0);
        // The four bytes of type and length are followed by the first row in four bytes, which
        // puts the end row at 8. After it come the first column at 12 and the end column at 14,
        // two bytes each. The cells in the file stay as they were; the declared range alone grows.
        qToLittleEndian<quint32>(words.at(1).toUInt(), bytes.data() + at + 8);
        qToLittleEndian<quint16>(words.at(2).toUShort(), bytes.data() + at + 14);
        path = m_dir.filePath(QTest::currentDataTag() + QString(".xls"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    // Some limits are checked when the book is opened and others when a sheet is read, and the
    // test accepts either place. What it insists on is that the reading fails and leaves no rows
    // behind.
    if (book) {
        WorkbookSheet sheet;
        QVERIFY(!book->readSheet(0, sheet, &error));
        QVERIFY(sheet.rows.isEmpty());
    }
    // The message is printed on a mismatch, since the pattern alone would not show which limit
    // answered.
    QVERIFY2(QRegularExpression(pattern).match(error).hasMatch(), qPrintable(error));
}

// A sheet of a title row and as many data rows as the cap allows is read.
void TestWorkbook::sheetAtTheCapsIsRead()
{
    const QString path = m_dir.filePath("at-the-caps.xlsx");
    // Two columns make 400000 cells, far below the cell limit, so the row limit is the one that
    // stands at its edge.
    QVERIFY(XlsxBombs::write(path, XlsxBombs::rowsXml(WorkbookLimits::MaxRows, 2)));
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.rows.size(), WorkbookLimits::MaxRows);
    // The title is row 1, so data row 200000 has the number 200001.
    QCOMPARE(sheet.rows.last().number(), WorkbookLimits::MaxRows + 1);
    QCOMPARE(sheet.columns, QStringList({"C1", "C2"}));
}

namespace {

// Defined ahead of EmptyRow because that constant is built from this one, and constants of one
// source file are initialized in the order they stand.
const QByteArray Blanks1k(1000, ' ');
// A row with nothing in it, a thousand blanks after it: parts of any size
// made of these hold no piece of more than a thousand bytes.
const QByteArray EmptyRow = "<row/>" + Blanks1k;

// 'part' with more rows, and blanks before its tail, so that it unpacks to
// exactly 'size' bytes.
XlsxBombs::Repeated sized(XlsxBombs::Repeated part, qint64 size)
{
    // The gap is closed with whole units first and the remainder in blanks. With EmptyRow, 1006
    // bytes long, a gap of 2500 bytes becomes 2 more rows (2012 bytes) and 488 blanks. 'size' must
    // not be smaller than the part already is.
    const qint64 missing = size - part.size();
    part.count += missing / part.unit.size();
    part.tail.prepend(QByteArray(missing % part.unit.size(), ' '));
    return part;
}

QByteArray sharedText(const QByteArray &text)
{
    // The text goes into the markup as it is, so callers must pass UTF-8 that needs no escaping.
    return "<si><t>" + text + "</t></si>";
}

QByteArray inlineCell(const QByteArray &text)
{
    // A complete row with a single cell and no row or cell reference. Repeated copies therefore
    // become consecutive rows, numbered by their position.
    return R"(<row><c t="inlineStr"><is><t>)" + text + "</t></is></c></row>";
}

// Both rows point at shared text 0, the first as the title and the second as data, so the table
// holds the text under test and the sheet has one row that uses it.
const QByteArray TitleAndCell = R"(<row><c t="s"><v>0</v></c></row><row><c t="s"><v>0</v></c></row>)";

} // namespace

// Every limit refuses a file just above it, and reads one just at it: a
// limit set too high or too low by a little fails here.
void TestWorkbook::limitsHoldAtTheirEdges_data()
{
    QTest::addColumn<QString>("shape");
    // The unit depends on the shape: a ratio for "ratio", bytes for "floor", "piece" and "part", a
    // number of texts for "strings", and characters for the others.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal"); // a pattern; empty: the sheet is read

    using namespace WorkbookLimits;
    const QString damaged = "不能导入。文件可能已损坏，或不是电子表格程序保存的文件。$";
    const QString split = "不能导入。请把数据分成几个文件分批导入。$";
    QTest::newRow("packed a hundredfold") << "ratio" << MaxRatio << QString();
    QTest::newRow("packed a hundred and one fold")
        << "ratio" << MaxRatio + 1 << "^文件解压后是原来的101倍，超过了导入的上限100倍，" + damaged;
    // Up to this many unpacked bytes the ratio is not held against a file, because small parts
    // full of repeated markup pack very well. The next row, one byte larger, has the same high
    // ratio and is refused for it.
    QTest::newRow("at the ratio's floor") << "floor" << RatioFloorBytes << QString();
    QTest::newRow("a byte above the ratio's floor")
        << "floor" << RatioFloorBytes + 1 << "^文件解压后是原来的\\d{3,4}倍，超过了导入的上限100倍，" + damaged;
    QTest::newRow("longest piece") << "piece" << MaxPieceBytes << QString();
    // One byte above 1024 KB is reported as 1025 KB: sizes in messages are rounded up, so the
    // number shown is above the limit it is said to exceed.
    QTest::newRow("a byte more in one piece")
        << "piece" << MaxPieceBytes + 1 << "^文件中有一段连续的内容长达1025 KB，超过了导入的上限1024 KB，" + damaged;
    // A part of 256 MB is read in the benchmark; here it would take seconds.
    QTest::newRow("a part of a byte more than 256 MB")
        << "part" << MaxPartBytes + 1 << "^文件解压后有257 MB，超过了导入的上限256 MB，" + damaged;
    // One message serves both formats and the various ways to store a text; the length is counted
    // in characters as read, whatever the file spent on them.
    const QString longCell = "^文件中有一个单元格的文字有32768个字符，超过了电子表格程序允许的上限32767个，" + damaged;
    QTest::newRow("longest shared text") << "shared cell" << MaxCellChars << QString();
    QTest::newRow("shared text a character longer") << "shared cell" << MaxCellChars + 1 << longCell;
    QTest::newRow("longest text in a cell") << "inline cell" << MaxCellChars << QString();
    QTest::newRow("text in a cell a character longer") << "inline cell" << MaxCellChars + 1 << longCell;
    // A Chinese character takes three bytes in UTF-8, so the longest text is 98301 bytes. A limit
    // that counted bytes would refuse it.
    QTest::newRow("longest Chinese text") << "chinese cell" << MaxCellChars << QString();
    QTest::newRow("Chinese text a character longer") << "chinese cell" << MaxCellChars + 1 << longCell;
    QTest::newRow("longest text with escaped line ends") << "escaped cell" << MaxCellChars << QString();
    QTest::newRow("with escaped line ends a character longer") << "escaped cell" << MaxCellChars + 1 << longCell;
    QTest::newRow("most shared texts") << "strings" << MaxStrings << QString();
    QTest::newRow("a shared text more")
        << "strings" << MaxStrings + 1 << "^文件中有1000001个不同的文字，超过了导入的上限1000000个，" + split;
    // This limit is on the sum over the table, and the texts that make it up are each within the
    // limit for one cell.
    QTest::newRow("most characters shared") << "shared text" << MaxTextChars << QString();
    QTest::newRow("a character more shared")
        << "shared text" << MaxTextChars + 1 << "^文件中的文字共有16777217个字符，超过了导入的上限16777216个，" + split;
    // The characters here stand inside the cells and not in the shared table, so a different count
    // and a message naming the sheet are tested.
    QTest::newRow("most characters in a sheet") << "sheet text" << MaxTextChars << QString();
    QTest::newRow("a character more in a sheet")
        << "sheet text" << MaxTextChars + 1
        << "^工作表“Sheet1”中的文字共有16777217个字符，超过了导入的上限16777216个，" + split;
    QTest::newRow("longest text in an .xls cell") << "xls cell" << MaxCellChars << QString();
    QTest::newRow("an .xls cell a character longer") << "xls cell" << MaxCellChars + 1 << longCell;
    QTest::newRow("most characters in an .xls sheet") << "xls text" << MaxTextChars << QString();
    QTest::newRow("a character more in an .xls sheet")
        << "xls text" << MaxTextChars + 1 << "^工作表“表”中的文字共有16777217个字符，超过了导入的上限16777216个，" + split;
}

void TestWorkbook::limitsHoldAtTheirEdges()
{
    QFETCH(QString, shape);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    using XlsxBombs::Repeated;
    QString path = m_dir.filePath(QStringLiteral("edge.xlsx"));
    bool written = false;
    // 'size' characters in texts of at most a cell's length each.
    const auto texts = [&](const auto &make) {
        // 16777216 characters give 512 full texts of 32767 and leave 512 characters over; with one
        // character more 513 are left. The lambda returns just the unit and the number of repeats,
        // and the caller adds the remainder to the tail.
        const qint64 full = size / WorkbookLimits::MaxCellChars;
        const QByteArray longest(WorkbookLimits::MaxCellChars, 'a');
        return std::pair{make(longest), full} ;
    };
    if (shape == "ratio") {
        // 'size' is the wanted packing ratio here. The rows of blanks are cheap to write and hold
        // nothing that another limit would count.
        written = XlsxBombs::write(path, XlsxBombs::sheet(EmptyRow, 2048, int(size)));
    } else if (shape == "floor") {
        written = XlsxBombs::write(path, sized(XlsxBombs::sheet(EmptyRow, 1000), size));
    } else if (shape == "piece") {
        // The unit is a single blank, repeated 'size' times with no tag in between, which makes
        // one unbroken piece. The ratio of 50 keeps the file under the limit of 100, so the length
        // of the piece decides.
        written = XlsxBombs::write(path, XlsxBombs::sheet(" ", size, 50));
    } else if (shape == "part") {
        // What the file below declares, less a byte, may be unpacked.
        QVERIFY(WorkbookLimits::partRefusal(size / WorkbookLimits::MaxRatio, size - 1).isEmpty());
        // One row fewer than would fit leaves space for the head and tail of the part, and sized()
        // then fills up to the exact byte. A ratio of 99 stays just inside the limit, so the
        // refusal must be about the size.
        written = XlsxBombs::write(path, sized(XlsxBombs::sheet(EmptyRow, size / EmptyRow.size() - 1, 99), size));
    } else if (shape == "shared cell") {
        written = XlsxBombs::write(path, XlsxBombs::sheet(TitleAndCell, 1),
                                   XlsxBombs::strings(sharedText(QByteArray(size, 'a')), 1));
    } else if (shape == "inline cell") {
        // The unit is repeated twice because the first row is taken as the titles and the second
        // gives a data row.
        written = XlsxBombs::write(path, XlsxBombs::sheet(inlineCell(QByteArray(size, 'a')), 2));
    } else if (shape == "chinese cell") {
        written = XlsxBombs::write(path, XlsxBombs::sheet(TitleAndCell, 1),
                                   XlsxBombs::strings(sharedText(QString(size, QChar(0x4E2D)).toUtf8()), 1));
    } else if (shape == "escaped cell") {
        // Each "_x000D_" is one character once read.
        const QByteArray line = QByteArray(93, 'a') + "_x000D_";
        // For 32767 characters there are 348 lines, 32712 characters, and 55 letters to fill up.
        // Written out that is 34855 bytes, so a reader that counted before resolving the escapes
        // would refuse the text at its edge.
        const qint64 lines = size / 94;
        const QByteArray text = line.repeated(lines) + QByteArray(size - lines * 94, 'a');
        written = XlsxBombs::write(path, XlsxBombs::sheet(TitleAndCell, 1), XlsxBombs::strings(sharedText(text), 1));
    } else if (shape == "strings") {
        // The entries are all the same "a": the limit counts the entries of the table and not how
        // many of them differ.
        written = XlsxBombs::write(path, XlsxBombs::sheet(TitleAndCell, 1), XlsxBombs::strings(sharedText("a"), size, 50));
    } else if (shape == "shared text") {
        const auto [unit, full] = texts(sharedText);
        Repeated strings = XlsxBombs::strings(unit, full, 50);
        // The remainder from the division becomes a last, shorter text, so the sum is exact to the
        // character.
        strings.tail.prepend(sharedText(QByteArray(size - full * WorkbookLimits::MaxCellChars, 'a')));
        written = XlsxBombs::write(path, XlsxBombs::sheet(TitleAndCell, 1), strings);
    } else if (shape == "sheet text") {
        // The first of these rows becomes the title row, and its text counts towards the sheet's
        // total like the rest.
        const auto [unit, full] = texts(inlineCell);
        Repeated part = XlsxBombs::sheet(unit, full, 50);
        part.tail.prepend(inlineCell(QByteArray(size - full * WorkbookLimits::MaxCellChars, 'a')));
        written = XlsxBombs::write(path, part);
    } else {
        // .xls: a title, then one formula's text, or texts down one column.
        // (FreeXL reads texts of the shared table whole up to about 4,000
        // characters; a formula's text is read here.)
        QList<XlsFixture::Cell> cells{XlsFixture::text(0, 0, QStringLiteral("名称"))};
        if (shape == "xls cell") {
            cells.append(XlsFixture::formula(1, 0, QString(size, QChar(u'a'))));
        } else {
            // The two characters of the title "名称" are part of the sheet's total, so the data
            // below gets two fewer.
            qint64 left = size - 2;
            // 16777214 characters in texts of 4000 give 4194 full rows and one of 1214, far fewer
            // rows than an .xls sheet may have.
            for (int row = 1; left > 0; ++row) {
                const qint64 n = std::min<qint64>(left, 4000);
                // The remainder by ten keeps the number to one digit, so repeating it n times
                // gives exactly n characters; a row number of two digits would double the length.
                cells.append(XlsFixture::text(row, 0, QString::number(row % 10).repeated(n)));
                left -= n;
            }
        }
        path = m_dir.filePath(QStringLiteral("edge.xls"));
        written = XlsFixture::write(path, {{QStringLiteral("表"), cells}});
    }
    QVERIFY(written);

    QString error;
    WorkbookSheet sheet;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    // A refusal may come from opening or from reading, and both put their reason in the same
    // string. The null check comes first because a refused file has no book to ask.
    const bool read = book && book->readSheet(0, sheet, &error);
    if (refusal.isEmpty()) {
        QVERIFY2(read, qPrintable(error));
    } else {
        // A file one step above the edge must fail, and for the expected reason. Matching the text
        // keeps a refusal by some other limit from passing as this one.
        QVERIFY(!read);
        QVERIFY2(QRegularExpression(refusal).match(error).hasMatch(), qPrintable(error));
    }
}

// Rows and cells are counted as the import sees them: the title row is no
// data row, and its cells are not counted against the data's cap.
void TestWorkbook::dataRowsAndCellsAreCounted()
{
    using namespace WorkbookLimits;
    // 16 cells to a row, so the largest number of rows gives the largest number of cells as well:
    // 200000 × 16 = 3200000. The cells have no references, and the measure has to count them by
    // their tags.
    const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(ImportColumns) + "</row>";
    XlsxParts::SheetMeasure measure;
    const QByteArray head = R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>编码</t></is></c></row>)";
    // The part is given in pieces, as it is while unpacking, so the measure must keep its state
    // between calls to feed().
    measure.feed(head.constData(), head.size());
    const QByteArray block = row.repeated(1000);
    // 200 blocks of 1000 rows reach the limit with one block in memory instead of the whole part.
    for (int i = 0; i < MaxRows / 1000; ++i)
        measure.feed(block.constData(), block.size());
    // 200001 row tags have been fed by now, and the title's is the one not counted.
    QCOMPARE(measure.dataRows(), qint64(MaxRows));
    QCOMPARE(measure.dataCells(), MaxCells);
    // At the edge of both limits at once the sheet is still accepted, which shows in an empty
    // refusal text.
    QVERIFY(sheetRefusal("S", measure.dataRows(), measure.dataCells()).isEmpty());

    // One more row with one cell exceeds both limits, and the closing tags end the part.
    const QByteArray more = "<row><c><v>1</v></c></row></sheetData></worksheet>";
    measure.feed(more.constData(), more.size());
    QCOMPARE(measure.dataRows(), qint64(MaxRows) + 1);
    // The allowed number of rows is passed instead of the measured 200001, so that the row limit
    // stays quiet and the message about cells can be checked.
    QCOMPARE(sheetRefusal("S", MaxRows, measure.dataCells()),
             QString("工作表“S”的数据有3200001个单元格，超过了导入的上限3200000个（200000行×16列），不能导入。"
                     "请删去不需要导入的行和列，或把数据分成几个文件分批导入。"));
    // The cell's own text and the title's count; tags and the numbers' digits
    // in <v> count as written.
    QCOMPARE(measure.textCharacters(), qint64(2) + MaxCells + 1);
}

// A part may declare entities in a document type, each reference to which
// a parser replaces with the entity's text: a few bytes that read as
// megabytes. Spreadsheet programs write no document type; a sheet or the
// shared texts with one are refused as damaged, even when its entities are
// short (the counts take a reference for one character).
void TestWorkbook::declaredEntitiesAreRefused_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<bool>("sheet");
    // The entity stands for 4000 characters and is referred to 1000 times by three bytes each:
    // 3000 bytes of text would become 4000000 characters.
    const QByteArray doctype = R"(<!DOCTYPE x [<!ENTITY a ")" + QByteArray(4000, 'x') + R"(">]>)";
    const QByteArray refs = QByteArray("&a;").repeated(1000);
    QTest::newRow("in the sheet")
        << doctype + R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>)" + refs + "</t></is></c></row></sheetData></worksheet>"
        << true;
    QTest::newRow("in the shared texts") << doctype + "<sst><si><t>" + refs + "</t></si></sst>" << false;
    // The entity's text is three characters, as long as "&a;" itself, so nothing grows. The sheet
    // must be refused for having the declaration, and not for its size.
    QTest::newRow("an entity no longer than its reference")
        << QByteArray(R"(<!DOCTYPE x [<!ENTITY a "xyz">]><worksheet><sheetData><row><c t="inlineStr"><is><t>&a;</t></is></c></row></sheetData></worksheet>)")
        << true;
}

void TestWorkbook::declaredEntitiesAreRefused()
{
    QFETCH(QByteArray, part);
    QFETCH(bool, sheet);
    const QString path = m_dir.filePath(QStringLiteral("entities.xlsx"));
    // Used when the shared texts carry the entities: the cell refers to text 0, so reading the
    // sheet needs the table.
    const QByteArray cell = R"(<worksheet><sheetData><row><c t="s"><v>0</v></c></row></sheetData></worksheet>)";
    QVERIFY(XlsxBombs::write(path, sheet ? part : cell, true, sheet ? QByteArray() : part));
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    // Opening succeeds for both places, and the refusal comes when the sheet is read.
    QVERIFY2(book, qPrintable(error));
    WorkbookSheet read;
    QVERIFY(!book->readSheet(0, read, &error));
    QCOMPARE(error, Workbook::damagedText());
}

// The values of an .xls cell, formulas by the result the spreadsheet
// program cached when it saved the file, as the .xlsx reader gives them.
void TestWorkbook::xlsCellValues_data()
{
    using XlsFixture::Cell;
    // Kinds travel as int because a column of the table needs a type that Qt's meta type system
    // knows. 'number' also carries truth values and error codes, and the kind decides whether it
    // or 'text' goes into the cell.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("xf");
    QTest::addColumn<int>("expectedKind");
    QTest::addColumn<QString>("expected");

    const int Number = int(Kind::Number), Text = int(Kind::Text), Date = int(Kind::Date), Empty = int(Kind::Empty);
    const int general = XlsFixture::GeneralXf;
    QTest::newRow("price by formula") << int(Cell::Kind::FormulaNumber) << 12.0 << "" << general << Number << "12";
    QTest::newRow("note by formula") << int(Cell::Kind::FormulaText) << 0.0 << "公式价-备注" << general << Text << "公式价-备注";
    QTest::newRow("code by formula") << int(Cell::Kind::FormulaText) << 0.0 << "08002" << general << Text << "08002";
    // 12000 characters are more than a single .xls record can hold, so the cached text is spread
    // over several and has to be put together again.
    QTest::newRow("long text by formula")
        << int(Cell::Kind::FormulaText) << 0.0 << QString("长文本").repeated(4000) << general << Text << QString("长文本").repeated(4000);
    // A truth value comes back as a text, "TRUE" or "FALSE", and not as the number 1 or 0 that the
    // file holds.
    QTest::newRow("truth by formula") << int(Cell::Kind::FormulaBoolean) << 1.0 << "" << general << Text << "TRUE";
    QTest::newRow("falsehood by formula") << int(Cell::Kind::FormulaBoolean) << 0.0 << "" << general << Text << "FALSE";
    // An error cell is read as the text the spreadsheet shows: code 42 is "#N/A" and code 7 below
    // is "#DIV/0!".
    QTest::newRow("error by formula") << int(Cell::Kind::FormulaError) << 42.0 << "" << general << Text << "#N/A";
    QTest::newRow("division by zero") << int(Cell::Kind::FormulaError) << 7.0 << "" << general << Text << "#DIV/0!";
    // A formula whose result is an empty text counts as no cell at all; the test then expects an
    // empty optional.
    QTest::newRow("empty text by formula") << int(Cell::Kind::FormulaEmpty) << 0.0 << "" << general << Empty << "";
    // The cached result is a plain number, and the cell format makes it a date: day 45292 is
    // 2024-01-01. The next row adds half a day, which is noon.
    QTest::newRow("date by formula") << int(Cell::Kind::FormulaNumber) << 45292.0 << "" << XlsFixture::DateXf << Date
                                     << "2024-01-01";
    QTest::newRow("moment by formula") << int(Cell::Kind::FormulaNumber) << 45292.5 << "" << XlsFixture::MomentXf
                                       << Date << "2024-01-01 12:00:00";
    QTest::newRow("account number") << int(Cell::Kind::Number) << 6222021234567891.0 << "" << general << Number
                                     << "6222021234567891";
    QTest::newRow("truth") << int(Cell::Kind::Boolean) << 1.0 << "" << general << Text << "TRUE";
}

void TestWorkbook::xlsCellValues()
{
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(int, xf);
    QFETCH(int, expectedKind);
    QFETCH(QString, expected);
    // Row 1, column 2, counted from zero: the third cell of the first data row. The cells beside
    // it keep the row alive in the case where this one reads as empty.
    XlsFixture::Cell cell{1, 2, XlsFixture::Cell::Kind(kind), number, text, xf};
    const QString path = m_dir.filePath(QStringLiteral("values.xls"));
    QVERIFY(XlsFixture::write(path, {{QStringLiteral("商品"),
                                      {XlsFixture::text(0, 0, "编码"), XlsFixture::text(0, 1, "名称"),
                                       XlsFixture::text(0, 2, "值"), XlsFixture::text(1, 0, "SP001"),
                                       XlsFixture::text(1, 1, "螺丝"), cell}}}));
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.columns, QStringList({"编码", "名称", "值"}));
    QCOMPARE(sheet.rows.size(), 1);
    const std::optional<WorkbookCell> read = sheet.rows.at(0).cell(2);
    if (Kind(expectedKind) == Kind::Empty) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QCOMPARE(int(read->kind()), expectedKind);
    QCOMPARE(read->text(), expected);
    // The number is compared just for number cells. A date is built from a number too, but its
    // value is checked through its text.
    if (read->kind() == Kind::Number)
        QCOMPARE(read->number(), number);
}

// A formula whose cached text the file lacks has no value to import: the
// sheet is refused with the cell named, never read as empty.
void TestWorkbook::xlsFormulaWithoutItsValueIsRefused()
{
    const QString path = m_dir.filePath(QStringLiteral("lost.xls"));
    // The formula in B2 has its text and the one in B3 has lost it, so a reader that refuses
    // formulas in general would name the wrong cell.
    QVERIFY(XlsFixture::write(path, {{QStringLiteral("商品"),
                                      {XlsFixture::text(0, 0, "编码"), XlsFixture::text(0, 1, "备注"),
                                       XlsFixture::text(1, 0, "SP001"), XlsFixture::formula(1, 1, "有"),
                                       XlsFixture::text(2, 0, "SP002"),
                                       XlsFixture::formula(XlsFixture::Cell::Kind::FormulaLostText, 2, 1)}}}));
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    QVERIFY2(book, qPrintable(error));
    WorkbookSheet sheet;
    QVERIFY(!book->readSheet(0, sheet, &error));
    // Row 2 and column 1, counted from zero, are B3 in the notation of the spreadsheet: rows count
    // from one there.
    QCOMPARE(error, Workbook::unreadableCellText(QStringLiteral("商品"), QStringLiteral("B3")));
    // The comparison above builds its text with the same function as the reader, so it would still
    // hold if that function dropped the reference. This check ties the message to the cell.
    QVERIFY(error.contains("B3"));
}

// A compound file whose chains run in a circle or beyond the file is
// refused as damaged at once; one whose allocation table is indexed through
// chained sectors, as large files are, is read.
void TestWorkbook::xlsDamagedChains_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("read");
    QTest::newRow("index sector pointing back to itself") << "difat self" << false;
    QTest::newRow("index chain returning to a sector") << "difat loop" << false;
    QTest::newRow("allocation table larger than the file") << "fat count" << false;
    QTest::newRow("directory chain in a circle") << "directory loop" << false;
    QTest::newRow("workbook chain in a circle") << "stream loop" << false;
    QTest::newRow("table indexed through a chained sector") << "" << true;
}

void TestWorkbook::xlsDamagedChains()
{
    QFETCH(QString, damage);
    QFETCH(bool, read);
    const QByteArray stream = XlsFixture::workbookStream(
        {{QStringLiteral("职员"), {XlsFixture::text(0, 0, "工号"), XlsFixture::text(1, 0, "E001")}}});
    // The header has space for the numbers of 109 table sectors, so asking for 110 forces the list
    // to go on in an index sector. The damaged files start from one table sector and are altered
    // below.
    QByteArray file = XlsFixture::compoundFile(stream, damage.isEmpty() ? 110 : 1);
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    const auto set = [&](qsizetype at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    // The header takes the first 512 bytes, so sector 0 starts at 512 and sector s at (s + 1) ×
    // 512.
    const auto sectorAt = [](quint32 s) { return (qsizetype(s) + 1) * 512; };
    // 0x4C is the first entry of the header's list of allocation table sectors, and 0x30 names the
    // first sector of the directory. Both are read back from the file so that the damage lands
    // wherever the generator placed them.
    const quint32 firstFat = u32(0x4C);
    // The loops further down overwrite entries of the allocation table, four bytes for a sector.
    // The directory's entry is made to name itself; for the workbook, the entry of the sector
    // before the directory is led back to sector 0, which closes the stream's chain into a ring.
    const quint32 directory = u32(0x30);
    if (damage.startsWith("difat")) {
        // A megabyte of sectors, the last an index sector whose entries all
        // name the real table sector and whose link names itself.
        const bool self = damage == "difat self";
        file.append(QByteArray((1 << 20) - file.size(), '\0'));
        // One megabyte is 2048 blocks of 512 bytes. The header is one of them, so sectors run from
        // 0 to 2046, and the last one is 2048 − 2 = 2046.
        const quint32 last = quint32(file.size() / 512 - 2);
        // The number of index sectors the header declares: as many as the last sector's number in
        // one case, two in the other. Two is enough to come back once to the same sector. The
        // table count at 0x2C is made to agree, 109 in the header and 127 for each index sector,
        // so it does not contradict the chain.
        const quint32 hops = self ? last : 2;
        set(0x2C, 109 + 127 * hops);
        set(0x44, last);
        set(0x48, hops);
        // The listed sectors are real ones, the true table over and over, so the entries
        // themselves lie within the file and the fault is in the chain.
        for (int i = 0; i < 109; ++i)
            set(0x4C + 4 * i, firstFat);
        // An index sector has 128 numbers of four bytes: 127 name table sectors and the last is
        // the link to the next index sector, set below to the sector itself.
        for (int i = 0; i < 127; ++i)
            set(sectorAt(last) + 4 * i, firstFat);
        set(sectorAt(last) + 4 * 127, last);
    } else if (damage == "fat count") {
        set(0x2C, quint32(file.size() / 512) + 1);
    } else if (damage == "directory loop") {
        set(sectorAt(firstFat) + 4 * directory, directory);
    } else if (damage == "stream loop") {
        set(sectorAt(firstFat) + 4 * (directory - 1), 0);
    }
    const QString path = m_dir.filePath(QStringLiteral("chain.xls"));
    QVERIFY(XlsFixture::writeFile(path, file));
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    if (!read) {
        // A damaged chain is noticed on opening, before there is a sheet to ask for.
        QVERIFY(!book);
        QCOMPARE(error, Workbook::damagedText());
        return;
    }
    QVERIFY2(book, qPrintable(error));
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.columns, QStringList({"工号"}));
    QCOMPARE(sheet.rows.at(0).cell(0)->text(), QString("E001"));
}

// Numbers typed in a cell, such as account numbers of 16 digits, come back
// with every digit from both formats, never in exponent form.
void TestWorkbook::longNumbersKeepTheirDigits_data()
{
    QTest::addColumn<bool>("xls");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // One set of values runs through both formats, so the readers cannot drift apart in how they
    // write numbers.
    for (const bool xls : {false, true}) {
        const char *format = xls ? ".xls " : ".xlsx ";
        QTest::addRow("%saccount number", format) << xls << 6222021234567891.0 << "6222021234567891";
        // Up to 2^53 a double holds integers without gaps; this is the edge of that range.
        QTest::addRow("%s2^53", format) << xls << 9007199254740992.0 << "9007199254740992";
        QTest::addRow("%snegative", format) << xls << -6222021234567891.0 << "-6222021234567891";
        // Far beyond the exact range the text is still written out in full, 21 digits, and not as
        // 1e+20.
        QTest::addRow("%sbeyond 2^53", format) << xls << 1e20 << "100000000000000000000";
        // Qt's default form turns to an exponent below 0.0001 and would give 1e-06.
        QTest::addRow("%ssmall", format) << xls << 0.000001 << "0.000001";
        QTest::addRow("%ssixteen digits", format) << xls << 1234567.891234567 << "1234567.891234567";
    }
}

void TestWorkbook::longNumbersKeepTheirDigits()
{
    QFETCH(bool, xls);
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(xls ? QStringLiteral("number.xls") : QStringLiteral("number.xlsx"));
    if (xls)
        QVERIFY(XlsFixture::write(path, {{QStringLiteral("往来单位"),
                                          {XlsFixture::text(0, 0, "帐号"), XlsFixture::number(1, 0, value)}}}));
    else
        QVERIFY(XlsxFixture::write(path, {{QStringLiteral("往来单位"), {{"帐号"}, {value}}}}));
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.rows.size(), 1);
    QCOMPARE(sheet.rows.at(0).cell(0)->kind(), Kind::Number);
    QCOMPARE(sheet.rows.at(0).cell(0)->number(), value);
    // The text is the stricter check of the two: QCOMPARE takes doubles that differ slightly as
    // equal, while a single wrong digit fails here.
    QCOMPARE(sheet.rows.at(0).cell(0)->text(), text);
}

// The .xls helper keeps to the caps; a stream that holds more rows than
// they allow did not come from it whole, and is not taken.
void TestWorkbook::helperStreamBeyondTheCapsIsDamaged()
{
    // Writes by hand what the helper sends: the opening values and the sheet's name, a title row
    // with one text, then 'rows' rows with one number, and −1 to end the rows. QDataStream writes
    // no types along with the values, so the width and order of each field must match what the
    // reader takes.
    const auto stream = [](int rows) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(0x56584c53) << qint32(2) << QString() << qint32(1) << QString("职员");
        out << qint32(1) << qint32(1) << qint32(0) << quint8(Kind::Text) << QString("工号");
        // The title is row 1, so the data begins with row 2.
        for (int r = 0; r < rows; ++r)
            out << qint32(r + 2) << qint32(1) << qint32(0) << quint8(Kind::Number) << double(r);
        out << qint32(-1) << QString();
        return bytes;
    };
    QString error;
    // The stream is given to the reader directly, without starting the helper process, so the test
    // can send what the helper would not.
    std::unique_ptr<Workbook> book = XlsProcessWorkbook::fromStream(stream(WorkbookLimits::MaxRows), &error);
    QVERIFY2(book, qPrintable(error));
    WorkbookSheet sheet;
    QVERIFY(book->readSheet(0, sheet, &error));
    QCOMPARE(sheet.rows.size(), WorkbookLimits::MaxRows);
    // One row more and no book is returned, not one cut down to the allowed rows.
    QVERIFY(!XlsProcessWorkbook::fromStream(stream(WorkbookLimits::MaxRows + 1), &error));
    QCOMPARE(error, Workbook::damagedText());
}

void TestWorkbook::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isDate");
    // The built-in formats are known by their number alone, so the code is empty for them. The
    // custom ones further down have to be told by their code.
    QTest::newRow("built-in date") << 14 << QString() << true;
    QTest::newRow("built-in East Asian date") << 57 << QString() << true;
    QTest::newRow("built-in number") << 2 << QString() << false;
    QTest::newRow("custom date") << 164 << "yyyy/m/d" << true;
    // The Chinese characters are quoted and pass as plain text; the y, m and d outside the quotes
    // make it a date.
    QTest::newRow("Chinese date") << 165 << "yyyy\"年\"m\"月\"d\"日\"" << true;
    // Brackets around a letter of time mean elapsed time, so the format is one of moments. The
    // next row has brackets too, but with a colour in them, and the "d" of "Red" must not be taken
    // for a day.
    QTest::newRow("elapsed hours") << 166 << "[h]:mm" << true;
    QTest::newRow("coloured number") << 167 << "#,##0.00_);[Red](#,##0.00)" << false;
    // The "s" in the quoted " pcs" would mean seconds if quotes were not skipped.
    QTest::newRow("quoted letters") << 168 << "0\" pcs\"" << false;
    QTest::newRow("general") << 169 << "General" << false;
}

void TestWorkbook::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, isDate);
    QCOMPARE(XlsxFormats::isDateFormat(id, code), isDate);
}

void TestWorkbook::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("first day") << 1.0 << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    // The spreadsheet's calendar has a 29 February 1900 that did not exist, and it takes serial
    // 60. Day 59 is 28 February and day 61 is 1 March, so the count shifts by one between them.
    QTest::newRow("before the false leap day") << 59.0 << false << QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC);
    QTest::newRow("after it") << 61.0 << false << QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC);
    // The part after the point is a share of the day: 0.5 gives 12:00.
    QTest::newRow("recent") << 44197.5 << false << QDateTime(QDate(2021, 1, 1), QTime(12, 0), Qt::UTC);
    // In the 1904 system the count begins with 0, so zero is a valid day there.
    QTest::newRow("1904 system") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
}

void TestWorkbook::serialDates()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QDateTime, expected);
    bool hasTime = false;
    const std::optional<QDateTime> moment = XlsxFormats::fromSerial(serial, date1904, &hasTime);
    QVERIFY(moment);
    QCOMPARE(*moment, expected);
    // What hasTime should be is derived from the expected moment: anything but midnight has a
    // time.
    QCOMPARE(hasTime, expected.time() != QTime(0, 0));
    // A serial before the calendar's start gives no moment at all instead of a date in the
    // nineteenth century.
    QVERIFY(!XlsxFormats::fromSerial(-1, false, &hasTime));
}

void TestWorkbook::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("code") << 1001.0 << "1001";
    QTest::newRow("bar code") << 6901234567890.0 << "6901234567890";
    QTest::newRow("decimal") << 12.5 << "12.5";
    // The sum is not exactly 0.3, and 16 digits would print it as if it were. The text must lead
    // back to the same double, so the 17th digit is written.
    QTest::newRow("decimal that reads back only with 17 digits") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -12.25 << "-12.25";
    QTest::newRow("account number") << 6222021234567891.0 << "6222021234567891";
    QTest::newRow("largest exact integer") << 9007199254740992.0 << "9007199254740992";
    // Doubles of this size lie 16 apart, and the one nearest to ...678 is ...680. The text shows
    // the value held and not the digits once typed.
    QTest::newRow("integer beyond the exact ones") << 123456789012345678.0 << "123456789012345680";
    QTest::newRow("large") << 1.5e22 << "15000000000000000000000";
    QTest::newRow("small") << 1e-7 << "0.0000001";
    // The sign of a negative zero is dropped, so it reads like an ordinary zero.
    QTest::newRow("negative zero") << -0.0 << "0";
}

void TestWorkbook::numberTexts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(WorkbookText::numberText(value), text);
}

QString TestWorkbook::writeSheetPart(const QString &name, const QByteArray &sheetXml)
{
    // The smallest package that opens: the relationships lead from the root to the workbook and
    // from there to the sheet, the shared texts and the styles. Targets are relative to the folder
    // of the part they belong to, so "worksheets/sheet1.xml" lies under "xl/".
    const QList<QPair<const char *, QByteArray>> parts{
        {"[Content_Types].xml", R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"_rels/.rels",
         R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/sharedStrings.xml", "<sst><si><t>编码</t></si><si><t>名称</t></si></sst>"},
        {"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    const QString path = m_dir.filePath(name + QStringLiteral(".xlsx"));
    QFile::remove(path);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    // The empty path given back here makes the caller's attempt to open the book fail.
    if (!zip)
        return {};
    for (const auto &[member, content] : parts) {
        zipOpenNewFileInZip64(zip, member, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's directory, and until then the file cannot be read as a zip.
    zipClose(zip, nullptr);
    return path;
}

// Worksheet parts of many shapes read the same whether the quick scanner
// takes them on or leaves them to the stream reader, which a comment after
// the root's start tag makes it do.
void TestWorkbook::sheetPartsReadAlike_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows"); // -1: the sheet cannot be read

    // The start of the part as spreadsheet programs write it, with their usual namespaces. It ends
    // with the root's start tag, so the rows in the bodies stand right under the root and both
    // readers must find them there.
    const QByteArray root = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            "\r\n"
                            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                            R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                            R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" mc:Ignorable="x14ac">)";
    // Two titles from the shared table and one inline, so the bodies that follow have three named
    // columns; cells beyond those extend the sheet.
    const QByteArray titles = R"(<row r="1" spans="1:3" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>0</v></c>)"
                              R"(<c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>备注</t></is></c></row>)";

    // The expected count leaves out the title row. The last cell uses shared text 1, and the first
    // has format 1, which makes 45292 a date.
    QTest::newRow("as the usual writers write") << root
        << titles + R"(<row r="2"><c r="A2" s="1"><v>45292</v></c><c r="B2"><v>12.5</v></c><c r="C2" t="s"><v>1</v></c></row>)"
        << 1;
    // XML turns \r\n and a lone \r into \n, but a carriage return written as &#13; or as _x000D_
    // is meant to stay. A scanner that takes the bytes as they are has to follow the same rules as
    // a full parser.
    QTest::newRow("entities and line ends") << root
        << titles + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>a\r\nb_x000D_c\rd</v></c>"
                    "<c r=\"B2\" t=\"inlineStr\"><is><t>&lt;&amp;&gt;&quot;&apos;&#x4E2D;&#20013;&#13;</t></is></c></row>"
        << 1;
    QTest::newRow("rich text") << root
        << titles + R"(<row r="2"><c r="A2" t="inlineStr"><is><r><rPr><b/></rPr><t>甲</t></r><rPh sb="0" eb="1"><t>jia</t></rPh>)"
                    R"(<r><t xml:space="preserve"> 乙 </t></r><t/></is></c><c r="B2" t="inlineStr"><is/></c></row>)"
        << 1;
    // Rows and cells without references take the place after the one before them. The row after
    // number 4 is thus row 5, and the empty row leaves nothing, so two rows remain.
    QTest::newRow("short forms and missing references") << root
        << titles + R"(<row/><row r="4"><c/><c t="s"><v>1</v></c><c><v/></c><c r="E4"><v>7</v></c></row><row><c><v>8</v></c></row>)"
        << 2;
    // Many spellings of a number, among them blanks around it, leading zeros, an exponent and an
    // empty value. A shortcut for plain digits must give the same double and text as the general
    // conversion, or leave the value to it.
    QTest::newRow("number forms") << root
        << titles + R"(<row r="2"><c r="A2"><v> 12 </v></c><c r="B2"><v>1E3</v></c><c r="C2"><v>-0</v></c><c r="D2"><v>007</v></c>)"
                    R"(<c r="E2"><v>12.50</v></c><c r="F2"><v>0.1</v></c><c r="G2"><v>-12</v></c><c r="H2"><v>123456789012345678</v></c>)"
                    R"(<c r="I2"><v>0.0001</v></c><c r="J2"><v>0.00001</v></c><c r="K2"><v>-0.5</v></c><c r="L2"><v></v></c>)"
                    R"(<c r="M2"><v>123456789.123456</v></c><c r="N2"><v>12345678901234.5</v></c><c r="O2"><v>1234567890123456</v></c>)"
                    R"(<c r="P2"><v>0.30000000000000004</v></c><c r="Q2"><v>100.250</v></c><c r="R2"><v>00.5</v></c></row>)"
        << 1;
    QTest::newRow("plus sign") << root << titles + R"(<row r="2"><c r="A2"><v>+5</v></c></row>)" << 1;
    QTest::newRow("no integer digits") << root << titles + R"(<row r="2"><c r="A2"><v>.5</v></c></row>)" << 1;
    // The value is too small for a double. Both readers must refuse the sheet and not quietly
    // import a zero.
    QTest::newRow("below the smallest number") << root << titles + R"(<row r="2"><c r="A2"><v>1e-400</v></c></row>)" << -1;
    QTest::newRow("kinds, formulas and repeated values") << root
        << titles + R"(<row r="2"><c r="A2"><v>1</v><v>2</v></c><c r="B2"><f>SUM(A2)</f><v>3</v></c><c r="C2" t="b"><v>1</v></c>)"
                    R"(<c r="D2" t="d"><v>2024-01-02T03:04:05</v></c><c r="E2" t="e"><v>#N/A</v></c><c r="F2"><v>1<x>2</x>3</v></c>)"
                    R"(<c r="G2" s="1"><v>45292.5</v></c></row>)"
        << 1;
    QTest::newRow("text between elements") << root
        << titles + "<row r=\"2\">\n  <c r=\"A2\">text<v>5</v>more</c>\n</row>\n" << 1;
    // Other valid ways to begin a part: a byte order mark, single quotes, a lower-case encoding
    // name and a root without namespaces.
    QTest::newRow("byte order mark, single quotes")
        << QByteArray("\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><worksheet>")
        << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2"><v>1</v></c></row>)") << 1;
    // The table has two texts, so index 9 names none. The sheet is refused, since an empty cell in
    // its place would lose data without a word.
    QTest::newRow("shared string out of range") << root << titles + R"(<row r="2"><c r="A2" t="s"><v>9</v></c></row>)" << -1;
    QTest::newRow("row number 0") << root << titles + R"(<row r="0"><c r="A2"><v>1</v></c></row>)" << -1;
    // From here on the parts break the rules of XML itself. The quick scanner must not be more
    // lenient than the stream reader, or a file would be accepted or refused depending on who
    // reads it.
    QTest::newRow("undeclared prefix") << root << titles + R"(<row r="2" q:x="1"><c r="A2"><v>1</v></c></row>)" << -1;
    QTest::newRow("repeated attribute") << root << titles + R"(<row r="2"><c r="A2" r="B2"><v>1</v></c></row>)" << -1;
    QTest::newRow("mismatched tags") << root << titles + R"(<row r="2"><c r="A2"><v>1</c></v></row>)" << -1;
    // XML knows five named entities by itself, and &nbsp; is not among them.
    QTest::newRow("unknown entity") << root << titles + R"(<row r="2"><c r="A2" t="str"><v>&nbsp;</v></c></row>)" << -1;
    QTest::newRow("control character") << root << titles + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>a\x01</v></c></row>" << -1;
    // E4 B8 are the first two bytes of a character that takes three.
    QTest::newRow("broken UTF-8") << root << titles + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>\xE4\xB8</v></c></row>" << -1;
}

void TestWorkbook::sheetPartsReadAlike()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    const QByteArray tail = "</worksheet>";

    struct Outcome
    {
        bool read = false;
        WorkbookSheet sheet;
    };
    // A failed opening and a failed reading both count as not read, since the test cares whether
    // the two ways agree and not where they stop.
    auto readPart = [&](const QString &name, const QByteArray &xml) {
        Outcome out;
        const QString path = writeSheetPart(name, xml);
        std::unique_ptr<Workbook> book = Workbook::open(path, nullptr);
        out.read = book && book->readSheet(0, out.sheet, nullptr);
        return out;
    };
    const Outcome quick = readPart(QStringLiteral("quick"), head + body + tail);
    // The two files differ by the comment alone. If the quick scanner ever learns to pass over
    // comments, this file would no longer reach the stream reader and the comparison would prove
    // nothing.
    const Outcome stream = readPart(QStringLiteral("stream"), head + "<!-- -->" + body + tail);

    // The stream reader is checked against the table first, and the quick scanner then against the
    // stream reader, so the two cannot agree on a wrong outcome.
    QCOMPARE(stream.read, rows >= 0);
    QCOMPARE(quick.read, stream.read);
    if (!stream.read)
        return;
    QCOMPARE(stream.sheet.rows.size(), rows);
    QCOMPARE(quick.sheet.columns, stream.sheet.columns);
    QCOMPARE(quick.sheet.rows.size(), stream.sheet.rows.size());
    for (qsizetype r = 0; r < stream.sheet.rows.size(); ++r) {
        const WorkbookRow a = quick.sheet.rows.at(r);
        const WorkbookRow b = stream.sheet.rows.at(r);
        QCOMPARE(a.number(), b.number());
        QCOMPARE(a.cellCount(), b.cellCount());
        // Cells are walked by their position in the row and not by column, so a surplus or
        // misplaced cell in either reading is noticed.
        for (qsizetype c = 0; c < b.cellCount(); ++c) {
            const WorkbookCell x = a.cellAt(c);
            const WorkbookCell y = b.cellAt(c);
            QCOMPARE(x.column(), y.column());
            QCOMPARE(x.kind(), y.kind());
            QCOMPARE(x.text(), y.text());
            // QCOMPARE lets doubles differ slightly, so the comparison of the texts above is what
            // catches a wrong last digit.
            QCOMPARE(x.number(), y.number());
            QCOMPARE(x.dateTime(), y.dateTime());
            QCOMPARE(x.hasTime(), y.hasTime());
            if (y.kind() == Kind::Number)
                QCOMPARE(y.text(), WorkbookText::numberText(y.number()));
        }
    }
}

namespace {

// The rows as text, a line each, to compare two readings.
QStringList dump(const WorkbookRows &rows)
{
    // A line looks like "3: 0/1/abc": the row's number, then column, kind and text for each cell,
    // with 1 for a text and 2 for a number.
    QStringList lines;
    for (const WorkbookRow row : rows) {
        QString line = QString::number(row.number()) + u':';
        for (qsizetype c = 0; c < row.cellCount(); ++c) {
            const WorkbookCell cell = row.cellAt(c);
            // The text is filled in last, so a percent sign and digit within it are not taken for
            // another placeholder.
            line += QStringLiteral(" %1/%2/%3").arg(cell.column()).arg(int(cell.kind())).arg(cell.text());
        }
        lines << line;
    }
    return lines;
}

// A sheet part of one and a half megabytes in whose rows a text and an
// attribute hold a '>'. The 'special' one ("text" or "attribute") is
// placed so that its '>' is the part's byte at 'at'.
QByteArray piecesPart(const QByteArray &special, qsizetype at)
{
    const QByteArray head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            "\n"
                            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c><c r="B1" t="inlineStr"><is><t>值</t></is></c></row>)";
    // Each row has a '>' in its text and another in an attribute, both allowed in XML. All the
    // places marked %1 get the row's number, so no two rows are alike and a lost or doubled one
    // shows.
    const auto row = [](int r) {
        return QStringLiteral(R"(<row r="%1"><c r="A%1" t="inlineStr"><is><t>价a>b&amp;中%1</t></is></c>)"
                              R"(<c r="B%1" x="p>q"><v>%1.5</v></c></row>)")
            .arg(r)
            .toUtf8();
    };
    QByteArray part = head;
    int r = 2;
    // The loop stops at least one row short of the target. A row is well under 200 bytes, so of
    // the margin of 400 more than 200 are left, enough for the special row to reach its '>'.
    while (part.size() + 400 < at)
        part += row(r++);
    // The special row's '>' lands on 'at'.
    const QByteArray next = row(r++);
    // The offset of the chosen '>' within the row, one past the letter before it.
    const qsizetype inRow = special == "text" ? next.indexOf("a>b") + 1 : next.indexOf("p>q") + 1;
    // Blanks between the rows shift the special one into place. With 1000 bytes so far, the '>' at
    // 52 in the row and a target of 1300, 248 blanks are needed: 1000 + 248 + 52 = 1300.
    part += QByteArray(at - part.size() - inRow, ' ') + next;
    // 3 << 19 is 1572864 bytes, one and a half megabytes.
    while (part.size() < 3 << 19)
        part += row(r++);
    return part + "</sheetData></worksheet>";
}

} // namespace

void TestWorkbook::scannerReadsAPartInPieces_data()
{
    using XlsxParts::ScanBytes;
    QTest::addColumn<QByteArray>("special");
    QTest::addColumn<qsizetype>("first"); // bytes fed first; the rest by 64 KB
    QTest::addColumn<bool>("decided");

    // The test puts the '>' at byte ScanBytes − 1, the last one of the first piece here. In a text
    // it is an ordinary character, and the scan can go on from it once more bytes arrive.
    QTest::newRow("text cut after its '>'") << QByteArray("text") << ScanBytes << true;
    QTest::newRow("text, a byte short of the scan") << QByteArray("text") << ScanBytes - 1 << true;
    QTest::newRow("text, a byte past its '>'") << QByteArray("text") << ScanBytes + 1 << true;
    QTest::newRow("text, by 64 KB") << QByteArray("text") << qsizetype(65536) << true;
    QTest::newRow("text, whole") << QByteArray("text") << qsizetype(4) << true;
    // The last '>' in hand lies within the quotes of an attribute, where a scan cannot stop and
    // resume, so the scanner gives no verdict.
    QTest::newRow("attribute cut after its '>'") << QByteArray("attribute") << ScanBytes << false;
    QTest::newRow("attribute cut before its quote") << QByteArray("attribute") << ScanBytes + 1 << false;
    // After the '>' of the attribute come q, the quote and the tag's own '>'. Three bytes more
    // bring that last one in, and it becomes the point to scan up to.
    QTest::newRow("attribute, its tag whole") << QByteArray("attribute") << ScanBytes + 3 << true;
    QTest::newRow("attribute, by 64 KB") << QByteArray("attribute") << qsizetype(65536) << false;
    // With the attribute's '>' still outside, the last one in hand ends an earlier tag, which is a
    // good place to cut.
    QTest::newRow("attribute, a byte short of the scan") << QByteArray("attribute") << ScanBytes - 1 << true;
}

// The quick scanner takes a part as it unpacks and scans up to the last
// '>' it has: a text cut there reads on whole, and a tag cut inside an
// attribute leaves the part to the stream reader, never read amiss. A file
// reads the same whichever way its part is cut.
void TestWorkbook::scannerReadsAPartInPieces()
{
    QFETCH(QByteArray, special);
    QFETCH(qsizetype, first);
    QFETCH(bool, decided);
    // Both the part and its expected rows are kept between the data rows of the test, so the large
    // part is built and scanned whole once for each kind.
    static QHash<QByteArray, QByteArray> parts;
    if (!parts.contains(special))
        parts.insert(special, piecesPart(special, XlsxParts::ScanBytes - 1));
    const QByteArray part = parts.value(special);
    const QVector<bool> styles;

    const auto scanned = [&](const QList<qsizetype> &pieces, std::optional<bool> &outcome) {
        WorkbookRows rows;
        XlsxParts::SheetBuilder builder(styles, false, rows);
        XlsxParts::SheetScanner scanner(builder);
        qsizetype at = 0;
        for (qsizetype size : pieces) {
            // Cut down to what is left, so a first piece larger than the part cannot read past its
            // end.
            size = std::min(size, part.size() - at);
            scanner.feed(part.constData() + at, size);
            at += size;
        }
        while (at < part.size()) {
            const qsizetype size = std::min<qsizetype>(65536, part.size() - at);
            scanner.feed(part.constData() + at, size);
            at += size;
        }
        // An empty optional means the scanner left the part to the stream reader, which is
        // different from a verdict of false.
        outcome = scanner.finish();
        // The rows are put in order before they are read, which is what makes two readings
        // comparable.
        rows.arrange();
        return dump(rows);
    };
    static QHash<QByteArray, QStringList> wholes;
    if (!wholes.contains(special)) {
        std::optional<bool> whole;
        wholes.insert(special, scanned({part.size()}, whole));
        // The reference comes from feeding the part in one piece and is worth something only if
        // the scanner decided on it and read it through.
        QCOMPARE(whole, std::optional<bool>(true));
    }
    const QStringList expected = wholes.value(special);
    // Guards against two readings that agree because both are empty or cut short; the exact row
    // that follows proves the content as well.
    QVERIFY(expected.size() > 5000);
    QVERIFY(expected.contains(QStringLiteral("2: 0/1/价a>b&中2 1/2/2.5")));

    std::optional<bool> outcome;
    const QStringList read = scanned({first}, outcome);
    QCOMPARE(outcome.has_value(), decided);
    // Without a verdict the rows gathered so far are not used, so there is nothing to compare.
    if (decided) {
        QCOMPARE(*outcome, true);
        QCOMPARE(read, expected);
    }

    // The archive gives the part in pieces of 64 KB.
    if (first != 65536)
        return;
    // The same part goes through a real file. For the attribute the quick scanner gives up at this
    // cut, so this also shows that the stream reader takes over from the start and loses no row.
    const QString path = writeSheetPart(QStringLiteral("pieces"), part);
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.columns, QStringList({"名称", "值"}));
    // The scanner's rows include the title row, which the sheet gives as its columns; mid(1)
    // leaves it out.
    QCOMPARE(dump(sheet.rows), expected.mid(1));
}

void TestWorkbook::helperSendsRowsInBatches_data()
{
    QTest::addColumn<int>("rows"); // with the title row
    // The sizes are taken from the helper's own constant, so the edges move with it if the batch
    // is changed.
    const int batch = int(XlsWorkbook::FlushRows);
    QTest::newRow("a row short of a batch") << batch - 1;
    QTest::newRow("one batch") << batch;
    QTest::newRow("a row past a batch") << batch + 1;
    QTest::newRow("two batches and a row") << 2 * batch + 1;
}

// The .xls helper sends a sheet's rows in batches as it reads them: every
// row arrives once, in order, with its values.
void TestWorkbook::helperSendsRowsInBatches()
{
    QFETCH(int, rows);
    QList<XlsFixture::Cell> cells{XlsFixture::text(0, 0, "工号"), XlsFixture::text(0, 1, "工资")};
    // Every row has its own text and number, so a batch sent twice, dropped or swapped shows up in
    // the values and not just in the count.
    for (int r = 1; r < rows; ++r)
        cells << XlsFixture::text(r, 0, QStringLiteral("E%1").arg(r)) << XlsFixture::number(r, 1, r + 0.5);
    const QString path = m_dir.filePath(QStringLiteral("batches.xls"));
    QVERIFY(XlsFixture::write(path, {{QStringLiteral("职员"), cells}}));

    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.columns, QStringList({"工号", "工资"}));
    QCOMPARE(sheet.rows.size(), rows - 1);
    for (int i = 0; i < rows - 1; ++i) {
        const WorkbookRow row = sheet.rows.at(i);
        // Position 0 is sheet row 2, which was written with r = 1: hence "E1" and 1.5 for i = 0.
        QCOMPARE(row.number(), i + 2);
        QCOMPARE(row.cellCount(), 2);
        QCOMPARE(row.cellAt(0).text(), QStringLiteral("E%1").arg(i + 1));
        QCOMPARE(row.cellAt(1).number(), i + 1.5);
    }
}

void TestWorkbook::textsKeepEachTextAtTheBufferEdges_data()
{
    QTest::addColumn<qsizetype>("room"); // characters reserved
    QTest::addColumn<QList<int>>("lengths");

    QTest::newRow("empty texts only") << qsizetype(0) << QList<int>{0, 0, 0};
    // 3 + 0 + 4 = 7 characters in a room of 8; the next two rows make 8 and 9. An empty text
    // stands in the middle because its start and end coincide.
    QTest::newRow("a character short of the room") << qsizetype(8) << QList<int>{3, 0, 4};
    QTest::newRow("the room exactly") << qsizetype(8) << QList<int>{3, 0, 5};
    QTest::newRow("a character past the room") << qsizetype(8) << QList<int>{3, 0, 6};
    // The buffer is full when the empty text is added, so its position is the very end of the
    // buffer.
    QTest::newRow("an empty text past the room") << qsizetype(8) << QList<int>{8, 0};
    QTest::newRow("a cell's longest text twice") << qsizetype(0) << QList<int>{32767, 1, 32767};
    QList<int> growing;
    // The lengths 1 to 300 add up to 45150 characters against a room of 16, so the buffer has to
    // grow again and again with texts already in it.
    for (int n = 1; n <= 300; ++n)
        growing << n;
    QTest::newRow("growing far past the room") << qsizetype(16) << growing;
}

// The texts of a sheet share one buffer: each reads back as it was added,
// whether it fits the room set aside or makes the buffer grow.
void TestWorkbook::textsKeepEachTextAtTheBufferEdges()
{
    QFETCH(qsizetype, room);
    QFETCH(QList<int>, lengths);
    QStringList added;
    // Neighbours are made of different characters, Latin and Chinese in turn, so a text read from
    // a shifted position does not look right by chance.
    for (int i = 0; i < lengths.size(); ++i)
        added << QString(lengths.at(i), QChar(i % 2 ? u'中' : QChar(u'a' + i % 26)));

    WorkbookTexts texts;
    // The number of texts comes first, then the characters to set aside. The room is a start and
    // not a limit, as the rows that go past it show.
    texts.reserve(lengths.size(), room);
    for (const QString &text : std::as_const(added))
        QVERIFY(texts.append(text));
    QCOMPARE(texts.size(), added.size());
    // Run before and after squeeze(), since giving back spare memory may move the buffer and must
    // not change a text. An index outside the table gives a null view on both sides, so a wrong
    // index can be told from an empty text's position.
    const auto check = [&] {
        for (qsizetype i = 0; i < added.size(); ++i) {
            QCOMPARE(texts.view(i).toString(), added.at(i));
            QCOMPARE(texts.at(i).size(), added.at(i).size());
        }
        QVERIFY(texts.view(-1).isNull());
        QVERIFY(texts.view(texts.size()).isNull());
    };
    check();
    texts.squeeze();
    check();
    texts.clear();
    QVERIFY(texts.isEmpty());
    QVERIFY(texts.view(0).isNull());
}

void TestWorkbook::rowsTakeCellsWithinTheirBounds_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("rowStarted");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("shared"); // the shared text's index
    QTest::addColumn<bool>("taken");
    // Columns count from zero, so the last one allowed is one less than their number.
    const int last = WorkbookRows::MaxColumns - 1;

    QTest::newRow("a text in the first column") << "text" << true << 0 << 0 << true;
    QTest::newRow("a number in the last column") << "number" << true << last << 0 << true;
    QTest::newRow("a number a column past") << "number" << true << last + 1 << 0 << false;
    QTest::newRow("a text a column past") << "text" << true << last + 1 << 0 << false;
    QTest::newRow("a date in column -1") << "date" << true << -1 << 0 << false;
    QTest::newRow("an invalid date") << "no date" << true << 0 << 0 << false;
    QTest::newRow("a text before any row") << "text" << false << 0 << 0 << false;
    // The table has three texts, so 2 is the last valid index and 3 the first beyond it.
    QTest::newRow("the last shared text") << "shared" << true << 3 << 2 << true;
    QTest::newRow("a shared text past the table") << "shared" << true << 3 << 3 << false;
    QTest::newRow("shared text -1") << "shared" << true << 3 << -1 << false;
}

// A cell is taken only into a started row, in a column a cell can hold,
// naming a shared text that exists.
void TestWorkbook::rowsTakeCellsWithinTheirBounds()
{
    QFETCH(QString, what);
    QFETCH(bool, rowStarted);
    QFETCH(int, column);
    QFETCH(int, shared);
    QFETCH(bool, taken);
    WorkbookTexts table;
    for (const char *text : {"甲", "乙", "丙"})
        table.append(QString::fromUtf8(text));
    WorkbookRows rows;
    // The table is set before cells are added, because a shared text is checked against it at that
    // moment.
    rows.setSharedTexts(table);
    // The cases that leave this out have no row to put a cell into, and adding must fail instead
    // of starting one.
    if (rowStarted)
        rows.startRow(7);
    const QDateTime moment(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC);
    bool added = false;
    if (what == "text")
        added = rows.addText(column, u"螺丝");
    else if (what == "number")
        added = rows.addNumber(column, 12.5);
    else if (what == "date")
        added = rows.addDate(column, moment, true);
    else if (what == "no date")
        added = rows.addDate(column, QDateTime(), false);
    else
        added = rows.addSharedText(column, shared);
    QCOMPARE(added, taken);
    rows.arrange();
    // A refused cell leaves a started row without cells, and arrange() drops such rows, so nothing
    // remains.
    QCOMPARE(rows.size(), taken ? 1 : 0);
    if (!taken)
        return;
    const WorkbookRow row = rows.at(0);
    QCOMPARE(row.number(), 7);
    QCOMPARE(row.cellCount(), 1);
    const std::optional<WorkbookCell> cell = row.cell(column);
    QVERIFY(cell);
    QCOMPARE(cell->column(), column);
    // No date is taken by this table, so past text and number the remaining case is shared text 2,
    // the third one.
    QCOMPARE(cell->text(), what == "text" ? QString("螺丝") : what == "number" ? QString("12.5") : QString("丙"));
}

// The readers add cells as the file gives them; arranged, the rows follow
// their numbers, each row's cells their columns, a cell given twice
// counts as given last, and a row without cells is gone.
void TestWorkbook::rowsAreArrangedAsTheFileMeantThem()
{
    WorkbookRows rows;
    // Column 2 is given twice, first as a text and then as the number 3, and the columns come out
    // of order. The row must end as a, c, 3.
    rows.startRow(5);
    QVERIFY(rows.addText(2, u"b"));
    QVERIFY(rows.addText(0, u"a"));
    QVERIFY(rows.addNumber(2, 3));
    QVERIFY(rows.addText(1, u"c"));
    rows.startRow(3);
    QVERIFY(rows.addNumber(1, 7));
    rows.startRow(4);
    rows.startRow(9);
    QVERIFY(rows.addText(0, u" "));
    // Row 3 is started a second time after others. The two are not merged: they stay separate rows
    // with one number, in the order given.
    rows.startRow(3);
    QVERIFY(rows.addText(0, u"again"));
    rows.startRow(11);
    rows.arrange();

    // Rows 4 and 11 were started without a cell and are gone. Row 9 stays although its cell is a
    // blank: it has a cell, and being blank is a separate question.
    QCOMPARE(dump(rows), QStringList({"3: 1/2/7", "3: 0/1/again", "5: 0/1/a 1/1/c 2/2/3", "9: 0/1/ "}));
    // The text in column 0 belongs to the second row numbered 3, so the first has no cell there.
    QVERIFY(!rows.at(0).cell(0));
    QCOMPARE(rows.at(2).cell(2)->number(), 3.0);
    QVERIFY(!rows.at(2).cell(3));
    QVERIFY(rows.at(3).isBlank());
    QVERIFY(!rows.at(2).isBlank());

    rows.removeFirst(2);
    QCOMPARE(dump(rows), QStringList({"5: 0/1/a 1/1/c 2/2/3", "9: 0/1/ "}));
    // Two rows are left and five are to be removed: the number may exceed what there is and then
    // empties the list.
    rows.removeFirst(5);
    QVERIFY(rows.isEmpty());
}

void TestWorkbook::cellsGiveTheirValuesWhenAsked_data()
{
    QTest::addColumn<QString>("what");
    // A QVariant carries the different types in one column; for a shared text it is the index in
    // the table and not the text.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("nullText");
    QTest::addColumn<bool>("blank");

    const int text = int(Kind::Text), number = int(Kind::Number), date = int(Kind::Date);
    QTest::newRow("text") << "text" << QVariant(" 螺丝 ") << false << text << " 螺丝 " << false << false;
    QTest::newRow("blanks") << "text" << QVariant("  ") << false << text << "  " << false << true;
    QTest::newRow("empty text") << "text" << QVariant(QString("")) << false << text << "" << false << true;
    // Differs from the row above by nothing but null against empty. The two compare as equal in
    // Qt, so a column of its own tells them apart.
    QTest::newRow("null text") << "text" << QVariant(QString()) << false << text << "" << true << true;
    QTest::newRow("shared text") << "shared" << QVariant(1) << false << text << "螺母" << false << false;
    QTest::newRow("empty shared text") << "shared" << QVariant(0) << false << text << "" << true << true;
    QTest::newRow("code") << "number" << QVariant(1001.0) << false << number << "1001" << false << false;
    QTest::newRow("price") << "number" << QVariant(12.5) << false << number << "12.5" << false << false;
    QTest::newRow("account") << "number" << QVariant(6222021234567891.0) << false << number << "6222021234567891"
                             << false << false;
    // A zero is a value and must not count as blank.
    QTest::newRow("zero") << "number" << QVariant(0.0) << false << number << "0" << false << false;
    QTest::newRow("date") << "date" << QVariant(QDateTime(QDate(2023, 5, 1), QTime(0, 0), Qt::UTC)) << false << date
                          << "2023-05-01" << false << false;
    QTest::newRow("moment") << "date" << QVariant(QDateTime(QDate(2023, 5, 1), QTime(8, 30), Qt::UTC)) << true
                            << date << "2023-05-01 08:30:00" << false << false;
    // The moment keeps its 250 milliseconds, while the text stops at whole seconds.
    QTest::newRow("milliseconds") << "date" << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1, 250), Qt::UTC))
                                  << true << date << "1900-01-01 00:00:01" << false << false;
    QTest::newRow("last day") << "date" << QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC))
                              << true << date << "9999-12-31 23:59:59" << false << false;
}

// A cell keeps its value, and gives its text, number and moment when asked:
// an empty text as null or empty as its reader gave it (the import stores
// NULL or '').
void TestWorkbook::cellsGiveTheirValuesWhenAsked()
{
    QFETCH(QString, what);
    QFETCH(QVariant, value);
    QFETCH(bool, hasTime);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, nullText);
    QFETCH(bool, blank);
    WorkbookTexts table;
    // Entry 0 is a null text and entry 1 "螺母"; the indices in the data rows depend on this order.
    table.append(QStringView());
    table.append(u"螺母");
    WorkbookRows rows;
    rows.setSharedTexts(table);
    rows.startRow(2);
    if (what == "text")
        QVERIFY(rows.addText(4, value.toString()));
    else if (what == "shared")
        QVERIFY(rows.addSharedText(4, value.toInt()));
    else if (what == "number")
        QVERIFY(rows.addNumber(4, value.toDouble()));
    else
        QVERIFY(rows.addDate(4, value.toDateTime(), hasTime));
    rows.arrange();

    // cellAt() goes by position, so the single cell is at 0 although its column is 4.
    const WorkbookCell cell = rows.at(0).cellAt(0);
    QCOMPARE(cell.column(), 4);
    QCOMPARE(int(cell.kind()), kind);
    QCOMPARE(cell.text(), text);
    QCOMPARE(cell.text().isNull(), nullText);
    QCOMPARE(cell.isBlank(), blank);
    // A cell asked for a value of another kind gives a neutral one, 0 or an invalid moment, and
    // does not convert its text.
    QCOMPARE(cell.number(), what == "number" ? value.toDouble() : 0.0);
    QCOMPARE(cell.dateTime(), what == "date" ? value.toDateTime() : QDateTime());
    QCOMPARE(cell.hasTime(), hasTime);
    if (what == "date")
        QCOMPARE(cell.dateTime().time().msec(), value.toDateTime().time().msec());
}

// Starts the tests with a QCoreApplication, so they run on machines without a display.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
