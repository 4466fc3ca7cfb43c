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
