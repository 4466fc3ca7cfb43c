// The month and year presets of the statistics windows.
#include <QTest>

#include "queries/statperiods.h"

// Checks the month and year presets against ranges written out by hand. Qt Test runs presets once
// for each row of presets_data, and yearList picks which item list and which preset function that
// row tries. A row whose from is invalid expects the item to be absent from the list and the
// preset to give no range. Today is passed in as data, so the results don't depend on the clock.
class TestStatPeriods : public QObject
{
    Q_OBJECT

private slots:
    void presets_data();
    void presets();
};

void TestStatPeriods::presets_data()
{
    QTest::addColumn<bool>("yearList");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("endDate"); // the range's end when the item is chosen
    QTest::addColumn<QDate>("from");    // invalid: the item changes nothing
    QTest::addColumn<QDate>("to");

    const QDate mar15(2024, 3, 15);
    // The end date is invalid here, so the month has to come from today; 2024 is a leap year, so
    // it ends on the 29th.
    QTest::newRow("本月 in a leap February") << false << "本月" << QDate(2024, 2, 10) << QDate() << QDate(2024, 2, 1)
                                        << QDate(2024, 2, 29);
    QTest::newRow("上月 from an end date in January")
        << false << "上月" << mar15 << QDate(2024, 1, 31) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    // Going back from July 31 must give June's own last day, the 30th, and not carry the 31 over.
    QTest::newRow("上月 steps from the end date, not today")
        << false << "上月" << mar15 << QDate(2023, 7, 31) << QDate(2023, 6, 1) << QDate(2023, 6, 30);
    QTest::newRow("下月 from an end date in December")
        << false << "下月" << mar15 << QDate(2023, 12, 31) << QDate(2024, 1, 1) << QDate(2024, 1, 31);
    // The current month is one of the two, so January 2024 reaches back to December 2023; the end
    // date in March plays no part.
    QTest::newRow("近2月 in January") << false << "近2月" << QDate(2024, 1, 20) << mar15 << QDate(2023, 12, 1)
                                     << QDate(2024, 1, 31);
    QTest::newRow("近6月 in March") << false << "近6月" << mar15 << mar15 << QDate(2023, 10, 1) << QDate(2024, 3, 31);
    QTest::newRow("近6月 in May") << false << "近6月" << QDate(2024, 5, 2) << mar15 << QDate(2023, 12, 1)
                                 << QDate(2024, 5, 31);
    QTest::newRow("今年") << false << "今年" << mar15 << mar15 << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("上半年") << false << "上半年" << mar15 << mar15 << QDate(2024, 1, 1) << QDate(2024, 6, 30);
    QTest::newRow("下半年") << false << "下半年" << mar15 << mar15 << QDate(2024, 7, 1) << QDate(2024, 12, 31);
    QTest::newRow("unknown month item") << false << "近3月" << mar15 << mar15 << QDate() << QDate();

    QTest::newRow("year 今年") << true << "今年" << mar15 << QDate() << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("year 去年") << true << "去年" << mar15 << QDate() << QDate(2023, 1, 1) << QDate(2023, 12, 31);
    QTest::newRow("近2年") << true << "近2年" << mar15 << QDate() << QDate(2023, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("近6年") << true << "近6年" << mar15 << QDate() << QDate(2019, 1, 1) << QDate(2024, 12, 31);
    // This year is one of the ten: 2024 - 9 = 2015.
    QTest::newRow("近10年") << true << "近10年" << mar15 << QDate() << QDate(2015, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("unknown year item") << true << "近11年" << mar15 << QDate() << QDate() << QDate();
}

void TestStatPeriods::presets()
{
    QFETCH(bool, yearList);
    QFETCH(QString, item);
    QFETCH(QDate, today);
    QFETCH(QDate, endDate);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // Ties the list to the function: an item that is offered but gives no range, or the reverse,
    // fails here or at the has_value() check.
    QVERIFY((yearList ? StatPeriods::yearItems() : StatPeriods::monthItems()).contains(item) == from.isValid());
    const std::optional<DayRange> r =
        yearList ? StatPeriods::yearPreset(item, today) : StatPeriods::monthPreset(item, today, endDate);
    QCOMPARE(r.has_value(), from.isValid());
    if (r) {
        QCOMPARE(r->from, from);
        QCOMPARE(r->to, to);
    }
}

QTEST_GUILESS_MAIN(TestStatPeriods)
#include "tst_statperiods.moc"
