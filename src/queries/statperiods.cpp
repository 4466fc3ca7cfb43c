/*
 * Turns preset names into day ranges with both ends included. The lists offer the texts and the
 * preset functions compare against the same literals, so a text must be changed in both places.
 */
#include "queries/statperiods.h"

#include "common/commonproc.h"

namespace StatPeriods {

QStringList monthItems()
{
    return {QStringLiteral("本月"), QStringLiteral("上月"),   QStringLiteral("下月"),  QStringLiteral("近2月"),
            QStringLiteral("近6月"), QStringLiteral("今年"), QStringLiteral("上半年"), QStringLiteral("下半年")};
}

QStringList yearItems()
{
    QStringList items{QStringLiteral("今年"), QStringLiteral("去年")};
    // yearPreset repeats the bounds 2 to 10; widen both loops together.
    for (int n = 2; n <= 10; ++n)
        items << QStringLiteral("近%1年").arg(n);
    return items;
}

DayRange monthOf(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    return {first, LastDayOfMonth(first)};
}

DayRange yearOf(const QDate &date)
{
    return {QDate(date.year(), 1, 1), QDate(date.year(), 12, 31)};
}

std::optional<DayRange> monthPreset(const QString &item, const QDate &today, const QDate &endDate)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    const int year = today.year();
    if (item == QStringLiteral("本月"))
        return monthOf(today);
    // Stepping from the range's end lets repeated choices move on: an end in March gives February,
    // and passing that range's end gives January. addMonths also crosses the year.
    if (item == QStringLiteral("上月"))
        return monthOf(QDate(endDate.year(), endDate.month(), 1).addMonths(-1));
    if (item == QStringLiteral("下月"))
        return monthOf(QDate(endDate.year(), endDate.month(), 1).addMonths(1));
    if (item == QStringLiteral("近2月"))
        return DayRange{thisMonth.addMonths(-1), LastDayOfMonth(thisMonth)};
    // The current month counts as one of the six: in March the range runs from 1 October of the
    // previous year to 31 March.
    if (item == QStringLiteral("近6月"))
        return DayRange{thisMonth.addMonths(-5), LastDayOfMonth(thisMonth)};
    if (item == QStringLiteral("今年"))
        return yearOf(today);
    if (item == QStringLiteral("上半年"))
        return DayRange{QDate(year, 1, 1), QDate(year, 6, 30)};
    if (item == QStringLiteral("下半年"))
        return DayRange{QDate(year, 7, 1), QDate(year, 12, 31)};
    return std::nullopt;
}

std::optional<DayRange> yearPreset(const QString &item, const QDate &today)
{
    const int year = today.year();
    if (item == QStringLiteral("今年"))
        return yearOf(today);
    if (item == QStringLiteral("去年"))
        return DayRange{QDate(year - 1, 1, 1), QDate(year - 1, 12, 31)};
    for (int n = 2; n <= 10; ++n) {
        // The current year counts too, hence n - 1: in 2024, n = 3 starts on 1 January 2022 and
        // ends on 31 December 2024.
        if (item == QStringLiteral("近%1年").arg(n))
            return DayRange{QDate(year - (n - 1), 1, 1), QDate(year, 12, 31)};
    }
    return std::nullopt;
}

} // namespace StatPeriods
