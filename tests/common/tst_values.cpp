/*
 * Pins down the parsing, arithmetic, rounding and text forms of Money, together with the date
 * helpers. Most tests come in pairs: a _data() function fills a table and the function of the same
 * name runs once per row, fetching the columns by name. Money counts in ten-thousandths, so 12.34
 * is 123400 units and toExactString() shows four decimals. Two roundings occur: format() takes
 * halves away from zero, while products, long variant texts and roundedHalfEven() take halves to
 * the even neighbour.
 */
#include <QTest>

#include "common/dates.h"
#include "common/money.h"

class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void formatExact_data();
    void formatExact();
    void exactSums();
    void multiplyAndDivide_data();
    void multiplyAndDivide();
    void fromVariant_data();
    void fromVariant();
    void roundHalfEven_data();
    void roundHalfEven();
    void dates_data();
    void dates();
    void dayRange();
};

void TestValues::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("units");

    QTest::newRow("integer") << "12" << true << qint64(120000);
    QTest::newRow("decimals") << "12.34" << true << qint64(123400);
    QTest::newRow("four decimals") << "0.0001" << true << qint64(1);
    QTest::newRow("blanks around") << "  7.5 " << true << qint64(75000);
    QTest::newRow("negative") << "-3.25" << true << qint64(-32500);
    QTest::newRow("plus sign") << "+1" << true << qint64(10000);
    QTest::newRow("leading point") << ".5" << true << qint64(5000);
    QTest::newRow("trailing point") << "5." << true << qint64(50000);
    // Decimals beyond the fourth are accepted as long as they are zeros, since dropping them loses
    // nothing; the next row has a fifth decimal that counts and is refused, not rounded.
    QTest::newRow("extra zero decimals") << "1.230000" << true << qint64(12300);
    QTest::newRow("fifth decimal refused") << "1.00005" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blank") << "   " << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("thousands separator") << "1,000" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("full-width digits") << "１２" << false << qint64(0);
    // In ten-thousandths this would be about 10^21, while a qint64 ends near 9.2 * 10^18. The
    // parser has to refuse it instead of wrapping around.
    QTest::newRow("too large") << "99999999999999999" << false << qint64(0);
}

void TestValues::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, units);
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    // The units of a refused row are only a filler, and the empty optional must not be
    // dereferenced.
    if (ok)
        QCOMPARE(m->units(), units);
}

void TestValues::format_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two decimals") << "12.3" << "0.00" << "12.30";
    // The mask has no digit after its point, so nothing is kept behind it: 12.5 becomes 13, where
    // half to even would give 12.
    QTest::newRow("no decimals mask '0.'") << "12.5" << "0." << "13";
    QTest::newRow("four decimals") << "1.2345" << "0.0000" << "1.2345";
    QTest::newRow("rounds half away") << "2.345" << "0.00" << "2.35";
    QTest::newRow("negative rounds away") << "-2.345" << "0.00" << "-2.35";
    // -0.001 rounds to zero at two decimals and the minus sign goes with it. SmallToBig() differs
    // here: it keeps the sign of such an amount.
    QTest::newRow("tiny negative is zero") << "-0.001" << "0.00" << "0.00";
    QTest::newRow("odd mask falls back to two") << "3" << "abc" << "3.00";
    QTest::newRow("zero") << "0" << "0.000" << "0.000";
}

void TestValues::format()
{
    QFETCH(QString, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    // The parsed value is dereferenced unchecked, so a new row may only hold a value that parse()
    // accepts.
    QCOMPARE(Money::parse(value)->format(mask), expected);
}

// Paper shows the mask's decimals when they hold the value, else the value's own.
void TestValues::formatExact_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole count, no decimals") << "1" << "0." << "1";
    // The mask asks for no decimals but 1.5 needs one, so one is shown. format() with the same
    // mask would print 2.
    QTest::newRow("count 1.5 keeps its half") << "1.5" << "0." << "1.5";
    QTest::newRow("count 2.6") << "2.6" << "0." << "2.6";
    QTest::newRow("count total 5.1") << "5.1" << "0." << "5.1";
    QTest::newRow("negative count") << "-0.4" << "0." << "-0.4";
    QTest::newRow("zero") << "0" << "0." << "0";
    QTest::newRow("money stays at two") << "6.5" << "0.00" << "6.50";
    QTest::newRow("money exact at two") << "9.75" << "0.00" << "9.75";
    // Two decimals would lose the last 0.005 of 6.125, so the mask gives way and three are
    // printed. A value that fits is padded to the mask instead, as 6.5 is to 6.50.
    QTest::newRow("price of three decimals") << "6.125" << "0.00" << "6.125";
    QTest::newRow("amount of four decimals") << "9.1875" << "0.00" << "9.1875";
    QTest::newRow("wider mask kept") << "2.5" << "0.000" << "2.500";
    QTest::newRow("one-decimal mask") << "12.34" << "0.0" << "12.34";
    QTest::newRow("odd mask falls back to two") << "3" << "abc" << "3.00";
}

void TestValues::formatExact()
{
    QFETCH(QString, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    const Money m = *Money::parse(value);
    QCOMPARE(m.formatExact(mask), expected);
    // Always the stored value.
    QCOMPARE(*Money::parse(expected), m);
}

void TestValues::exactSums()
{
    // A tenth is exactly 1000 units, so ten additions give 10000 units, the same as fromInt(1).
    // Ten additions of the double 0.1 end just below 1.
    const Money tenth = *Money::parse("0.1");
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += tenth;
    QCOMPARE(sum, Money::fromInt(1));
    QCOMPARE(tenth + tenth + tenth, *Money::parse("0.3"));
    QCOMPARE(Money::fromInt(3).multipliedBy(tenth), *Money::parse("0.3"));
    QCOMPARE((Money::fromInt(1) - *Money::parse("0.9")).toExactString(), QStringLiteral("0.1000"));
}

void TestValues::multiplyAndDivide_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quotient"); // empty: division refused

    QTest::newRow("average cost 100/3") << "100" << "3" << "300.0000" << "33.3333";
    QTest::newRow("price times quantity") << "12.5" << "4" << "50.0000" << "3.1250";
    // One unit times 0.5 is half a unit, a tie between 0 and 1, and goes to the even 0. In the
    // next row 1.5 units lie between 1 and 2 and go to 2.
    QTest::newRow("half to even down") << "0.0001" << "0.5" << "0.0000" << "0.0002";
    QTest::newRow("half to even up") << "0.0003" << "0.5" << "0.0002" << "0.0006";
    QTest::newRow("2/3") << "2" << "3" << "6.0000" << "0.6667";
    QTest::newRow("negative") << "-10" << "4" << "-40.0000" << "-2.5000";
    // Only the division is refused for a zero divisor, by an empty optional; the product is still
    // worked out.
    QTest::newRow("by zero") << "5" << "0" << "0.0000" << "";
}

void TestValues::multiplyAndDivide()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    QFETCH(QString, quotient);
    const Money x = *Money::parse(a);
    const Money y = *Money::parse(b);
    QCOMPARE(x.multipliedBy(y).toExactString(), product);
    const auto q = x.dividedBy(y);
    // An empty quotient column demands a refusal, so a division that wrongly succeeds fails the
    // test here as well.
    QCOMPARE(q.has_value(), !quotient.isEmpty());
    if (q)
        QCOMPARE(q->toExactString(), quotient);
}

void TestValues::fromVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("decimalText"); // text that fromDecimalText reads as well

    QTest::newRow("null") << QVariant() << "0.0000" << false;
    QTest::newRow("empty text") << QVariant(QString()) << "0.0000" << false;
    // The double sum is 0.30000000000000004; bringing it to four decimals removes the noise.
    QTest::newRow("double with noise") << QVariant(0.1 + 0.2) << "0.3000" << false;
    QTest::newRow("integer") << QVariant(42) << "42.0000" << false;
    QTest::newRow("exact text") << QVariant(QStringLiteral("123.4500")) << "123.4500" << true;
    // The text is exactly halfway between 33.3333 and 33.3334. The last kept digit, 3, is odd, so
    // it moves up to 4; the zeros behind the 5 must not matter.
    QTest::newRow("long text rounds half even")
        << QVariant(QStringLiteral("33.33335000")) << "33.3334" << true;
    QTest::newRow("long text rounds down") << QVariant(QStringLiteral("33.3333333333")) << "33.3333" << true;
    QTest::newRow("negative text") << QVariant(QStringLiteral("-1.5")) << "-1.5000" << true;
    QTest::newRow("no whole digits") << QVariant(QStringLiteral(".5")) << "0.5000" << true;
    QTest::newRow("blanks around") << QVariant(QStringLiteral(" 12.5 ")) << "12.5000" << false;
    QTest::newRow("exponent") << QVariant(QStringLiteral("1e3")) << "1000.0000" << false;
    // fromVariant() has no way to report a failure: text that is no number reads as zero, just
    // like null and the empty text.
    QTest::newRow("no number") << QVariant(QStringLiteral("abc")) << "0.0000" << false;
}

// Decimal text read from its Latin-1 bytes gives what the variant gives, and
// leaves any other text to fromVariant.
void TestValues::fromVariant()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QFETCH(bool, decimalText);
    QCOMPARE(Money::fromVariant(value).toExactString(), expected);
    // The rest applies to text only, so null, double and integer rows end here.
    if (value.typeId() != QMetaType::QString)
        return;
    // The view passed on below doesn't own its bytes. They need a named array that outlives the
    // call and the comparison.
    const QByteArray latin1 = value.toString().toLatin1();
    const std::optional<Money> direct = Money::fromDecimalText(QLatin1StringView(latin1));
    QCOMPARE(direct.has_value(), decimalText);
    if (direct)
        QCOMPARE(direct->toExactString(), expected);
}

void TestValues::roundHalfEven_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // A tie between 2.34 and 2.35 stays at the even 4, and in the next row 2.355 leaves the odd 5
    // for 2.36. format() would turn this 2.345 into 2.35.
    QTest::newRow("2.345 -> 2.34") << "2.345" << 2 << "2.3400";
    QTest::newRow("2.355 -> 2.36") << "2.355" << 2 << "2.3600";
    QTest::newRow("-2.345 -> -2.34") << "-2.345" << 2 << "-2.3400";
    QTest::newRow("0.5 -> 0") << "0.5" << 0 << "0.0000";
    QTest::newRow("1.5 -> 2") << "1.5" << 0 << "2.0000";
}

void TestValues::roundHalfEven()
{
    QFETCH(QString, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(Money::parse(value)->roundedHalfEven(decimals).toExactString(), expected);
}

void TestValues::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("plain") << "2024-01-15" << QDate(2024, 1, 15);
    QTest::newRow("short parts") << "2024-1-5" << QDate(2024, 1, 5);
    // The time behind the date is dropped; it does not make the text invalid.
    QTest::newRow("with time") << "2024-01-15 13:45:00" << QDate(2024, 1, 15);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    // A date that the calendar lacks gives an invalid QDate instead of sliding on to 1 March.
    QTest::newRow("not a leap day") << "2023-02-29" << QDate();
    QTest::newRow("slashes") << "2024/01/15" << QDate();
    QTest::newRow("garbage") << "tomorrow" << QDate();
}

void TestValues::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(Dates::parseDate(text), expected);
    // Only rows with a valid date have a text form to compare, and "2024-1-5" must come back
    // padded as "2024-01-05".
    if (expected.isValid())
        QCOMPARE(Dates::formatDate(expected), expected.toString(QStringLiteral("yyyy-MM-dd")));
}

void TestValues::dayRange()
{
    // The day after the last one crosses into the next year. A range that ends before it starts
    // counts as invalid.
    const DayRange december{QDate(2024, 12, 1), QDate(2024, 12, 31)};
    QVERIFY(december.isValid());
    QCOMPARE(december.dayAfterTo(), QDate(2025, 1, 1));
    QVERIFY(!(DayRange{QDate(2024, 2, 1), QDate(2024, 1, 1)}.isValid()));
    // The single-digit hour, minute and second must be padded with zeros.
    QCOMPARE(Dates::formatDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))),
             QStringLiteral("2024-03-01 09:05:07"));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
