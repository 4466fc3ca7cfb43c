#pragma once

#include <QHash>
#include <QList>
#include <QString>

// What a binary workbook (.xls) holds that FreeXL does not give, read from
// the file's records before FreeXL opens it:
// - the cell range each worksheet declares in its DIMENSION record. FreeXL
//   sets aside memory for every cell of that range as it opens the file,
//   even to list the sheets, so a sheet declaring a million rows costs
//   gigabytes before a single cell is read;
// - the values FreeXL leaves out or turns into numbers: the result a
//   spreadsheet program cached for each formula cell, booleans and error
//   values;
// - whether the compound file around the records is damaged in a way that
//   makes FreeXL follow its chains without end.
namespace XlsRecords {

// A cell's value as the records hold it.
struct Value
{
    enum class Kind : quint8 { Number, Text, Boolean, Error, Empty, Unreadable };
    Kind kind = Kind::Empty;
    quint16 xf = 0;    // the cell format, which tells a date from a number
    double number = 0; // numbers; booleans 0 or 1
    QString text;      // texts; an error's name ("#N/A")
};

struct Sheet
{
    QString name; // as the workbook names it; empty when the name is unreadable
    int index = 0; // from 0, in the order of the sheets
    qint64 rows = 0; // the declared range
    qint64 columns = 0;
    QHash<quint32, Value> values; // by key()
};

inline quint32 key(int row, int column)
{
    return quint32(row) << 16 | quint32(column);
}

struct Book
{
    // Unknown: the file's structure could not be followed (an older or
    // unusual layout); FreeXL decides on it. Damaged: its chains loop or
    // run beyond the file.
    enum class Status { Read, Damaged, Unknown };
    Status status = Status::Unknown;
    QList<Sheet> sheets;
    bool date1904 = false;
    QList<bool> dateFormats; // by cell format index: the format shows a date
};

Book read(const QString &fileName);

// The same from the bytes of a compound file.
Book fromCompoundFile(const QByteArray &file);

} // namespace XlsRecords
