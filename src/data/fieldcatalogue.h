#pragma once

#include <span>

#include <QString>

// What the program knows of each stored column: its kind and, for texts,
// the width in characters the schema gives it. Input checks, the grid, the
// reports and the export read it here rather than keeping their own lists.
enum class FieldKind { Text, Number, Integer, Boolean, Date, DateTime };

struct FieldInfo
{
    const char *table;
    const char *column;
    FieldKind kind;
    int width; // characters for texts of limited width, else 0
};

namespace FieldCatalogue {

// Every stored column, table by table in the schema's order.
std::span<const FieldInfo> all();

// The column of 'table' (both compared without regard to ASCII case), or
// nullptr when the account set has no such column.
const FieldInfo *find(const QString &table, const QString &column);

// The width in characters of a text column; 0 when unlimited or unknown.
int width(const QString &table, const QString &column);

// True when 'value' fits the column ('value' counted in characters, as the
// databases count them).
bool fits(const QString &table, const QString &column, const QString &value);

} // namespace FieldCatalogue
