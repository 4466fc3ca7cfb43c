#pragma once

#include <QString>

#include "common/dates.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"

// The receivables statement: audited bill headers of a period whose
// receivable differs from what has been received, with the open balance
// "NoGet". Empty amounts count as 0, as in the receivables ledger.
namespace YsGetCount {

struct Filter
{
    DayRange period;
    QString unitCode; // empty: every partner
    QString sxMan;    // empty: every handler
};

SelectBuilder query(const SqlDialect &dialect, const Filter &filter);

// The partner code of a partner box text "code)name": the text before the
// first ")", trimmed (all of it when there is none).
QString partnerCode(const QString &boxText);

// The bill kind a statement row opens, from its number: "CK" 1 (stock-out),
// "RK" 2 (stock-in), ignoring case; 0 for any other.
int billTypeOfCode(const QString &billCode);

} // namespace YsGetCount
