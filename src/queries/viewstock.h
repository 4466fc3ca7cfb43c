#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "common/money.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"

// The stock view's query (one row per product with its stock, average cost
// and stock value), its filters and the colouring of its rows.
namespace ViewStock {

// Every product; empty cost columns count as 0.
SelectBuilder query(const SqlDialect &dialect);

// The products of the given classes (a class and every class below it).
void filterClasses(SelectBuilder &query, const QList<int> &classIds);

// The product column searched for a field-box title ("货品编码" SpCode,
// "货品名称" SpName, "规格型号" SpKg, "计量单位" SpDw); empty for any other.
QString searchColumn(const QString &fieldTitle);
// Products whose 'column' equals 'key' (exact) or contains it; both ignore
// ASCII case.
void filterSearch(SelectBuilder &query, const SqlDialect &dialect, const QString &column, const QString &key,
                  bool exact);

// Leaves out products with no stock (the ShowZero setting).
void hideZeroStock(SelectBuilder &query);

// The font colour of a row. Default keeps the grid's own colour.
enum class RowColour { Default, Black, Red, Blue, Green };

struct Colouring
{
    bool warning = false;      // the check box "启用库存报警..."
    QString thresholdText;     // the edit beside it
    bool showBlue = false;     // ShowBlue: above the upper limit
    bool showGreen = false;    // ShowGreen: below the lower limit
};

// The threshold of the warning; nothing for an empty text or one that is no
// number (an operator still typing "1.2." must not get an error per cell).
std::optional<Money> threshold(const QString &text);

// A later rule overrides an earlier one: the warning threshold (red, or
// black with the warning off), then the upper limit (blue), then the lower
// limit (green). A limit of 0 is no limit.
RowColour rowColour(const Colouring &colouring, Money stock, Money upperLimit, Money lowerLimit);

} // namespace ViewStock
