#pragma once

#include <QSqlDatabase>
#include <QString>

class SqlDialect;

// Rebuilds the stored stock and cost figures of the products from the
// audited bills, when an operator doubts them. Each runs as one statement in
// one transaction under the stock lock, so an audit that commits meanwhile
// waits and is never overwritten; products without audited lines keep their
// figures. Both throw DbError and then change nothing.
namespace StockRecount {

// SpCount := audited stock-in quantities + stock-count differences -
// audited stock-out quantities. Returns the number of products whose
// figure changed.
int recountStock(QSqlDatabase db);

// SpCosQty, SpCosPrice := quantity and amount of the audited stock-in lines.
int recountCost(QSqlDatabase db);

// The aggregates alone, for comparisons: per product the figure that the
// recount would write (columns code, q; or code, q, m for the cost), 'code'
// being the code's key (SqlDialect::textKey): lines that spell a code in
// another case count for the same product.
QString stockAggregate(const SqlDialect &dialect);
QString costAggregate(const SqlDialect &dialect);

} // namespace StockRecount
