// Codes and texts compare alike on SQLite and PostgreSQL: ASCII case is
// ignored, nothing else is folded. One small set on both back ends: a
// product whose lines spell its code in lower case, a partner code typed in
// lower case on one bill, a product named in full-width letters, and
// quantities of 0.1 and 0.2 that REAL arithmetic does not add up to 0.3.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QIcon>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/money.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "documents/billservice.h"
#include "printing/reportsource.h"
#include "queries/frminoutsum.h"
#include "queries/frmviewstock.h"
#include "queries/inoutdetail.h"
#include "queries/inoutsum.h"
#include "queries/statquery.h"
#include "queries/stockrecount.h"
#include "queries/viewstock.h"
#include "queries/yssum.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using Rows = QList<QStringList>;

namespace {

// Both ends belong to the range. The bills of fill() lie between them, and the fixed clock in
// init() makes the windows open on the same month.
const QDate March1(2024, 3, 1);
const QDate March31(2024, 3, 31);

void fill(const QSqlDatabase &db)
{
    // The same function fills both back ends; dates, booleans and amounts go through the dialect
    // of the connection it is given.
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    // Only for number literals written in this file: the result of parse() is used without a test,
    // so the text must be a valid amount.
    const auto money = [&](const char *value) { return d.money(*Money::parse(QLatin1String(value))); };
    // Stored figures wrong on purpose: the recounts put them right.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpCount, SpCosPrice, SpCosQty, SpSn, SpPinPai) "
                  "VALUES ('S00001', '铅笔 HB', '标准', '支', 9, 0, 0, '690001', '中华'), "
                  "('S00002', 'ＡＢ胶', '标准', '瓶', 0, 0, 0, '690002', '得力')");
    // The partner is stored as K001 in upper case, while one bill below says k001. That bill has
    // to find this partner all the same.
    Sql::exec(db, "INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K001', '华南商贸')");

    struct Line
    {
        const char *code, *name, *qty, *money;
    };
    const auto bill = [&](const QString &code, int day, int type, const QString &unit, const QList<Line> &lines) {
        // The bill total is added up from its lines in Money, not in floating point, so the header
        // and the lines agree exactly. The stock-in bill gives 0.1 + 0.2 + 5 = 5.3.
        Money total;
        for (const Line &l : lines)
            total += *Money::parse(QLatin1String(l.money));
        // Nothing is paid on these bills, so the amount still owed equals the bill amount in the
        // receivables.
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH, UnitCode, TheUnit, SXMan, InOutType, BillMoney, "
                  "GetedMoney) VALUES (?, ?, ?, ?, ?, '华南商贸', '王芳', ?, ?, 0)",
                  {code, d.date(QDate(2024, 3, day)), type, d.boolean(true), unit,
                   type == 1 ? QStringLiteral("销售出库") : QStringLiteral("采购入库"), d.money(total)});
        // Line numbers start at 1 within each bill.
        int sh = 0;
        for (const Line &l : lines)
            Sql::exec(db,
                      "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDW, SpQty, SpPrice, SpMoney) "
                      "VALUES (?, ?, ?, ?, '标准', '支', ?, 1, ?)",
                      {code, ++sh, QString::fromUtf8(l.code), QString::fromUtf8(l.name), money(l.qty), money(l.money)});
    };
    // Over the three bills each product comes back to zero: S00001 has 0.1 + 0.2 in and 0.3 out,
    // S00002 has 1 in and 1 out. Any line lost over the case of its code leaves a remainder.
    bill("RK.20240305-00001", 5, 2, "K001",
         {{"s00001", "铅笔 hb", "0.1", "0.1"}, {"S00001", "铅笔 HB", "0.2", "0.2"}, {"S00002", "ＡＢ胶", "1", "5"}});
    bill("CK.20240306-00001", 6, 1, "k001", {{"s00001", "铅笔 HB", "0.3", "0.6"}});
    bill("CK.20240307-00001", 7, 1, "K001", {{"S00002", "ＡＢ胶", "1", "6"}});
}

// The statements of the windows that compare codes or filter texts.
enum class Query { StockSearch, Movements, Summary, StockInLines, ProductSums, MonthSales, PartnerSums, Receivables };

// Turns a query and two filter texts into the statement a window would run. An empty text means no
// filter.
SelectBuilder build(const SqlDialect &d, Query which, const QString &spCode, const QString &spName)
{
    // Shared by the statistics queries below; the other queries get their values directly.
    // Stock-in is the default, and the partner sums change it.
    StatQueries::Filter stat;
    stat.range = {March1, March31};
    stat.billType = StatQueries::StockIn;
    // Set only when there is a text, so an empty one leaves the filter unset.
    if (!spCode.isEmpty())
        stat.spCode = spCode;
    if (!spName.isEmpty())
        stat.spName = spName;
    switch (which) {
    case Query::StockSearch: {
        SelectBuilder q = ViewStock::query(d);
        if (!spCode.isEmpty())
            ViewStock::filterSearch(q, d, QStringLiteral("SpCode"), spCode, true);
        if (!spName.isEmpty())
            ViewStock::filterSearch(q, d, QStringLiteral("SpName"), spName, false);
        return q;
    }
    case Query::Movements:
        return InOutDetail::query(d, {{March1, March31}, spCode, spName, {}, InOutDetail::AuditState::All});
    case Query::Summary:
        return InOutSum::query(d, {{March1, March31}, spCode, spName, {}});
    case Query::StockInLines:
        return StatQueries::lineDetail(d, stat);
    case Query::ProductSums:
        return StatQueries::productSum(d, stat);
    case Query::MonthSales:
        return StatQueries::periodSale(d, StatQueries::Period::Month, stat);
    case Query::PartnerSums:
        // The two spellings of the partner code are on the stock-out bills, so this query looks at
        // those.
        stat.billType = StatQueries::StockOut;
        return StatQueries::partnerSum(d, stat);
    case Query::Receivables:
        // Takes the period only; the code and the name have no effect here.
        return YsSum::query(d, YsSum::Dates::period(March1, March31));
    }
    return {};
}

// The order here is the order of the cells in the expected rows. A leading # tells rowsOf() to
// compare the column as a number and is not part of its name.
QStringList columnsOf(Query which)
{
    switch (which) {
    case Query::StockSearch:
        return {"货品编码", "货品名称"};
    case Query::Movements:
        return {"单据编号", "货品编码", "#库存变动"};
    case Query::Summary:
        return {"商品编码", "商品名称", "#入库数量", "#出库数量", "#本期库存量", "#现有库存量"};
    case Query::StockInLines:
        return {"SpCode", "SpName", "#SpQty"};
    case Query::ProductSums:
        return {"SpCode", "SpName", "#SpQty", "#SpMoney"};
    case Query::MonthSales:
        return {"月份", "商品编码", "商品名称", "#总数量"};
    case Query::PartnerSums:
        return {"UnitCode", "#SpQty", "#SpMoney"};
    case Query::Receivables:
        return {"UnitCODE", "#BillMoney", "#NoGetMoney"};
    }
    return {};
}

// Full-width letters come from the input method, not from key presses.
void typeThroughInputMethod(QWidget *widget, const QString &text)
{
    // sendEvent delivers at once, so the text is in the box when this returns. It is inserted at
    // the cursor, which means a box with old text must be cleared first.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
}

// The rows of a statement, every cell as text; "#name" is a number, written
// the same on both engines.
Rows rowsOf(const QSqlDatabase &db, const SelectBuilder &builder, const QStringList &columns)
{
    QSqlQuery q(db);
    builder.prepare(q);
    Sql::exec(q);
    Rows rows;
    while (q.next()) {
        QStringList row;
        for (const QString &c : columns) {
            const bool number = c.startsWith(u'#');
            // QSqlRecord::indexOf ignores case, so names that an engine returns in lower case are
            // found too.
            const int index = q.record().indexOf(number ? c.mid(1) : c);
            // A missing column becomes a row of its own, so the comparison fails and names the
            // column instead of showing empty cells.
            if (index < 0)
                return {{QStringLiteral("no column ") + c}};
            // Four decimals hide what the engines do differently in storage: a REAL sum of
            // 0.30000000000000004 and an exact 0.3 both read 0.3000.
            // summaryWindowHoldsRoundedSums() checks the value itself.
            row << (number ? Money::fromVariant(q.value(index)).toString(4) : q.value(index).toString());
        }
        rows << row;
    }
    return rows;
}

} // namespace

// Tests that only read share the two sets made in initTestCase(). Tests that write, and those that
// open windows, work on a copy through writableCopy() or useWindows(), so the figures left wrong
// in the set stay wrong for the next test.
class TestTextCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queries_data();
    void queries();
    void recounts_data();
    void recounts();
    void billPrintFindsTheProduct_data();
    void billPrintFindsTheProduct();
    void auditKeepsFullWidthCodesApart_data();
    void auditKeepsFullWidthCodesApart();
    void summaryWindowHoldsRoundedSums_data();
    void summaryWindowHoldsRoundedSums();
    void stockWindowSearchAndRecount_data();
    void stockWindowSearchAndRecount();

private:
    // A copy of the set on the back end of the current row (SQLite: a fresh
    // file; PostgreSQL: a fresh database), for cases that write; invalid
    // when the back end cannot be used and the test must return.
    QSqlDatabase writableCopy(const QString &backend);
    // The data module on such a copy, for the windows.
    bool useWindows(const QString &backend);

    TestDb::TwoBackends m_sets{QStringLiteral("textcmp")};
    QTemporaryDir m_dir;
    // Databases made for the current row, kept by name so that cleanup() can drop them.
    QStringList m_pgDatabases;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompt;
};

void TestTextCompare::initTestCase()
{
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    // Runs fill() for the shared sets once; the tests then choose one with select().
    m_sets.create(fill);
}

void TestTextCompare::init()
{
    // Back to the defaults first, so no setting of an earlier row stays; the path and the masks
    // must come after it.
    vars() = ProgramVars();
    vars().AppPath = m_folder->path();
    vars().CountSet = "0.00";
    vars().MoneySet = "0.00";
    vars().PriceSet = "0.00";
    m_prompt = std::make_unique<ScriptedPrompter>();
    dm = new Tdm;
    // The windows take their opening month from this clock. Fixed to the middle of March 2024,
    // they open on the month that has the bills, whatever the real date is.
    dm->setClock([] { return QDate(2024, 3, 15); });
}

void TestTextCompare::cleanup()
{
    // The order matters: the data module uses the copied connection, so it goes first, then the
    // connection, then the database. PostgreSQL refuses to drop a database that still has a
    // session on it.
    delete dm;
    dm = nullptr;
    m_prompt.reset();
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // Only the connections of writableCopy() carry this prefix, so those of the shared sets
        // stay open for the next row.
        if (name.startsWith(QLatin1String("copy-")))
            Connections::remove(name);
    }
    for (const QString &name : std::as_const(m_pgDatabases))
        TestDb::dropPostgres(name);
    m_pgDatabases.clear();
}

QSqlDatabase TestTextCompare::writableCopy(const QString &backend)
{
    // An invalid database tells the caller to return without testing anything.
    if (!m_sets.select(backend))
        return {};
    // Named after the test function. The rows of one test reuse the name, which works because
    // cleanup() removes the connection after each row.
    const QString connection = QStringLiteral("copy-") + QTest::currentTestFunction();
    if (!m_sets.isPostgres()) {
        const QString path = m_dir.filePath(connection + QStringLiteral(".db"));
        // QFile::copy does not overwrite, so the file of an earlier row has to go first, or the
        // test would run on figures already changed.
        QFile::remove(path);
        QFile::copy(m_sets.sqlitePath(), path);
        return Connections::openSqlite(connection, path);
    }
    const QString name = TestDb::uniqueName(QStringLiteral("textcmp_") + QTest::currentTestFunction());
    // Noted before the database is made, so cleanup() also tries to drop it when a later step
    // fails.
    m_pgDatabases << name;
    const QSqlDatabase db = TestDb::createPostgres(connection, name);
    // A new PostgreSQL database is filled again rather than copied; since fill() is the same, both
    // kinds of copy hold the same set.
    fill(db);
    return db;
}

bool TestTextCompare::useWindows(const QString &backend)
{
    const QSqlDatabase db = writableCopy(backend);
    if (!db.isValid())
        return false;
    // The windows reach the database through dm, so it must use the copy before the first window
    // is created.
    dm->useConnection(db.connectionName());
    // Keeps the global setting in step with the engine the data module now uses.
    vars().DBType = dm->dialect().dbType();
    return true;
}

// ---------------------------------------------------------------------------

void TestTextCompare::queries_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("query");
    QTest::addColumn<QString>("spCode");
    QTest::addColumn<QString>("spName");
    QTest::addColumn<Rows>("expected");

    // Kept apart because two cases use it: the full result, and its first row alone for the search
    // by name.
    const Rows productSums = {{"S00001", "铅笔 HB", "0.3000", "0.3000"}, {"S00002", "ＡＢ胶", "1.0000", "5.0000"}};
    for (const char *backend : {"sqlite", "postgresql"}) {
        // Puts the back end into the name of the row, as in "sqlite: summary", and converts the
        // UTF-8 literals.
        const auto row = [&](const char *name, Query query, const char *spCode, const char *spName, const Rows &rows) {
            QTest::addRow("%s: %s", backend, name)
                << QString::fromLatin1(backend) << int(query) << QString::fromUtf8(spCode) << QString::fromUtf8(spName)
                << rows;
        };
        // The lower-case lines count for their product.
        row("summary", Query::Summary, "", "",
            {{"S00001", "铅笔 HB", "0.3000", "0.3000", "0.0000", "9.0000"},
             {"S00002", "ＡＢ胶", "1.0000", "1.0000", "0.0000", "0.0000"}});
        // Typed in lower case, the code still finds the product, and the result shows the
        // product's own spelling. The 9 is the stored stock, which is wrong until a recount is
        // run.
        row("summary of one code", Query::Summary, "s00001", "",
            {{"S00001", "铅笔 HB", "0.3000", "0.3000", "0.0000", "9.0000"}});
        // The movements keep the spelling of each line. Stock-out counts as negative, so the three
        // rows add up to zero.
        row("movements of one code", Query::Movements, "S00001", "",
            {{"RK.20240305-00001", "s00001", "0.1000"},
             {"RK.20240305-00001", "S00001", "0.2000"},
             {"CK.20240306-00001", "s00001", "-0.3000"}});
        // Lists single lines, so both spellings of the code and of the name appear as they were
        // entered.
        row("stock-in lines", Query::StockInLines, "", "",
            {{"s00001", "铅笔 hb", "0.1000"}, {"S00001", "铅笔 HB", "0.2000"}, {"S00002", "ＡＢ胶", "1.0000"}});
        // The sums join what the lines keep apart: 0.1 under s00001 and 0.2 under S00001 make one
        // row of 0.3 under the product's spelling.
        row("product sums", Query::ProductSums, "", "", productSums);
        row("month sales", Query::MonthSales, "", "",
            {{"2024-03", "S00001", "铅笔 HB", "0.3000"}, {"2024-03", "S00002", "ＡＢ胶", "1.0000"}});
        // The bills of k001 and K001 make one partner: 0.3 + 1 pieces and 0.6 + 6 in money.
        row("partner sums", Query::PartnerSums, "", "", {{"K001", "1.3000", "6.6000"}});
        row("receivables", Query::Receivables, "", "", {{"K001", "6.6000", "6.6000"}});
        row("stock search, code in lower case", Query::StockSearch, "s00001", "", {{"S00001", "铅笔 HB"}});
        // ASCII case is ignored in a name, full-width letters keep theirs.
        row("product sums, name in other ASCII case", Query::ProductSums, "", "铅笔 hb", {productSums[0]});
        // These statements filter by name in their own ways, so each is tried with the lower-case
        // full-width letters. The product is named in upper-case ones and must not be found.
        const std::pair<const char *, Query> searched[] = {{"summary", Query::Summary},
                                                           {"movements", Query::Movements},
                                                           {"stock-in lines", Query::StockInLines},
                                                           {"product sums", Query::ProductSums},
                                                           {"stock search", Query::StockSearch}};
        for (const auto &[name, query] : searched)
            row(qPrintable(QStringLiteral("%1, full-width name in other case").arg(QLatin1String(name))), query, "",
                "ａｂ胶", {});
    }
}

void TestTextCompare::queries()
{
    QFETCH(QString, backend);
    QFETCH(int, query);
    QFETCH(QString, spCode);
    QFETCH(QString, spName);
    QFETCH(Rows, expected);
    // A back end that cannot be used ends the row here.
    if (!m_sets.select(backend))
        return;
    const Query which = Query(query);
    Rows got = rowsOf(m_sets.db(), build(m_sets.dialect(), which, spCode, spName), columnsOf(which));
    // The remaining statements are compared in the order they return, so their sorting is tested
    // as well.
    if (which == Query::Movements || which == Query::StockInLines) // lines of one bill have no set order
        std::sort(got.begin(), got.end());
    Rows want = expected;
    if (which == Query::Movements || which == Query::StockInLines)
        std::sort(want.begin(), want.end());
    QCOMPARE(got, want);
}

void TestTextCompare::recounts_data()
{
    TestDb::TwoBackends::addRows();
}

void TestTextCompare::recounts()
{
    QFETCH(QString, backend);
    const QSqlDatabase db = writableCopy(backend);
    if (!db.isValid())
        return;
    // Both recounts write to the product table, which is why this test needs its own copy.
    StockRecount::recountStock(db);
    StockRecount::recountCost(db);
    // The expected SpCosPrice for S00001 is the stock-in money 0.1 + 0.2 = 0.3, not a price for
    // one piece, which would be 1. The 0.6 of the stock-out line is not in it.
    const Rows figures = rowsOf(db, SelectBuilder("SpCode, SpCount, SpCosQty, SpCosPrice", "ZlSpInfo").orderBy("SpCode"),
                                {"SpCode", "#SpCount", "#SpCosQty", "#SpCosPrice"});
    // S00001: in 0.1 (as s00001) + 0.2, out 0.3 (as s00001).
    QCOMPARE(figures, (Rows{{"S00001", "0.0000", "0.3000", "0.3000"}, {"S00002", "0.0000", "1.0000", "5.0000"}}));
}

void TestTextCompare::billPrintFindsTheProduct_data()
{
    TestDb::TwoBackends::addRows();
}

// The printed lines take barcode and brand from the product, also for a line
// that spells the code in lower case.
void TestTextCompare::billPrintFindsTheProduct()
{
    QFETCH(QString, backend);
    if (!m_sets.select(backend))
        return;
    const ReportTable lines = ReportSource::billLines(m_sets.db(), "RK.20240305-00001");
    // Three lines in, three lines out: looking up the product must neither lose the lower-case
    // line nor double a line.
    QCOMPARE(lines.rowCount(), 3);
    // The first two lines are s00001 and S00001, the same product in two spellings. The third is
    // S00002, which has another barcode and brand.
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(lines.value(row, "条码").toString(), QString("690001"));
        QCOMPARE(lines.value(row, "品牌").toString(), QString("中华"));
    }
}

void TestTextCompare::auditKeepsFullWidthCodesApart_data()
{
    TestDb::TwoBackends::addRows();
}

// Two products whose codes differ in the case of full-width letters are two
// products: each line of a bill moves its own.
void TestTextCompare::auditKeepsFullWidthCodesApart()
{
    QFETCH(QString, backend);
    const QSqlDatabase db = writableCopy(backend);
    if (!db.isValid())
        return;
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    // Both products start at zero, so the stock after the audit is exactly what the bill moved.
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount) VALUES ('ＡＢ1', '大写', 0), ('ａｂ1', '小写', 0)");
    Sql::exec(db, "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH) VALUES ('RK.20240310-00001', ?, 2, ?)",
              {d.date(QDate(2024, 3, 10)), d.boolean(false)});
    // The quantities 1 and 2 differ, so crossed lines show up as swapped figures and merged ones
    // as 3.
    Sql::exec(db,
              "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES ('RK.20240310-00001', 1, 'ＡＢ1', 1, 1), "
              "('RK.20240310-00001', 2, 'ａｂ1', 2, 2)");
    BillService service(db, BillKind::StockIn, QStringLiteral("王芳"));
    // The bill was stored as not audited; the audit is the step that moves the stock.
    QCOMPARE(service.audit("RK.20240310-00001").status, BillResult::Status::Ok);
    const Rows figures = rowsOf(db, SelectBuilder("SpName, SpCount", "ZlSpInfo").where("SpName IN ('大写', '小写')"),
                                {"SpName", "#SpCount"});
    // Sorted here and not in the statement, because the two engines may order Chinese text
    // differently.
    Rows sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, (Rows{{"大写", "1.0000"}, {"小写", "2.0000"}}));
}

void TestTextCompare::summaryWindowHoldsRoundedSums_data()
{
    TestDb::TwoBackends::addRows();
}

// The summary window's dataset holds 0.3 and 0 themselves, not the REAL sums
// 0.30000000000000004 and 5.55e-17 that the footers would then carry on.
void TestTextCompare::summaryWindowHoldsRoundedSums()
{
    QFETCH(QString, backend);
    if (!useWindows(backend))
        return;
    TfrmInOutSum w;
    w.ensureCreated();
    // The opening range comes from the fixed clock, so no date has to be set before counting.
    QCOMPARE(w.dDate1->date(), March1);
    QTest::mouseClick(w.btnCount, Qt::LeftButton);
    SharedDataset *ds = dm->dsQryInOutSum;
    QCOMPARE(ds->recordCount(), 2);
    QCOMPARE(ds->value(0, "商品编码").toString(), QString("S00001"));
    const struct
    {
        const char *field;
        double value;
    } exact[] = {{"入库数量", 0.3}, {"入库总数量", 0.3}, {"出库数量", 0.3}, {"入库金额", 0.3}, {"本期库存量", 0.0}};
    // Compared with == on purpose. In doubles 0.1 + 0.2 is not equal to 0.3, so a sum that was not
    // rounded fails here, while a comparison of formatted text would let it pass.
    for (const auto &e : exact) {
        const QVariant v = ds->value(0, QString::fromUtf8(e.field));
        QVERIFY2(v.toDouble() == e.value, qPrintable(QStringLiteral("%1: %2").arg(e.field, v.toString())));
    }
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestTextCompare::stockWindowSearchAndRecount_data()
{
    TestDb::TwoBackends::addRows();
}

// The clerk searches names for the full-width text and finds nothing, then
// recounts and sees the lower-case lines in the stock.
void TestTextCompare::stockWindowSearchAndRecount()
{
    QFETCH(QString, backend);
    if (!useWindows(backend))
        return;
    TfrmViewStock w;
    w.ensureCreated();
    // Shown because the test sets the focus and uses the mouse and the keyboard as a clerk would.
    w.show();
    QCOMPARE(dm->dsQryViewStock->recordCount(), 2);
    w.cbbField->setCurrentText("货品名称");
    w.edtKey->setFocus();
    typeThroughInputMethod(w.edtKey, "ａｂ");
    QTest::mouseClick(w.btnSearch, Qt::LeftButton);
    // The product is named ＡＢ胶; an engine that folds full-width letters as well would find it
    // here.
    QCOMPARE(dm->dsQryViewStock->recordCount(), 0);
    // Emptied first, as the committed text would otherwise be added to ａｂ.
    w.edtKey->clear();
    typeThroughInputMethod(w.edtKey, "ＡＢ");
    // The Return key starts the search too; the first search used the button.
    QTest::keyClick(w.edtKey, Qt::Key_Return);
    QCOMPARE(dm->dsQryViewStock->recordCount(), 1);

    w.ToolButton2->click();
    QCOMPARE(m_prompt->lastText(), QString("核算库存成功，请点击本窗口的刷新按钮查看最新库存状态。"));
    // The recount changes the database, not the rows already loaded, so the new stock shows only
    // after this.
    w.RefreshRecord();
    // The last search had left only S00002, so the refresh also brings back the full list.
    QCOMPARE(dm->dsQryViewStock->value(0, "货品编码").toString(), QString("S00001"));
    // The stored 9 has become 0.1 + 0.2 - 0.3 = 0, compared as Money and so without a
    // floating-point remainder.
    QCOMPARE(Money::fromVariant(dm->dsQryViewStock->value(0, "库存数量")), Money());
}

QTEST_MAIN(TestTextCompare)
#include "tst_textcompare.moc"
