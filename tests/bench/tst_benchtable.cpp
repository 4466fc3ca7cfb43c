// The README's benchmark tables from the JSON results of a run: medians and
// spreads from the repetitions alone, each program case over its own bare
// case, the load of the run, and the tables put between the README's
// markers.
#include <QTest>

#include "benchtable.h"

namespace {

// One repetition of a case as Google Benchmark writes it: the run name
// tells how it was timed.
QString run(const QString &name, const QString &label, double time, const QString &unit = "ms", bool error = false)
{
    // The suffix is part of the name in the JSON, but the expected table lines show none of it, so
    // the reader has to cut it off before it can match a case.
    const QString timing = name.startsWith("BM_StartupProcess") ? "/iterations:5/manual_time" : "/real_time";
    // The arguments fill the markers in ascending order: name and label take %1 and %2 in one
    // pass, then the time takes %3, then unit and error flag take %4 and %5. A new marker has to
    // keep to that order.
    return QString(R"({"name": "%1", "run_name": "%1", "run_type": "iteration", "repetitions": 3,
                       "iterations": 1, "real_time": %3, "cpu_time": 1, "time_unit": "%4", "label": "%2",
                       "error_occurred": %5})")
        .arg(name + timing, label)
        .arg(time)
        .arg(unit, error ? "true" : "false");
}

// A summary entry that must not count as a repetition. The times given to it are far off on
// purpose: with 1 added to 9, 4 and 5 the median would fall from 5 to 4.5, and the expected ratio
// of 2.50 would no longer come out.
QString aggregate(const QString &name, double time)
{
    return QString(R"({"name": "%1_median", "run_name": "%1", "run_type": "aggregate", "aggregate_name": "median",
                       "repetitions": 3, "real_time": %2, "time_unit": "ms"})")
        .arg(name + "/real_time")
        .arg(time);
}

// The results of one benchmark program. The load goes in first as %1; runs and extra context then
// fill %2 and %3 in a single pass, so a percent sign inside the runs is not taken for a marker.
// The extra context has to begin with a comma, since it follows the load_avg member directly.
QByteArray file(double load, const QStringList &runs, const QString &extraContext = QString())
{
    return QString(R"({"context": {"date": "2025-12-17T22:41:05+00:00", "num_cpus": 8, "load_avg": [%1, 1, 1]%3},
                       "benchmarks": [%2]})")
        .arg(load)
        .arg(runs.join(", "), extraContext)
        .toUtf8();
}

// Two benchmark programs of one run.
QString tablesOfRun()
{
    // Both reads add to the same results, so the tables cover the two programs together.
    BenchTable::Results results;
    // The units are mixed on purpose: 2000 us is a bare time of 2 ms, 45000000 ns is 45 ms, and
    // 1.5 us is 0.0015 ms. PostgreSQL gets no small size, which leaves its small ratio and its
    // growth as dashes.
    const QByteArray lists = file(5.2, {
        run("ProductListBare_SQLite/small", "bare ProductList/SQLite/small", 1),
        run("ProductListBare_SQLite/small", "bare ProductList/SQLite/small", 3),
        run("ProductListBare_SQLite/small", "bare ProductList/SQLite/small", 2),
        aggregate("ProductListBare_SQLite/small", 99),
        run("ProductList_SQLite/small", "program ProductList/SQLite/small", 9),
        run("ProductList_SQLite/small", "program ProductList/SQLite/small", 4),
        run("ProductList_SQLite/small", "program ProductList/SQLite/small", 5),
        aggregate("ProductList_SQLite/small", 1),
        // A failed repetition has no time.
        run("ProductList_SQLite/small", "program ProductList/SQLite/small", 1000, "ms", true),
        run("ProductListBare_SQLite/large", "bare ProductList/SQLite/large", 2000, "us"),
        run("ProductList_SQLite/large", "program ProductList/SQLite/large", 3),
        run("ProductListWindow_SQLite/large", "program ProductList/SQLite/large", 1234.4),
        run("ProductListBare_PostgreSQL/large", "bare ProductList/PostgreSQL/large", 0.5),
        run("ProductList_PostgreSQL/large", "program ProductList/PostgreSQL/large", 0.25),
        run("BM_StartupProcess_ToLogin_SQLite/large", "", 512),
        run("BM_ReadXlsx10k", "", 45000000, "ns"),
        run("BM_Format", "", 1.5, "us"),
        run("BrandNewCase_SQLite/large", "program new/large", 7),
        // Workbooks read in a process of their own, with the peak memory.
        R"({"name": "BM_WorkbookMemory/Genuine100k/iterations:1/real_time", "run_type": "iteration",
            "repetitions": 3, "real_time": 800, "time_unit": "ms", "rss_peak_MB": 37.2, "label": "read"})",
        R"({"name": "BM_WorkbookMemory/XlsDifatLoop1MB/iterations:1/real_time", "run_type": "iteration",
            "repetitions": 3, "real_time": 80, "time_unit": "ms", "rss_peak_MB": 16.7, "helper_peak_MB": 16.8,
            "label": "文件已损坏，无法读取。"})",
    });
    // The higher load of 11 turns the single load figure into the range 5.2–11.0. Month and year
    // are separate cases here, but they share one line in the table.
    const QByteArray windows = file(11, {
        run("DaySaleMonthBare_SQLite/large", "bare DaySaleMonth/SQLite/large", 10),
        run("DaySaleMonth_SQLite/large", "program DaySaleMonth/SQLite/large", 15),
        run("DaySaleYearBare_SQLite/large", "bare DaySaleYear/SQLite/large", 100),
        run("DaySaleYear_SQLite/large", "program DaySaleYear/SQLite/large", 120),
        run("DaySaleMonthWindow_SQLite/large", "program DaySaleMonth/SQLite/large", 20),
        run("DaySaleYearWindow_SQLite/large", "program DaySaleYear/SQLite/large", 150),
        // The first refresh in a fresh process, with its memory, beside the
        // repeated one.
        run("OutLinesYearBare_SQLite/large", "bare OutLinesYear/SQLite/large", 400),
        run("OutLinesYearWindow_SQLite/large", "program OutLinesYear/SQLite/large", 500),
        R"({"name": "OutLinesYearWindowFirst_SQLite/large/iterations:1/manual_time", "run_type": "iteration",
            "run_name": "OutLinesYearWindowFirst_SQLite/large/iterations:1/manual_time", "repetitions": 3,
            "real_time": 900, "time_unit": "ms", "rows": 174475, "rss_before_MB": 50.5, "rss_peak_MB": 104.2,
            "data_MB": 26.7, "label": "program OutLinesYear/SQLite/large"})",
    }, R"(, "note_plans": "Plan of DaySale year on SQLite differs: SCAN SXCH")");
    QString error;
    // A failed read only warns, and the second file is then not read if the first one failed. The
    // tables are still built from what was collected, so the failure shows up in the lines that
    // are missing.
    if (!BenchTable::read(lists, results, &error) || !BenchTable::read(windows, results, &error))
        qWarning("%s", qPrintable(error));
    return BenchTable::markdown(results);
}

} // namespace

// Median and spread are checked directly with numbers; the layout is checked through the finished
// text of one made-up run, so a change of wording or rounding in the tables has to be carried over
// to the expected lines.
class TestBenchTable : public QObject
{
    Q_OBJECT

private slots:
    void medianAndSpread_data();
    void medianAndSpread();
    void tableLines_data();
    void tableLines();
    void notJson();
    void numbersThatAreNotNumbers();
    void replaceBetweenMarkers();
};

void TestBenchTable::medianAndSpread_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("spread");
    // The spread is the distance from lowest to highest in percent of the median: (9 - 4) / 5 is
    // 100 %. The times come unsorted, so the function has to order them itself.
    QTest::newRow("three") << QList<double>{9, 4, 5} << 5.0 << 100.0;
    // With an even count the median is the mean of the middle two, 2.5, and the spread is (4 - 1)
    // / 2.5, or 120 %.
    QTest::newRow("even count") << QList<double>{4, 1, 3, 2} << 2.5 << 120.0;
    QTest::newRow("one run has no spread") << QList<double>{7} << 7.0 << 0.0;
    // Without times both results are 0; there is no median to divide by.
    QTest::newRow("none") << QList<double>{} << 0.0 << 0.0;
}

void TestBenchTable::medianAndSpread()
{
    QFETCH(QList<double>, times);
    QFETCH(double, median);
    QFETCH(double, spread);
    QCOMPARE(BenchTable::median(times), median);
    QCOMPARE(BenchTable::spreadPercent(times), spread);
}

void TestBenchTable::tableLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("load of the run, repetitions")
        << "Run of 2025-12-17 22:41 on 8 processors; one-minute load average 5.2–11.0 as the benchmark programs "
           "began. Every case ran 3 times";
    QTest::newRow("header with the sizes and engines of the run")
        << "| operation | SQLite x_bare small / large | PostgreSQL x_bare small / large | ms at large, SQLite | ms at "
           "large, PostgreSQL | growth small → large, SQLite / PostgreSQL |";
    // Medians of the repetitions (aggregates and failures left out): 5 / 2
    // at small, 3 ms / 2000 us at large; 0.25 / 0.5 on PostgreSQL.
    QTest::newRow("ratio of medians, time with spread, growth")
        << "| product list (50 rows) | 2.50 / 1.50 | — / 0.50 | 3.0 (0 %) | 0.25 (0 %) | ×0.6 / — |";
    // The window case carries the label of the plain program case and is set against the same bare
    // time: 1234.4 ms over 2 ms gives 617.20, while the time itself is rounded to 1,234.
    QTest::newRow("window variant against the case's bare side")
        << "| product list (50 rows), through its window | — / 617.20 | — / — | 1,234 (0 %) | — | — / — |";
    QTest::newRow("a case without bare side")
        << "| fresh process: launch to the login window | — / — | — / — | 512 (0 %) | — | — / — |";
    QTest::newRow("an unknown case keeps its name") << "| BrandNewCase | — / — | — / — | 7.0 (0 %) | — | — / — |";
    QTest::newRow("month and year in a table of their own")
        << "| day sales | 1.50 / 1.20 | — / — | 15 (0 %) / 120 (0 %) | — / — |";
    QTest::newRow("a period window refreshed through the real window")
        << "| day sales, through its window | 2.00 / 1.50 | — / — | 20 (0 %) / 150 (0 %) | — / — |";
    // Both times are divided by the bare 400 ms: 900 gives 2.25 and 500 gives 1.25. The memory
    // cell holds the data of 26.7 MB, the peak of 104.2 MB, the peak over the data (×3.9), and the
    // growth over the data: (104.2 - 50.5) / 26.7 is ×2.0.
    QTest::newRow("first refresh beside the repeated one, with its memory")
        << "| stock-out lines, a year | 900 (0 %), 2.25 | 500 (0 %), 1.25 | 26.7 / 104 / ×3.9 / ×2.0 |";
    QTest::newRow("a workbook read, with its peak memory")
        << "| 100,000 products as a spreadsheet program writes them | read | 37 | — | 800 (0 %) |";
    // A label other than "read" is shown as the message of the refusal. The second memory figure
    // is the helper's peak, and it is a dash where the entry has none.
    QTest::newRow("a workbook refused, with its helper's peak")
        << "| `.xls` of 1 MB whose DIFAT chain loops | refused: 「文件已损坏，无法读取。」 | 17 | 17 | 80 (0 %) |";
    QTest::newRow("a case without set or engine") << "| reading a 10,000-row `.xlsx` (no bare reader) | 45 (0 %) |";
    QTest::newRow("a time far below a millisecond") << "| BM_Format | 0.0015 (0 %) |";
    QTest::newRow("notes of the programs") << "Plan of DaySale year on SQLite differs: SCAN SXCH";
}

void TestBenchTable::tableLines()
{
    QFETCH(QString, line);
    const QString tables = tablesOfRun();
    // The expected text only has to occur somewhere in the tables, so their order is not checked.
    // On a failure the whole text is printed to compare with.
    QVERIFY2(tables.contains(line), qPrintable(tables));
}

void TestBenchTable::notJson()
{
    BenchTable::Results results;
    QString error;
    QVERIFY(!BenchTable::read("not json", results, &error));
    QVERIFY(!error.isEmpty());
    // Valid JSON without a list of benchmarks is an error as well, and neither failed read may
    // leave a run behind.
    QVERIFY(!BenchTable::read(R"({"context": {}})", results, &error));
    QVERIFY(results.runs.isEmpty());
}

// Google Benchmark writes the spread of a counter that is zero in every
// repetition as a bare NaN, and an endless value as Infinity: the file is
// still read, and the words are left alone inside strings.
void TestBenchTable::numbersThatAreNotNumbers()
{
    BenchTable::Results results;
    QString error;
    // The label holds an escaped quote before the word Infinity. A scan that took this quote for
    // the end of the string would treat the word as a number and change the label.
    const QByteArray json = file(1, {
        QString(R"({"name": "Refused_SQLite/large/real_time_cv", "run_name": "Refused_SQLite/large/real_time",
                    "run_type": "aggregate", "aggregate_name": "cv", "repetitions": 3, "real_time": 0.2,
                    "time_unit": "ms", "refused": NaN, "rows": -NaN, "x_bare": Infinity, "ratio": -Infinity})"),
        run("NaN_Infinity_SQLite/large", "program NaN \\\" Infinity/SQLite/large", 7),
    });
    QVERIFY2(BenchTable::read(json, results, &error), qPrintable(error));
    // The aggregate is read past without error but not stored, so only the real repetition
    // remains.
    QCOMPARE(results.runs.size(), 1);
    QCOMPARE(results.runs.at(0).name, QString("NaN_Infinity_SQLite/large"));
    QCOMPARE(results.runs.at(0).label, QString("program NaN \" Infinity/SQLite/large"));
    QCOMPARE(results.runs.at(0).ms, 7.0);
}

void TestBenchTable::replaceBetweenMarkers()
{
    QString readme = "# Title\n\n" + BenchTable::BeginMarker + "\nold table\n" + BenchTable::EndMarker + "\nNotes.\n";
    QVERIFY(BenchTable::replaceTables(readme, "| new |\n"));
    // Both markers stay in place, which is what lets the next run find them again. The text after
    // the begin marker starts on a new line, and a blank line separates it from the end marker.
    QCOMPARE(readme, "# Title\n\n" + BenchTable::BeginMarker + "\n| new |\n\n" + BenchTable::EndMarker + "\nNotes.\n");
    // Again: the same text, not a second copy.
    const QString once = readme;
    QVERIFY(BenchTable::replaceTables(readme, "| new |\n"));
    QCOMPARE(readme, once);

    QString without = "# Title\n";
    // Without markers the call reports false and must leave the text as it was.
    QVERIFY(!BenchTable::replaceTables(without, "| new |\n"));
    QCOMPARE(without, QString("# Title\n"));
}

// The functions under test work on text and numbers alone, so no application object is needed.
QTEST_APPLESS_MAIN(TestBenchTable)
#include "tst_benchtable.moc"
