#pragma once

#include <QSqlDatabase>

// A small account set for the lists and pickers: a class tree of three
// levels with a few products, 56 stationery products beyond the list limit
// of 50, names with a quote and a percent sign, a barcode shared by two
// products, and inactive rows of every master.
namespace MasterFixture {

// Class ids: 食品 (top) > 饮料 > 果汁, and 文具 (top).
enum ClassId { Food = 1, Drinks = 2, Juice = 3, Stationery = 4 };

inline const QString SharedBarcode = QStringLiteral("6901234567890");
inline const QString InactiveBarcode = QStringLiteral("6900000000001");

void fill(const QSqlDatabase &db);

} // namespace MasterFixture
