// Report rows read from an account set, and the renaming of bill templates,
// on both back ends.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "common/money.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/tdm.h"
#include "printing/billtemplates.h"
#include "printing/reportkinds.h"
#include "printing/reportsource.h"
#include "support/testdb.h"
#include "support/twobackends.h"

// The data rows of initTestCase_data are global, so each test runs once per back end. The fixture
// is written once and shared by the tests, which must therefore leave it as they found it;
// connection and data module are set anew by init() before each test row.
class TestReportSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void billLinesInLineOrder();
    void countLinesInLineOrder();
    void billKinds_data();
    void billKinds();
    void billOfTheCurrentRow();
    void listKind();
    void rename_data();
    void rename();

private:
    void addFixture(const QSqlDatabase &db);
    TestDb::TwoBackends m_sets{QStringLiteral("report")};
    // A handle on the connection of the back end in use. It has to be let go before that
    // connection is removed.
    QSqlDatabase m_db;
    // Tells rename() which trigger syntax to use.
    QString m_backend;
    // Lives for one test row, from init() to cleanup().
    Tdm *m_dm = nullptr;
};

void TestReportSource::initTestCase()
{
    // The set is filled through a callback, so the fixture is written with the connection that
    // create() provides.
    m_sets.create([this](const QSqlDatabase &db) { addFixture(db); });
}

void TestReportSource::cleanupTestCase()
{
    // Qt warns that a connection is still in use when a QSqlDatabase copy outlives its removal, so
    // the copy is dropped here.
    m_db = QSqlDatabase();
}

void TestReportSource::init()
{
    // Comes first: the back end name and the connection read below depend on the choice made here.
    VANTREL_USE_BACKEND(m_sets);
    m_backend = m_sets.backend();
    m_db = m_sets.db();
    // The data module owns its connection; it gets one of its own.
    m_sets.openConnection("dm");
    // A fresh module for each test row, so filters and sort orders that one test sets on a dataset
    // do not reach the next.
    m_dm = new Tdm;
    m_dm->useConnection("dm");
}

void TestReportSource::cleanup()
{
    // Harmless if init() stopped before creating the module, because the pointer is then null.
    delete m_dm;
    m_dm = nullptr;
}

void TestReportSource::addFixture(const QSqlDatabase &db)
{
    // Dates, amounts and flags go through the dialect, so the same fixture code serves both back
    // ends.
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    // The first product has a barcode and a brand, the second has neither, and S09999 from the
    // bill lines below has no product record at all.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpPinPai) VALUES (?, ?, ?, ?)",
              {QStringLiteral("S00001"), QStringLiteral("保温杯"), QStringLiteral("6901234567890"), QStringLiteral("山河")});
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (?, ?)", {QStringLiteral("S00002"), QStringLiteral("水壶")});
    // The type doubles as day and customer number: type 1 is dated 1 May and audited, type 2 is
    // dated 2 May and not. Both are owed 40 with 10 received, which makes the 30 that listKind()
    // expects.
    for (const auto &[code, type] : {std::pair{"CK.20240501-00001", 1}, std::pair{"RK.20240502-00001", 2}})
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, TheUnit, BillMoney, BillType, IsSH, YsMoney, GetedMoney) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {QString::fromLatin1(code), d.date(QDate(2024, 5, type)), QStringLiteral("客户%1").arg(type),
                   d.money(*Money::parse("31.5")), type, d.boolean(type == 1), d.money(Money::fromInt(40)),
                   d.money(Money::fromInt(10))});
    // Lines stored out of order; line 2 names a product that was deleted since.
    struct Line
    {
        const char *bill;
        // The line number the reports must sort by; it differs from the order of insertion.
        int sh;
        const char *code;
        const char *name;
        const char *money;
    };
    const Line lines[] = {
        {"CK.20240501-00001", 3, "S00002", "水壶", "20"},
        {"CK.20240501-00001", 1, "S00001", "保温杯", "10.5"},
        {"CK.20240501-00001", 2, "S09999", "已删除的商品", "1"},
        {"RK.20240502-00001", 1, "S00002", "水壶", "7"},
    };
    // The quantity is 1, so price and amount take the same value.
    for (const Line &l : lines)
        Sql::exec(db, "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {QString::fromLatin1(l.bill), l.sh, QString::fromLatin1(l.code), QString::fromUtf8(l.name),
                   d.money(Money::fromInt(1)), d.money(*Money::parse(l.money)), d.money(*Money::parse(l.money))});
    Sql::exec(db, "INSERT INTO KCPD (BillCode, dDate, PDMan) VALUES (?, ?, ?)",
              {QStringLiteral("PD.20240503-00001"), d.date(QDate(2024, 5, 3)), QStringLiteral("李四")});
    for (int sh : {2, 1})
        Sql::exec(db, "INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpPdQty, SpSysQty, SpQty) VALUES (?, ?, ?, ?, ?, ?)",
                  {QStringLiteral("PD.20240503-00001"), sh, QStringLiteral("S0000%1").arg(sh), d.money(Money::fromInt(5)),
                   d.money(Money::fromInt(7)), d.money(Money::fromInt(-2))});
}

void TestReportSource::billLinesInLineOrder()
{
    // The code is passed with blanks around it and must still find the bill.
    const ReportTable lines = ReportSource::billLines(m_db, QStringLiteral(" CK.20240501-00001 "));
    QCOMPARE(lines.columns, ReportKinds::billLineColumns());
    QCOMPARE(lines.rowCount(), 3);
    QStringList order;
    for (int r = 0; r < 3; ++r)
        order << lines.value(r, QStringLiteral("序号")).toString() + u':' + lines.value(r, QStringLiteral("商品名称")).toString();
    QCOMPARE(order, (QStringList{"1:保温杯", "2:已删除的商品", "3:水壶"}));
    QCOMPARE(lines.value(0, QStringLiteral("条码")).toString(), QStringLiteral("6901234567890"));
    QCOMPARE(lines.value(0, QStringLiteral("品牌")).toString(), QStringLiteral("山河"));
    // The barcode comes from the product record, so without one it is null; the line itself must
    // not drop out.
    QVERIFY(lines.value(1, QStringLiteral("条码")).isNull());
    // Compared as Money, so the variant type a driver delivers does not matter.
    QCOMPARE(Money::fromVariant(lines.value(0, QStringLiteral("金额"))), *Money::parse("10.5"));
}

void TestReportSource::countLinesInLineOrder()
{
    const ReportTable lines = ReportSource::countLines(m_db, QStringLiteral("PD.20240503-00001"));
    QCOMPARE(lines.columns, ReportKinds::countLineColumns());
    QCOMPARE(lines.rowCount(), 2);
    QCOMPARE(lines.value(0, QStringLiteral("商品编码")).toString(), QStringLiteral("S00001"));
    QCOMPARE(Money::fromVariant(lines.value(0, QStringLiteral("损溢数量"))), Money::fromInt(-2));
}

void TestReportSource::billKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("lines");
    QTest::newRow("stock-out") << int(btSXCH) << "CK.20240501-00001" << 3;
    QTest::newRow("stock-in") << int(btSXTH) << "RK.20240502-00001" << 1;
    QTest::newRow("stock count") << int(btKCPD) << "PD.20240503-00001" << 2;
    // An unknown code must give empty tables, header included.
    QTest::newRow("no such bill") << int(btSXCH) << "CK.19990101-00001" << 0;
}

void TestReportSource::billKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(int, lines);
    // The code is passed in and no dataset of the module has been opened, so the bill must be
    // found by its code alone.
    const ReportData data = ReportSource::forKind(*m_dm, TBillType(kind), code);
    QCOMPARE(data.detail.rowCount(), lines);
    // The header follows the lines: one row for a bill that exists, none otherwise.
    QCOMPARE(data.master.rowCount(), lines > 0 ? 1 : 0);
    if (lines > 0) {
        // Header columns arrive in the spelling of the templates on both back ends.
        QCOMPARE(data.master.columns.first(), QStringLiteral("BillCode"));
        QCOMPARE(data.master.value(0, QStringLiteral("BillCode")).toString(), code);
    }
}

void TestReportSource::billOfTheCurrentRow()
{
    SharedDataset *ds = m_dm->dsQrySXTH;
    // Leaves only the stock-in bill, so there is one row that can be the current one.
    ds->query().where(QStringLiteral("BillType = ?"), {2});
    ds->open();
    QCOMPARE(ds->rowCount(), 1);
    // With an empty code the bill is taken from the dataset's current row.
    const ReportData data = ReportSource::forKind(*m_dm, btSXTH, QString());
    QCOMPARE(data.master.value(0, QStringLiteral("BillCode")).toString(), QStringLiteral("RK.20240502-00001"));
    QCOMPARE(data.detail.rowCount(), 1);
}

void TestReportSource::listKind()
{
    SharedDataset *ds = m_dm->dsQryCountNotGet;
    // A fixed order makes row 0 the CK bill and row 1 the RK bill.
    ds->query().orderBy(QStringLiteral("BillCode"));
    ds->open();
    // Picks the second row on purpose: a header that always came from row 0 would show the CK bill
    // and fail below.
    ds->setCurrentRow(1);
    const ReportData data = ReportSource::forKind(*m_dm, btNotGet, QString());
    QCOMPARE(data.detail.rowCount(), 2);
    QCOMPARE(data.master.rowCount(), 1);
    QCOMPARE(data.master.value(0, QStringLiteral("BillCode")).toString(), QStringLiteral("RK.20240502-00001"));
    // PostgreSQL folds unquoted names to lower case, so finding the mixed spelling shows that it
    // was restored.
    QVERIFY(data.detail.columns.contains(QStringLiteral("NoGet")));
    QVERIFY(data.detail.columns.contains(QStringLiteral("TheUnit")));
    // 40 owed less 10 received.
    QCOMPARE(Money::fromVariant(data.detail.value(0, QStringLiteral("NoGet"))), Money::fromInt(30));
}

// The tags of two rows, "row update fails" and "unsafe old name", are read again in rename() to
// set up their case; changing them here alone would turn those cases into ordinary renames.
void TestReportSource::rename_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::addColumn<QString>("listed");  // the template's name in the table afterwards

    using R = BillTemplates::RenameResult;
    // The blanks around the new name are trimmed, so file and row end up without them.
    QTest::newRow("renamed") << " 送货单 " << int(R::Renamed) << "" << "送货单";
    QTest::newRow("same name") << "出库单" << int(R::Unchanged) << "" << "出库单";
    // A name of blanks alone counts as no change and not as an error, and gives no message.
    QTest::newRow("blank") << "   " << int(R::Unchanged) << "" << "出库单";
    // 备用 exists only as a file and 旧模板 only as a row, so these two cases show that both places are
    // checked for a clash.
    QTest::newRow("existing file") << "备用" << int(R::Refused) << "已存在名为“备用”" << "出库单";
    QTest::newRow("existing row") << "旧模板" << int(R::Refused) << "已存在名为“旧模板”" << "出库单";
    QTest::newRow("slash") << "a/b" << int(R::Refused) << "“/”" << "出库单";
    QTest::newRow("backslash") << "a\\b" << int(R::Refused) << "“/”" << "出库单";
    QTest::newRow("parent folder") << "..送货" << int(R::Refused) << "“..”" << "出库单";
    QTest::newRow("control character") << "送货\t单" << int(R::Refused) << "控制字符" << "出库单";
    QTest::newRow("row update fails") << "送货单" << int(R::Failed) << "报表记录被锁定" << "出库单";
    // The old name comes from the table; it must not lead out of the folder either.
    QTest::newRow("unsafe old name") << "送货单" << int(R::Refused) << "“/”" << "出库单";
}

void TestReportSource::rename()
{
    QFETCH(QString, newName);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(QString, listed);

    QTemporaryDir folder;
    const QDir dir(folder.path());
    // Two files to start with; the account set already lists 出库单, and 备用 gets no row.
    for (const char *name : {"出库单", "备用"}) {
        QFile f(dir.filePath(QString::fromUtf8(name) + ".html"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<p>") + name + "</p>");
    }
    Sql::exec(m_db, "INSERT INTO ZlReport (ReportName) VALUES (?)", {QStringLiteral("旧模板")});
    const bool failUpdate = QString::fromLatin1(QTest::currentDataTag()) == u"row update fails";
    // Statements that PostgreSQL does not prepare.
    auto ddl = [this](const QString &sql) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
    };
    // A trigger that raises an error makes the row update fail, and its text has to reach the
    // user's message. SQLite takes the statement in the trigger, PostgreSQL needs a function for
    // it.
    if (failUpdate) {
        if (m_backend == "sqlite") {
            ddl("CREATE TRIGGER norename BEFORE UPDATE ON ZlReport BEGIN SELECT RAISE(ABORT, '报表记录被锁定'); END");
        } else {
            ddl("CREATE FUNCTION norename() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION '报表记录被锁定'; END $$");
            ddl("CREATE TRIGGER norename BEFORE UPDATE ON ZlReport FOR EACH ROW EXECUTE FUNCTION norename()");
        }
    }
    // The check macros return from the function on failure, so cleaning up at its end would be
    // skipped; the guard runs in any case. The trigger goes before its function, which it depends
    // on. Then the table is put back to its single row for the next test.
    auto restore = qScopeGuard([this, failUpdate, ddl] {
        if (failUpdate) {
            ddl("DROP TRIGGER norename" + QString(m_backend == "sqlite" ? "" : " ON ZlReport"));
            if (m_backend != "sqlite")
                ddl("DROP FUNCTION norename()");
        }
        Sql::exec(m_db, "DELETE FROM ZlReport");
        Sql::exec(m_db, "INSERT INTO ZlReport (ReportName) VALUES (?)", {QStringLiteral("出库单")});
    });

    // The path leaves the folder and comes straight back, so it names a file that does exist. A
    // refusal can then only be due to the form of the name.
    const QString oldName = QString::fromLatin1(QTest::currentDataTag()) == u"unsafe old name"
        ? QStringLiteral("../%1/出库单").arg(QFileInfo(folder.path()).fileName())
        : QStringLiteral("出库单");
    const BillTemplates::RenameResult result = BillTemplates::rename(m_db, folder.path(), oldName, newName);
    QCOMPARE(int(result.outcome), outcome);
    if (message.isEmpty())
        QVERIFY2(result.message.isEmpty(), qPrintable(result.message));
    else
        QVERIFY2(result.message.contains(message), qPrintable(result.message));

    const QStringList names = BillTemplates::list(m_db);
    // The table must list the changed or unchanged name and the other row, nothing else.
    QCOMPARE(names, (QStringList{listed, QStringLiteral("旧模板")}));
    // File and row always agree: the listed name has its file, the other not.
    QVERIFY(QFile::exists(dir.filePath(listed + ".html")));
    if (listed != u"出库单")
        QVERIFY(!QFile::exists(dir.filePath("出库单.html")));
    QVERIFY(QFile::exists(dir.filePath("备用.html")));
    // Still two files: a failed rename may not leave a copy behind, nor a successful one the old
    // file.
    QCOMPARE(dir.entryList(QDir::Files).size(), 2);
}

// Works on tables and files only, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestReportSource)
#include "tst_reportsource.moc"
