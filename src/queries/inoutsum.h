#pragma once

#include <QString>

#include "common/dates.h"
#include "common/money.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"

class QAbstractItemModel;

// The period summary: per product (and name, model and unit as the
// lines carry them) the audited stock-in, stock-out and count differences of
// a period, the net change and the current stock.
namespace InOutSum {

struct Filter
{
    DayRange period;
    QString spCode; // empty: no condition
    QString spName;
    QString spKg;
};

SelectBuilder query(const SqlDialect &dialect, const Filter &filter);

// The footer of "现有库存量": each product's stock once, although a product
// whose lines carry different names gives several rows.
Money currentStockTotal(const QAbstractItemModel &result);

} // namespace InOutSum
