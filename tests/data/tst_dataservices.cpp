// Codes, bill numbers, stock check, average cost and lookups of the data
// module, with the same cases on both back ends.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <QSet>
#include <QTest>

#include "common/money.h"
#include "data/billnumberdrawer.h"
#include "data/connection.h"
#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "support/testdb.h"
#include "support/twobackends.h"

// Checks the code, bill number, stock, cost and lookup services on an SQLite account set and,
// where there is one, on a PostgreSQL set. The global data rows make Qt Test repeat the test
// functions for each back end. init() selects the back end, which tdm(), db() and dialect() then
// follow, and empties the tables the tests write to, so a test relies on no rows of another. The
// clock is fixed, which makes bill numbers predictable. The drawer tests store whole bills inside
// transactions, and the last two tests do so from several threads, each with a connection of its
// own.
class TestDataServices : public QObject
{
    Q_OBJECT

private slots:
    // Rows added here are global: Qt Test runs each test function once per global row, multiplied
    // by the function's own data rows.
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    void cleanupTestCase();

    void autoCode_data();
    void autoCode();
    void billCode_data();
    void billCode();
    void emptyArgumentsGiveNoCode();
    void refusesOtherNames_data();
    void refusesOtherNames();

    void checkStock_data();
    void checkStock();
    void cosPrice_data();
    void cosPrice();
    void spField();
    void haveValue_data();
    void haveValue();

    void drawerStoresUnderDrawnNumbers();
    void drawerUndoesAFailedAttempt();
    void drawerRetriesWhenNumberTakenMeanwhile();
    void twoWorkstationsNeverShareANumber();
    void busyWorkstationsNeverRefuseASave_data();
    void busyWorkstationsNeverRefuseASave();

private:
    Tdm *tdm() const;
    // Follows the back end chosen in init(). The returned handle is a copy that shares the
    // module's connection, so it must not be used from another thread.
    QSqlDatabase db() const { return tdm()->ADOCon(); }
    const SqlDialect &dialect() const { return tdm()->dialect(); }
    void insertBill(const QString &table, const QString &code);
    void insertProduct(const QString &code, const QVariant &count, const QVariant &cosPrice = {},
                       const QVariant &cosQty = {});
    QVariant moneyOrNull(const QVariant &text) const;

    TestDb::TwoBackends m_sets{QStringLiteral("services")};
    Tdm *m_lite = nullptr;
    // Stays null when there is no PostgreSQL set.
    Tdm *m_pg = nullptr;
    // Kept for the tests that open further connections to the same database.
    QString m_pgName;
    // Written by init() for every run; the helpers and the server-only tests branch on it.
    bool m_postgres = false;
};

// The expected bill numbers contain this date as 20240115, so changing it means changing them too.
static const QDate Day(2024, 1, 15);

void TestDataServices::initTestCase()
{
    m_sets.create();
    m_lite = new Tdm(this);
    m_lite->useConnection(m_sets.connectionName(false));
    m_lite->setClock([] { return Day; });
    if (m_sets.hasPostgres()) {
        m_pgName = m_sets.postgresName();
        m_pg = new Tdm(this);
        m_pg->useConnection(m_sets.connectionName(true));
        m_pg->setClock([] { return Day; });
    }
}

void TestDataServices::cleanupTestCase()
{
    // Members are destroyed before the QObject base deletes its children. Left to their parent,
    // the modules would outlive m_sets, whose connections they use. Deleting a child here also
    // removes it from the parent, so it is not deleted twice.
    delete m_lite;
    delete m_pg;
}

void TestDataServices::init()
{
    VANTREL_USE_BACKEND(m_sets);
    // Has to follow the selection above, since tdm() and db() depend on it from here on.
    m_postgres = m_sets.isPostgres();
    // billCode() installs a clock of its own for each row, which would otherwise stay in force for
    // the tests after it.
    tdm()->setClock([] { return Day; });
    // A leftover S00041 would turn an expected S00001 into S00042. A test that writes to another
    // table needs that table in this list.
    for (const char *table : {"ZlSpInfo", "ZlCustom", "ZlEmployee", "SXCH", "SXCH_2", "KCPD"})
        Sql::exec(db(), QStringLiteral("DELETE FROM ") + table);
}

Tdm *TestDataServices::tdm() const
{
    return m_postgres ? m_pg : m_lite;
}

void TestDataServices::insertBill(const QString &table, const QString &code)
{
    // The dialect supplies the date in the form the current back end stores. dDate is Day even for
    // rows that ask for the number of another day.
    Sql::exec(db(), "INSERT INTO " + table + " (BillCode, dDate) VALUES (?, ?)", {code, dialect().date(Day)});
}

// The parse result is dereferenced unchecked, so the text must be a valid amount. A null stays
// NULL in the table, which several rows need in order to tell it from 0.
QVariant TestDataServices::moneyOrNull(const QVariant &text) const
{
    if (text.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return dialect().money(*Money::parse(text.toString()));
}

// cosPrice goes into SpCosPrice as a total amount, which GetCosPrice divides by SpCosQty. Left
// out, both are stored as NULL.
void TestDataServices::insertProduct(const QString &code, const QVariant &count, const QVariant &cosPrice,
                                     const QVariant &cosQty)
{
    Sql::exec(db(),
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpCount, SpCosPrice, SpCosQty) VALUES (?, ?, ?, ?, ?, ?)",
              {code, QStringLiteral("货品") + code, QStringLiteral("10*2"), moneyOrNull(count),
               moneyOrNull(cosPrice), moneyOrNull(cosQty)});
}

void TestDataServices::autoCode_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected"); // empty: an error is expected

    // A code is the prefix and exactly five digits, and an empty table starts at 00001.
    QTest::newRow("first product") << "ZlSpInfo" << "SpCode" << "S" << QStringList() << "S00001";
    // The next code is the highest plus one; the gap between 1 and 41 is not filled.
    QTest::newRow("after S00041") << "ZlSpInfo" << "SpCode" << "S" << QStringList{"S00001", "S00041"}
                                  << "S00042";
    // Seven digits do not fit the pattern. If the code counted, the result would follow 7654321
    // and not 41.
    QTest::newRow("hand-typed long code ignored")
        << "ZlSpInfo" << "SpCode" << "S" << QStringList{"S00041", "S7654321"} << "S00042";
    QTest::newRow("hand-typed letters ignored")
        << "ZlSpInfo" << "SpCode" << "S" << QStringList{"S00041", "SP01", "S0004A"} << "S00042";
    QTest::newRow("only hand-typed codes") << "ZlSpInfo" << "SpCode" << "S" << QStringList{"SP01", "S7654321"}
                                           << "S00001";
    // Builds 26 codes, S9999A to S9999Z, which all sort above S00041 as text. Reading only the top
    // few codes in text order would miss the one real number.
    QStringList typedAbove{"S00041"};
    for (char c = 'A'; c <= 'Z'; ++c)
        typedAbove << QStringLiteral("S9999") + QLatin1Char(c);
    QTest::newRow("many hand-typed codes above the number") << "ZlSpInfo" << "SpCode" << "S" << typedAbove
                                                            << "S00042";
    QTest::newRow("four or six digits do not count")
        << "ZlSpInfo" << "SpCode" << "S" << QStringList{"S0041", "S000410"} << "S00001";
    // Case is ignored when codes are matched, while the new code carries the prefix as it was
    // passed.
    QTest::newRow("lower-case code counts") << "ZlSpInfo" << "SpCode" << "S" << QStringList{"s00041"}
                                            << "S00042";
    QTest::newRow("other prefix ignored") << "ZlSpInfo" << "SpCode" << "S" << QStringList{"X00077"} << "S00001";
    QTest::newRow("partner") << "ZlCustom" << "CusCode" << "K" << QStringList{"K00007"} << "K00008";
    // U+212A becomes a plain k when lower-cased by Unicode rules. A match that folds case that way
    // would count 50 and answer K00051.
    QTest::newRow("Kelvin sign is not K") << "ZlCustom" << "CusCode" << "K" << QStringList{"\u212A00050", "K00007"}
                                          << "K00008";
    // Table and column names are accepted in any case. 99 + 1 keeps the five-digit width and gives
    // 00100.
    QTest::newRow("employee, names in other case") << "zlemployee" << "EMPCODE" << "E"
                                                   << QStringList{"E00099"} << "E00100";
    // The first character takes two UTF-16 units in a QString but is one character to a database.
    // Mixing the two lengths would cut the digits at the wrong place.
    QTest::newRow("prefix outside the BMP") << "ZlCustom" << "CusCode" << "𠮷K" << QStringList{"𠮷K00041"}
                                            << "𠮷K00042";
    // 99999 is the last number. The service must raise an error, as a sixth digit would no longer
    // match the pattern.
    QTest::newRow("limit reached") << "ZlSpInfo" << "SpCode" << "S" << QStringList{"S99999"} << "";
}

void TestDataServices::autoCode()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, prefix);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &code : existing)
        Sql::exec(db(), "INSERT INTO " + table + " (" + column + ") VALUES (?)", {code});
    if (expected.isEmpty()) {
        try {
            tdm()->GetAutoCode(table, column, prefix);
            QFAIL("no error at the limit");
        } catch (const DbError &e) {
            // The message has to name the limit, so an unrelated database error does not pass for
            // the expected one.
            QVERIFY2(e.message().contains("99999"), qPrintable(e.message()));
        }
        return;
    }
    QCOMPARE(tdm()->GetAutoCode(table, column, prefix), expected);
}

void TestDataServices::billCode_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected"); // empty: an error is expected

    // A bill number is the prefix, the date as yyyyMMdd, a hyphen and five digits.
    QTest::newRow("first of the day") << "SXCH" << "CK." << Day << QStringList() << "CK.20240115-00001";
    QTest::newRow("second of the day") << "SXCH" << "CK." << Day << QStringList{"CK.20240115-00001"}
                                       << "CK.20240115-00002";
    // The date is part of what is matched, so two bills of the 15th do not count on the 16th.
    QTest::newRow("next day restarts") << "SXCH" << "CK." << Day.addDays(1)
                                       << QStringList{"CK.20240115-00001", "CK.20240115-00002"}
                                       << "CK.20240116-00001";
    // Both kinds of bill share the table SXCH, and only the prefix keeps their numbering apart.
    QTest::newRow("stock-in separate from stock-out")
        << "SXCH" << "RK." << Day << QStringList{"CK.20240115-00005"} << "RK.20240115-00001";
    QTest::newRow("stock-out separate from stock-in")
        << "SXCH" << "CK." << Day << QStringList{"RK.20240115-00009", "CK.20240115-00002"}
        << "CK.20240115-00003";
    QTest::newRow("stock count") << "KCPD" << "PD." << Day << QStringList{"PD.20240115-00003"}
                                 << "PD.20240115-00004";
    // The prefix is trimmed before use. Otherwise the existing bill would not match and the blanks
    // would end up in the number.
    QTest::newRow("prefix with blanks") << "SXCH" << " CK. " << Day << QStringList{"CK.20240115-00001"}
                                        << "CK.20240115-00002";
    // 7 and 3 both count despite their case, and the next number is 8 under the prefix as passed.
    QTest::newRow("lower and mixed case count") << "SXCH" << "CK." << Day
                                                << QStringList{"ck.20240115-00007", "Ck.20240115-00003"}
                                                << "CK.20240115-00008";
    // Full-width letters are different characters. Treating them as equal to CK would give 00010.
    QTest::newRow("full-width prefix does not count")
        << "SXCH" << "CK." << Day << QStringList{"ＣＫ.20240115-00009", "CK.20240115-00002"} << "CK.20240115-00003";
    // One digit and six digits both miss the pattern, so 4 remains the highest.
    QTest::newRow("hand-typed number ignored")
        << "SXCH" << "CK." << Day << QStringList{"CK.20240115-00004", "CK.20240115-7", "CK.20240115-123456"}
        << "CK.20240115-00005";
    QTest::newRow("prefix outside the BMP") << "SXCH" << "𠮷." << Day << QStringList{"𠮷.20240115-00001"}
                                            << "𠮷.20240115-00002";
    QTest::newRow("limit reached") << "SXCH" << "CK." << Day << QStringList{"CK.20240115-99999"} << "";
}

void TestDataServices::billCode()
{
    QFETCH(QString, table);
    QFETCH(QString, prefix);
    QFETCH(QDate, today);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &code : existing)
        insertBill(table, code);
    // The service takes today's date from this clock, so the row alone decides which day is
    // numbered.
    tdm()->setClock([today] { return today; });
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(DbError, tdm()->GetBillCode(table, "BillCode", prefix));
        return;
    }
    QCOMPARE(tdm()->GetBillCode(table, "BillCode", prefix), expected);
}

// Blank arguments count as empty and give an empty code without an error, unlike the unknown names
// in the next test. A null and an empty QString compare equal here.
void TestDataServices::emptyArgumentsGiveNoCode()
{
    QCOMPARE(tdm()->GetAutoCode("", "SpCode", "S"), QString());
    QCOMPARE(tdm()->GetAutoCode("ZlSpInfo", " ", "S"), QString());
    QCOMPARE(tdm()->GetAutoCode("ZlSpInfo", "SpCode", ""), QString());
    QCOMPARE(tdm()->GetBillCode("SXCH", "BillCode", "  "), QString());
}

// SQL cannot bind table and column names as parameters, so they become part of the statement text.
// Each service therefore has to refuse names it does not know before it runs anything.
void TestDataServices::refusesOtherNames_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");

    QTest::newRow("code of an unknown table") << "auto" << "ZlUserInfo" << "UserCode";
    QTest::newRow("code column injected") << "auto" << "ZlSpInfo" << "SpCode) FROM ZlUserInfo --";
    // GetAutoCode accepts this same pair. The row shows that being known to one service does not
    // open a name to another.
    QTest::newRow("bill number of a master table") << "bill" << "ZlSpInfo" << "SpCode";
    QTest::newRow("lookup in the rights") << "have" << "ZlUserModule" << "ModuleEnName";
    QTest::newRow("lookup with a statement") << "have" << "ZlSpInfo; DELETE FROM ZlSpInfo" << "SpCode";
    // GetSpField takes only a column, so the table in this row is not used.
    QTest::newRow("product column injected") << "field" << "ZlSpInfo" << "SpName FROM ZlUserInfo --";
}

void TestDataServices::refusesOtherNames()
{
    QFETCH(QString, service);
    QFETCH(QString, table);
    QFETCH(QString, column);
    // The one row gives the final count something to lose: had the DELETE in one of the names been
    // run, the count would be 0.
    insertProduct("S00001", "1");
    if (service == "auto")
        QVERIFY_THROWS_EXCEPTION(DbError, tdm()->GetAutoCode(table, column, "S"));
    else if (service == "bill")
        QVERIFY_THROWS_EXCEPTION(DbError, tdm()->GetBillCode(table, column, "CK."));
    else if (service == "have")
        QVERIFY_THROWS_EXCEPTION(DbError, tdm()->HaveValue(table, column, "S00001"));
    else
        QVERIFY_THROWS_EXCEPTION(DbError, tdm()->GetSpField("S00001", column));
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM ZlSpInfo").toInt(), 1);
}

void TestDataServices::checkStock_data()
{
    // The stock is a QVariant so that a row can tell NULL from 0.
    QTest::addColumn<QVariant>("stock"); // null: no stock value at all
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("isShort");

    QTest::newRow("5 of 5 is enough") << QVariant("5") << "S00001" << "5" << false;
    QTest::newRow("6 of 5 is short") << QVariant("5") << "S00001" << "6" << true;
    // Four decimals have to take part in the comparison; 5.0001 rounded to a whole number would
    // look like enough.
    QTest::newRow("a ten-thousandth too many") << QVariant("5") << "S00001" << "5.0001" << true;
    // 0.3 has no exact binary form, so equal amounts must compare as decimals.
    QTest::newRow("fractions of fractional stock") << QVariant("0.3") << "S00001" << "0.3" << false;
    QTest::newRow("empty stock is 0, short for 1") << QVariant() << "S00001" << "1" << true;
    QTest::newRow("empty stock is 0, enough for 0") << QVariant() << "S00001" << "0" << false;
    QTest::newRow("code with blanks and other case") << QVariant("5") << " s00001 " << "6" << true;
    // A false result means only that no shortage was found. It does not say that the product
    // exists.
    QTest::newRow("unknown product is not short") << QVariant("5") << "S09999" << "6" << false;
}

void TestDataServices::checkStock()
{
    QFETCH(QVariant, stock);
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(bool, isShort);
    insertProduct("S00001", stock);
    QCOMPARE(tdm()->CheckStock(code, *Money::parse(quantity)), isShort);
}

void TestDataServices::cosPrice_data()
{
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QString>("expected");

    // 33.33333... is cut back to four decimals.
    QTest::newRow("100 / 3") << QVariant("100") << QVariant("3") << "33.3333";
    QTest::newRow("2 / 3 rounds up") << QVariant("2") << QVariant("3") << "0.6667";
    // 0.0001 / 2 is 0.00005, exactly halfway, and goes to the even neighbour 0.0000. Rounding
    // halves up would give 0.0001.
    QTest::newRow("half to even, down") << QVariant("0.0001") << QVariant("2") << "0.0000";
    // 0.0003 / 2 is 0.00015, also halfway, and here the even neighbour is the upper one, 0.0002.
    QTest::newRow("half to even, up") << QVariant("0.0003") << QVariant("2") << "0.0002";
    // A quantity of 0 or NULL gives a price of zero and must not lead to a division.
    QTest::newRow("no quantity") << QVariant("100") << QVariant("0") << "0.0000";
    QTest::newRow("empty quantity") << QVariant("100") << QVariant() << "0.0000";
}

void TestDataServices::cosPrice()
{
    QFETCH(QVariant, amount);
    QFETCH(QVariant, quantity);
    QFETCH(QString, expected);
    insertProduct("S00001", "0", amount, quantity);
    QCOMPARE(tdm()->GetCosPrice("S00001").toExactString(), expected);
    // An unknown product also gives zero, so a caller cannot tell it from a product without cost.
    QCOMPARE(tdm()->GetCosPrice("S09999").toExactString(), QString("0.0000"));
}

void TestDataServices::spField()
{
    insertProduct("S00001", "5");
    QCOMPARE(tdm()->GetSpField("S00001", "SpName"), QString("货品S00001"));
    // The column name is matched without regard to case.
    QCOMPARE(tdm()->GetSpField("S00001", "spkg"), QString("10*2"));
    // An unknown product and a NULL field both come back as an empty string and cannot be told
    // apart.
    QCOMPARE(tdm()->GetSpField("S09999", "SpName"), QString());
    QCOMPARE(tdm()->GetSpField("S00001", "SpNote"), QString()); // NULL
}

void TestDataServices::haveValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("found");

    QTest::newRow("with a quote") << "O'Brien" << true;
    QTest::newRow("trimmed") << "  O'Brien " << true;
    QTest::newRow("other case") << "o'brien" << true;
    QTest::newRow("part of it") << "O'Brie" << false;
    // Pasted into the statement, this value would make the condition true for every row. It has to
    // be compared as plain text and find nothing.
    QTest::newRow("quote trick") << "x' OR '1'='1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDataServices::haveValue()
{
    QFETCH(QString, value);
    QFETCH(bool, found);
    // The lookup goes by CusCode, so the code itself carries the quote.
    Sql::exec(db(), "INSERT INTO ZlCustom (CusCode, CusName) VALUES (?, ?)",
              {QStringLiteral("O'Brien"), QStringLiteral("老王's 店")});
    QCOMPARE(tdm()->HaveValue("ZlCustom", "CusCode", value), found);
}

// A stock-out bill as the bill window stores it: the header and one line.
static void storeBill(const QSqlDatabase &db, const QString &code)
{
    // The dialect comes from the connection passed in and not from dialect(), because worker
    // threads call this with connections of their own.
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    Sql::exec(db, "INSERT INTO SXCH (BillCode, dDate, BillType) VALUES (?, ?, 1)", {code, d.date(Day)});
    // The line number is fixed at 1, so a code can be stored only once; the failing test below
    // relies on that.
    Sql::exec(db, "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty) VALUES (?, 1, ?, ?)",
              {code, QStringLiteral("S00001"), d.money(Money::fromInt(2))});
}

void TestDataServices::drawerStoresUnderDrawnNumbers()
{
    insertBill("SXCH", "CK.20240115-00007");
    QStringList codes;
    for (int i = 0; i < 3; ++i) {
        // Each save has its own transaction, and the next draw builds on the committed bill: 7
        // leads to 8, 9 and 10.
        Transaction tx(db());
        codes << tdm()->insertWithBillCode("SXCH", "BillCode", "CK.",
                                           [&](const QString &code) { storeBill(db(), code); });
        tx.commit();
    }
    QCOMPARE(codes, QStringList({"CK.20240115-00008", "CK.20240115-00009", "CK.20240115-00010"}));
    // Shows that the bill was stored under the very number that was returned.
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM SXCH_2 WHERE BillCode = ?", {codes.last()}).toInt(), 1);
}

void TestDataServices::drawerUndoesAFailedAttempt()
{
    Transaction tx(db());
    // Written before the attempt. It must survive when only the attempt is undone.
    Sql::exec(db(), "INSERT INTO ZlCustom (CusCode) VALUES ('K00001')");
    // Counts runs of the callback. A retry helps only when someone else took the number, so an
    // error of the bill itself must be passed on after one run.
    int calls = 0;
    try {
        tdm()->insertWithBillCode("SXCH", "BillCode", "CK.", [&](const QString &code) {
            ++calls;
            storeBill(db(), code);
            // A line that breaks the key: not a number taken by someone else.
            storeBill(db(), code);
        });
        QFAIL("the failure was not passed on");
    } catch (const DbError &) {
    }
    QCOMPARE(calls, 1);
    // The attempt is undone, the rest of the transaction is intact and usable.
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM SXCH").toInt(), 0);
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM SXCH_2").toInt(), 0);
    // After a failed statement PostgreSQL rejects everything until a rollback, to a savepoint at
    // least. This insert therefore works only if the attempt was rolled back on its own.
    Sql::exec(db(), "INSERT INTO ZlCustom (CusCode) VALUES ('K00002')");
    tx.commit();
    // K00001 from before the failure and K00002 from after it.
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM ZlCustom").toInt(), 2);
}

void TestDataServices::drawerRetriesWhenNumberTakenMeanwhile()
{
    if (!m_postgres)
        QSKIP("a second writer exists only on the server");
    const TestDb::PgLogin pg = TestDb::pgLogin();
    const Connections::ServerLogin login{pg.host, pg.port, pg.user, QString()};
    {
        // The inner block ends the life of this handle before Connections::remove() is called on
        // its name.
        QSqlDatabase other = Connections::openPostgres("other", login, m_pgName);
        QStringList tried;
        Transaction tx(db());
        const QString code = tdm()->insertWithBillCode("SXCH", "BillCode", "CK.", [&](const QString &code) {
            tried << code;
            // Another workstation stores the same number first.
            if (tried.size() == 1)
                storeBill(other, code);
            // The first run fails here on 00001. The drawer undoes it, draws 00002 and calls
            // again, and this time only this connection stores.
            storeBill(db(), code);
        });
        tx.commit();
        QCOMPARE(tried, QStringList({"CK.20240115-00001", "CK.20240115-00002"}));
        QCOMPARE(code, QString("CK.20240115-00002"));
    }
    Connections::remove("other");
    // One bill from each connection with one line each, so the failed attempt left nothing behind.
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM SXCH").toInt(), 2);
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM SXCH_2").toInt(), 2);
}

void TestDataServices::twoWorkstationsNeverShareANumber()
{
    if (!m_postgres)
        QSKIP("two workstations share only a server account set");
    const TestDb::PgLogin pg = TestDb::pgLogin();
    const Connections::ServerLogin login{pg.host, pg.port, pg.user, QString()};
    constexpr int SavesEach = 50;
    // Start signal: both threads wait until the other has connected, so that their saves really
    // overlap.
    std::atomic<int> ready{0};

    struct Outcome
    {
        QStringList codes;
        QString error;
    };
    // A Qt SQL connection may be used only in the thread that opened it, so each worker opens its
    // own and stays away from db(). Errors go into the Outcome and are checked on the main thread.
    auto workstation = [&](const QString &connection, Outcome *out) {
        try {
            QSqlDatabase conn = Connections::openPostgres(connection, login, m_pgName);
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 0; i < SavesEach; ++i) {
                Transaction tx(conn);
                BillNumberDrawer drawer(conn, "SXCH", "BillCode", "CK.", Day);
                out->codes << drawer.insert([&](const QString &code) { storeBill(conn, code); });
                tx.commit();
            }
        } catch (const DbError &e) {
            out->error = e.message();
            // A worker that fails must count as well, or the other would wait forever. The wait
            // tests for less than 2, so a surplus count does no harm.
            ++ready;
        }
        // conn ended with the try block, so no handle is in use when the connection is removed.
        Connections::remove(connection);
    };
    Outcome a, b;
    std::thread ta(workstation, QStringLiteral("ws-a"), &a);
    std::thread tb(workstation, QStringLiteral("ws-b"), &b);
    // Both threads use locals of this function by reference. They must be joined before the first
    // check, as a failing QVERIFY returns and would destroy a running std::thread, which ends the
    // program.
    ta.join();
    tb.join();

    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    QCOMPARE(a.codes.size() + b.codes.size(), 2 * SavesEach);
    const QSet<QString> distinct(a.codes.cbegin(), a.codes.cend());
    QSet<QString> all = distinct;
    // Compares only across the two workers. A number repeated within one of them shows up in the
    // size of the united set below.
    for (const QString &c : std::as_const(b.codes))
        QVERIFY2(!distinct.contains(c), qPrintable(c + " stored twice"));
    all.unite(QSet<QString>(b.codes.cbegin(), b.codes.cend()));
    QCOMPARE(all.size(), 2 * SavesEach);
    // 2 * 50 saves into an empty table should use 00001 to 00100, so both ends must be present.
    QVERIFY(all.contains("CK.20240115-00001"));
    QVERIFY(all.contains("CK.20240115-00100"));
    QCOMPARE(Sql::scalar(db(), "SELECT count(*) FROM SXCH").toInt(), 2 * SavesEach);
    // Each bill has one line, so the lines must carry 100 different numbers too.
    QCOMPARE(Sql::scalar(db(), "SELECT count(DISTINCT BillCode) FROM SXCH_2").toInt(), 2 * SavesEach);
}

void TestDataServices::busyWorkstationsNeverRefuseASave_data()
{
    QTest::addColumn<int>("workstations");
    QTest::addColumn<bool>("bills"); // false: partners under automatic codes
    QTest::newRow("16 bill savers") << 16 << true;
    QTest::newRow("16 partner savers") << 16 << false;
}

// Many clients saving at once (on SQLite, programs sharing one book file):
// every save gets the next free number at the first attempt, none is refused
// and no number is skipped.
void TestDataServices::busyWorkstationsNeverRefuseASave()
{
    QFETCH(int, workstations);
    QFETCH(bool, bills);
    // Under the sanitizers every statement takes several times as long and
    // sixteen writers queue past SQLite's busy timeout; four still contend.
    if (qEnvironmentVariableIsSet("VANTREL_SANITIZED"))
        workstations = std::min(workstations, 4);
    const TestDb::PgLogin pg = TestDb::pgLogin();
    const Connections::ServerLogin login{pg.host, pg.port, pg.user, QString()};
    constexpr int SavesEach = 20;
    std::atomic<int> ready{0};
    // Adds up, over all workers, the callback runs after the first. It must stay 0: savers have to
    // queue for a number and not collide over it.
    std::atomic<int> retries{0};

    struct Outcome
    {
        QStringList codes;
        QString error;
    };
    auto workstation = [&](const QString &connection, Outcome *out) {
        try {
            // On SQLite every worker opens the same file, just as separate programs would.
            QSqlDatabase conn = m_postgres ? Connections::openPostgres(connection, login, m_pgName)
                                           : Connections::openSqlite(connection, m_sets.sqlitePath());
            ++ready;
            while (ready.load() < workstations)
                std::this_thread::yield();
            for (int i = 0; i < SavesEach; ++i) {
                Transaction tx(conn);
                if (bills) {
                    BillNumberDrawer drawer(conn, "SXCH", "BillCode", "CK.", Day);
                    int attempts = 0;
                    out->codes << drawer.insert([&](const QString &code) {
                        // attempts starts at 0 for each save, so anything above 1 means a number
                        // was drawn and then lost.
                        if (++attempts > 1)
                            ++retries;
                        storeBill(conn, code);
                    });
                } else {
                    // GetAutoCode only returns a code and the insert follows separately, with
                    // nothing to retry it. Should two workers get the same code, the insert or
                    // commit would have to fail, or the count of distinct codes would fall short.
                    const QString code = DataServices::GetAutoCode(conn, "ZlCustom", "CusCode", "K");
                    Sql::exec(conn, "INSERT INTO ZlCustom (CusCode, CusName) VALUES (?, ?)",
                              {code, QStringLiteral("客户") + code});
                    out->codes << code;
                }
                tx.commit();
            }
        } catch (const DbError &e) {
            out->error = e.message();
            // Adding the full number lifts the count past the limit at once, so the remaining
            // workers start even if this one never connected.
            ready += workstations;
        }
        Connections::remove(connection);
    };
    // Sized before the threads start, since each keeps a pointer to its element and growing the
    // vector would move them.
    std::vector<Outcome> outcomes(workstations);
    std::vector<std::thread> threads;
    for (int i = 0; i < workstations; ++i)
        threads.emplace_back(workstation, QStringLiteral("busy-%1").arg(i), &outcomes[i]);
    // Join them all before any check, because a failing check returns and the workers still refer
    // to locals of this function.
    for (std::thread &t : threads)
        t.join();

    QSet<QString> all;
    for (const Outcome &o : outcomes) {
        // The error comes first, as it explains a count that is too low.
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        all.unite(QSet<QString>(o.codes.cbegin(), o.codes.cend()));
    }
    const int total = workstations * SavesEach;
    QCOMPARE(all.size(), total);
    QCOMPARE(retries.load(), 0);
    // The highest number must equal the count of saves: 16 * 20 = 320 gives CK.20240115-00320 or
    // K00320, and with four workers 80 gives 00080. With as many distinct codes as saves, a higher
    // number in its place would mean that one was skipped.
    const QString last = bills ? QStringLiteral("CK.20240115-%1").arg(total, 5, 10, QLatin1Char('0'))
                               : QStringLiteral("K%1").arg(total, 5, 10, QLatin1Char('0'));
    QVERIFY2(all.contains(last), qPrintable(last));
}

QTEST_GUILESS_MAIN(TestDataServices)
#include "tst_dataservices.moc"
