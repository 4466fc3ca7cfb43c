// The line model of the bill windows without a window: what a typed code
// does to the product on its line, and how typed, loaded and scanned values
// are shown beside the exact values the save stores.
#include <QTest>

#include "billfixture.h"
#include "documents/billlinemodel.h"

using BillFixture::money;
using Col = BillLineModel::Column;

// Lets BillKind be used as a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(BillKind)

namespace {

LineProduct cola()
{
    return {QStringLiteral("S001"), QStringLiteral("可口可乐 330ml 罐装"), QStringLiteral("330ml×24"),
            QStringLiteral("箱"), QStringLiteral("冷藏"), money("52"), money("120")};
}

} // namespace

// Drives the model through setData(), loadLines() and addQuantity(), the ways a value gets into a
// line, and compares the text of the cell with the value held in the line.
class TestBillLineModel : public QObject
{
    Q_OBJECT

private slots:
    void retypedCode_data();
    void retypedCode();
    void valuesAsShown_data();
    void valuesAsShown();
};

void TestBillLineModel::retypedCode_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keepsProduct");

    for (BillKind k : {BillKind::StockOut, BillKind::StockCount}) {
        const QByteArray kind = k == BillKind::StockOut ? "out: " : "count: ";
        QTest::newRow(kind + "another code") << k << "S002" << false;
        QTest::newRow(kind + "the same code") << k << "S001" << true;
        QTest::newRow(kind + "the same code between blanks") << k << " S001 " << true;
        // Codes match without regard to case, but the line must carry the
        // stored spelling: filled again, it does.
        QTest::newRow(kind + "the same code in lower case") << k << "s001" << false;
        QTest::newRow(kind + "erased") << k << "" << false;
    }
}

void TestBillLineModel::retypedCode()
{
    QFETCH(BillKind, kind);
    QFETCH(QString, typed);
    QFETCH(bool, keepsProduct);
    BillLineModel m(kind);
    // The third argument is given for a count and left empty for the other kind.
    m.fillRow(0, cola(), kind == BillKind::StockCount ? std::optional(money("1")) : std::nullopt);
    // Gives the line a typed quantity, so that the checks at the end have something that a cleared
    // line would lose.
    QVERIFY(m.setData(m.index(0, Col::ColQty), QStringLiteral("4")));
    // A copy on purpose: the next setData() changes the line, and a reference would show the new
    // state.
    const BillLine before = m.line(0);

    QVERIFY(m.setData(m.index(0, Col::ColCode), typed));
    const BillLine &after = m.line(0);
    // The code is stored without outer blanks, so " S001 " becomes "S001" and still counts as the
    // same product.
    QCOMPARE(after.spCode, typed.trimmed());
    QCOMPARE(after.spName, keepsProduct ? before.spName : QString());
    QCOMPARE(after.spKg, keepsProduct ? before.spKg : QString());
    QCOMPARE(after.spDw, keepsProduct ? before.spDw : QString());
    // The cells must follow the fields: empty once the product is dropped, filled while it is
    // kept.
    for (int c : {int(Col::ColName), int(Col::ColKg), int(Col::ColDw)})
        QCOMPARE(m.cellText(0, c).isEmpty(), !keepsProduct);
    // What the clerk typed or noted on the line stays.
    QCOMPARE(after.sh, before.sh);
    QCOMPARE(after.qty, before.qty);
    QCOMPARE(after.countedQty, before.countedQty);
    QCOMPARE(after.spNote, before.spNote);
}

void TestBillLineModel::valuesAsShown_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<QString>("how"); // type, load, or type and then scan once
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("countMask");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("computed"); // the amount, or the difference of a count
    QTest::addColumn<QString>("value");    // what the save stores

    const BillKind out = BillKind::StockOut;
    const int qty = Col::ColQty;
    // The filled line has price 1, so 2.6 gives the amount 2.60. The mask "0." would show 3, but
    // typed text is shown as typed.
    QTest::newRow("typed 2.6, no decimals shown") << out << "type" << qty << "2.6" << "0." << "2.6" << "2.60" << "2.6";
    QTest::newRow("typed with a trailing zero") << out << "type" << qty << "2.60" << "0." << "2.60" << "2.60" << "2.6";
    QTest::newRow("typed whole, two decimals shown") << out << "type" << qty << " 3 " << "0.00" << "3" << "3.00" << "3";
    // The filled quantity is 1, so the amount is 1.005 and shows as 1.01. A binary double lies
    // just below 1.005 and would round to 1.00.
    QTest::newRow("typed price") << out << "type" << int(Col::ColPrice) << "1.005" << "0." << "1.005" << "1.01" << "1.005";
    // The difference is counted minus system stock: 2.6 - 10 = -7.4.
    QTest::newRow("typed count") << BillKind::StockCount << "type" << qty << "2.6" << "0." << "2.6" << "-7.4" << "2.6";
    // Text that does not parse stays visible in the cell, while the amount is blank and no value
    // is stored.
    QTest::newRow("typed, not a number") << out << "type" << qty << "2.6.1" << "0." << "2.6.1" << "" << "";
    // 2.6 + 1 = 3.6, still shown with its decimal in spite of the mask.
    QTest::newRow("typed, then scanned") << out << "type, scan" << qty << "2.6" << "0." << "3.6" << "3.60" << "3.6";
    // A filled stock-out line starts with quantity 1, so one scan makes it 2.
    QTest::newRow("filled, then scanned") << out << "scan" << qty << "" << "0.00" << "2.00" << "2.00" << "2";
    // A loaded value does go through the mask, 2.6 showing as 3, yet the amount is worked out from
    // the exact 2.6.
    QTest::newRow("loaded, no decimals shown") << out << "load" << qty << "2.6" << "0." << "3" << "2.60" << "2.6";
    // A count's difference shows exactly: the mask would round it.
    QTest::newRow("loaded count") << BillKind::StockCount << "load" << qty << "2.6" << "0." << "3" << "-7.4" << "2.6";
    // 2 - 10 = -8 loses nothing under the mask, so here the difference is shown with it.
    QTest::newRow("loaded whole count") << BillKind::StockCount << "load" << qty << "2" << "0.00" << "2.00" << "-8.00" << "2";
}

void TestBillLineModel::valuesAsShown()
{
    QFETCH(BillKind, kind);
    QFETCH(QString, how);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, countMask);
    QFETCH(QString, shown);
    QFETCH(QString, computed);
    QFETCH(QString, value);
    const bool count = kind == BillKind::StockCount;
    BillLineModel m(kind);
    m.setMasks(countMask, QStringLiteral("0.00"), QStringLiteral("0.00"));
    LineProduct product = cola();
    // Price 1 makes the amount equal to the quantity, and stock 10 makes a count's difference the
    // counted quantity minus 10.
    product.price = money("1");
    product.stock = money("10");
    m.fillRow(0, product, count ? std::optional(money("1")) : std::nullopt);
    // Takes the filled line, puts the quantity in as a parsed value and hands it back through
    // loadLines(), so the model never sees it as typed text.
    if (how == u"load") {
        BillLine stored = m.line(0);
        (count ? stored.countedQty : stored.qty) = Money::parse(text);
        m.loadLines({stored});
    }
    // "type, scan" matches both this test and the next one, so the scan is added to the typed
    // value.
    if (how.startsWith(u"type"))
        QVERIFY(m.setData(m.index(0, column), text));
    if (how.endsWith(u"scan"))
        m.addQuantity(0, money("1"));

    QCOMPARE(m.cellText(0, column), shown);
    QCOMPARE(m.data(m.index(0, column)).toString(), shown);
    QCOMPARE(m.cellText(0, Col::ColAmount), computed);
    const BillLine &l = m.line(0);
    // The quantity column is backed by countedQty for a count and by qty otherwise.
    const std::optional<Money> stored = column == Col::ColPrice ? l.price : count ? l.countedQty : l.qty;
    QCOMPARE(stored, Money::parse(value));
    // An empty expected value means the typed text was no number; just then the model must name an
    // invalid cell.
    QCOMPARE(m.invalidCell().has_value(), value.isEmpty());
}

QTEST_GUILESS_MAIN(TestBillLineModel)
#include "tst_billlinemodel.moc"
