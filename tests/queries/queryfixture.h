#pragma once

#include <QSqlDatabase>
#include <QString>

// One small account set for the query tests, the same rows on both back
// ends: a class tree of three levels, four products, two partners and two
// employees in use, and the bills of March 2024 (on its first and last day,
// one stock-out and one stock count unaudited), with one bill on each side of
// the month.
//
// Classes: 1 五金 > 2 工具 > 3 扳手类; 4 食品.
// Products: S00001 活动扳手 (class 3, stock 10, cost 100/10, upper limit 8),
//           S00002 电钻 (class 2, stock 0), S00003 五金套装 (class 1, stock 3,
//           lower limit 5, empty cost), S'04 绿茶 (class 4, stock 20, cost 50/4).
namespace QueryFixture {

void fill(const QSqlDatabase &db);

// The relative change one stored line's audit makes (stock-out: stock -
// quantity; stock-in: stock + quantity, cost amount + amount, cost quantity
// + quantity; count: stock + difference), applied for every line of the
// bill; 'audit' false takes it back. The state changes only from the
// other state; false when the bill was not in that state.
bool setAudited(const QSqlDatabase &db, const QString &billCode, bool audit);

} // namespace QueryFixture
