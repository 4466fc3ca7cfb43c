#pragma once

#include <QSqlDatabase>

// The account set the statistics and line queries are checked on.
namespace StatFixture {

// Two years of bills: stock-out and stock-in, audited and not, a bill late
// on the last day of January 2024 and one at midnight after it, a header
// without lines, lines without a header, a line whose product is gone, a
// quote in a partner's name and code. Products S001, S003 are in class 1,
// S002 in class 2.
void fill(const QSqlDatabase &db);

} // namespace StatFixture
