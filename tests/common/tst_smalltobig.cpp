/*
 * Checks how SmallToBig() spells money amounts in Chinese capital numerals. Each row of
 * words_data() pairs an amount with its wording; words() parses the amount into a Money and
 * converts it, once per row. An empty wording marks a refusal, which must come back as an empty
 * optional and not as an empty string.
 */
#include <QTest>

#include "common/money.h"
#include "common/smalltobig.h"

class TestSmallToBig : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
};

void TestSmallToBig::words_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("zero") << "0" << "零元零角零分";
    QTest::newRow("12.3") << "12.3" << "壹拾贰元叁角零分";
    QTest::newRow("no zero compression") << "100" << "壹佰零拾零元零角零分";
    QTest::newRow("negative") << "-5" << "负伍元零角零分";
    QTest::newRow("negative rounding to zero keeps the sign") << "-0.001" << "负零元零角零分";
    QTest::newRow("tens of 亿 written with 拾") << "2987654301.56"
                                               << "贰拾玖亿捌仟柒佰陆拾伍万肆仟叁佰零拾壹元伍角陆分";
    // 0.125 lies halfway between 0.12 and 0.13 and must become 0.13; rounding halves to even would
    // give 0.12.
    QTest::newRow("half cent rounds up") << "0.125" << "零元壹角叁分";
    QTest::newRow("1.005 rounds like its figure") << "1.005" << "壹元零角壹分";
    QTest::newRow("negative half rounds away from zero") << "-0.125" << "负零元壹角叁分";
    QTest::newRow("below a cent") << "0.0049" << "零元零角零分";
    QTest::newRow("largest writable") << "999999999999.99"
                                      << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    QTest::newRow("10^12 refused") << "1000000000000" << "";
    // The amount itself is below 10^12 and only rounding to the cent lifts it to 1000000000000.00,
    // so a limit test on the unrounded value would let it through.
    QTest::newRow("rounding up to 10^12 refused") << "999999999999.995" << "";
    QTest::newRow("negative 10^12 refused") << "-1000000000000" << "";
}

void TestSmallToBig::words()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    const auto value = Money::parse(amount);
    QVERIFY(value.has_value());
    const std::optional<QString> words = SmallToBig(*value);
    if (expected.isEmpty()) {
        QVERIFY2(!words.has_value(), qPrintable(words.value_or(QString())));
    } else {
        QVERIFY(words.has_value());
        QCOMPARE(*words, expected);
    }
}

QTEST_APPLESS_MAIN(TestSmallToBig)
#include "tst_smalltobig.moc"
