// The conditions of the master-data lists and pickers, run against both
// back ends: class subtrees, keywords with quotes, percent signs and
// lower-case pinyin, barcodes and the rows a picker may offer.
#include <QSqlQuery>
#include <QTest>

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"
#include "masterdata/masterqueries.h"
#include "masterfixture.h"
#include "support/twobackends.h"

using namespace MasterQueries;

// Runs the conditions of the master-data queries against filled databases and compares the codes
// that come back with fixed lists. The fixture is loaded once in initTestCase, and the tests only
// read from it, so none depends on what another has done. Qt Test repeats them for the global rows
// set up in initTestCase_data, and init applies the back end of the current row before each run. A
// condition travels through codes(), which puts it into a real query and returns the matching
// codes in sorted order.
class TestMasterQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();

    void classFilterCoversTheSubtree_data();
    void classFilterCoversTheSubtree();
    void productKeyword_data();
    void productKeyword();
    void partnerKeyword_data();
    void partnerKeyword();
    void employeeField_data();
    void employeeField();
    void barcodeFindsEveryState();
    void pickersOfferActiveRowsOnly();

private:
    QStringList codes(const QString &table, const QString &codeColumn, const WhereCondition &where);
    TestDb::TwoBackends m_sets{QStringLiteral("masterq"), false};
};

void TestMasterQueries::initTestCase_data()
{
    TestDb::TwoBackends::addRows();
}

void TestMasterQueries::initTestCase()
{
    m_sets.create(MasterFixture::fill);
}

void TestMasterQueries::init()
{
    VANTREL_USE_BACKEND(m_sets);
}

// Sorting by the code column lets the tests compare whole lists, since a database may otherwise
// return the rows in any order. The values travel beside the SQL text into Sql::exec, and a
// condition that matches nothing gives an empty list.
QStringList TestMasterQueries::codes(const QString &table, const QString &codeColumn, const WhereCondition &where)
{
    SelectBuilder q(codeColumn, table);
    q.orderBy(codeColumn);
    where.applyTo(q);
    QSqlQuery query = Sql::exec(m_sets.db(), q.sql(), q.values());
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

void TestMasterQueries::classFilterCoversTheSubtree_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("expected");
    using namespace MasterFixture;
    // The test names the class and those below it itself; classFilter gets a flat list of ids.
    // Juice alone gives S00070, Drinks adds four codes to it, and Food adds S00001.
    QTest::newRow("top class with two levels below")
        << QList<int>{Food, Drinks, Juice}
        << QStringList{"S00001", "S00002", "S00003", "S00004", "S00006", "S00070"};
    QTest::newRow("middle class") << QList<int>{Drinks, Juice}
                                  << QStringList{"S00002", "S00003", "S00004", "S00006", "S00070"};
    QTest::newRow("deepest class") << QList<int>{Juice} << QStringList{"S00070"};
    // An empty list of ids has to match no product; dropping the condition instead would list them
    // all.
    QTest::newRow("no class at all") << QList<int>{} << QStringList{};
}

void TestMasterQueries::classFilterCoversTheSubtree()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, expected);
    QCOMPARE(codes("ZlSpInfo", "SpCode", classFilter(ids)), expected);
}

void TestMasterQueries::productKeyword_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a quote, in lower case") << "o'neil" << QStringList{"S00001"};
    QTest::newRow("a percent sign is plain text") << "50%" << QStringList{"S00002"};
    // As a LIKE wildcard the underscore would stand for any one character, and "50_" would then
    // find the "50%" that the row above finds in S00002.
    QTest::newRow("an underscore is plain text") << "50_" << QStringList{};
    QTest::newRow("lower-case pinyin") << "kl" << QStringList{"S00003", "S00004"};
    QTest::newRow("barcode") << "1234567" << QStringList{"S00003", "S00004"};
    QTest::newRow("name") << "橙汁" << QStringList{"S00070"};
    QTest::newRow("code in lower case") << "s0007" << QStringList{"S00070"};
    QTest::newRow("blanks around the key") << "  xzcz " << QStringList{"S00070"};
    QTest::newRow("a quote and a comment sign") << "'; --" << QStringList{};
}

void TestMasterQueries::productKeyword()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    // The namespace has to be written out: inside the class, plain productKeyword means the test
    // method of that name, which hides the function.
    QCOMPARE(codes("ZlSpInfo", "SpCode", MasterQueries::productKeyword(m_sets.dialect(), key)), expected);
}

void TestMasterQueries::partnerKeyword_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name with a quote") << "o'brien" << QStringList{"K00002"};
    QTest::newRow("contact") << "王经理" << QStringList{"K00001"};
    QTest::newRow("phone") << "0571" << QStringList{"K00001"};
    QTest::newRow("lower-case pinyin") << "hlcs" << QStringList{"K00001"};
    QTest::newRow("address") << "解放路" << QStringList{"K00002"};
}

void TestMasterQueries::partnerKeyword()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    QCOMPARE(codes("ZlCustom", "CusCode", MasterQueries::partnerKeyword(m_sets.dialect(), key)), expected);
}

void TestMasterQueries::employeeField_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pinyin, lower case") << "拼音简码" << "zs" << QStringList{"E00001"};
    QTest::newRow("name") << "姓名" << "李" << QStringList{"E00002"};
    // E00003 is expected here although activeEmployees leaves it out, so the field search does not
    // filter by state.
    QTest::newRow("sex") << "性别" << "男" << QStringList{"E00001", "E00003"};
    QTest::newRow("phone") << "电话" << "1363" << QStringList{"E00002"};
    QTest::newRow("an unknown caption lists everyone") << "邮箱" << "zs"
                                                      << QStringList{"E00001", "E00002", "E00003"};
}

void TestMasterQueries::employeeField()
{
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    QCOMPARE(codes("ZlEmployee", "EmpCode", MasterQueries::employeeField(m_sets.dialect(), caption, key)), expected);
}

void TestMasterQueries::barcodeFindsEveryState()
{
    // The parentheses around the expected list keep the preprocessor from splitting it at the
    // comma inside the braces. A list of one code, as in the next check, needs none.
    QCOMPARE(codes("ZlSpInfo", "SpCode", barcode(m_sets.dialect(), MasterFixture::SharedBarcode)),
             (QStringList{"S00003", "S00004"}));
    QCOMPARE(codes("ZlSpInfo", "SpCode", barcode(m_sets.dialect(), " " + MasterFixture::InactiveBarcode + " ")),
             QStringList{"S00005"});
    // A fragment is not enough here, unlike in productKeyword, where "1234567" finds S00003 and
    // S00004 by a part of their barcode.
    QCOMPARE(codes("ZlSpInfo", "SpCode", barcode(m_sets.dialect(), "123")), QStringList{});
}

void TestMasterQueries::pickersOfferActiveRowsOnly()
{
    const QStringList products = codes("ZlSpInfo", "SpCode", activeProducts());
    QCOMPARE(products.size(), 62);
    QVERIFY(!products.contains("S00005"));
    WhereCondition inactiveByKeyword = activeProducts();
    // The text and the values of the condition are passed separately, so both must be built from
    // the same key for placeholders and values to match.
    inactiveByKeyword.andAlso(MasterQueries::productKeyword(m_sets.dialect(), "jkqb").sql,
                              MasterQueries::productKeyword(m_sets.dialect(), "jkqb").values);
    QCOMPARE(codes("ZlSpInfo", "SpCode", inactiveByKeyword), QStringList{});
    QCOMPARE(codes("ZlCustom", "CusCode", activePartners()), (QStringList{"K00001", "K00002"}));
    QCOMPARE(codes("ZlEmployee", "EmpCode", activeEmployees()), (QStringList{"E00001", "E00002"}));
}

QTEST_GUILESS_MAIN(TestMasterQueries)
#include "tst_masterqueries.moc"
