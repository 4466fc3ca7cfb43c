/*
 * Derives a bill's figures from its lines on each call and caches none, so they follow direct
 * edits of the public line list. Rows with a blank code are left out of totals, numbering and
 * filledLines(); a missing value adds zero to a total.
 */
#include "documents/billdocument.h"

#include <algorithm>

std::optional<Money> BillLine::amount() const
{
    if (!qty || !price)
        return std::nullopt;
    return qty->multipliedBy(*price);
}

std::optional<Money> BillLine::difference() const
{
    if (!countedQty || !systemQty)
        return std::nullopt;
    return *countedQty - *systemQty;
}

int BillDocument::nextLineNumber() const
{
    int largest = 0;
    for (const BillLine &line : lines) {
        if (!line.isEmpty())
            largest = std::max(largest, line.sh);
    }
    return largest + 1;
}

Money BillDocument::totalQty() const
{
    Money total;
    for (const BillLine &line : lines) {
        if (!line.isEmpty())
            total += storedQty(line).value_or(Money());
    }
    return total;
}

Money BillDocument::totalAmount() const
{
    Money total;
    for (const BillLine &line : lines) {
        if (!line.isEmpty())
            total += line.amount().value_or(Money());
    }
    return total;
}

QList<BillLine> BillDocument::filledLines() const
{
    QList<BillLine> result;
    for (const BillLine &line : lines) {
        if (!line.isEmpty())
            result.append(line);
    }
    return result;
}

std::optional<Money> BillDocument::storedQty(const BillLine &line) const
{
    return m_kind == BillKind::StockCount ? line.difference() : line.qty;
}
