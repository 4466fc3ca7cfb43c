#pragma once

#include <span>

#include <QString>
#include <QVariant>

#include "common/cellvalues.h"

// What the program knows of each stored column: its kind and, for texts,
// the width in characters the schema gives it; and how a value of a field or
// of a column alias of the queries ("单价", "库存数量") is shown. Input checks,
// the grid, the reports and the export read it here rather than keeping
// their own lists.
enum class FieldKind { Text, Number, Integer, Boolean, Date, DateTime };

// How a value is shown, chosen by the field or alias name, as the datasets
// of computed queries carry no types a window could rely on.
enum class DisplayKind {
    Text,
    Price,    // shown with PriceSet
    Quantity, // shown with CountSet, totalled
    Amount,   // shown with MoneySet, totalled
    Date,     // yyyy-MM-dd
    DateTime, // yyyy-MM-dd HH:mm:ss
    Flag      // 已审核/未审核, 已结算/未结算, 是/否
};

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

// True when 'value' holds the character U+0000. PostgreSQL takes it in no
// text at all, bound or not, so it is refused on both back ends before a
// statement is sent, by every check that also tests a width.
bool holdsNul(QStringView value);
// The warning for such a text: 'field' names it as the operator sees it;
// empty for a text no field can be named for.
QString nulText(const QString &field = QString());

// The display kind of a field or alias, without regard to case; Text for
// names the catalogue does not list.
DisplayKind displayKind(const QString &fieldOrAlias);

// A flag as stored (0/1 in SQLite, a Boolean in PostgreSQL, or text) and as
// shown: 已审核/未审核 for IsSH, 已结算/未结算 for IsOver, else 是/否.
bool flagValue(const QVariant &value);
QString flagText(const QString &field, const QVariant &value);

// How a list shows a value of 'field' in a column of 'kind' with the display
// mask 'mask': a flag as its words, anything else as CellValues::shown. The
// grid draws this and the export writes it, so a sheet holds what the grid
// shows.
ShownValue shownValue(const QString &field, const QVariant &value, CellKind kind, const QString &mask = {});

// The program's display mask for a price, quantity or amount field or alias
// (PriceSet, CountSet or MoneySet as set now); empty for other names.
QString displayMask(const QString &fieldOrAlias);

} // namespace FieldCatalogue
