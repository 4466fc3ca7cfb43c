#pragma once

#include <QString>

#include "data/dialect.h"

// The lines of the bills a query picks by their headers (by kind and date),
// for the FROM clause: "<headers> <h> CROSS JOIN ... <l>". The picked headers
// drive the join and each one's lines are found by its bill number, so the
// cost follows the lines of the period, not the history.
//
// SQLite keeps the written order of a CROSS JOIN. PostgreSQL plans a plain
// join itself and, on a freshly loaded set whose visibility map is not built
// yet, scans every line and hash-joins; it gets a lateral subquery it cannot
// flatten instead. 'lineColumns' lists the line columns the query reads
// (PostgreSQL's subquery returns only those); the columns keep their names.
namespace BillLinesJoin {

QString from(const SqlDialect &dialect, const QString &headerTable, const QString &headerAlias,
             const QString &lineTable, const QString &lineAlias, const QString &lineColumns);

} // namespace BillLinesJoin
