/*
 * Turns text, doubles and variants into counts of ten-thousandths, calculates with them and writes
 * them back as text. Decimal text is read by parseDecimal, which either refuses or rounds extra
 * decimals; fromDouble takes binary values and exponent text. Products and quotients run in 128
 * bits through divideHalfEven and return to 64 bits through checkedNarrow. Display goes through
 * toString, which rounds halves away from zero, so the two roundings can differ on a tie.
 */
#include "common/money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Divides with rounding of the exact quotient; halves go to the even result.
Wide divideHalfEven(Wide numerator, Wide denominator)
{
    // The tie test below needs a positive denominator; flipping both signs leaves the quotient
    // unchanged.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Wide q = numerator / denominator;
    Wide r = numerator % denominator;
    if (r == 0)
        return q;
    // Division truncates toward zero, so the sign must come from the numerator: -7 / 10 has q = 0
    // and r = -7, and 14 > 10 moves it to -1. On a tie the parity of q decides: 25 / 10 stays 2,
    // 35 / 10 becomes 4.
    const bool negative = numerator < 0;
    const Wide twiceRemainder = (r < 0 ? -r : r) * 2;
    if (twiceRemainder > denominator || (twiceRemainder == denominator && (q % 2) != 0))
        q += negative ? -1 : 1;
    return q;
}

// Clamps to the nearest 64-bit limit instead of wrapping; the caller gets no sign that this
// happened.
qint64 checkedNarrow(Wide v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        return v > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return qint64(v);
}

} // namespace

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Money();
    return fromUnits(qint64(std::llround(value * Scale)));
}

namespace {

// Parses decimal text (already trimmed); with 'roundExtra' decimals beyond
// four round half to even instead of refusing the text. 'Text' is a view of
// UTF-16 or of Latin-1 characters.
template<typename Text>
std::optional<Money> parseDecimal(Text t, bool roundExtra)
{
    using Scale = std::integral_constant<qint64, Money::Scale>;
    constexpr int Decimals = Money::Decimals;
    if (t.isEmpty())
        return std::nullopt;
    const auto at = [&t](qsizetype i) { return char16_t(t[i].unicode()); };
    const auto isDigit = [&at](qsizetype i) { return at(i) >= u'0' && at(i) <= u'9'; };

    qsizetype pos = 0;
    bool negative = false;
    if (at(0) == u'-' || at(0) == u'+') {
        negative = at(0) == u'-';
        pos = 1;
    }

    qint64 whole = 0;
    int wholeDigits = 0;
    while (pos < t.size() && isDigit(pos)) {
        // Checked before the digit is added: the limit leaves room for a 9 as the next digit, so
        // whole * Scale plus a full fraction and a rounding step still fits.
        if (whole > (std::numeric_limits<qint64>::max() / Scale::value - 9) / 10)
            return std::nullopt; // beyond what four decimals in 64 bits can hold
        whole = whole * 10 + (at(pos) - u'0');
        ++wholeDigits;
        ++pos;
    }

    qint64 fraction = 0;
    int fractionDigits = 0;
    int firstExtra = -1;      // the fifth decimal, when there is one
    bool restNonZero = false; // any non-zero decimal after the fifth
    if (pos < t.size() && at(pos) == u'.') {
        ++pos;
        while (pos < t.size() && isDigit(pos)) {
            const int digit = at(pos) - u'0';
            if (fractionDigits < Decimals)
                fraction = fraction * 10 + digit;
            else if (!roundExtra && digit != 0)
                return std::nullopt; // more precision than the column keeps
            else if (fractionDigits == Decimals)
                firstExtra = digit;
            else if (digit != 0)
                restNonZero = true;
            ++fractionDigits;
            ++pos;
        }
    }
    // The whole text must be used up and hold a digit: "5." and ".5" pass, "." and "5 kg" do not.
    if (pos != t.size() || (wholeDigits == 0 && fractionDigits == 0))
        return std::nullopt;

    for (int i = std::min(fractionDigits, int(Decimals)); i < Decimals; ++i)
        fraction *= 10;
    qint64 units = whole * Scale::value + fraction;
    // Works on the magnitude, so both signs round alike. 1.00005 gives 10000 units and stays,
    // being even; 1.00015 gives 10001 and becomes 10002; 1.000051 is past the half and goes up to
    // 10001.
    if (firstExtra > 5 || (firstExtra == 5 && (restNonZero || units % 2 != 0)))
        ++units;
    return Money::fromUnits(negative ? -units : units);
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    return parseDecimal(QStringView(text).trimmed(), false);
}

std::optional<Money> Money::fromDecimalText(QLatin1StringView text)
{
    return parseDecimal(text, true);
}

Money Money::fromVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return fromInt(value.toLongLong());
    case QMetaType::Bool:
        return fromInt(value.toBool() ? 1 : 0);
    default:
        break;
    }
    if (value.canConvert<Money>() && value.userType() == qMetaTypeId<Money>())
        return value.value<Money>();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return Money();
    // Exact decimal text; computed values may carry more than four decimals.
    if (auto exact = parseDecimal(QStringView(text), true))
        return *exact;
    bool ok = false;
    // Reached by text such as "1e3", which parseDecimal refuses; text that is no number at all
    // ends as 0.
    const double d = text.toDouble(&ok); // exponent notation
    return ok ? fromDouble(d) : Money();
}

QString Money::toExactString() const
{
    return toString(Decimals);
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, int(Decimals));
    const qint64 divisor = pow10(Decimals - decimals);
    // Half away from zero on the exact units.
    Wide u = m_units;
    const bool negative = u < 0;
    if (negative)
        u = -u;
    // For -1.2350 at two decimals this is (12350 + 50) / 100 = 124, shown as "-1.24".
    Wide scaled = (u + divisor / 2) / divisor;
    if (divisor == 1)
        scaled = u;
    const qint64 unitScale = pow10(decimals);
    const Wide whole = scaled / unitScale;
    const Wide frac = scaled % unitScale;

    QString result = QString::number(qulonglong(whole));
    if (decimals > 0)
        result += u'.' + QString::number(qulonglong(frac)).rightJustified(decimals, u'0');
    // -0.0040 at two decimals rounds to 0 and prints "0.00", without a minus sign.
    if (negative && scaled != 0)
        result.prepend(u'-');
    return result;
}

int Money::decimalsOfMask(const QString &mask)
{
    const QString m = mask.trimmed();
    const int point = m.indexOf(u'.');
    if (m.isEmpty() || point < 0)
        return m == QLatin1String("0") ? 0 : 2;
    // Grouping marks before the point are accepted but do not change the output; after the point
    // '#' counts like '0'.
    for (int i = 0; i < point; ++i)
        if (m[i] != u'0' && m[i] != u'#' && m[i] != u',')
            return 2;
    int zeros = 0;
    for (int i = point + 1; i < m.size(); ++i) {
        if (m[i] != u'0' && m[i] != u'#')
            return 2;
        ++zeros;
    }
    return std::min(zeros, int(Decimals));
}

QString Money::format(const QString &mask) const
{
    return toString(decimalsOfMask(mask));
}

int Money::significantDecimals() const
{
    int decimals = Decimals;
    // 15000 loses three zeros and needs 1 decimal. The bound on 'decimals' ends the loop for zero,
    // which needs none.
    for (qint64 u = m_units; decimals > 0 && u % 10 == 0; u /= 10)
        --decimals;
    return decimals;
}

QString Money::formatExact(const QString &mask) const
{
    return toString(std::max(decimalsOfMask(mask), significantDecimals()));
}

Money Money::multipliedBy(Money other) const
{
    // The raw product carries the scale twice, so one is divided out: 1.5 times 0.3333 is 15000 *
    // 3333 / 10000 = 4999.5, a tie that goes to the even 5000, or 0.5000.
    const Wide product = Wide(m_units) * Wide(other.m_units);
    return fromUnits(checkedNarrow(divideHalfEven(product, Scale)));
}

std::optional<Money> Money::dividedBy(Money divisor) const
{
    if (divisor.m_units == 0)
        return std::nullopt;
    // The two scales would cancel, so one is multiplied in first: 1 / 3 is 100000000 / 30000,
    // rounded to 3333, or 0.3333.
    const Wide numerator = Wide(m_units) * Scale;
    return fromUnits(checkedNarrow(divideHalfEven(numerator, divisor.m_units)));
}

Money Money::roundedHalfEven(int decimals) const
{
    decimals = std::clamp(decimals, 0, int(Decimals));
    const qint64 divisor = pow10(Decimals - decimals);
    // 0.1250 at two decimals is 1250 / 100 = 12.5, a tie that goes to 12 and gives 0.1200, where
    // toString(2) shows "0.13".
    return fromUnits(checkedNarrow(divideHalfEven(m_units, divisor) * divisor));
}
