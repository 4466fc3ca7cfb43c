#include "common/smalltobig.h"

#include <array>

namespace {

constexpr std::array<char16_t, 10> DigitWords = {u'零', u'壹', u'贰', u'叁', u'肆',
                                                 u'伍', u'陆', u'柒', u'捌', u'玖'};
// Indexed by position counted from the last digit, starting at 0 for 分.
constexpr std::array<char16_t, 14> UnitWords = {u'分', u'角', u'元', u'拾', u'佰', u'仟', u'万',
                                                u'拾', u'佰', u'仟', u'亿', u'拾', u'佰', u'仟'};

} // namespace

std::optional<QString> SmallToBig(Money amount)
{
    const bool negative = amount < Money();
    // Cents, rounded half away from zero on the exact value; no double is
    // involved, so 1.005 gives 1.01 like the printed "0.00" figure.
    constexpr qint64 UnitsPerCent = Money::Scale / 100;
    // 10^14 cents, the first amount that needs a fifteenth position.
    constexpr qint64 FirstRefused = 100'000'000'000'000LL * UnitsPerCent - UnitsPerCent / 2;
    const qint64 units = amount.units();
    if (units >= FirstRefused || units <= -FirstRefused)
        return std::nullopt;
    const qint64 cents = ((negative ? -units : units) + UnitsPerCent / 2) / UnitsPerCent;

    // "0.00" always has at least three digits: 0 gives 零元零角零分.
    const QString digits = QString::number(cents).rightJustified(3, u'0');

    QString result;
    result.reserve(digits.size() * 2 + 1);
    if (negative)
        result += u'负';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype position = digits.size() - 1 - i;
        result += QChar(DigitWords[digits[i].unicode() - u'0']);
        result += QChar(UnitWords[position]);
    }
    return result;
}
