#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "common/money.h"

class QAbstractItemModel;

// What a column of a list holds; decides sorting, alignment, display and
// whether an export writes numbers.
enum class CellKind { Text, Number, Date, DateTime, Bool };

// A value as a list shows it: its text, and whether it stands as a number
// (aligned right on screen, written as a number by an export).
struct ShownValue
{
    QString text;
    bool number = false;
};

// Extra roles that a list model answers for horizontal header sections, so
// that exports and helpers work on any view without knowing the grid class.
namespace CellRoles {
enum : int {
    CellKindRole = Qt::UserRole + 700, // int(CellKind)
    DisplayMaskRole,                     // "0.00" style mask, empty for none
    FieldNameRole,                       // the dataset field behind the column
    FieldTypeRole,                       // the meta type id a data model reports for its field
};
} // namespace CellRoles

namespace CellValues {

// The kind that a field's meta type implies; text when unknown.
CellKind kindOfMetaType(int typeId);

// The kind of a model column: the field type a query model reports, else the
// first non-null value (SQLite reports no type for computed columns, and
// stores dates as text).
CellKind detectKind(const QAbstractItemModel *model, int column);

// True for values that are numbers in the model (int, double, Money).
bool isNumberValue(const QVariant &value);

// Orders two values of a column: nulls first, numbers exactly, dates by date,
// text by code point.
int compare(const QVariant &a, const QVariant &b, CellKind kind);

// The text a cell shows: numbers through the mask ("0.00"; no mask keeps up to
// four decimals without trailing zeros), dates and times in the fixed formats.
QString displayText(const QVariant &value, CellKind kind, const QString &mask = {});

// The text of displayText, and whether the value is a number: a number
// value, or any non-blank value of a number column. A yes/no column shows
// words, never numbers.
ShownValue shown(const QVariant &value, CellKind kind, const QString &mask = {});

// Minimal decimal text of a four-decimal value ("12.5", "3").
QString plainNumber(Money value);

// Loads every row a lazy model can deliver.
void fetchAll(QAbstractItemModel *model);

// The exact sum of a column over all rows (fetching them all first); values
// that are not numbers count as 0.
Money sumColumn(QAbstractItemModel *model, int column);
// The same for several columns in one pass over the rows.
QList<Money> sumColumns(QAbstractItemModel *model, const QList<int> &columns);

// Byte length of a text in the legacy double-byte code page: ASCII counts 1,
// every other character 2. Column widths are measured in these units.
int ansiLength(const QString &text);

} // namespace CellValues
