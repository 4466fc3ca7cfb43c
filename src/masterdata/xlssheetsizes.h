#pragma once

#include <optional>

#include <QList>
#include <QString>

// The cell range each worksheet of a binary workbook (.xls) declares in its
// DIMENSION record, read from the file before FreeXL opens it. FreeXL sets
// aside memory for every cell of that range as it opens the file, even to
// list the sheets, so a sheet declaring a million rows costs gigabytes
// before a single cell is read; this reads the few records that say so.
namespace XlsSheetSizes {

struct Declared
{
    QString sheet; // as the workbook names it; empty when the name is unreadable
    int index = 0; // from 0, in the order of the sheets
    qint64 rows = 0;
    qint64 columns = 0;
};

// Every DIMENSION record of the workbook stream. Nothing when the file's
// structure cannot be followed; FreeXL then decides on it.
std::optional<QList<Declared>> read(const QString &fileName);

// The same from the bytes of a compound file.
std::optional<QList<Declared>> fromCompoundFile(const QByteArray &file);

} // namespace XlsSheetSizes
