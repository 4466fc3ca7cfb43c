// The query windows over a generated history of three years, on both back
// ends: the footers are the exact totals of the lines behind them (worked
// out by the database in whole ten-thousandths), and a result of a few
// thousand rows sorts by a title click over every row, keeps the current
// row the print dialogs read, exports and prints every row.
#include <memory>

#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "accountsetgenerator.h"
#include "common/cellvalues.h"
#include "common/money.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "printing/reportsource.h"
#include "queries/frmbilldetail.h"
#include "queries/frminoutdetail.h"
#include "queries/frmperiodsale.h"
#include "queries/frmysgetcount.h"
#include "support/datasetcheck.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"
#include "support/xlsxreader.h"

namespace {

const QDate First(2024, 1, 1);
const QDate Last(2026, 12, 31);

TfrmBaseQueryLeftManager *create(const QString &form)
{
    if (form == QLatin1String("TfrmSXCHDetail"))
        return new TfrmSXCHDetail;
    if (form == QLatin1String("TfrmDaySale"))
        return new TfrmDaySale;
    if (form == QLatin1String("TfrmInOutDetail"))
        return new TfrmInOutDetail;
    return new TfrmYsGetCount;
}

// SUM of a column as a four-decimal value that no binary fraction touched:
// whole ten-thousandths on SQLite, NUMERIC on PostgreSQL.
QString exactSum(bool pg, const QString &column)
{
    return pg ? QStringLiteral("SUM(%1)").arg(column)
              : QStringLiteral("SUM(CAST(ROUND(%1 * 10000) AS INTEGER))").arg(column);
}

Money exactValue(bool pg, const QVariant &v)
{
    return pg ? Money::fromVariant(v) : Money::fromUnits(v.toLongLong());
}

} // namespace

class TestLargeResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::TwoBackends::addRows(); }
    void initTestCase();
    void init();
    void cleanup();

    void footersAreTheLinesTotals_data();
    void footersAreTheLinesTotals();
    void everyRowSortsExportsAndPrints();
    void rowsAreTheDriversValues_data();
    void rowsAreTheDriversValues();

private:
    // The window opened as the menu opens it, with the whole history chosen
    // and "生成报表" clicked.
    std::unique_ptr<TfrmBaseQueryLeftManager> run(const QString &form);

    TestDb::TwoBackends m_sets{QStringLiteral("large")};
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompt;
    QTemporaryDir m_dir;
};

void TestLargeResults::initTestCase()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    m_sets.create([](const QSqlDatabase &db) {
        AccountSetGenerator::Options options;
        options.counts = {150, 20, 4, 6000};
        options.seed = 28;
        options.lastDay = Last;
        AccountSetGenerator::generate(db, options);
    });
}

void TestLargeResults::init()
{
    VANTREL_USE_BACKEND(m_sets);
    vars() = ProgramVars();
    m_folder->useForProgram();
    vars().CountSet = "0.00";
    vars().MoneySet = "0.00";
    vars().PriceSet = "0.00";
    m_prompt = std::make_unique<ScriptedPrompter>();
    m_sets.useDataModule();
    vars().DBType = dm->dialect().dbType();
}

void TestLargeResults::cleanup()
{
    m_prompt.reset();
}

std::unique_ptr<TfrmBaseQueryLeftManager> TestLargeResults::run(const QString &form)
{
    std::unique_ptr<TfrmBaseQueryLeftManager> w(create(form));
    w->resize(1200, 700);
    w->show();
    w->dDate1->setDate(First);
    w->dDate2->setDate(Last);
    QTest::mouseClick(w->btnCount, Qt::LeftButton);
    return w;
}

void TestLargeResults::footersAreTheLinesTotals_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("column"); // summed over the lines, by the engine
    QTest::addColumn<QString>("from");

    const QString audited = QStringLiteral(" AND a.IsSH = TRUE");
    const QString outLines = QStringLiteral(
        " FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode JOIN ZlSpInfo c ON c.SpCode = b.SpCode"
        " WHERE a.BillType = 1");
    QTest::newRow("stock-out lines, quantity") << "TfrmSXCHDetail" << "数量" << "b.SpQty" << outLines + audited;
    QTest::newRow("stock-out lines, price") << "TfrmSXCHDetail" << "单价" << "b.SpPrice" << outLines + audited;
    QTest::newRow("stock-out lines, amount") << "TfrmSXCHDetail" << "金额" << "b.SpMoney" << outLines + audited;
    const QString allOut = QStringLiteral(" FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode WHERE a.BillType = 1");
    QTest::newRow("day statistics, amount") << "TfrmDaySale" << "总金额" << "b.SpMoney" << allOut;
    QTest::newRow("day statistics, quantity") << "TfrmDaySale" << "总数量" << "b.SpQty" << allOut;
    // In, counted and out, as one signed change per line.
    QTest::newRow("movements") << "TfrmInOutDetail" << "库存变动" << "q"
                               << QStringLiteral(
                                      " FROM (SELECT CASE WHEN a.BillType = 2 THEN b.SpQty ELSE 0 - b.SpQty END AS q"
                                      " FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode WHERE a.IsSH = TRUE"
                                      " UNION ALL SELECT b.SpQty FROM KCPD a JOIN KCPD_2 b ON b.BillCode = a.BillCode"
                                      " WHERE a.IsSH = TRUE) m");
    QTest::newRow("receivables") << "TfrmYsGetCount" << "单据金额" << "BillMoney"
                                 << QStringLiteral(" FROM SXCH WHERE IsSH = TRUE AND COALESCE(YsMoney, 0) <> COALESCE(GetedMoney, 0)");
}

void TestLargeResults::footersAreTheLinesTotals()
{
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(QString, column);
    QFETCH(QString, from);
    const bool pg = m_sets.isPostgres();
    QSqlQuery q = Sql::exec(m_sets.db(), QStringLiteral("SELECT ") + exactSum(pg, column) + from);
    QVERIFY(q.next());
    const Money expected = exactValue(pg, q.value(0));
    QVERIFY(!expected.isZero());

    const auto w = run(form);
    QVERIFY(m_prompt->shown.isEmpty());
    DataGrid *grid = w->DBGrid;
    QVERIFY(grid->model()->rowCount() > 100);
    const int index = grid->indexOfTitle(title);
    QCOMPARE(grid->footerSum(index), expected);
    QCOMPARE(grid->footerText(index), expected.format("0.00"));
    // The footer shows what the grid painted.
    grid->grab();
    QCOMPARE(grid->footerSum(index), expected);
}

void TestLargeResults::everyRowSortsExportsAndPrints()
{
    const QString lines = QStringLiteral(
        " FROM SXCH a JOIN SXCH_2 b ON b.BillCode = a.BillCode JOIN ZlSpInfo c ON c.SpCode = b.SpCode"
        " WHERE a.BillType = 1 AND a.IsSH = TRUE");
    QList<Money> amounts; // every line's amount, largest first
    QSqlQuery q = Sql::exec(m_sets.db(), QStringLiteral("SELECT b.SpMoney") + lines + QStringLiteral(" ORDER BY b.SpMoney DESC"));
    while (q.next())
        amounts << Money::fromVariant(q.value(0));

    const auto w = run(QStringLiteral("TfrmSXCHDetail"));
    DataGrid *grid = w->DBGrid;
    SharedDataset *ds = grid->dataset();
    QVERIFY(ds);
    const int rows = grid->model()->rowCount();
    QCOMPARE(rows, int(amounts.size()));
    const int amountColumn = grid->indexOfTitle(QStringLiteral("金额"));
    const Money total = grid->footerSum(amountColumn);

    // A click on the title of a number column sorts every row, largest first.
    QHeaderView *header = grid->horizontalHeader();
    const int section = ds->fieldIndex(QStringLiteral("SpMoney"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    QCOMPARE(grid->sortText(), QString("SpMoney DESC"));
    QList<Money> shown;
    for (int r = 0; r < rows; ++r)
        shown << Money::fromVariant(grid->model()->index(r, section).data(Qt::EditRole));
    QCOMPARE(shown, amounts);
    QCOMPARE(grid->footerSum(amountColumn), total);
    // The business day (a timestamp on PostgreSQL, text on SQLite): latest first.
    grid->titleClick(grid->indexOfField(QStringLiteral("dDate")));
    const int day = ds->fieldIndex(QStringLiteral("dDate"));
    for (int r = 1; r < rows; ++r)
        QVERIFY2(CellValues::compare(grid->model()->index(r - 1, day).data(Qt::EditRole),
                                     grid->model()->index(r, day).data(Qt::EditRole), CellKind::Date) >= 0,
                 qPrintable(QString::number(r)));

    // The last row by the keyboard is the current record the print dialogs read.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    const int bill = ds->fieldIndex(QStringLiteral("BillCode"));
    const QString lastBill = grid->model()->index(rows - 1, bill).data().toString();
    QCOMPARE(ds->field(QStringLiteral("BillCode")).toString(), lastBill);
    QCOMPARE(ds->field(QStringLiteral("BillCode")), grid->currentValue(QStringLiteral("BillCode")));

    // Export writes every row under the title row.
    const QString file = m_dir.filePath(QStringLiteral("lines-%1.xlsx").arg(m_sets.backend()));
    m_prompt->fileAnswers.enqueue(file);
    m_prompt->yesNoAnswers.enqueue(false);
    QTest::mouseClick(w->btnExcel, Qt::LeftButton);
    QCOMPARE(m_prompt->questions.size(), 1);
    QCOMPARE(int(readZipMember(file, "xl/worksheets/sheet1.xml").count("<row ")), rows + 1);

    // The report of the window gets every row.
    const ReportData report = ReportSource::forKind(*dm, btSXDetail, QString());
    QCOMPARE(report.detail.rowCount(), rows);
}

void TestLargeResults::rowsAreTheDriversValues_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("stock-out lines") << "TfrmSXCHDetail";
    QTest::newRow("day statistics") << "TfrmDaySale";
    QTest::newRow("movements") << "TfrmInOutDetail";
    QTest::newRow("receivables") << "TfrmYsGetCount";
}

// Every cell a window shows from the generated history is the value the
// driver reads for it: texts, exact numbers, integers, flags, days and
// times, nulls.
void TestLargeResults::rowsAreTheDriversValues()
{
    QFETCH(QString, form);
    const auto w = run(form);
    QVERIFY(m_prompt->shown.isEmpty());
    SharedDataset *ds = w->DBGrid->dataset();
    QVERIFY(ds);
    int rows = 0;
    const QString difference = TestDb::differenceFromDriver(*ds, m_sets.db(), &rows);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(rows > 100);
}

QTEST_MAIN(TestLargeResults)
#include "tst_largeresults.moc"
