// The shared dataset holds its rows in a compact store of its own: every
// value must come back as the driver delivered it (type, null, exact
// NUMERIC text, Latin-1 and wider texts, long texts), and the column sums
// must be exact, on both back ends.
#include <algorithm>
#include <ctime>
#include <numeric>

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTest>

#include "common/money.h"
#include "common/cellvalues.h"
#include "data/dberror.h"
#include "data/roworder.h"
#include "data/shareddataset.h"
#include "data/sqliterowreader.h"
#include "support/datasetcheck.h"
#include "support/twobackends.h"

class TestSharedDataset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init() { VANTREL_USE_BACKEND(m_sets); }

    void valuesAsTheDriverGivesThem_data();
    void valuesAsTheDriverGivesThem();
    void textsOfEverySize_data();
    void textsOfEverySize();
    void postgresTypesInEveryZone_data();
    void postgresTypesInEveryZone();
    void sumsAreExact_data();
    void sumsAreExact();
    void failedOpenKeepsTheRows();
    void titleClickOrders_data();
    void titleClickOrders();

private:
    TestDb::TwoBackends m_sets{QStringLiteral("dataset")};
};

namespace {

// Texts of every width: Latin-1 up to U+00FF, wider characters, a mix,
// empty and null.
void addProducts(const QSqlDatabase &db)
{
    const QString insert = QStringLiteral(
        "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpNote, SpClass, SpCount, SpPrice, InputDate) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant noText = QVariant(QMetaType::fromType<QString>());
    const QVariant noNumber = QVariant(QMetaType::fromType<double>());
    const QVariant noInt = QVariant(QMetaType::fromType<int>());
    Sql::exec(db, insert,
              {"S1", QString::fromUtf8("café"), QString::fromUtf8("中文规格"), QString(""), 7, "0.1",
               "123456789012.3456", "2024-03-01 08:30:15"});
    Sql::exec(db, insert,
              {"S2", noText, QString::fromUtf8("é中"), noText, noInt, "-0.05", noNumber, noText});
    Sql::exec(db, insert,
              {"S3", QString::fromUtf8("Ω"), QString::fromUtf8("ÿ"), "O'Neil", 0, "12345678.9999", "0",
               "2024-12-31 23:59:59"});
    QSqlQuery create(db); // PostgreSQL prepares no DDL
    if (!create.exec(QStringLiteral("CREATE TABLE LongTexts (n INTEGER PRIMARY KEY, note TEXT)")))
        throw DbError(QString(), create.lastError());
}

// The SQLite rows read through QSqlQuery, as when the driver runs on
// another SQLite library than the program, while it lives.
class DriverReading
{
public:
    explicit DriverReading(bool on)
    {
        if (on)
            SqliteRowReader::imposeDriverCheck(false);
    }
    ~DriverReading() { SqliteRowReader::imposeDriverCheck(std::nullopt); }
    DriverReading(const DriverReading &) = delete;
    DriverReading &operator=(const DriverReading &) = delete;
};

// 'bytes' bytes of text of a kind, different for each 'seed'.
QByteArray sampleText(const QString &kind, int bytes, int seed)
{
    QByteArray text;
    text.reserve(bytes);
    if (kind == QLatin1String("ASCII")) {
        for (int i = 0; i < bytes; ++i)
            text += char(' ' + (i * 7 + seed) % 95);
    } else if (kind == QLatin1String("CJK")) {
        QString wide;
        for (int i = 0; i < bytes / 3; ++i)
            wide += QChar(char16_t(0x4E00 + (i * 31 + seed) % 20000));
        text = wide.toUtf8() + QByteArray(bytes % 3, 'x');
    } else if (kind == QLatin1String("BOM and CJK")) {
        text = QByteArray("\xEF\xBB\xBF") + sampleText(QStringLiteral("CJK"), bytes - 3, seed);
    } else {
        // A BOM, U+FFFE, a stray continuation byte, a cut-off sequence, an
        // overlong form, an encoded surrogate, a code point past U+10FFFF,
        // a byte never in UTF-8, and valid text between them.
        const QByteArray unit("\xEF\xBB\xBF\xEF\xBF\xBE\x80\xE4\xB8" "a\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xFF\xE4\xB8\xAD" "b");
        while (text.size() < bytes)
            text += unit;
        text.truncate(bytes);
        text[0] = char('A' + seed % 26);
    }
    return text;
}

// The characters of valid UTF-8, a byte-order mark at the start kept.
QString unicodeOf(const QByteArray &utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + QString::fromUtf8(utf8.mid(3));
    return QString::fromUtf8(utf8);
}

// Values for the title-click sort: texts of every width (characters beyond
// U+FFFF, the private-use area that UTF-16 puts after them, a byte order
// mark), numbers equal as four-decimal values, days and timestamps with
// nulls, dates kept as text with empty texts, and a column of dates among
// text that is no date. On SQLite the last column also holds numbers and
// bytes that are no UTF-8, as a column without a type may.
void addSortCases(const QSqlDatabase &db)
{
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    Sql::execUnprepared(db, pg ? QStringLiteral("CREATE TABLE SortCases (k INTEGER, t TEXT, n NUMERIC, d DATE, ts TIMESTAMP,"
                                      " dt TEXT, dx TEXT, m TEXT)")
                     : QStringLiteral("CREATE TABLE SortCases (k INTEGER, t TEXT, n REAL, d TEXT, ts TEXT,"
                                      " dt TEXT, dx TEXT, m)"));
    const QString null = QStringLiteral("(null)");
    const QStringList t = {"ab", "", "Z", "中", "é中", QString::fromUcs4(U"\U00020000"), QString::fromUcs4(U"\uE000x"),
                           QString::fromUcs4(U"\uFFFD"), "ab", null, QString::fromUcs4(U"\uFEFFa"),
                           QString::fromUcs4(U"\U00020000a"), "ÿ", "Ω", "a", "中a", "Ā", "é"};
    const QStringList n = {"1.5", "-2", null, "0", "1.50004", "123456789012.3456", "-0.0001", "1.5", "100",
                           "1.5", "0", null, "-2", "7", "0.00004", "-0.00004", "99", "1.4999"};
    const QStringList d = {"2024-03-02", null, "2023-12-31", "2024-03-01", "2024-03-02", "2024-03-01", null,
                           "2023-12-31", "2024-03-02", "2024-03-01", "2024-02-29", "2024-03-01", null,
                           "1999-12-31", "2024-03-02", "2024-03-01", "2023-12-31", "2024-02-29"};
    const QStringList ts = {"2024-03-01 08:00:00", "2024-03-01 07:59:59", null, "2024-03-01 08:00:00",
                            "2025-01-01 00:00:00", "2024-03-01 08:00:00", "2024-03-01 07:59:59", null,
                            "2023-06-30 12:00:00", "2024-03-01 08:00:00", "2024-02-29 23:59:59", null,
                            "2024-03-01 00:00:00", "2024-03-01 08:00:00", "1999-12-31 23:59:59",
                            "2024-03-01 07:59:59", "2024-03-01 08:00:01", "2024-03-01 08:00:00"};
    QStringList dt = d;
    dt[1] = "";
    dt[6] = "";
    dt[3] = "2024-03-01 08:00:00";
    QStringList dx = dt;
    dx[2] = "soon";
    dx[9] = "2024-13-01";
    const QStringList m = {"12", "x", "1.5", "12", "ab", null, "Ā", "中", "", "b", "2", "10", "x", "1.50", "中a",
                           "-1", "a", "1.5"};
    const auto value = [&](const QString &v) { return v == null ? QVariant(QMetaType::fromType<QString>()) : QVariant(v); };
    for (int k = 0; k < int(t.size()); ++k) {
        QVariant mixed = value(m[k]);
        if (!pg && k % 3 == 0)
            mixed = m[k].toInt(); // numbers as numbers
        if (!pg && k == 2)
            mixed = 1.5;
        Sql::exec(db, QStringLiteral("INSERT INTO SortCases VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {k, value(t[k]), value(n[k]), value(d[k]), value(ts[k]), value(dt[k]), value(dx[k]), mixed});
    }
    if (!pg)
        Sql::exec(db, QStringLiteral("UPDATE SortCases SET m = CAST(x'61ff62' AS TEXT) WHERE k = 5"));
}

} // namespace

void TestSharedDataset::initTestCase()
{
    m_sets.create([](const QSqlDatabase &db) {
        addProducts(db);
        addSortCases(db);
    });
}

void TestSharedDataset::valuesAsTheDriverGivesThem_data()
{
    QTest::addColumn<bool>("throughDriver");
    QTest::newRow("from the handle") << false;
    QTest::newRow("through the driver") << true;
}

// Each cell equals what a plain query of the same statement delivers, read
// from the engine's handle or, on a driver that runs on another SQLite
// library, through QSqlQuery.
void TestSharedDataset::valuesAsTheDriverGivesThem()
{
    QFETCH(bool, throughDriver);
    const DriverReading reading(throughDriver);
    const bool pg = m_sets.isPostgres();
    // Long texts (a block of their own), a flag, a date and numeric results;
    // on PostgreSQL also times with a zone and of a day, which the driver reads.
    const QString extra = pg ? QStringLiteral(
                                   "repeat('x', 70000) AS LongLatin, repeat('中', 40000) AS LongWide, "
                                   "SpCount > 0 AS Positive, CAST(InputDate AS DATE) AS Day, "
                                   "SpCount * 3 AS Tripled, SpClass + 1 AS NextClass, "
                                   "CAST(InputDate AS TIMESTAMPTZ) AS Zoned, CAST(InputDate AS TIME) AS Clock, "
                                   "CAST(SpClass AS BIGINT) AS Wide")
                             : QStringLiteral(
                                   "substr(hex(zeroblob(40000)), 1, 70000) AS LongLatin, "
                                   "replace(hex(zeroblob(20000)), '0', '中') AS LongWide, "
                                   "SpCount > 0 AS Positive, substr(InputDate, 1, 10) AS Day, "
                                   "SpCount * 3 AS Tripled, SpClass + 1 AS NextClass");
    SharedDataset ds(QStringLiteral("dsCells"));
    ds.setDatabase(m_sets.db());
    ds.query()
        .select(QStringLiteral("SpCode, SpName, SpKg, SpNote, SpClass, SpCount, SpPrice, InputDate, ") + extra)
        .from(QStringLiteral("ZlSpInfo"))
        .orderBy(QStringLiteral("SpCode"));
    ds.open();

    int rows = 0;
    const QString difference = TestDb::differenceFromDriver(ds, m_sets.db(), &rows);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(rows, 3);
    // PostgreSQL NUMERIC stays its exact text; an empty text is no null.
    QCOMPARE(Money::fromVariant(ds.value(0, QStringLiteral("SpPrice"))).toExactString(), QString("123456789012.3456"));
    if (pg)
        QCOMPARE(ds.value(0, QStringLiteral("SpPrice")), QVariant(QString("123456789012.3456")));
    QVERIFY(!ds.value(0, QStringLiteral("SpNote")).isNull());
    QVERIFY(ds.value(1, QStringLiteral("spnote")).isNull());
}

void TestSharedDataset::textsOfEverySize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("later");
    // Around the first block, a growth step, the longest text the blocks
    // keep, and beyond it.
    const int sizes[] = {4095, 4096, 4097, 8 * 1024, 20 * 1024, 64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 100000};
    for (const char *kind : {"ASCII", "CJK", "BOM and CJK", "invalid UTF-8"}) {
        for (const int bytes : sizes) {
            QTest::addRow("%s %d first", kind, bytes) << QString::fromLatin1(kind) << bytes << false;
            QTest::addRow("%s %d later", kind, bytes) << QString::fromLatin1(kind) << bytes << true;
        }
    }
}

// A text of any length comes back whole and as the driver reads it (one
// that starts with a byte-order mark or is no valid UTF-8 too): first
// in a result, and after five texts of 1,000 bytes have filled the first
// block and part of the second; a short text follows it. Read from the
// engine's handle and, on SQLite, through the driver as well.
void TestSharedDataset::textsOfEverySize()
{
    QFETCH(QString, kind);
    QFETCH(int, bytes);
    QFETCH(bool, later);
    const bool pg = m_sets.isPostgres();
    if (pg && kind == QLatin1String("invalid UTF-8"))
        QSKIP("PostgreSQL holds no invalid UTF-8");
    QSqlDatabase db = m_sets.db();
    Sql::exec(db, QStringLiteral("DELETE FROM LongTexts"));
    QList<QByteArray> texts;
    if (later) {
        for (int i = 0; i < 5; ++i)
            texts << sampleText(QStringLiteral("ASCII"), 1000, i);
    }
    texts << sampleText(kind, bytes, 7) << QByteArray("after");
    for (int n = 0; n < texts.size(); ++n) {
        // SQLite keeps the bytes as they are, valid UTF-8 or not.
        Sql::exec(db,
                  pg ? QStringLiteral("INSERT INTO LongTexts (n, note) VALUES (?, ?)")
                     : QStringLiteral("INSERT INTO LongTexts (n, note) VALUES (?, CAST(? AS TEXT))"),
                  {n, pg ? QVariant(unicodeOf(texts[n])) : QVariant(texts[n])});
    }
    for (const bool throughDriver : {false, true}) {
        if (throughDriver && pg)
            break;
        const DriverReading reading(throughDriver);
        SharedDataset ds(QStringLiteral("dsLongTexts"));
        ds.setDatabase(db);
        ds.query().select(QStringLiteral("n, note")).from(QStringLiteral("LongTexts")).orderBy(QStringLiteral("n"));
        ds.open();
        int rows = 0;
        const QString difference = TestDb::differenceFromDriver(ds, db, &rows);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(rows, texts.size());
        if (kind == QLatin1String("ASCII") || kind == QLatin1String("CJK"))
            QCOMPARE(ds.value(texts.size() - 2, 1).toString(), QString::fromUtf8(texts[texts.size() - 2]));
        QCOMPARE(ds.value(texts.size() - 1, 1).toString(), QString("after"));
    }
}

void TestSharedDataset::postgresTypesInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    // Summer time: a timestamp of the gap hour and one of the hour twice.
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
}

// The PostgreSQL rows are read from the server's text where that gives the
// driver's value: every type the windows show, nulls first (so each column
// decides on a later row), days out of the plain calendar (infinity, before
// Christ, past 9999), in a time zone with summer time as well.
void TestSharedDataset::postgresTypesInEveryZone()
{
    if (!m_sets.isPostgres())
        QSKIP("PostgreSQL's own reading");
    QFETCH(QByteArray, zone);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", before);
        tzset();
    });
    if (zone == "Europe/Berlin")
        QCOMPARE(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);

    SharedDataset ds(QStringLiteral("dsTypes"));
    ds.setDatabase(m_sets.db());
    ds.query()
        .select(QStringLiteral("*"))
        .from(QStringLiteral(
            "(VALUES (0, NULL::int2, NULL::int4, NULL::int8, NULL::bool, NULL::numeric(18,4), NULL::text,"
            " NULL::varchar(20), NULL::date, NULL::timestamp, NULL::timestamptz, NULL::float8),"
            " (1, 1::int2, -5, 9000000000::int8, true, 0.1000, '', 'é', '2024-03-31', '2024-03-31 02:30:00',"
            " '2024-03-31 02:30:00+00', 0.1::float8),"
            " (2, (-32768)::int2, 2147483647, (-9000000000)::int8, false, -12345678901234.5678, '中文 規格',"
            " 'O''Neil', '1999-12-31', '2024-10-27 02:30:00.123', '2024-10-27 02:30:00.5+02', -2.5::float8),"
            " (3, NULL, NULL, 0, NULL, 'NaN', repeat('x', 70000), '', '2024-02-29',"
            " '2024-07-01 12:00:00.5', NULL, NULL),"
            " (4, 32767::int2, 0, 1, true, 99999999999999.9999, repeat('中', 40000), NULL, NULL, NULL,"
            " '2024-01-01 00:00:00+08', 1e300::float8),"
            " (5, 2, 2, 2, false, 0, 'x', 'y', 'infinity', '-infinity', 'infinity', 0),"
            " (6, 3, 3, 3, true, 1, 'x', 'y', '0044-03-15 BC', '12024-01-01 00:00:00', NULL, 0))"
            " AS t(n, small, normal, wide, flag, amount, note, name, day, moment, zoned, ratio)"))
        .orderBy(QStringLiteral("n"));
    ds.open();
    int rows = 0;
    const QString difference = TestDb::differenceFromDriver(ds, m_sets.db(), &rows);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(rows, 7);
}

void TestSharedDataset::sumsAreExact_data()
{
    QTest::addColumn<QStringList>("counts"); // empty: null
    QTest::addColumn<QString>("sum");
    QTest::newRow("tenths") << QStringList{"0.1", "0.2", "0.3"} << "0.6000";
    QTest::newRow("signs cancel, nulls count 0")
        << QStringList{"12345678.9999", "-0.0001", "", "-12345678.9998"} << "0.0000";
    QTest::newRow("large values") << QStringList{"99999999999.9999", "99999999999.9999", "99999999999.9999"}
                                  << "299999999999.9997";
    QTest::newRow("many small") << QStringList(1000, "0.0007") << "0.7000";
    QTest::newRow("no rows") << QStringList{} << "0.0000";
}

// The sums the footers show: hand-worked totals over every row, the stored
// column and a computed one.
void TestSharedDataset::sumsAreExact()
{
    QFETCH(QStringList, counts);
    QFETCH(QString, sum);
    QSqlDatabase db = m_sets.db();
    db.transaction();
    Sql::exec(db, QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode LIKE 'T%'"));
    for (int i = 0; i < counts.size(); ++i)
        Sql::exec(db, QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpCount) VALUES (?, ?)"),
                  {QStringLiteral("T%1").arg(i, 5, 10, QChar('0')),
                   counts[i].isEmpty() ? QVariant(QMetaType::fromType<double>()) : QVariant(counts[i])});
    db.commit();

    SharedDataset ds(QStringLiteral("dsSums"));
    ds.setDatabase(db);
    ds.query()
        .select(QStringLiteral("SpCode, SpCount, SpCount * 2 AS Twice, SpName"))
        .from(QStringLiteral("ZlSpInfo"))
        .where(QStringLiteral("SpCode LIKE 'T%'"));
    ds.open();
    const QList<Money> sums = ds.columnSums({1, 2, 3, 7});
    QCOMPARE(sums[0].toExactString(), sum);
    QCOMPARE(sums[1].toExactString(), (sums[0] + sums[0]).toExactString());
    QCOMPARE(sums[2], Money()); // texts and nulls count 0
    QCOMPARE(sums[3], Money()); // no such column
}

// A statement that fails leaves the dataset as it was: open, with its rows.
void TestSharedDataset::failedOpenKeepsTheRows()
{
    SharedDataset ds(QStringLiteral("dsFail"));
    ds.setDatabase(m_sets.db());
    ds.query().select(QStringLiteral("SpCode")).from(QStringLiteral("ZlSpInfo")).where(QStringLiteral("SpCode LIKE 'S%'"));
    ds.open();
    ds.setCurrentRow(1);
    ds.query().select(QStringLiteral("NoSuchColumn"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.open());
    QVERIFY(ds.isOpen());
    QCOMPARE(ds.rowCount(), 3);
    QCOMPARE(ds.field(QStringLiteral("SpCode")).toString(), QString("S2"));
}

void TestSharedDataset::titleClickOrders_data()
{
    // Title clicks one after the other: column, kind and direction each.
    // The rows come in the order given; equal texts one after the other
    // share their bytes in the store.
    QTest::addColumn<QString>("rowOrder");
    QTest::addColumn<QStringList>("clicks");
    QTest::newRow("texts") << QStringLiteral("k") << QStringList{"t Text asc", "t Text desc"};
    QTest::newRow("numbers") << QStringLiteral("k") << QStringList{"n Number desc", "n Number asc"};
    QTest::newRow("days") << QStringLiteral("k") << QStringList{"d Date desc", "d Date asc"};
    QTest::newRow("timestamps") << QStringLiteral("k") << QStringList{"ts DateTime asc", "ts DateTime desc"};
    QTest::newRow("dates kept as text") << QStringLiteral("k") << QStringList{"dt Date asc", "dt Date desc"};
    QTest::newRow("dates among other text") << QStringLiteral("k") << QStringList{"dx Date asc", "dx Date desc"};
    QTest::newRow("mixed values as text") << QStringLiteral("k") << QStringList{"m Text asc", "m Text desc"};
    QTest::newRow("mixed values as numbers") << QStringLiteral("k") << QStringList{"m Number asc", "m Number desc"};
    QTest::newRow("a title after another") << QStringLiteral("k") << QStringList{"d Date asc", "n Number desc", "n Number asc", "t Text desc"};
    QTest::newRow("texts after timestamps") << QStringLiteral("k") << QStringList{"ts DateTime desc", "m Text asc", "dx Date desc"};
    QTest::newRow("repeated days kept as text") << QStringLiteral("dt DESC, k")
                                                << QStringList{"dt Date asc", "dx Date desc", "dt Date desc"};
    QTest::newRow("repeated texts") << QStringLiteral("t, k") << QStringList{"t Text desc", "d Date asc", "t Text asc"};
}

// Each click orders the rows as a stable sort of the rows shown, comparing
// the values as CellValues::compare does: nulls first when ascending, last
// when descending, equal values in the order they were shown.
void TestSharedDataset::titleClickOrders()
{
    QFETCH(QString, rowOrder);
    QFETCH(QStringList, clicks);
    SharedDataset ds(QStringLiteral("dsSort"));
    ds.setDatabase(m_sets.db());
    ds.query().select(QStringLiteral("k, t, n, d, ts, dt, dx, m")).from(QStringLiteral("SortCases")).orderBy(rowOrder);
    ds.open();
    const QString difference = TestDb::differenceFromDriver(ds, m_sets.db());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QStringList kinds = {"Text", "Number", "Date", "DateTime", "Bool"};
    RowOrder order;
    order.reset(ds.rowCount());
    std::vector<int> expected(size_t(ds.rowCount()));
    std::iota(expected.begin(), expected.end(), 0);
    for (const QString &click : clicks) {
        const QStringList parts = click.split(u' ');
        const int column = ds.fieldIndex(parts[0]);
        const CellKind kind = CellKind(kinds.indexOf(parts[1]));
        const bool ascending = parts[2] == QLatin1String("asc");
        QVERIFY(column >= 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return ascending ? CellValues::compare(ds.value(a, column), ds.value(b, column), kind) < 0
                             : CellValues::compare(ds.value(b, column), ds.value(a, column), kind) < 0;
        });
        order.sort(ds, column, kind, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        QStringList shown;
        QStringList wanted;
        for (int i = 0; i < ds.rowCount(); ++i) {
            QCOMPARE(order.shownRow(order.sourceRow(i)), i);
            shown << QString::number(order.sourceRow(i));
            wanted << QString::number(expected[size_t(i)]);
        }
        QVERIFY2(shown == wanted, qPrintable(click + ": " + shown.join(u',') + " instead of " + wanted.join(u',')));
    }
}

QTEST_MAIN(TestSharedDataset)
#include "tst_shareddataset.moc"
