#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include <QMetaType>
#include <QString>
#include <QVariant>

// Money and quantities: fixed point with four decimals, held as an integer
// count of ten-thousandths so that sums and comparisons are exact.
class Money
{
public:
    static constexpr int Decimals = 4;
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;

    static constexpr Money fromUnits(qint64 units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    static constexpr Money fromInt(qint64 whole) { return fromUnits(whole * Scale); }

    // Nearest four-decimal value; values read from a REAL column are
    // canonical already, this only removes binary noise.
    static Money fromDouble(double value);

    // Strict parse of operator text: optional sign, digits, an optional point
    // and at most four decimals (further decimals must be zeros). Surrounding
    // blanks are ignored; anything else is refused.
    static std::optional<Money> parse(const QString &text);

    // A database or model value: null and empty text are 0; numbers and
    // exact decimal text (as PostgreSQL delivers NUMERIC) are accepted.
    static Money fromVariant(const QVariant &value);
    // Decimal text as a server sends NUMERIC, read as fromVariant reads it;
    // nothing for text of another form (blanks, exponents, too large), which
    // fromVariant then reads.
    static std::optional<Money> fromDecimalText(QLatin1StringView text);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    constexpr bool isZero() const { return m_units == 0; }

    // Exact decimal text with four decimals ("-12.3400"), the bound form for
    // PostgreSQL and the round-trip form for files.
    QString toExactString() const;

    // Rounded to 'decimals' places (half away from zero, as an operator
    // expects from a display), without thousands separators.
    QString toString(int decimals) const;

    // Formats with a display mask of the form "0." followed by n zeros
    // ("0.00", "0."); a mask that is not of that form shows two decimals.
    QString format(const QString &mask) const;
    static int decimalsOfMask(const QString &mask);

    // The decimals the exact value needs (0 to 4): 1.5000 needs 1.
    int significantDecimals() const;
    // What paper shows: the mask's decimals when they show the value exactly,
    // otherwise as many as the value needs, so that a printed figure is the
    // stored one and printed lines add up to the printed total.
    QString formatExact(const QString &mask) const;

    // Product and quotient rounded to four decimals, halves to the even digit.
    Money multipliedBy(Money other) const;
    // Returns nothing when the divisor is zero.
    std::optional<Money> dividedBy(Money divisor) const;

    // Rounds to 'decimals' places, halves to the even digit.
    Money roundedHalfEven(int decimals) const;

    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money &operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)
