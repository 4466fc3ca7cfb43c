#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes small binary workbooks (.xls, BIFF8 in a compound file) for the
// import tests, record by record: texts in the shared string table,
// numbers, booleans, and formulas with the result a spreadsheet program
// cached when it saved the file. The compound file can be built with more
// allocation table sectors than its size needs, so that some are listed in
// the chained sectors of the table's index, as in large files.
namespace XlsFixture {

// Cell formats the workbook defines: general, a built-in date format and
// a date-and-time format of its own.
constexpr int GeneralXf = 15;
constexpr int DateXf = 16;
constexpr int MomentXf = 17;

struct Cell
{
    enum class Kind {
        Number,
        Text,
        Boolean,
        FormulaNumber,
        FormulaText,    // its text in a STRING record after the formula
        FormulaBoolean,
        FormulaError,   // 'number' is the error code (0x07 #DIV/0!, 0x2A #N/A)
        FormulaEmpty,   // an empty text
        FormulaLostText // a text result whose STRING record is missing
    };
    int row = 0; // from 0
    int column = 0;
    Kind kind = Kind::Number;
    double number = 0; // numbers, booleans (0 or 1), error codes
    QString text;
    int xf = GeneralXf;
};

Cell number(int row, int column, double value, int xf = GeneralXf);
Cell text(int row, int column, const QString &value);
Cell formula(int row, int column, double cached, int xf = GeneralXf);
Cell formula(int row, int column, const QString &cached);
Cell formula(Cell::Kind kind, int row, int column, double cached = 0);

struct Sheet
{
    QString name;
    QList<Cell> cells;
};

// The workbook stream of these sheets.
QByteArray workbookStream(const QList<Sheet> &sheets);

// A compound file that holds 'stream' as its "Workbook" stream, in 512-byte
// sectors; its allocation table takes at least 'fatSectors' sectors.
QByteArray compoundFile(const QByteArray &stream, int fatSectors = 0);

bool write(const QString &path, const QList<Sheet> &sheets);
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace XlsFixture
