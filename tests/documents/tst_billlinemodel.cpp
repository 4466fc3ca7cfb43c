// The line model of the bill windows without a window: what a typed code
// does to the product on its line.
#include <QTest>

#include "common/money.h"
#include "documents/billlinemodel.h"

using Col = BillLineModel::Column;

Q_DECLARE_METATYPE(BillKind)

namespace {

Money money(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

LineProduct cola()
{
    return {QStringLiteral("S001"), QStringLiteral("可口可乐 330ml 罐装"), QStringLiteral("330ml×24"),
            QStringLiteral("箱"), QStringLiteral("冷藏"), money("52"), money("120")};
}

} // namespace

class TestBillLineModel : public QObject
{
    Q_OBJECT

private slots:
    void retypedCode_data();
    void retypedCode();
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
    m.fillRow(0, cola(), kind == BillKind::StockCount ? std::optional(money("1")) : std::nullopt);
    QVERIFY(m.setData(m.index(0, Col::ColQty), QStringLiteral("4")));
    const BillLine before = m.line(0);

    QVERIFY(m.setData(m.index(0, Col::ColCode), typed));
    const BillLine &after = m.line(0);
    QCOMPARE(after.spCode, typed.trimmed());
    QCOMPARE(after.spName, keepsProduct ? before.spName : QString());
    QCOMPARE(after.spKg, keepsProduct ? before.spKg : QString());
    QCOMPARE(after.spDw, keepsProduct ? before.spDw : QString());
    for (int c : {int(Col::ColName), int(Col::ColKg), int(Col::ColDw)})
        QCOMPARE(m.cellText(0, c).isEmpty(), !keepsProduct);
    // What the clerk typed or noted on the line stays.
    QCOMPARE(after.sh, before.sh);
    QCOMPARE(after.qty, before.qty);
    QCOMPARE(after.countedQty, before.countedQty);
    QCOMPARE(after.spNote, before.spNote);
}

QTEST_GUILESS_MAIN(TestBillLineModel)
#include "tst_billlinemodel.moc"
