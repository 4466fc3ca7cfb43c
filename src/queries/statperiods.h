#pragma once

#include <optional>

#include <QDate>
#include <QStringList>

#include "common/dates.h"

// The period presets of the month and year statistics: choosing an item sets
// the date range and nothing else.
namespace StatPeriods {

// "本月", "上月", "下月", "近2月", "近6月", "今年", "上半年", "下半年".
QStringList monthItems();
// "今年", "去年", "近2年" ... "近10年".
QStringList yearItems();

// The range of a month item. "上月" and "下月" step from the month of
// 'endDate' (the range's end when the item is chosen); the others start from
// 'today'. Nothing for an unknown item.
std::optional<DayRange> monthPreset(const QString &item, const QDate &today, const QDate &endDate);
// The range of a year item; nothing for an unknown item.
std::optional<DayRange> yearPreset(const QString &item, const QDate &today);

// The first to the last day of the month of 'date'.
DayRange monthOf(const QDate &date);
// 1 January to 31 December of the year of 'date'.
DayRange yearOf(const QDate &date);

} // namespace StatPeriods
