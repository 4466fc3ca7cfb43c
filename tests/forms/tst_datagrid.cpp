// The list grid: footer sums over every row, title-click sorting, display
// masks, the current row shared with the dataset, saved column layouts and
// the export of a sorted list.
#include <algorithm>

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "common/cellvalues.h"
#include "common/formhelpers.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridlayout.h"
#include "forms/base/gridservices.h"
#include "support/testdb.h"
#include "support/xlsxreader.h"

// Each test builds its own DataGrid over one SharedDataset, drives it through the calls a window
// or an operator would make, and compares what the grid reports with figures worked out from the
// seed data. QtTest calls initTestCase once to fill a SQLite table, init before each test and each
// data row, and cleanupTestCase at the end. The dataset and its query are shared by the tests, so
// one that narrows the query must widen it again, while a closed dataset or changed display masks
// are put right by init. Tests that need special values make temporary tables on the same
// connection.
class TestDataGrid : public QObject
{
    Q_OBJECT

private slots:
    void flagsReadAsWords_data();
    void flagsReadAsWords();
    void initTestCase();
    void init();
    void cleanupTestCase();

    void footerSumsEveryRow();
    void catalogueGivesMasksAndKinds();
    void footerFollowsReopenAndClose();
    void sumTitlesIgnoreCaseAndUnknownTitles();
    void sortSequence_data();
    void sortSequence();
    void sortsEveryKindOfValue_data();
    void sortsEveryKindOfValue();
    void ctrlKeepsOtherMarkers();
    void sortKeepsTheCurrentRecord();
    void equalValuesKeepTheShownOrder_data();
    void equalValuesKeepTheShownOrder();
    void sortKeepsTheSelectionOverEitherModel();
    void fieldsWithoutAColumnStayHidden();
    void currentRowIsShared();
    void displayText_data();
    void displayText();
    void layoutFileRoundTrip();
    void layoutNeedsOpenData();
    void missingLayoutGivesWidth100();
    void columnsFollowTheOperatorsDrag();
    void exportOfASortedList();

private:
    QList<GridColumn> productColumns() const;
    // Holds the database file. Members are destroyed in reverse order of declaration, so the
    // directory goes only after the database handle and the dataset below it.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<SharedDataset> m_ds;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    qint64 m_countUnits = 0; // exact sum of SpCount in ten-thousandths
    // Expected positions and codes follow from this number: the last row is 332 and the largest
    // code S00333.
    static constexpr int Rows = 333;
};

// Seeds the table so that each column sorts differently. Counts rise with the code and are all
// different, while names, prices and dates repeat, which gives the sorts ties to deal with.
void TestDataGrid::initTestCase()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    m_db = TestDb::createSqlite("grid", m_dir.filePath("grid.db"), false);
    // One transaction around all the inserts spares SQLite a separate commit for each row.
    m_db.transaction();
    for (int i = 1; i <= Rows; ++i) {
        // Quantities with four decimals: a double sum would drift.
        const qint64 units = qint64(i) * 1001 + 1; // i * 0.1001 + 0.0001
        // The expected total is kept in whole units, so it carries no floating-point error. For i
        // = 1 the units are 1002, a quantity of 0.1002; over all rows they add up to 55666944,
        // which is 5566.6944.
        m_countUnits += units;
        // Since 333 is 9 times 37, (i * 37) % 333 gives only nine different names, from 000 to 296
        // in steps of 37, each on 37 rows. Prices run from 0 to 9 in steps of 1.5 and dates cover
        // the 1st to the 28th.
        Sql::exec(m_db,
                  "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpPrice, InputDate) VALUES (?, ?, ?, ?, ?)",
                  {QString("S%1").arg(i, 5, 10, QChar('0')), QString("货品%1").arg((i * 37) % Rows, 3, 10, QChar('0')),
                   Money::fromUnits(units).toDouble(), (i % 7) * 1.5, QString("2024-03-%1").arg(1 + i % 28, 2, 10, QChar('0'))});
    }
    m_db.commit();
    m_ds = std::make_unique<SharedDataset>("dsQryTest");
    m_ds->setDatabase(m_db);
    // Ordering by code fixes the row numbers the tests use: dataset row r holds code r + 1, so row
    // 20 is S00021.
    m_ds->query().select("SpCode, SpName, SpCount, SpPrice, InputDate").from("ZlSpInfo").orderBy("SpCode");
}

// The masks are program-wide settings that some tests change, so they are emptied before every
// test. The dataset is opened here because a test may have left it closed.
void TestDataGrid::init()
{
    vars().CountSet = QString();
    vars().PriceSet = QString();
    vars().MoneySet = QString();
    m_ds->open();
}

// The order matters: Qt expects no live query or handle on a named connection when it is removed.
// The dataset goes first, then the handle kept here, then the connection itself.
void TestDataGrid::cleanupTestCase()
{
    m_ds.reset();
    m_db = QSqlDatabase();
    Connections::remove("grid");
}

// Columns in the order of the query's fields, so grid column and field index agree until a test
// moves something. Only count and price name a mask; the others keep the default, which lets the
// catalogue decide.
QList<GridColumn> TestDataGrid::productColumns() const
{
    QList<GridColumn> c = {{"SpCode", "货品编码"}, {"SpName", "货品名称"}, {"SpCount", "库存数量"},
                           {"SpPrice", "预设进价"}, {"InputDate", "录入时间"}};
    c[2].mask = MaskKind::Count;
    c[3].mask = MaskKind::Price;
    return c;
}

void TestDataGrid::footerSumsEveryRow()
{
    // The dataset holds every row once it is open; the sums must cover them all.
    QCOMPARE(m_ds->rowCount(), Rows);
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    // The titles pick the columns to sum, not the field names, and are separated by commas.
    DBGridEhSum(&grid, "库存数量,预设进价", FooterKind::Sum);

    QVERIFY(grid.isFooterVisible());
    QCOMPARE(grid.footerText(0), QString("合计"));
    // Compared as Money, so a difference of a single ten-thousandth fails the test.
    QCOMPARE(grid.footerSum(2), Money::fromUnits(m_countUnits));
    QCOMPARE(m_ds->rowCount(), Rows);
    // The price total is built again from the seeding formula: 47 full cycles of seven rows and
    // the remainders 1 to 4 make 997 times 1.5, or 1495.5.
    Money prices;
    for (int i = 1; i <= Rows; ++i)
        prices += Money::fromDouble((i % 7) * 1.5);
    QCOMPARE(grid.footerSum(3), prices);
    // A column without a footer kind shows nothing, while the first column carries the caption.
    QCOMPARE(grid.footerText(1), QString());

    // The footer shows the sum through the column's mask, exactly rounded.
    vars().CountSet = "0.00";
    // The mask is changed after the grid was set up and no setColumns follows, so the footer has
    // to look the mask up when its text is asked for. 5566.6944 shows as 5566.69 here, and with
    // all its decimals once the mask is empty again.
    QCOMPARE(grid.footerText(2), Money::fromUnits(m_countUnits).format("0.00"));
    vars().CountSet = QString();
    QCOMPARE(grid.footerText(2), CellValues::plainNumber(Money::fromUnits(m_countUnits)));
}

// Columns without a mask of their own take the catalogue's, by field or alias.
void TestDataGrid::catalogueGivesMasksAndKinds()
{
    // The lookup takes a field name in any case as well as a Chinese title, and ignores blanks
    // around it. A plain text field such as SpName comes back as Text.
    QCOMPARE(FieldCatalogue::displayKind("spcount"), DisplayKind::Quantity);
    QCOMPARE(FieldCatalogue::displayKind("库存数量"), DisplayKind::Quantity);
    QCOMPARE(FieldCatalogue::displayKind(" 单价 "), DisplayKind::Price);
    QCOMPARE(FieldCatalogue::displayKind("BillMoney"), DisplayKind::Amount);
    QCOMPARE(FieldCatalogue::displayKind("SpName"), DisplayKind::Text);

    vars().CountSet = "0.000";
    vars().PriceSet = "0.0";
    QList<GridColumn> c = {{"SpCode", "货品编码"}, {"SpCount", "库存数量"}, {"SpPrice", "预设进价"}};
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(c);
    QCOMPARE(grid.columnMask(0), QString());
    QCOMPARE(grid.columnMask(1), QString("0.000"));
    QCOMPARE(grid.columnMask(2), QString("0.0"));
    // The kind comes from the catalogue too: this column was given only a field and a title.
    QCOMPARE(grid.cellKind(1), CellKind::Number);

    // An explicit "no mask" stays without one.
    c[2].mask = MaskKind::None;
    // MaskKind::None differs from a mask left at its default. The default asks the catalogue,
    // which gave 0.0 above; None must keep the column unmasked although the catalogue knows it as
    // a price.
    grid.setColumns(c);
    QCOMPARE(grid.columnMask(2), QString());
}

// Flags arrive as integers, booleans or text depending on the server, and the field name chooses
// the pair of words. A null gives an empty text and not the negative word, so an unknown state
// isn't shown as "no".
void TestDataGrid::flagsReadAsWords_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("audited, SQLite") << "IsSH" << QVariant(1) << "已审核";
    QTest::newRow("unaudited, PostgreSQL") << "issh" << QVariant(false) << "未审核";
    QTest::newRow("settled as text") << "IsOver" << QVariant("true") << "已结算";
    QTest::newRow("not settled") << "IsOver" << QVariant(0) << "未结算";
    QTest::newRow("other flag") << "IsPrint" << QVariant(true) << "是";
    QTest::newRow("empty") << "IsSH" << QVariant() << "";
}

void TestDataGrid::flagsReadAsWords()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QCOMPARE(FieldCatalogue::displayKind(field), DisplayKind::Flag);
    QCOMPARE(FieldCatalogue::flagText(field, value), shown);
}

// The grid is set up once and must follow the dataset by itself. Nothing here asks for the footer
// to be summed again, so the sums have to change with each open and close.
void TestDataGrid::footerFollowsReopenAndClose()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    DBGridEhSum(&grid, "库存数量", FooterKind::Sum);
    const Money all = grid.footerSum(2);

    m_ds->close();
    m_ds->query().where("SpCode <= ?", {"S00002"});
    m_ds->open();
    // Codes up to S00002 leave two rows of 1002 and 2003 units, a sum of 0.3005.
    QCOMPARE(grid.footerSum(2), Money::fromUnits(1002 + 2003));
    m_ds->close();
    QCOMPARE(grid.footerSum(2), Money());
    QCOMPARE(grid.footerText(0), QString("合计"));
    // The query belongs to the shared dataset, so the condition has to go before the next test
    // opens it. The last comparison also shows that the full sum returns.
    m_ds->query().clearWhere();
    m_ds->open();
    QCOMPARE(grid.footerSum(2), all);
}

// Titles are compared without regard to case and after trimming, so "PRICE " finds "Price". A
// title that matches no column is passed over without stopping the ones after it, and the caption
// still appears.
void TestDataGrid::sumTitlesIgnoreCaseAndUnknownTitles()
{
    QList<GridColumn> columns = productColumns();
    columns[3].title = "Price";
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(columns);
    DBGridEhSum(&grid, "nothing, PRICE ", FooterKind::Sum);
    QCOMPARE(grid.footerText(0), QString("合计"));
    QCOMPARE(grid.column(3).footer, FooterKind::Sum);
    QCOMPARE(grid.column(2).footer, FooterKind::None);
}

// Number and date columns turn round on every click, starting with descending. A text column stays
// descending for its first two clicks and alternates from the third on.
void TestDataGrid::sortSequence_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("orders"); // Qt::SortOrder per click
    const int asc = Qt::AscendingOrder;
    const int desc = Qt::DescendingOrder;
    QTest::newRow("number column") << "SpCount" << QList<int>{desc, asc, desc, asc};
    QTest::newRow("date column") << "InputDate" << QList<int>{desc, asc, desc};
    QTest::newRow("text column") << "SpName" << QList<int>{desc, desc, asc, desc, asc};
}

void TestDataGrid::sortSequence()
{
    QFETCH(QString, field);
    QFETCH(QList<int>, orders);

    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    const int column = grid.indexOfField(field);
    // titleClick takes the grid's column number but the model is read by field index. The two
    // differ as soon as columns are given in another order than the query's fields.
    const int modelColumn = m_ds->fieldIndex(field);
    for (int click = 0; click < orders.size(); ++click) {
        grid.titleClick(column);
        QCOMPARE(int(grid.sortOrder()), orders[click]);
        QCOMPARE(grid.model()->rowCount(), Rows); // the whole list is sorted, not a first batch
        for (int r = 1; r < Rows; ++r) {
            const QVariant a = grid.model()->index(r - 1, modelColumn).data(Qt::EditRole);
            const QVariant b = grid.model()->index(r, modelColumn).data(Qt::EditRole);
            // Neighbours are compared with the grid's own kind for the column, so numbers aren't
            // judged as text. Equal neighbours pass in both directions, which repeated names and
            // dates need.
            const int cmp = CellValues::compare(a, b, grid.cellKind(column));
            QVERIFY2(orders[click] == Qt::AscendingOrder ? cmp <= 0 : cmp >= 0, qPrintable(QString("row %1").arg(r)));
        }
    }
    QCOMPARE(grid.sortText(), orders.last() == Qt::DescendingOrder ? field + " DESC" : field);
}

// The expected order of the texts is computed with QString's operator<, which compares UTF-16 code
// units and ignores the locale. Hence "Z" comes before "a", and "é" after every plain Latin
// letter.
void TestDataGrid::sortsEveryKindOfValue_data()
{
    QTest::addColumn<QStringList>("values"); // "(null)" is a null
    QTest::addColumn<QStringList>("ascending");
    // Texts narrow and wide sort as their characters' codes.
    const QStringList texts = {"ab", "", "Z", "中", "é中", "a", "ÿ", "Ω", "e", "é", "中a", "Ā", "(null)"};
    QStringList sorted = texts;
    sorted.removeAll("(null)");
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a < b; });
    sorted.prepend("(null)");
    QTest::newRow("texts") << texts << sorted;
    // Dates kept as text, some days empty: nulls, then empty texts, then by time.
    QTest::newRow("dates")
        << QStringList{"2024-03-02", "", "(null)", "2024-03-01 08:00:00", "2023-12-31", "", "2024-03-01 07:59:59"}
        << QStringList{"(null)", "", "", "2023-12-31", "2024-03-01 07:59:59", "2024-03-01 08:00:00", "2024-03-02"};
}

// Nulls come first, in both directions of a title click.
void TestDataGrid::sortsEveryKindOfValue()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, ascending);
    // The test runs once per data row on the same connection, where the temporary table outlives a
    // single run.
    Sql::exec(m_db, "DROP TABLE IF EXISTS sortcases");
    Sql::exec(m_db, "CREATE TEMP TABLE sortcases (k INTEGER, t TEXT)");
    // A null variant that still has the string type is stored as NULL, while "" is stored as an
    // empty text. The sort has to tell the two apart.
    for (int i = 0; i < values.size(); ++i)
        Sql::exec(m_db, "INSERT INTO sortcases VALUES (?, ?)",
                  {i, values[i] == "(null)" ? QVariant(QMetaType::fromType<QString>()) : QVariant(values[i])});
    SharedDataset ds("dsCases");
    ds.setDatabase(m_db);
    ds.query().select("k, t").from("sortcases").orderBy("k");
    ds.open();
    DataGrid grid;
    grid.setDataModel(&ds);
    grid.setColumns({{"k", "序号"}, {"t", "值"}});
    const auto shown = [&] {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r) {
            const QVariant v = grid.model()->index(r, 1).data(Qt::EditRole);
            // toString() gives an empty text for a null as well, so nulls are written out as a
            // word to keep them visible in the comparison.
            out << (v.isNull() ? QString("(null)") : v.toString());
        }
        return out;
    };
    grid.sortByField("t", Qt::AscendingOrder);
    QCOMPARE(shown(), ascending);
    grid.sortByField("t", Qt::DescendingOrder);
    // The descending list must be the exact mirror of the ascending one, so the null that leads
    // the ascending list stands last here.
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(shown(), ascending);
}

// With Ctrl a click adds its marker and leaves the others, though the sort field becomes the title
// clicked last. A click without Ctrl clears the markers of all other columns.
void TestDataGrid::ctrlKeepsOtherMarkers()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    grid.titleClick(2);
    grid.titleClick(1, Qt::ControlModifier);
    QCOMPARE(grid.column(2).marker, SortMarker::Down);
    QCOMPARE(grid.column(1).marker, SortMarker::Up);
    QCOMPARE(grid.sortField(), QString("SpName"));
    grid.titleClick(3);
    QCOMPARE(grid.column(2).marker, SortMarker::None);
    QCOMPARE(grid.column(1).marker, SortMarker::None);
}

// The sort moves rows but must not change which record is current, for the grid or for the
// dataset. Row 10 is S00011 and stays current after the click.
void TestDataGrid::sortKeepsTheCurrentRecord()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    m_ds->setCurrentRow(10);
    const QString code = m_ds->field("SpCode").toString();
    grid.titleClick(2);
    QCOMPARE(grid.currentValue("SpCode").toString(), code);
    QCOMPARE(m_ds->field("SpCode").toString(), code);
    grid.first();
    // The first click on a number column sorts descending, and counts rise with codes, so the
    // first row shown is now S00333.
    QCOMPARE(grid.currentValue("SpCode").toString(), QString("S%1").arg(Rows, 5, 10, QChar('0')));
}

void TestDataGrid::equalValuesKeepTheShownOrder_data()
{
    QTest::addColumn<bool>("dataset"); // else Qt's query model
    QTest::newRow("shared dataset") << true;
    QTest::newRow("query model") << false;
}

// Rows of equal values stay in the order they were shown: after a click on
// another title in that title's order, and when the same title turns the
// order round. New rows start from the query's order again. The same on a
// shared dataset as on any other model.
void TestDataGrid::equalValuesKeepTheShownOrder()
{
    QFETCH(bool, dataset);
    Sql::exec(m_db, "DROP TABLE IF EXISTS ties");
    Sql::exec(m_db, "CREATE TEMP TABLE ties (k INTEGER, grp TEXT, num REAL)");
    const QStringList groups = {"x", "y", "x", "y", "x", "y"};
    const QList<double> numbers = {3, 1, 2, 3, 1, 2};
    for (int k = 0; k < 6; ++k)
        Sql::exec(m_db, "INSERT INTO ties VALUES (?, ?, ?)", {k, groups[k], numbers[k]});
    SharedDataset ds("dsTies");
    ds.setDatabase(m_db);
    ds.query().select("k, grp, num").from("ties").orderBy("k");
    QSqlQueryModel query;
    // Both models are reloaded with the same query, so one list of expected keys serves for
    // either. It must run before the grid is set up, as the query model has no columns until then.
    const auto load = [&] {
        if (dataset)
            ds.refresh();
        else
            query.setQuery("SELECT k, grp, num FROM ties ORDER BY k", m_db);
    };
    ds.open();
    load();
    DataGrid grid;
    grid.setDataModel(dataset ? static_cast<QAbstractItemModel *>(&ds) : &query);
    grid.setColumns({{"k", "序号"}, {"grp", "组"}, {"num", "数"}});
    const auto shown = [&] {
        QList<int> keys;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            keys << grid.model()->index(r, 0).data().toInt();
        return keys;
    };
    grid.sortByField("num", Qt::AscendingOrder);
    // Equal numbers keep the query's order: keys 1 and 4 hold 1, keys 2 and 5 hold 2, keys 0 and 3
    // hold 3.
    QCOMPARE(shown(), (QList<int>{1, 4, 2, 5, 0, 3}));
    grid.sortByField("grp", Qt::DescendingOrder);
    // The y rows come first, in the order the number sort had left them: 1, 5, 3, and then the x
    // rows 4, 2, 0.
    QCOMPARE(shown(), (QList<int>{1, 5, 3, 4, 2, 0}));
    grid.sortByField("grp", Qt::AscendingOrder);
    // Turning the order round swaps the groups but not the rows inside them. Simply reversing the
    // list would give 0, 2, 4, 3, 5, 1 and fail here.
    QCOMPARE(shown(), (QList<int>{4, 2, 0, 1, 5, 3}));
    load();
    QCOMPARE(grid.sortText(), QString("grp"));
    // The sort itself survives the reload, but the ties fall back to key order because the earlier
    // number sort no longer counts.
    QCOMPARE(shown(), (QList<int>{0, 2, 4, 1, 3, 5}));
    grid.clearSort();
    QCOMPARE(shown(), (QList<int>{0, 1, 2, 3, 4, 5}));
}

// The rows selected (as in a picker) and the current row stay on their
// records through a sort, whichever model the grid shows; a grid can go from
// one kind of model to the other.
void TestDataGrid::sortKeepsTheSelectionOverEitherModel()
{
    QSqlQueryModel query;
    query.setQuery("SELECT SpCode, SpName, SpCount, SpPrice, InputDate FROM ZlSpInfo ORDER BY SpCode", m_db);
    // QSqlQueryModel reads a SQLite result in batches and counts only the rows fetched so far.
    // Without this loop the row count below would fall short of 333.
    while (query.canFetchMore())
        query.fetchMore();
    DataGrid grid;
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The query model comes twice, so the grid is switched in both directions between the two
    // kinds of model.
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(&query),
                                      static_cast<QAbstractItemModel *>(m_ds.get()), static_cast<QAbstractItemModel *>(&query)}) {
        grid.setDataModel(model);
        grid.setColumns(productColumns());
        QCOMPARE(grid.model()->rowCount(), Rows);
        // A selection model works on one model only, so after a switch it must belong to the model
        // now shown, or the selections below would have no effect.
        QCOMPARE(grid.selectionModel()->model(), grid.model());
        grid.setCurrentRecord(20);
        // Row numbers of the data are turned into view rows before selecting. Each selection is
        // added to the row already selected by setCurrentRecord, which makes the four rows
        // expected below.
        for (const int row : {5, 100, 300})
            grid.selectionModel()->select(grid.model()->index(grid.viewRowOf(row), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The selection is read back as sorted codes, so the comparison depends on the records
        // chosen and not on where they stand.
        const auto selectedCodes = [&] {
            QStringList codes;
            for (const QModelIndex &index : grid.selectionModel()->selectedRows())
                codes << model->index(grid.sourceRowOf(index.row()), 0).data().toString();
            codes.sort();
            return codes;
        };
        const QStringList before = selectedCodes();
        QCOMPARE(before.size(), 4);
        grid.titleClick(grid.indexOfField("SpName"));
        grid.titleClick(grid.indexOfField("SpCount"));
        QCOMPARE(grid.currentValue("SpCode").toString(), QString("S00021"));
        QCOMPARE(selectedCodes(), before);
        // Guards against a sort that did nothing, which would pass the checks above. By descending
        // count, record 20 moves to view row 312.
        QVERIFY(grid.viewRowOf(20) != 20); // the rows did move
        grid.clearSort();
        grid.selectionModel()->clear();
    }
}

// A field the grid has no column for stays out of view through every way
// the data comes again: a refresh, a close and open (as the query windows
// run), a sort.
void TestDataGrid::fieldsWithoutAColumnStayHidden()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns({{"SpName", "货品名称"}, {"SpCode", "货品编码"}, {"SpCount", "库存数量"}});
    QHeaderView *h = grid.horizontalHeader();
    // Walks the header in visual order and turns each position into a field index, so the list
    // checks both which fields are visible and their order. The expected order is that of the
    // columns, with SpName before SpCode, not that of the query.
    const auto shownFields = [&] {
        QStringList fields;
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                fields << m_ds->record().fieldName(h->logicalIndex(v));
        return fields;
    };
    const QStringList expected = {"SpName", "SpCode", "SpCount"};
    QCOMPARE(shownFields(), expected);
    m_ds->refresh();
    QCOMPARE(shownFields(), expected);
    m_ds->close();
    m_ds->open();
    QCOMPARE(shownFields(), expected);
    grid.titleClick(0);
    QCOMPARE(shownFields(), expected);
}

// Moves are made from both sides in turn, and each side must see the other's. Closing leaves no
// current record, which the grid reports as -1.
void TestDataGrid::currentRowIsShared()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    QCOMPARE(grid.currentRecord(), 0);
    m_ds->setCurrentRow(5);
    QCOMPARE(grid.currentRecord(), 5);
    grid.setCurrentRecord(7);
    QCOMPARE(m_ds->currentRow(), 7);
    grid.last();
    QCOMPARE(m_ds->currentRow(), Rows - 1);
    QVERIFY(grid.isAtLast());
    grid.prior();
    QCOMPARE(m_ds->currentRow(), Rows - 2);
    m_ds->close();
    QCOMPARE(grid.currentRecord(), -1);
    QVERIFY(grid.isDataEmpty());
    QCOMPARE(grid.emptyText(), QString("暂无数据显示"));
}

// The kinds travel as int and are cast back in the test, so CellKind needs no registration as a
// data type of its own.
void TestDataGrid::displayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    const int num = int(CellKind::Number);
    const int text = int(CellKind::Text);
    QTest::newRow("mask rounds for display") << QVariant(2.345) << num << "0.00" << "2.35";
    // A half rounds up: 2.5 gives 3, where rounding to the even neighbour would give 2.
    QTest::newRow("no decimals") << QVariant(2.5) << num << "0." << "3";
    QTest::newRow("no mask keeps four decimals") << QVariant(123456.7891) << num << "" << "123456.7891";
    QTest::newRow("no mask drops zeros") << QVariant(12.5) << num << "" << "12.5";
    QTest::newRow("exact text of a server") << QVariant("1234.5600") << num << "0.00" << "1234.56";
    QTest::newRow("empty number") << QVariant(QMetaType(QMetaType::Double)) << num << "0.00" << "";
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << text << "" << "2024-02-29";
    QTest::newRow("timestamp") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 1))) << text << ""
                               << "2024-02-29 08:05:01";
    // Either the value or the column can mark a flag: here a bool in a text column reads as a
    // word, and in the next row a plain 0 does because the column's kind is Bool.
    QTest::newRow("flag") << QVariant(true) << text << "" << "是";
    QTest::newRow("flag stored as 0") << QVariant(0) << int(CellKind::Bool) << "" << "否";
    // A mask applies only to numbers, so a text column with one shows its text unchanged.
    QTest::newRow("text as is") << QVariant("O'Neil") << text << "0.00" << "O'Neil";
}

void TestDataGrid::displayText()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QCOMPARE(CellValues::displayText(value, CellKind(kind), mask), text);
}

void TestDataGrid::layoutFileRoundTrip()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    // Later positions count in the new order: price, code, name, count, date. Position 1 is
    // therefore the code and position 4 the date, while the count is looked up by field.
    grid.moveColumn(3, 0);       // price first
    grid.setColumnWidthAt(1, 180); // code
    grid.setColumnVisibleAt(4, false);
    grid.titleClick(grid.indexOfField("SpCount"));
    QVERIFY(SaveDBGridCol("frmLayoutTest", &grid));
    const QString path = GridLayoutFile::pathFor("frmLayoutTest");
    QCOMPARE(path, AppPaths::programFolder() + "GridDB/frmLayoutTest.db");
    const auto saved = GridLayoutFile::load(path);
    QVERIFY(saved);
    QCOMPARE(saved->first().field, QString("SpPrice"));
    QCOMPARE(saved->at(3).field, QString("SpCount"));
    // The file does hold the marker; it is left out when the layout is applied to a grid, as the
    // second half of this test checks.
    QCOMPARE(saved->at(3).marker, SortMarker::Down);

    // A fresh grid (the window opened again) gets order, widths and
    // visibility back, but no sort marker.
    DataGrid again;
    again.setDataModel(m_ds.get());
    again.setColumns(productColumns());
    GetDBGridCol("frmLayoutTest", &again);
    QStringList order;
    for (const GridColumn &c : again.columns())
        order << c.field;
    QCOMPARE(order, (QStringList{"SpPrice", "SpCode", "SpName", "SpCount", "InputDate"}));
    QCOMPARE(again.column(1).width, 180);
    // The header is checked besides the column list, because the two could disagree. Its sections
    // are numbered by field index, whatever the order on screen.
    QCOMPARE(again.horizontalHeader()->sectionSize(m_ds->fieldIndex("SpCode")), 180);
    QVERIFY(!again.column(4).visible);
    QVERIFY(again.horizontalHeader()->isSectionHidden(m_ds->fieldIndex("InputDate")));
    QCOMPARE(again.horizontalHeader()->visualIndex(m_ds->fieldIndex("SpPrice")), 0);
    for (const GridColumn &c : again.columns())
        QCOMPARE(c.marker, SortMarker::None);

    // A name that would leave the folder is refused.
    QVERIFY(GridLayoutFile::pathFor("../evil").isEmpty());
    QVERIFY(!SaveDBGridCol("../evil", &grid));
}

// With closed data neither saving nor loading does anything. The file doesn't exist here either,
// yet the width stays 55 instead of becoming the 100 that an open dataset gives.
void TestDataGrid::layoutNeedsOpenData()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    m_ds->close();
    QVERIFY(!SaveDBGridCol("frmClosedTest", &grid));
    QVERIFY(!QFile::exists(GridLayoutFile::pathFor("frmClosedTest")));
    grid.setColumnWidthAt(0, 55);
    GetDBGridCol("frmClosedTest", &grid);
    QCOMPARE(grid.column(0).width, 55);
}

// The data is open but no file was saved under this name, so every column is set to 100, even over
// the width the window had given it.
void TestDataGrid::missingLayoutGivesWidth100()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    QList<GridColumn> columns = productColumns();
    for (GridColumn &c : columns)
        c.width = 40;
    grid.setColumns(columns);
    GetDBGridCol("frmNeverSaved", &grid);
    for (const GridColumn &c : grid.columns())
        QCOMPARE(c.width, 100);
}

void TestDataGrid::columnsFollowTheOperatorsDrag()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    QHeaderView *h = grid.horizontalHeader();
    // Moving the header's sections stands in for the mouse. moveSection takes visual positions but
    // resizeSection takes the field index, hence the conversion in the first call only.
    h->moveSection(h->visualIndex(m_ds->fieldIndex("SpCount")), 0);
    h->resizeSection(m_ds->fieldIndex("SpName"), 222);
    QCOMPARE(grid.column(0).field, QString("SpCount"));
    QCOMPARE(grid.column(grid.indexOfField("SpName")).width, 222);
    // A refresh of the data keeps what the operator arranged.
    m_ds->refresh();
    QCOMPARE(h->visualIndex(m_ds->fieldIndex("SpCount")), 0);
    QCOMPARE(h->sectionSize(m_ds->fieldIndex("SpName")), 222);
}

void TestDataGrid::exportOfASortedList()
{
    DataGrid grid;
    grid.setDataModel(m_ds.get());
    grid.setColumns(productColumns());
    grid.setColumnVisibleAt(1, false);
    grid.titleClick(0); // codes descending
    const QString file = m_dir.filePath("sorted.xlsx");
    QVERIFY(ExportGridToXls(&grid, grid.dataModel(), "货品", file));
    const QByteArray sheet = readZipMember(file, "xl/worksheets/sheet1.xml");
    // One row more than the data, for the titles. The blank after "<row" keeps longer tag names
    // out of the count.
    QCOMPARE(int(sheet.count("<row ")), Rows + 1);
    const QString strings = QString::fromUtf8(readZipMember(file, "xl/sharedStrings.xml"));
    // The title of the hidden column must be missing from the texts of the file, as hidden columns
    // aren't exported.
    QVERIFY(!strings.contains("货品名称"));
    // The first data row holds the largest code.
    QVERIFY(strings.indexOf(QString("S%1").arg(Rows, 5, 10, QChar('0'))) < strings.indexOf("S00001"));
}

// The grid is a widget and needs the application object that this macro creates. As the class is
// declared in a .cpp file, its moc output has to be included below.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
