// The master-data stores on both back ends: saving, automatic codes, code
// changes carried into the bills, the in-use test with the delete, pinyin
// codes, text widths and the lookup lists.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "common/dates.h"
#include "data/codedrawer.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "masterdata/employeestore.h"
#include "masterdata/lookupliststore.h"
#include "masterdata/partnerstore.h"
#include "masterdata/productstore.h"
#include "support/twobackends.h"

using Status = MasterStore::SaveStatus;
using Removed = MasterStore::RemoveResult;

// Drives the master-data stores through saving, code changes, deletes and lookup lists, and checks
// both the returned status and what the tables then hold. The databases are created once, while
// init selects the back end and empties the tables before each test and data row, so a test can
// count rows and expect the first automatic code. Calls go through the stores; the exec and scalar
// helpers bypass them to plant rows or read columns directly. Both sides use the connection that
// m_sets supplies for the current back end.
class TestMasterStores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();

    void productSavedAndRead();
    void partnerAndEmployeeSavedAndRead();
    void automaticCodes();
    void collisionAtInsertDrawsAgain();
    void duplicateCodesIgnoreCase_data();
    void duplicateCodesIgnoreCase();
    void partnerCodeRefusesParenthesis();
    void textsCheckedAgainstWidths();
    void codeChangeCarriedIntoBills_data();
    void codeChangeCarriedIntoBills();
    void codeChangeRolledBackWhole();
    void codeChangeRefusesTakenCode();
    void removeTestsUse_data();
    void removeTestsUse();
    void pinyinRegenerated();
    void lookupLists_data();
    void lookupLists();

private:
    // Asks m_sets on every call instead of keeping a copy, because the current back end changes
    // from one global data row to the next.
    QSqlDatabase db() const { return m_sets.db(); }
    const SqlDialect &dialect() const { return m_sets.dialect(); }
    void exec(const QString &sql, const QVariantList &values = {}) { Sql::exec(db(), sql, values); }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return Sql::scalar(db(), sql, values); }
    Product product(const QString &code, const QString &name = QStringLiteral("可口可乐500ml")) const;

    TestDb::TwoBackends m_sets{QStringLiteral("master")};
};

void TestMasterStores::initTestCase_data()
{
    TestDb::TwoBackends::addRows();
}

void TestMasterStores::initTestCase()
{
    m_sets.create();
}

void TestMasterStores::init()
{
    // This has to come before the deletes, which run on the database that m_sets gives for the
    // current row.
    VANTREL_USE_BACKEND(m_sets);
    // A table that a test writes to must be in this list. Rows left behind would upset the counts
    // and the codes, such as S00001, that the tests reuse.
    for (const char *table : {"ZlSpInfo", "ZlCustom", "ZlEmployee", "SXCH", "SXCH_2", "KCPD", "KCPD_2", "ZlSpColor",
                              "ZlSpPinPai", "ZlKg", "ZlDW", "ZlInOutType"})
        exec(QStringLiteral("DELETE FROM ") + table);
}

// Gives a product that can be saved as it stands, so a test changes only the field it is about.
// The code is passed on untrimmed, and a null one serves the tests of automatic codes.
Product TestMasterStores::product(const QString &code, const QString &name) const
{
    Product p;
    p.SpCode = code;
    p.SpName = name;
    p.SpSn = "6901234567892";
    p.SpKg = "500ml*24";
    p.SpClass = 3;
    p.SpPinPai = "可口可乐";
    p.SpDw = "箱";
    p.SpPrice = *Money::parse("36.5");
    // Four decimals are used so that a price rounded to cents on its way through the database
    // would fail the comparison after reading.
    p.SpOutPrice = *Money::parse("48.1234");
    p.SpNote = "夏季促销";
    p.SpState = "启用";
    p.IMCode = "KKKL500ML";
    return p;
}

void TestMasterStores::productSavedAndRead()
{
    ProductStore store(db());
    Product p = product("  S00001 ");
    p.SpName = "  可口可乐500ml  ";
    // Code, name and operator carry blanks at both ends, and the checks below expect them gone.
    // The result reports the trimmed code, which can differ from the one passed in.
    const auto saved = store.insert(p, " 张三 ", false);
    QCOMPARE(saved.status, Status::Saved);
    QCOMPARE(saved.code, QString("S00001"));

    auto read = store.find("s00001"); // codes are found without regard to case
    QVERIFY(read);
    QCOMPARE(read->SpCode, QString("S00001"));
    QCOMPARE(read->SpName, QString("可口可乐500ml"));
    QCOMPARE(read->SpClass, 3);
    QCOMPARE(read->SpOutPrice, *Money::parse("48.1234"));
    QCOMPARE(read->SpPrice, *Money::parse("36.5"));
    QCOMPARE(scalar("SELECT OperMan FROM ZlSpInfo").toString(), QString("张三"));
    QVERIFY(!scalar("SELECT InputDate FROM ZlSpInfo").isNull());
    QCOMPARE(Money::fromVariant(scalar("SELECT SpCount FROM ZlSpInfo")), Money());

    // An edit leaves the stock, the cost and the day of entry alone.
    exec("UPDATE ZlSpInfo SET SpCount = 7, SpCosPrice = 70, SpCosQty = 7, InputDate = ?",
         {dialect().dateTime(QDateTime(QDate(2020, 1, 2), QTime(8, 0)))});
    // The record that was read is edited and handed back to update, which finds the row by its
    // code. The columns set by hand above must come through unchanged: stock 7, cost 70 and the
    // entry date in 2020.
    read->SpName = "百事可乐";
    read->SpPrice = *Money::parse("0");
    QCOMPARE(store.update(*read, "李四").status, Status::Saved);
    read = store.find("S00001");
    QCOMPARE(read->SpName, QString("百事可乐"));
    QCOMPARE(read->SpPrice, Money());
    QCOMPARE(Money::fromVariant(scalar("SELECT SpCount FROM ZlSpInfo")), Money::fromInt(7));
    QCOMPARE(Money::fromVariant(scalar("SELECT SpCosPrice FROM ZlSpInfo")), Money::fromInt(70));
    QCOMPARE(Dates::toDate(scalar("SELECT InputDate FROM ZlSpInfo")), QDate(2020, 1, 2));

    // The code is the key of an update, so changing it in the record does not rename the row. An
    // unknown code gives NotFound and must not create a record; changeCode is the way to rename.
    read->SpCode = "S09999";
    QCOMPARE(store.update(*read, "李四").status, Status::NotFound);
    QVERIFY(!store.find("S09999"));
}

void TestMasterStores::partnerAndEmployeeSavedAndRead()
{
    PartnerStore partners(db());
    Partner p;
    p.CusCode = "K00001";
    p.CusName = "华联超市";
    p.CusMan = "王经理";
    p.CusPhone = "010-88886666";
    p.CusState = "启用";
    QCOMPARE(partners.insert(p, "张三", false).status, Status::Saved);
    QCOMPARE(scalar("SELECT CusType FROM ZlCustom").toString(), QString("我的客户"));
    QCOMPARE(Money::fromVariant(scalar("SELECT YsMoney FROM ZlCustom")), Money());
    // The two columns behave differently on the next update: the type is written again and returns
    // from 'x' to its fixed text, while the balance of 12.5 is left alone.
    exec("UPDATE ZlCustom SET YsMoney = 12.5, CusType = 'x'");
    p.CusAddr = "北京市海淀区";
    QCOMPARE(partners.update(p, "张三").status, Status::Saved);
    QCOMPARE(scalar("SELECT CusType FROM ZlCustom").toString(), QString("我的客户"));
    QCOMPARE(Money::fromVariant(scalar("SELECT YsMoney FROM ZlCustom")), *Money::parse("12.5"));
    QCOMPARE(partners.find("k00001")->CusAddr, QString("北京市海淀区"));

    EmployeeStore employees(db());
    Employee e;
    e.EmpCode = "E00001";
    e.EmpName = "李小红";
    e.EmpSex = "女性";
    e.EmpInDate = QDate(2023, 3, 8);
    e.EmpState = "在职";
    QCOMPARE(employees.insert(e, "张三", false).status, Status::Saved);
    const auto read = employees.find("E00001");
    QCOMPARE(read->EmpInDate, QDate(2023, 3, 8));
    QCOMPARE(read->EmpSex, QString("女性"));
    e.EmpInDate = QDate(); // an empty date is stored as none, not as bad text
    QCOMPARE(employees.update(e, "张三").status, Status::Saved);
    QVERIFY(!employees.find("E00001")->EmpInDate.isValid());
}

void TestMasterStores::automaticCodes()
{
    ProductStore store(db());
    // With true as the last argument the store draws the code itself and disregards the one in the
    // record, so "ignored" becomes S00002.
    QCOMPARE(store.insert(product(QString()), "张三", true).code, QString("S00001"));
    QCOMPARE(store.insert(product("ignored"), "张三", true).code, QString("S00002"));
    // Another workstation stored the next code meanwhile; a hand-typed code
    // of another form does not count.
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00003', '别处录入'), ('S7654321', '手工编码')");
    // S00003 is taken, so S00004 follows. S7654321 has seven digits where the drawn codes have
    // five, and must not push the sequence up to its own number.
    QCOMPARE(store.insert(product(QString()), "张三", true).code, QString("S00004"));

    PartnerStore partners(db());
    Partner p;
    p.CusName = "华联超市";
    QCOMPARE(partners.insert(p, "张三", true).code, QString("K00001"));
    EmployeeStore employees(db());
    Employee e;
    e.EmpName = "王五";
    QCOMPARE(employees.insert(e, "张三", true).code, QString("E00001"));
}

void TestMasterStores::collisionAtInsertDrawsAgain()
{
    // The first code drawn was stored by another workstation between the
    // draw and the insert (here in another letter case, which the unique
    // index refuses too): the insert is undone and the next code tried.
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '可乐')");
    QStringList drawn;
    Transaction tx(db());
    // The drawing function is replaced by one that yields s00001 first and S00002 after that. It
    // records each draw by reference, so the test can see that exactly two were needed.
    CodeDrawer drawer(
        db(), "ZlSpInfo", "SpCode",
        [&drawn] {
            drawn << (drawn.isEmpty() ? QString("s00001") : QString("S00002"));
            return drawn.last();
        },
        "%1");
    const QString code = drawer.insert([this](const QString &c) {
        exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (?, '雪碧')", {c});
    });
    // The commit shows that the transaction survived the refused insert. On PostgreSQL a failed
    // statement blocks the rest of its transaction until it is rolled back, at least to a
    // savepoint.
    tx.commit();
    QCOMPARE(code, QString("S00002"));
    QCOMPARE(drawn.size(), 2);
    QCOMPARE(scalar("SELECT count(*) FROM ZlSpInfo").toInt(), 2);
}

void TestMasterStores::duplicateCodesIgnoreCase_data()
{
    // The kind is kept as an int in the data table and cast back to MasterKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("product") << int(MasterKind::Product) << "SP-a1" << " sp-A1 ";
    QTest::newRow("partner") << int(MasterKind::Partner) << "KH01" << "kh01";
    QTest::newRow("employee") << int(MasterKind::Employee) << "e01" << "E01";
}

void TestMasterStores::duplicateCodesIgnoreCase()
{
    QFETCH(int, kind);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    // The return type is deduced, so the insert methods of the three stores must return the same
    // type. The employee case leaves the switch and is handled after it, which gives the lambda a
    // return on every path.
    auto save = [&](const QString &code) {
        switch (MasterKind(kind)) {
        case MasterKind::Product:
            return ProductStore(db()).insert(product(code), "张三", false);
        case MasterKind::Partner: {
            Partner p;
            p.CusCode = code;
            p.CusName = "华联超市";
            return PartnerStore(db()).insert(p, "张三", false);
        }
        case MasterKind::Employee:
            break;
        }
        Employee e;
        e.EmpCode = code;
        e.EmpName = "王五";
        return EmployeeStore(db()).insert(e, "张三", false);
    };
    QCOMPARE(save(stored).status, Status::Saved);
    QCOMPARE(save(typed).status, Status::DuplicateCode);
    // A code made of blanks is empty once trimmed and is refused as BadCode, before any question
    // of duplicates. The count below confirms that neither refused save left a row.
    QCOMPARE(save(QStringLiteral("  ")).status, Status::BadCode);
    const auto &def = MasterTable::of(MasterKind(kind));
    QCOMPARE(scalar("SELECT count(*) FROM " + def.table).toInt(), 1);
    // The transaction of the refused save is closed: the next save works.
    QCOMPARE(save(stored + "X").status, Status::Saved);
}

void TestMasterStores::partnerCodeRefusesParenthesis()
{
    PartnerStore store(db());
    Partner p;
    p.CusCode = "K)01";
    p.CusName = "华联超市";
    // Only the closing parenthesis is barred: "K(01" is saved a few lines on. The rule holds for a
    // changed code as well as for a new one, and a refused change leaves the old code in place.
    QCOMPARE(store.insert(p, "张三", false).status, Status::BadCode);
    QVERIFY(!store.isValidCode("K)01"));
    p.CusCode = "K(01";
    QCOMPARE(store.insert(p, "张三", false).status, Status::Saved);
    QCOMPARE(store.changeCode("K(01", "K)02").status, Status::BadCode);
    QVERIFY(store.exists("K(01"));
    // Products may hold the character.
    QVERIFY(ProductStore(db()).isValidCode("S)1"));
}

void TestMasterStores::textsCheckedAgainstWidths()
{
    ProductStore store(db());
    // Fifty characters are the most the name column takes; 51 are refused further down. The width
    // counts characters, not bytes, as each of these takes three bytes in UTF-8.
    Product p = product("S00001", QString(50, QChar(u'货')));
    p.IMCode = QString(30, QChar('H'));
    QCOMPARE(store.insert(p, "张三", false).status, Status::Saved);
    // The pinyin code is cut to its column, not refused.
    QCOMPARE(scalar("SELECT IMCode FROM ZlSpInfo").toString(), QString(20, QChar('H')));
    // Each character of the name gives one initial, so 30 of them make 30 letters, cut to the 20
    // that the column holds.
    QCOMPARE(store.pinyinOf(QString(30, QChar(u'货'))), QString(20, QChar('H')));

    p.SpCode = "S00002";
    p.SpName = QString(51, QChar(u'货'));
    QCOMPARE(store.tooWide({{"SpName", p.SpName}}), QString("SpName"));
    // A text that is too wide is reported by an exception and not by a status, unlike a bad or
    // duplicate code. The message has to name the column, and no row may remain.
    try {
        store.insert(p, "张三", false);
        QFAIL("a name too long for its column was stored");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("SpName"), qPrintable(e.message()));
    }
    QVERIFY(!store.exists("S00002"));
}

void TestMasterStores::codeChangeCarriedIntoBills_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("product") << int(MasterKind::Product);
    QTest::newRow("partner") << int(MasterKind::Partner);
    QTest::newRow("employee") << int(MasterKind::Employee);
}

void TestMasterStores::codeChangeCarriedIntoBills()
{
    QFETCH(int, kind);
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '可乐'), ('S00002', '雪碧')");
    exec("INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K00001', '华联'), ('K00002', '物美')");
    exec("INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00001', '王五')");
    // CK2 holds the partner code in lower case and must follow the change like CK1. CK1 has an
    // employee code in the handler column on purpose, to show that the change of that very code
    // passes it by.
    exec("INSERT INTO SXCH (BillCode, UnitCode, SXMan, BillType) VALUES ('CK1', 'K00001', 'E00001', 1), "
         "('CK2', 'k00001', '王五', 1), ('CK3', 'K00002', '王五', 1)");
    exec("INSERT INTO SXCH_2 (BillCode, SH, SpCode) VALUES ('CK1', 1, 'S00001'), ('CK1', 2, 's00001'), "
         "('CK1', 3, 'S00002')");
    exec("INSERT INTO KCPD_2 (BillCode, SH, SpCode) VALUES ('PD1', 1, 'S00001'), ('PD1', 2, 'S00002')");

    MasterStore store(db(), MasterKind(kind));
    const QString from = MasterKind(kind) == MasterKind::Product ? "S00001"
                       : MasterKind(kind) == MasterKind::Partner ? "K00001"
                                                                 : "E00001";
    const auto result = store.changeCode(from, "  NEW01 ");
    QCOMPARE(result.status, Status::Saved);
    QCOMPARE(result.code, QString("NEW01"));
    QVERIFY(store.exists("NEW01"));
    QVERIFY(!store.exists(from));

    const bool product = MasterKind(kind) == MasterKind::Product;
    const bool partner = MasterKind(kind) == MasterKind::Partner;
    QCOMPARE(scalar("SELECT count(*) FROM SXCH_2 WHERE SpCode = 'NEW01'").toInt(), product ? 2 : 0);
    QCOMPARE(scalar("SELECT count(*) FROM KCPD_2 WHERE SpCode = 'NEW01'").toInt(), product ? 1 : 0);
    QCOMPARE(scalar("SELECT count(*) FROM SXCH WHERE UnitCode = 'NEW01'").toInt(), partner ? 2 : 0);
    // Untouched: other codes, and the handler column, which holds names.
    QCOMPARE(scalar("SELECT count(*) FROM SXCH_2 WHERE SpCode = 'S00002'").toInt(), 1);
    QCOMPARE(scalar("SELECT count(*) FROM SXCH WHERE UnitCode = 'K00002'").toInt(), 1);
    QCOMPARE(scalar("SELECT SXMan FROM SXCH WHERE BillCode = 'CK1'").toString(), QString("E00001"));

    // An unknown old code is reported as NotFound, even though the new one is free.
    QCOMPARE(store.changeCode("GONE1", "GONE2").status, Status::NotFound);
}

void TestMasterStores::codeChangeRolledBackWhole()
{
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '可乐')");
    exec("INSERT INTO SXCH_2 (BillCode, SH, SpCode) VALUES ('CK1', 1, 'S00001')");
    // The stock-count lines cannot be written: the second statement fails
    // after the first has changed the bill lines.
    auto direct = [this](const QString &sql) { // PostgreSQL prepares no ALTER
        QSqlQuery q(db());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    };
    direct("ALTER TABLE KCPD_2 RENAME TO KCPD_2_gone");
    ProductStore store(db());
    bool failed = false;
    try {
        store.changeCode("S00001", "S00009");
    } catch (const DbError &) {
        failed = true;
    }
    // The table gets its name back before anything is checked. A failing QVERIFY leaves the test
    // at once, and the deletes in init would then miss KCPD_2 in the tests that follow.
    direct("ALTER TABLE KCPD_2_gone RENAME TO KCPD_2");
    QVERIFY(failed);
    QCOMPARE(scalar("SELECT SpCode FROM SXCH_2").toString(), QString("S00001"));
    QVERIFY(store.exists("S00001"));
    QVERIFY(!store.exists("S00009"));
}

void TestMasterStores::codeChangeRefusesTakenCode()
{
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '可乐'), ('S00002', '雪碧')");
    exec("INSERT INTO SXCH_2 (BillCode, SH, SpCode) VALUES ('CK1', 1, 'S00001')");
    ProductStore store(db());
    // The new code is compared without regard to case, so s00002 collides with S00002. The bill
    // line must still hold the old code afterwards.
    QCOMPARE(store.changeCode("S00001", "s00002").status, Status::DuplicateCode);
    QCOMPARE(scalar("SELECT SpCode FROM SXCH_2").toString(), QString("S00001"));
    // A change of letter case alone is the record's own code.
    QCOMPARE(store.changeCode("S00001", "s00001").status, Status::Saved);
    // The bill lines take over the new spelling too, although both spellings count as the same
    // code.
    QCOMPARE(scalar("SELECT SpCode FROM SXCH_2").toString(), QString("s00001"));
}

void TestMasterStores::removeTestsUse_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("product in stock-out lines") << int(MasterKind::Product) << "S00001" << int(Removed::InUse);
    QTest::newRow("product in stock-count lines") << int(MasterKind::Product) << "s00002" << int(Removed::InUse);
    QTest::newRow("product unused") << int(MasterKind::Product) << "S00003" << int(Removed::Removed);
    QTest::newRow("product missing") << int(MasterKind::Product) << "S00009" << int(Removed::NotFound);
    QTest::newRow("partner on a bill") << int(MasterKind::Partner) << "K00001" << int(Removed::InUse);
    QTest::newRow("partner unused") << int(MasterKind::Partner) << "K00002" << int(Removed::Removed);
    QTest::newRow("employee handling a bill") << int(MasterKind::Employee) << "E00001" << int(Removed::InUse);
    // Bills hold the handler's name, not the code. E00001 and E00002 are both called 王五, so one
    // bill under that name keeps either from being deleted.
    QTest::newRow("namesake of a handler") << int(MasterKind::Employee) << "E00002" << int(Removed::InUse);
    QTest::newRow("employee unused") << int(MasterKind::Employee) << "E00003" << int(Removed::Removed);
}

void TestMasterStores::removeTestsUse()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(int, expected);
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '可乐'), ('S00002', '雪碧'), ('S00003', '芬达')");
    exec("INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K00001', '华联'), ('K00002', '物美')");
    exec("INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00001', '王五'), ('E00002', '王五'), ('E00003', '赵六')");
    // The partner code is in lower case here, while the row to delete has K00001; the use test has
    // to match them all the same.
    exec("INSERT INTO SXCH (BillCode, UnitCode, SXMan, BillType) VALUES ('CK1', 'k00001', '王五', 1)");
    exec("INSERT INTO SXCH_2 (BillCode, SH, SpCode) VALUES ('CK1', 1, 'S00001')");
    exec("INSERT INTO KCPD_2 (BillCode, SH, SpCode) VALUES ('PD1', 1, 'S00002')");

    MasterStore store(db(), MasterKind(kind));
    const int before = scalar("SELECT count(*) FROM " + store.definition().table).toInt();
    QCOMPARE(int(store.remove(code)), expected);
    const int after = scalar("SELECT count(*) FROM " + store.definition().table).toInt();
    // The table shrinks by one row for Removed and keeps its size for InUse and NotFound, which
    // also shows that no other record went along.
    QCOMPARE(before - after, expected == int(Removed::Removed) ? 1 : 0);
    // The record remains only when it was in use; after Removed or NotFound the code must be
    // absent.
    QCOMPARE(store.exists(code), expected == int(Removed::InUse));
}

void TestMasterStores::pinyinRegenerated()
{
    exec("INSERT INTO ZlSpInfo (SpCode, SpName, IMCode) VALUES ('S00001', '可口可乐500ml', 'OLD'), "
         "('S00002', '联想 ThinkPad-X1 超轻薄笔记本电脑十四英寸版', ''), ('S00003', '雪碧', 'KEEP')");
    ProductStore store(db());
    // The return value counts the records that were changed: s00001 is found despite its case,
    // S09999 does not exist and adds nothing, which makes 2. S00003 is not in the list and keeps
    // its code.
    QCOMPARE(store.regeneratePinyin({"s00001", "S00002", "S09999"}), 2);
    QCOMPARE(scalar("SELECT IMCode FROM ZlSpInfo WHERE SpCode = 'S00001'").toString(), QString("KKKL500ML"));
    // Hyphen and blanks are dropped and Latin letters turned to capitals: LX, THINKPADX1 and
    // CQBBJBDN make 2 + 10 + 8 = 20 letters. The column is then full, and the rest of the name is
    // lost.
    QCOMPARE(scalar("SELECT IMCode FROM ZlSpInfo WHERE SpCode = 'S00002'").toString(),
             QString("LXTHINKPADX1CQBBJBDN").left(20));
    QCOMPARE(scalar("SELECT IMCode FROM ZlSpInfo WHERE SpCode = 'S00003'").toString(), QString("KEEP"));

    exec("INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00001', '王五')");
    QCOMPARE(EmployeeStore(db()).regeneratePinyin({"E00001"}), 1);
    QCOMPARE(scalar("SELECT IMCode FROM ZlEmployee").toString(), QString("WW"));
}

void TestMasterStores::lookupLists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::newRow("colours") << 1 << "ZlSpColor";
    QTest::newRow("brands") << 2 << "ZlSpPinPai";
    QTest::newRow("models") << 3 << "ZlKg";
    // The kinds jump from 3 to 5; 4 is no lookup list, which the end of the test checks.
    QTest::newRow("units") << 5 << "ZlDW";
    QTest::newRow("in/out types") << 6 << "ZlInOutType";
}

void TestMasterStores::lookupLists()
{
    QFETCH(int, kind);
    QFETCH(QString, table);
    using R = LookupListStore::Result;
    LookupListStore store(db(), kind);
    QCOMPARE(store.definition().table, table);
    // Names are trimmed before they are compared, so the second 红色 is a duplicate, and letter case
    // does not tell Red from RED. Of the six calls two are accepted, which the size of the list
    // confirms.
    QCOMPARE(store.add(" 红色 "), R::Done);
    QCOMPARE(store.add("红色"), R::Duplicate);
    QCOMPARE(store.add("Red"), R::Done);
    QCOMPARE(store.add("RED"), R::Duplicate);
    QCOMPARE(store.add("   "), R::Empty);
    QCOMPARE(store.add(QString(51, QChar(u'红'))), R::TooLong);
    auto entries = store.entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].name, QString("红色"));
    // Renaming into a name the list has is accepted.
    QCOMPARE(store.rename(entries[1].id, "红色"), R::Done);
    // After the rename both entries are called 红色. The delete goes by id, so one of them stays,
    // and a second delete with the same id finds nothing.
    QCOMPARE(store.remove(entries[0].id), R::Done);
    QCOMPARE(store.remove(entries[0].id), R::NotFound);
    entries = store.entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].name, QString("红色"));

    QVERIFY(!LookupListStore::kind(4));
    // The static lookup answers an unknown kind with an empty result, whereas constructing a store
    // for it throws.
    QVERIFY_THROWS_EXCEPTION(DbError, LookupListStore(db(), 4));
}

QTEST_GUILESS_MAIN(TestMasterStores)
#include "tst_masterstores.moc"
