// Quantities, prices and amounts as every report kind and bill template
// prints them, read from an account set on both back ends under the shipped
// display settings: each printed figure is the stored one, and the printed
// totals are the sums of the printed lines.
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>

#include "common/money.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "printing/reportkinds.h"
#include "printing/reportsource.h"
#include "printing/reporttemplate.h"
#include "support/testdb.h"
#include "support/twobackends.h"

namespace {

const QString StockOut = QStringLiteral("CK.20240501-00001");
const QString StockIn = QStringLiteral("RK.20240502-00001");
const QString StockCount = QStringLiteral("PD.20240503-00001");

// The lines of both bills: quantity, price, amount. The count mask of a new
// installation shows no decimals, the price and money masks two.
struct Line
{
    // Text rather than double, so that figures such as 9.1875 reach Money::parse digit for digit.
    const char *quantity;
    const char *price;
    const char *amount;
};
// Amounts are quantity times price: 1.5 × 6.125 = 9.1875, 2.6 × 6.5 = 16.9 and 1 × 6.5 = 6.5. The
// constants below repeat these figures as printed, so both must change together.
constexpr Line Lines[] = {{"1.5", "6.125", "9.1875"}, {"2.6", "6.5", "16.9"}, {"1", "6.5", "6.5"}};

// The mask "0." still lets stored decimals through: 1.5 is expected as 1.5, not rounded to 2.
const QStringList Quantities{"1.5", "2.6", "1"};
const QString QuantityTotal = QStringLiteral("5.1");
// Two decimals are the least shown, not the most: 6.5 is filled up to 6.50 while 6.125 keeps its
// third decimal. Lines two and three share a price, so two entries cover three lines.
const QStringList Prices{"6.125", "6.50"};
const QStringList Amounts{"9.1875", "16.90", "6.50"};
const QString AmountTotal = QStringLiteral("32.5875");

QString templateFile(const QString &name)
{
    return qEnvironmentVariable("VANTREL_SOURCE_DIR") + QStringLiteral("/resources/Reports/") + name
        + QStringLiteral(".html");
}

// The texts of the printed document, one per paragraph or table cell.
QStringList printedCells(const QString &templateName, const ReportData &data)
{
    const auto tpl = ReportTemplate::load(templateFile(templateName));
    // An empty list means the template did not load. A loaded one gives at least one entry, since
    // splitting even an empty text yields one.
    if (!tpl)
        return {};
    const FilledReport filled = fillReport(*tpl, data);
    QTextDocument document;
    document.setHtml(filled.bodyHtml);
    QStringList cells;
    // Cells are trimmed because the test compares whole cells, and stray spaces around a figure
    // would make it miss.
    for (const QString &line : document.toPlainText().split(u'\n'))
        cells << line.trimmed();
    return cells;
}

} // namespace

class TestPrintedFigures : public QObject
{
    Q_OBJECT

private slots:
    // These rows are Qt Test's global data, so init and each report row run once for each of them.
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();

    void everyReportPrintsTheStoredFigures_data();
    void everyReportPrintsTheStoredFigures();

private:
    static void addFixture(const QSqlDatabase &db);
    // Opens the dataset of a list kind on the stock-out bill's lines, every
    // price, quantity and amount column taken from the stored line.
    void openListDataset(TBillType kind);

    TestDb::ProgramFolder m_folder;
    TestDb::TwoBackends m_sets{QStringLiteral("figures")};
    // Borrowed from m_sets and set by init before a test row runs; this class does not delete it.
    Tdm *m_dm = nullptr;
};

void TestPrintedFigures::initTestCase()
{
    // The program folder comes first, then the check of the masks, because the expected texts hold
    // only under these masks. A failure here stops the whole test before any report is tried.
    m_folder.useForProgram();
    // The settings a new installation writes.
    QCOMPARE(vars().CountSet, QStringLiteral("0."));
    QCOMPARE(vars().PriceSet, QStringLiteral("0.00"));
    QCOMPARE(vars().MoneySet, QStringLiteral("0.00"));
    m_sets.create(&TestPrintedFigures::addFixture);
}

void TestPrintedFigures::init()
{
    VANTREL_USE_BACKEND(m_sets);
    m_dm = &m_sets.useDataModule();
}

// Static, so it can be handed to m_sets.create() as a plain function. It stores two bills with the
// same three lines and one stock count, also of three lines.
void TestPrintedFigures::addFixture(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    Money quantity;
    Money amount;
    for (const Line &l : Lines) {
        // The bill totals are added up from the same lines that are stored below: 5.1 for the
        // quantity and 32.5875 for the amount. The parsed value is used unchecked, so the literals
        // must be valid numbers.
        quantity += *Money::parse(QLatin1String(l.quantity));
        amount += *Money::parse(QLatin1String(l.amount));
    }
    // The number serves as bill type, day of May and part of the customer's name, which keeps the
    // dates in step with the bill codes: type 2 is dated 2024-05-02, like RK.20240502-00001.
    for (const auto &[code, type] : {std::pair{StockOut, 1}, std::pair{StockIn, 2}})
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, TheUnit, BillMoney, BillQty, BillType, IsSH) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {code, d.date(QDate(2024, 5, type)), QStringLiteral("客户%1").arg(type), d.money(amount),
                   d.money(quantity), type, d.boolean(false)});
    for (int sh = 1; sh <= 3; ++sh)
        Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (?, ?)",
                  {QStringLiteral("S0000%1").arg(sh), QStringLiteral("货品%1").arg(sh)});
    for (const QString &code : {StockOut, StockIn}) {
        int sh = 0;
        for (const Line &l : Lines) {
            ++sh;
            const Money price = *Money::parse(QLatin1String(l.price));
            Sql::exec(db,
                      "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, JKPrice, SpMoney) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                      {code, sh, QStringLiteral("S0000%1").arg(sh), QStringLiteral("货品%1").arg(sh),
                       d.money(*Money::parse(QLatin1String(l.quantity))), d.money(price), d.money(price),
                       d.money(*Money::parse(QLatin1String(l.amount)))});
        }
    }
    // Counted 1.5, 2.6 and 1 against a system stock of 1.25, 3 and 1.
    Sql::exec(db, "INSERT INTO KCPD (BillCode, dDate, PDMan) VALUES (?, ?, ?)",
              {StockCount, d.date(QDate(2024, 5, 3)), QStringLiteral("李四")});
    // In the order of the placeholders: counted, system stock, and counted minus system, such as
    // 2.6 − 3 = −0.4.
    const char *counts[][3] = {{"1.5", "1.25", "0.25"}, {"2.6", "3", "-0.4"}, {"1", "1", "0"}};
    for (int i = 0; i < 3; ++i)
        Sql::exec(db, "INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpPdQty, SpSysQty, SpQty) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {StockCount, i + 1, QStringLiteral("S0000%1").arg(i + 1), QStringLiteral("货品%1").arg(i + 1),
                   d.money(*Money::parse(QLatin1String(counts[i][0]))), d.money(*Money::parse(QLatin1String(counts[i][1]))),
                   d.money(*Money::parse(QLatin1String(counts[i][2])))});
}

// Builds a query that gives the dataset the columns its report expects, filled from SXCH_2 by the
// kind of column. A price column X, for example, becomes SpPrice AS "X". List reports can then be
// checked against the same figures as the bills.
void TestPrintedFigures::openListDataset(TBillType kind)
{
    const ReportKindInfo &info = ReportKinds::info(kind);
    QStringList select;
    for (const QString &column : info.detailColumns) {
        QString value;
        switch (columnKind(column)) {
        case ColumnKind::Price:
            value = QStringLiteral("SpPrice");
            break;
        case ColumnKind::Quantity:
            value = QStringLiteral("SpQty");
            break;
        case ColumnKind::Amount:
            value = QStringLiteral("SpMoney");
            break;
        case ColumnKind::Date:
        case ColumnKind::DateTime:
            // Dates and flags are constants, as the test expects no figure from them.
            value = QStringLiteral("'2024-05-01'");
            break;
        case ColumnKind::Flag:
            value = QStringLiteral("1");
            break;
        case ColumnKind::Text:
            value = QStringLiteral("SpName");
            break;
        }
        select << value + QStringLiteral(" AS \"") + column + u'"';
    }
    for (SharedDataset *ds : m_dm->datasets()) {
        if (ds->name() != info.detailDataset)
            continue;
        ds->close();
        ds->setQuery(SelectBuilder(select.join(QStringLiteral(", ")), QStringLiteral("SXCH_2"))
                         .where(QStringLiteral("BillCode = ?"), {StockOut})
                         .orderBy(QStringLiteral("SH")));
        ds->open();
        // A failed comparison returns from this helper alone; the caller then goes on to its own
        // row count check.
        QCOMPARE(ds->rowCount(), 3);
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no dataset %1").arg(info.detailDataset)));
}

void TestPrintedFigures::everyReportPrintsTheStoredFigures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QStringList>("figures"); // each printed in a cell of its own

    const QStringList bill = Quantities + QStringList{QuantityTotal} + Prices + Amounts + QStringList{AmountTotal};
    const QStringList amounts = Amounts + QStringList{AmountTotal};
    const QStringList quantitiesAndAmounts = Quantities + QStringList{QuantityTotal} + amounts;
    // Counted figures and their sum 5.1, system stock with its sum 5.25, then the differences with
    // 0.25 − 0.4 + 0 = −0.15. The system stock of 1 is not listed again, since the counted 1
    // already stands for that text.
    const QStringList counts{"1.5", "2.6", "1", "5.1", "1.25", "3", "5.25", "0.25", "-0.4", "0", "-0.15"};

    // The same kind is tested twice: here with the default bill template, and in the loop with the
    // template named in its own kind info.
    QTest::newRow("出库单 (bill template)") << int(btSXCH) << ReportFiles::DefaultBillTemplate << bill;
    for (TBillType kind : ReportKinds::all()) {
        const ReportKindInfo &info = ReportKinds::info(kind);
        QStringList figures;
        // Kinds differ in the columns their templates print, so a new kind that prints no
        // quantities or no amounts needs a case of its own; the default expects both.
        switch (kind) {
        case btSXCH:
        case btSXTH:
            figures = bill;
            break;
        case btKCPD:
            figures = counts;
            break;
        case btSXDetail:
        case btSTDetail:
            figures = Quantities + QStringList{QuantityTotal} + Prices + amounts;
            break;
        case btNotGet:
        case btYsSum:
        case btYfSum:
            figures = amounts;
            break;
        case btSXSK:
            figures = QStringList{u'￥' + Amounts.first()}; // the receipt of the current row
            break;
        case btViewStock:
            figures = Quantities + QStringList{QuantityTotal} + Prices + amounts;
            break;
        case btInOutReport:
            figures = Quantities + QStringList{QuantityTotal};
            break;
        default:
            figures = quantitiesAndAmounts;
            break;
        }
        QTest::newRow(qPrintable(info.enumName)) << int(kind) << info.templateName << figures;
    }
}

void TestPrintedFigures::everyReportPrintsTheStoredFigures()
{
    QFETCH(int, kind);
    QFETCH(QString, templateName);
    QFETCH(QStringList, figures);
    const ReportKindInfo &info = ReportKinds::info(TBillType(kind));
    // Stays empty for the dataset kinds, whose lines come from the dataset opened below.
    QString bill;
    switch (info.detailSource) {
    case DetailSource::BillLines:
        bill = kind == btSXTH ? StockIn : StockOut;
        break;
    case DetailSource::CountLines:
        bill = StockCount;
        break;
    case DetailSource::Dataset:
        openListDataset(TBillType(kind));
        break;
    }
    // Has to follow openListDataset(), which puts the three stored lines into the dataset that a
    // list report reads.
    const ReportData data = ReportSource::forKind(*m_dm, TBillType(kind), bill);
    QCOMPARE(data.detail.rowCount(), 3);
    const QStringList cells = printedCells(templateName, data);
    QVERIFY(!cells.isEmpty());
    // A figure must fill a whole cell: "1" is not satisfied by a cell with "1.5".
    for (const QString &figure : figures)
        QVERIFY2(cells.contains(figure), qPrintable(figure + QStringLiteral(" not printed in: ") + cells.join(u'|')));
}

// Starts a GUI application, which QTextDocument needs for its fonts. The moc file is included
// because the test class is declared in this source file.
QTEST_MAIN(TestPrintedFigures)
#include "tst_printedfigures.moc"
