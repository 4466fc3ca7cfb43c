#pragma once

#include <QDate>

#include "data/dialect.h"
#include "data/sqlbuilder.h"

// The receivables ledger: per customer the audited stock-out bills of the
// period with their billed and received sums and the open balance
// (columns UnitCODE, TheUnit, BillMoney, GetedMoney, NoGetMoney).
namespace YsSum {

// The window passes the period twice (dDate1..dDate2 and dDate3..dDate4);
// a bill counts when its day lies in both.
struct Dates
{
    QDate dDate1, dDate2, dDate3, dDate4;
    static Dates period(const QDate &from, const QDate &to) { return {from, to, from, to}; }
};

SelectBuilder query(const SqlDialect &dialect, const Dates &dates);

} // namespace YsSum
