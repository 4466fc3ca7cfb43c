#pragma once

#include <memory>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One cell of a worksheet, typed as the workbook stores it.
struct WorkbookCell
{
    enum class Kind : quint8 { Empty, Text, Number, Date };

    int column = 0; // from 0
    Kind kind = Kind::Empty;
    // The cell as text: texts as written, numbers in their shortest decimal
    // form (1001, not 1001.0), dates "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    QString text;
    double number = 0;   // numbers
    QDateTime dateTime;  // dates; the time is 00:00:00 for a date alone
    bool hasTime = false;

    bool isBlank() const { return kind == Kind::Empty || text.trimmed().isEmpty(); }
};

// A row of a worksheet: only its cells that hold something, by column.
struct WorkbookRow
{
    int number = 0; // the row number the spreadsheet program shows
    QList<WorkbookCell> cells;

    // The cell in 'column', or nullptr when that cell is empty.
    const WorkbookCell *cell(int column) const;
    bool isBlank() const;
};

// A worksheet read whole: its first row that holds anything names the
// columns (an unnamed column is called "F" and its number, a repeated name
// gets a number appended), every later row is a data row.
struct WorkbookSheet
{
    QString name;
    QStringList columns;
    QList<WorkbookRow> rows;

    // The column with this name (compared exactly), or -1.
    int columnIndex(const QString &name) const;
};

// What reading one workbook may cost. An import fills a master table from
// a handful of columns (the widest template has 11) and rows by the ten
// thousand; the caps leave room for both several times over and refuse,
// before a row is read, a file that would take the machine's memory: a few
// packed megabytes can unpack to gigabytes of blanks or declare a million
// rows.
namespace WorkbookLimits {
// Data rows of one sheet.
constexpr int MaxRows = 200000;
// Cells holding something in one sheet: the row cap times the columns an
// import can use, the widest template's and a few of the operator's own.
constexpr int ImportColumns = 16;
constexpr qint64 MaxCells = qint64(MaxRows) * ImportColumns;
// One part of an .xlsx unpacked, and how many times its packed size it may
// be: XML packs ten- to twentyfold, a run of blanks a thousandfold. Parts
// under the floor cost nothing whatever their ratio.
constexpr qint64 MaxPartBytes = qint64(256) << 20;
constexpr qint64 MaxRatio = 100;
constexpr qint64 RatioFloorBytes = qint64(1) << 20;
// What the .xls helper may send back for all sheets together.
constexpr qint64 MaxStreamBytes = MaxPartBytes;

// Why a sheet of 'rows' rows and 'cells' filled cells is not read; empty
// when it is within the caps.
QString sheetRefusal(const QString &sheet, qint64 rows, qint64 cells);
// Why a workbook of 'strings' distinct texts (the shared strings of all its
// sheets, at most one per cell) is not read.
QString stringsRefusal(qint64 strings);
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

protected:
    Workbook() = default;
};

namespace WorkbookText {
// The shortest decimal text of a number: integral values without a point.
QString numberText(double value);
// The sheet built from rows read in any order: header, column names, data.
void finishSheet(WorkbookSheet &sheet, QList<WorkbookRow> &&rows);
} // namespace WorkbookText
