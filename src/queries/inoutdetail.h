#pragma once

#include <QString>

#include "common/dates.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"

// The stock movement detail: one row per line of the three bill kinds in a
// period, with its signed stock change (stock-in and count differences plus,
// stock-out minus).
namespace InOutDetail {

enum class AuditState { Audited, Unaudited, All };

struct Filter
{
    DayRange period;
    QString spCode; // empty: no condition
    QString spName;
    QString spKg;
    AuditState audit = AuditState::Audited;
};

SelectBuilder query(const SqlDialect &dialect, const Filter &filter);

} // namespace InOutDetail
