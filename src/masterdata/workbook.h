#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "masterdata/workbooksheet.h"

// What reading one workbook may cost. An import fills a master table from
// a handful of columns (the widest template has 12) and rows by the ten
// thousand; the caps leave room for both several times over and refuse,
// before a row is read, a file that would take the machine's memory: a few
// packed megabytes can unpack to gigabytes of blanks, declare a million
// rows, or hold millions of texts. A workbook at every cap at once, kept
// as WorkbookRows keeps a sheet, costs about what importing 100,000 genuine
// rows costs; the caps on rows and cells let 200,000 genuine rows of 16
// columns through.
namespace WorkbookLimits {
// Data rows of one sheet, the title row not counted.
constexpr int MaxRows = 200000;
// Cells holding something in the data rows of one sheet: the row cap times
// the columns an import can use, the widest template's and a few of the
// operator's own.
constexpr int ImportColumns = 16;
constexpr qint64 MaxCells = qint64(MaxRows) * ImportColumns;
// Characters of one cell: no spreadsheet program writes more.
constexpr qint64 MaxCellChars = 32767;
// Characters of all cells of one sheet as written, and of all the texts a
// workbook's sheets share. The fields an import fills hold at most 255
// characters; 100,000 rows of a full template hold a few million.
constexpr qint64 MaxTextChars = qint64(16) << 20;
// Distinct texts a workbook's sheets share: each costs memory of its own,
// however short.
constexpr qint64 MaxStrings = 1000000;
// One part of an .xlsx unpacked, and how many times its packed size it may
// be: XML packs ten- to twentyfold, a run of blanks a thousandfold. Parts
// under the floor cost nothing whatever their ratio.
constexpr qint64 MaxPartBytes = qint64(256) << 20;
constexpr qint64 MaxRatio = 100;
constexpr qint64 RatioFloorBytes = qint64(1) << 20;
// One piece of an .xlsx part as written: a tag, a comment, or the text
// between two tags. A parser holds a piece whole; the longest cell, every
// character written as a reference, fits in a third of this.
constexpr qint64 MaxPieceBytes = qint64(1) << 20;
// What the .xls helper may send back for all sheets together. The stream
// waits in a temporary file; only the sheet being read is held in memory.
constexpr qint64 MaxStreamBytes = MaxPartBytes;

// Why a sheet of 'rows' data rows and 'cells' filled cells in them is not
// read; empty when it is within the caps.
QString sheetRefusal(const QString &sheet, qint64 rows, qint64 cells);
// Why a workbook of 'strings' distinct shared texts is not read; empty
// when it is within the cap.
QString stringsRefusal(qint64 strings);
// Why a sheet (or, with an empty name, the shared texts) of 'characters'
// characters is not read; empty when it is within the cap.
QString textRefusal(const QString &sheet, qint64 characters);
// Why a file with a cell of 'characters' characters is not read; empty when
// the cell is within the cap.
QString cellRefusal(qint64 characters);
// Why a part with a piece of 'bytes' bytes is not read; empty when it is
// within the cap.
QString pieceRefusal(qint64 bytes);
// Why a packed part of 'packed' bytes declaring 'unpacked' bytes is not
// unpacked; empty when it may be.
QString partRefusal(qint64 packed, qint64 unpacked);
// The helper's stream grew beyond MaxStreamBytes.
QString streamTooLargeText();
} // namespace WorkbookLimits

// A workbook opened for reading: the old binary format (.xls) or the
// Office Open XML format (.xlsx), told apart by the file's first bytes, not
// by its name. Reading a sheet costs time in proportion to its size.
class Workbook
{
public:
    virtual ~Workbook() = default;

    // Nullptr with the reason in 'error' when the file is missing, damaged,
    // encrypted or no workbook of either format.
    static std::unique_ptr<Workbook> open(const QString &fileName, QString *error);

    virtual QStringList sheetNames() const = 0;
    // False with the reason in 'error' when the sheet cannot be read.
    virtual bool readSheet(int index, WorkbookSheet &sheet, QString *error) = 0;

    // Messages of the readers.
    static QString damagedText();
    static QString encryptedText();
    static QString unsupportedText();
    // A cell whose value the file does not hold in a form that can be read.
    static QString unreadableCellText(const QString &sheet, const QString &cell);

protected:
    Workbook() = default;
};

namespace WorkbookText {
// The text of a number: an integral value up to 2^53 with all its digits,
// any other in the shortest decimal form that reads back as the same
// number; never in exponent form.
QString numberText(double value);
// The name a spreadsheet program shows for a cell: "B12" for column 1
// (from 0) of row 12.
QString columnLetters(int column);
QString cellName(int column, int row);
// The sheet built from rows read in any order: header, column names, data.
void finishSheet(WorkbookSheet &sheet, WorkbookRows &&rows);
} // namespace WorkbookText
