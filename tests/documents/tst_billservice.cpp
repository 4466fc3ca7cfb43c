// The bill service on both back ends: golden stock and cost cases, edits,
// deletes, settling, the checks of a save and the number drawn at save.
#include <QTest>

#include "billfixture.h"
#include "data/connection.h"
#include "data/dataservices.h"
#include "data/dberror.h"
#include "documents/billservice.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using namespace BillFixture;
using Status = BillResult::Status;

// One product of a golden case: its code and figures (count, accumulated
// cost amount and quantity) and, expected afterwards, its average cost.
struct GoldenProduct
{
    QString code;
    // Figures are kept as decimal text and turned into Money by money(), so no binary rounding
    // gets into the expected values.
    const char *count;
    const char *cosPrice;
    const char *cosQty;
    // Zero by default, so that the rows of 'before' and products without cost can leave it out.
    const char *averageCost = "0";
};

// A bill that golden() saves before the first step. Its position in the list is the number by
// which the steps refer to it.
struct GoldenBill
{
    BillKind kind;
    QList<Line> lines;
};

enum class Op { Audit, Unaudit };

// Applies 'op' to bill number 'bill' of the case and expects 'status'.
struct GoldenStep
{
    int bill;
    Op op;
    // A step that should be refused names its status here.
    Status status = Status::Ok;
};

Q_DECLARE_METATYPE(QList<GoldenProduct>)
Q_DECLARE_METATYPE(QList<GoldenBill>)
Q_DECLARE_METATYPE(QList<GoldenStep>)
Q_DECLARE_METATYPE(BillDocument)
Q_DECLARE_METATYPE(BillKind)

class TestBillService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();

    void golden_data();
    void golden();

    void editDeletesAndAddsLines();
    void erasedCodeRemovesStoredLine();
    void editAndDeleteRefusedOnceAuditedElsewhere();
    void deleteRemovesLines();
    void loadsLinesInNumberOrder();
    void numberIsDrawnAtSave();
    void countNeverStuckOnTakenNumber();
    void settleAndUnsettle();
    void unknownBill();
    void shortages();

    void validation_data();
    void validation();

private:
    // The connection of the back end chosen in init().
    QSqlDatabase db() const { return m_sets.db(); }
    QString saved(BillKind kind, const QList<Line> &lines);

    TestDb::TwoBackends m_sets{QStringLiteral("bills")};
};

void TestBillService::initTestCase_data()
{
    // As global test data these rows run the test functions once per back end.
    TestDb::TwoBackends::addRows();
}

void TestBillService::initTestCase()
{
    m_sets.create();
}

void TestBillService::init()
{
    // Picks the back end first, since clear() already works on its connection.
    VANTREL_USE_BACKEND(m_sets);
    clear(db());
}

// Saves a bill and returns the number drawn for it. It ends the run on failure, because QVERIFY
// cannot be used in a function that returns a value. The products need not exist: saving does not
// look them up, which the missing product case depends on.
QString TestBillService::saved(BillKind kind, const QList<Line> &lines)
{
    BillDocument doc = bill(kind, lines);
    const BillResult r = service(db(), kind).saveNew(doc);
    if (!r.ok())
        qFatal("saving a test bill failed: %s", qPrintable(r.message));
    return r.billCode;
}

void TestBillService::golden_data()
{
    // A case reads from left to right: the products as they stand, the bills saved, the steps
    // applied to them, and the products as they must be afterwards.
    QTest::addColumn<QList<GoldenProduct>>("before");
    QTest::addColumn<QList<GoldenBill>>("bills");
    QTest::addColumn<QList<GoldenStep>>("steps");
    // Average cost is cost amount divided by cost quantity, to four decimals. In the four decimals
    // case the amounts are 0.0111 + 0.0667 + 0.7001 = 0.7779, plus 0.3 x 0.1 = 0.8079, over the
    // quantity 1.3, which gives 0.6215.
    QTest::addColumn<QList<GoldenProduct>>("after");

    const BillKind Out = BillKind::StockOut;
    const BillKind In = BillKind::StockIn;
    const BillKind Count = BillKind::StockCount;

    // 10 - 3 = 7. The selling price 8.5 plays no part, and the cost stays 30 over 6, an average of
    // 5.
    QTest::newRow("stock-out audited") << QList<GoldenProduct>{{"S00001", "10", "30", "6"}}
                                       << QList<GoldenBill>{{Out, {{"S00001", "3", "8.5"}}}}
                                       << QList<GoldenStep>{{0, Op::Audit}}
                                       << QList<GoldenProduct>{{"S00001", "7", "30", "6", "5"}};
    QTest::newRow("stock-out audited and un-audited")
        << QList<GoldenProduct>{{"S00001", "10", "30", "6"}} << QList<GoldenBill>{{Out, {{"S00001", "3", "8.5"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {0, Op::Unaudit}}
        << QList<GoldenProduct>{{"S00001", "10", "30", "6", "5"}};
    // The cost grows by 4 x 2.5 = 10 to 40 and its quantity from 6 to 10, so the average falls
    // from 5 to 4. The cost quantity is kept apart from the stock, which goes from 2 to 6.
    QTest::newRow("stock-in audited") << QList<GoldenProduct>{{"S00001", "2", "30", "6"}}
                                      << QList<GoldenBill>{{In, {{"S00001", "4", "2.5"}}}}
                                      << QList<GoldenStep>{{0, Op::Audit}}
                                      << QList<GoldenProduct>{{"S00001", "6", "40", "10", "4"}};
    // The un-audit takes back stock, cost amount and cost quantity alike, so the average is 5
    // again.
    QTest::newRow("stock-in audited and un-audited")
        << QList<GoldenProduct>{{"S00001", "2", "30", "6"}} << QList<GoldenBill>{{In, {{"S00001", "4", "2.5"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {0, Op::Unaudit}}
        << QList<GoldenProduct>{{"S00001", "2", "30", "6", "5"}};
    // The differences are 8 - 10 = -2 and 8 - 5 = 3, giving 8 and 8. S00002 has a cost quantity of
    // zero, and its average comes out as zero instead of failing on the division.
    QTest::newRow("stock count audited")
        << QList<GoldenProduct>{{"S00001", "10", "30", "6"}, {"S00002", "5", "0", "0"}}
        << QList<GoldenBill>{{Count, {{"S00001", "8", "10"}, {"S00002", "8", "5"}}}}
        << QList<GoldenStep>{{0, Op::Audit}}
        << QList<GoldenProduct>{{"S00001", "8", "30", "6", "5"}, {"S00002", "8", "0", "0"}};
    QTest::newRow("stock count audited and un-audited")
        << QList<GoldenProduct>{{"S00001", "10", "30", "6"}, {"S00002", "5", "0", "0"}}
        << QList<GoldenBill>{{Count, {{"S00001", "8", "10"}, {"S00002", "8", "5"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {0, Op::Unaudit}}
        << QList<GoldenProduct>{{"S00001", "10", "30", "6", "5"}, {"S00002", "5", "0", "0"}};
    // The count applies its stored difference to the stock of the moment,
    // not the counted quantity.
    QTest::newRow("stock count after a movement")
        << QList<GoldenProduct>{{"S00001", "10", "0", "0"}}
        << QList<GoldenBill>{{Count, {{"S00001", "8", "10"}}}, {In, {{"S00001", "2", "1"}}}}
        << QList<GoldenStep>{{1, Op::Audit}, {0, Op::Audit}}
        << QList<GoldenProduct>{{"S00001", "10", "2", "2", "1"}};
    // Applied twice, the bill would leave 10 in stock; the refused audit leaves the 6 of the
    // first.
    QTest::newRow("second audit refused")
        << QList<GoldenProduct>{{"S00001", "2", "30", "6"}} << QList<GoldenBill>{{In, {{"S00001", "4", "2.5"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {0, Op::Audit, Status::AlreadyAudited}}
        << QList<GoldenProduct>{{"S00001", "6", "40", "10", "4"}};
    // The stock must stay at 10 and not rise to 13.
    QTest::newRow("second un-audit refused")
        << QList<GoldenProduct>{{"S00001", "10", "0", "0"}} << QList<GoldenBill>{{Out, {{"S00001", "3", "1"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {0, Op::Unaudit}, {0, Op::Unaudit, Status::NotAudited}}
        << QList<GoldenProduct>{{"S00001", "10", "0", "0"}};
    // Refused for a bill that was never audited, not just for one un-audited before.
    QTest::newRow("un-audit of an unaudited count refused")
        << QList<GoldenProduct>{{"S00001", "10", "0", "0"}} << QList<GoldenBill>{{Count, {{"S00001", "8", "10"}}}}
        << QList<GoldenStep>{{0, Op::Unaudit, Status::NotAudited}}
        << QList<GoldenProduct>{{"S00001", "10", "0", "0"}};
    // The existing product comes first on the bill, so its figures could already have moved when
    // S00404 is not found. They must be unchanged afterwards: an audit applies all of its lines or
    // none.
    QTest::newRow("missing product fails the whole audit")
        << QList<GoldenProduct>{{"S00001", "10", "5", "1"}}
        << QList<GoldenBill>{{In, {{"S00001", "2", "3"}, {"S00404", "1", "1"}}}}
        << QList<GoldenStep>{{0, Op::Audit, Status::MissingProduct}}
        << QList<GoldenProduct>{{"S00001", "10", "5", "1", "5"}};
    // 3 - 5 = -2 is accepted; an audit does not check for enough stock.
    QTest::newRow("stock may go below zero")
        << QList<GoldenProduct>{{"S00001", "3", "0", "0"}} << QList<GoldenBill>{{Out, {{"S00001", "5", "2"}}}}
        << QList<GoldenStep>{{0, Op::Audit}} << QList<GoldenProduct>{{"S00001", "-2", "0", "0"}};
    // Codes match without regard to case in both directions. S00001 loses 2 and 3, the second
    // written as s00001, and the product stored as s00002 is found by S00002.
    QTest::newRow("two lines of one product")
        << QList<GoldenProduct>{{"S00001", "10", "0", "0"}, {"s00002", "1", "0", "0"}}
        << QList<GoldenBill>{{Out, {{"S00001", "2", "1"}, {"S00002", "1", "1"}, {"s00001", "3", "1"}}}}
        << QList<GoldenStep>{{0, Op::Audit}}
        << QList<GoldenProduct>{{"S00001", "5", "0", "0"}, {"s00002", "0", "0", "0"}};
    // 0.1 x 0.1111, 0.2 x 0.3333 and 0.7 x 1.0001 round to 0.0111, 0.0667
    // and 0.7001; their sum must come out exactly, however often the
    // figures move.
    QTest::newRow("four decimals sum exactly")
        << QList<GoldenProduct>{{"S00001", "0", "0", "0"}}
        << QList<GoldenBill>{{In, {{"S00001", "0.1", "0.1111"}, {"S00001", "0.2", "0.3333"}, {"S00001", "0.7", "1.0001"}}},
                             {In, {{"S00001", "0.3", "0.1"}}}, {Out, {{"S00001", "0.0001", "9"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {1, Op::Audit}, {2, Op::Audit}, {0, Op::Unaudit},
                             {0, Op::Audit}, {1, Op::Unaudit}, {1, Op::Audit}}
        << QList<GoldenProduct>{{"S00001", "1.2999", "0.8079", "1.3", "0.6215"}};
    // (1 x 50 + 2 x 25) / 3 is rounded to four decimals, while the stored amount stays at 100.
    QTest::newRow("average cost of a third")
        << QList<GoldenProduct>{{"S00001", "0", "0", "0"}}
        << QList<GoldenBill>{{In, {{"S00001", "1", "50"}}}, {In, {{"S00001", "2", "25"}}}}
        << QList<GoldenStep>{{0, Op::Audit}, {1, Op::Audit}}
        << QList<GoldenProduct>{{"S00001", "3", "100", "3", "33.3333"}};
}

// Adds the products and saves all the bills before the first step, so a count keeps the system
// stock written on it even if another bill is audited earlier. Each step is then checked for its
// status, message and stored flag, and the figures are compared once at the end.
void TestBillService::golden()
{
    QFETCH(QList<GoldenProduct>, before);
    QFETCH(QList<GoldenBill>, bills);
    QFETCH(QList<GoldenStep>, steps);
    QFETCH(QList<GoldenProduct>, after);

    for (const GoldenProduct &p : before)
        addProduct(db(), p.code, money(p.count), money(p.cosPrice), money(p.cosQty));
    QStringList codes;
    // codes[i] belongs to bills[i], which is how a step finds its bill.
    for (const GoldenBill &b : bills)
        codes << saved(b.kind, b.lines);

    // What the flag of each bill should be. A refused step leaves its entry alone, so the
    // comparison below also shows that the refusal changed nothing.
    QList<bool> audited(bills.size(), false);
    for (const GoldenStep &step : steps) {
        const GoldenBill &b = bills[step.bill];
        BillService s = service(db(), b.kind);
        const BillResult r = step.op == Op::Audit ? s.audit(codes[step.bill]) : s.unaudit(codes[step.bill]);
        QVERIFY2(r.status == step.status, qPrintable(QStringLiteral("status %1: %2").arg(int(r.status)).arg(r.message)));
        if (r.ok())
            audited[step.bill] = step.op == Op::Audit;
        else
            QVERIFY(!r.message.isEmpty());
        // The result must name the product at fault, both in its own field and in the text for the
        // operator.
        if (r.status == Status::MissingProduct) {
            QCOMPARE(r.productCode, QString("S00404"));
            QVERIFY2(r.message.contains("S00404"), qPrintable(r.message));
        }
        QCOMPARE(isAudited(db(), b.kind, codes[step.bill]), audited[step.bill]);
        if (r.ok()) {
            const QString table = QLatin1String(billKindInfo(b.kind).headerTable);
            // A table name cannot be bound, so it comes from the kind's information, while the
            // bill code is bound. SHMan holds the operator after an un-audit too, not just after
            // an audit.
            QCOMPARE(Sql::scalar(db(), "SELECT SHMan FROM " + table + " WHERE BillCode = ?", {codes[step.bill]}).toString(),
                     Operator);
        }
    }

    for (const GoldenProduct &p : after) {
        const Figures expected{money(p.count), money(p.cosPrice), money(p.cosQty)};
        const Figures actual = figures(db(), p.code);
        QVERIFY2(actual == expected, qPrintable(p.code + ": " + describe(actual) + " != " + describe(expected)));
        // The average cost is asked of the function in DataServices and not worked out here.
        QCOMPARE(DataServices::GetCosPrice(db(), p.code), money(p.averageCost));
    }
}

void TestBillService::editDeletesAndAddsLines()
{
    for (const char *code : {"S00001", "S00002", "S00003", "S00004"})
        addProduct(db(), code);
    const QString code = saved(BillKind::StockIn, {{"S00001", "1", "1.5"}, {"S00002", "2", "2.5"}, {"S00003", "3", "3.5"}});
    BillService s = service(db(), BillKind::StockIn);
    BillDocument doc;
    QVERIFY(s.load(code, &doc).ok());
    QCOMPARE(doc.lines.size(), 3);

    // Takes out S00002. S00003 moves up to index 1 but keeps its line number 3.
    doc.lines.removeAt(1);
    doc.lines[1].qty = money("4");
    BillLine added = line(BillKind::StockIn, {"S00004", "5", "0.1"});
    // The numbers left are 1 and 3, so the new line gets 4 and the gap at 2 is not filled.
    added.sh = doc.nextLineNumber();
    doc.lines.append(added);
    doc.header.note = QStringLiteral("补录第二车");
    const BillResult r = s.saveEdit(doc);
    QVERIFY2(r.ok(), qPrintable(r.message));

    BillDocument stored;
    QVERIFY(s.load(code, &stored).ok());
    QCOMPARE(stored.lines.size(), 3);
    const QList<int> numbers{stored.lines[0].sh, stored.lines[1].sh, stored.lines[2].sh};
    QCOMPARE(numbers, (QList<int>{1, 3, 4}));
    QCOMPARE(stored.lines[0], doc.lines[0]);
    QCOMPARE(stored.lines[1].spCode, QString("S00003"));
    QCOMPARE(stored.lines[1].qty, money("4"));
    QCOMPARE(stored.lines[2].spCode, QString("S00004"));
    QCOMPARE(stored.lines[2].price, money("0.1"));
    QCOMPARE(stored.header.note, QStringLiteral("补录第二车"));
    // 1 + 4 + 5 = 10 pieces, and 1.5 + 4 x 3.5 + 5 x 0.1 = 16.
    QCOMPARE(stored.header.storedQty, money("10"));
    QCOMPARE(stored.header.storedMoney, money("16"));
    // The stored lines must add up to the same amount as the header.
    QCOMPARE(Money::fromVariant(Sql::scalar(db(), "SELECT SUM(SpMoney) FROM SXCH_2 WHERE BillCode = ?", {code})),
             money("16"));

    // The audit takes the stored lines as edited.
    QVERIFY(s.audit(code).ok());
    // The removed line moves no stock, while S00003 comes in with its new quantity, 4 at 3.5 = 14.
    QCOMPARE(figures(db(), "S00002"), Figures());
    QCOMPARE(figures(db(), "S00003"), (Figures{money("4"), money("14"), money("4")}));
    QCOMPARE(figures(db(), "S00004"), (Figures{money("5"), money("0.5"), money("5")}));
}

void TestBillService::erasedCodeRemovesStoredLine()
{
    addProduct(db(), "S00001");
    addProduct(db(), "S00002");
    const QString code = saved(BillKind::StockCount, {{"S00001", "1", "0"}, {"S00002", "2", "0"}});
    BillService s = service(db(), BillKind::StockCount);
    BillDocument doc;
    QVERIFY(s.load(code, &doc).ok());
    doc.lines[0].spCode.clear(); // the operator emptied the code cell
    // A line without a code is left out of the save, which deletes its stored row.
    QVERIFY(s.saveEdit(doc).ok());
    QCOMPARE(lineCount(db(), BillKind::StockCount, code), 1);
    // The line that stays keeps its number 2; nothing is renumbered.
    QCOMPARE(Sql::scalar(db(), "SELECT SH FROM KCPD_2 WHERE BillCode = ?", {code}).toInt(), 2);
}

void TestBillService::editAndDeleteRefusedOnceAuditedElsewhere()
{
    addProduct(db(), "S00001", money("10"));
    const QString code = saved(BillKind::StockOut, {{"S00001", "1", "2"}, {"S00001", "2", "2"}});
    BillService here = service(db(), BillKind::StockOut);
    BillDocument doc;
    QVERIFY(here.load(code, &doc).ok());

    // Another workstation audits the bill after this one opened it.
    QVERIFY(service(m_sets.workstation(), BillKind::StockOut).audit(code).ok());
    QCOMPARE(figures(db(), "S00001").count, money("7"));

    // Removes one line and changes the other, so that a partly applied edit would show in the
    // checks below.
    doc.lines.removeAt(0);
    doc.lines[0].qty = money("9");
    BillResult r = here.saveEdit(doc);
    QCOMPARE(r.status, Status::AlreadyAudited);
    QVERIFY(!r.message.isEmpty());
    r = here.remove(code);
    QCOMPARE(r.status, Status::AlreadyAudited);

    BillDocument stored;
    QVERIFY(here.load(code, &stored).ok());
    // Both lines, the old quantity and the header's sum of 1 + 2 are as first saved.
    QCOMPARE(stored.lines.size(), 2);
    QCOMPARE(stored.lines[1].qty, money("2"));
    QCOMPARE(stored.header.storedQty, money("3"));

    // Un-audited, the same edit goes through and the stock is back whole.
    QVERIFY(service(m_sets.workstation(), BillKind::StockOut).unaudit(code).ok());
    QCOMPARE(figures(db(), "S00001").count, money("10"));
    // The same document is saved again: the refused attempt did not spoil it for a later one.
    QVERIFY(here.saveEdit(doc).ok());
    QCOMPARE(lineCount(db(), BillKind::StockOut, code), 1);
}

void TestBillService::deleteRemovesLines()
{
    addProduct(db(), "S00001");
    const QString code = saved(BillKind::StockCount, {{"S00001", "1", "0"}, {"S00001", "2", "0"}});
    BillService s = service(db(), BillKind::StockCount);
    QVERIFY(s.remove(code).ok());
    QCOMPARE(lineCount(db(), BillKind::StockCount, code), 0);
    // A second delete finds no bill and says so.
    QCOMPARE(s.remove(code).status, Status::NotFound);

    // The next bill gets the freed number and starts without lines.
    QCOMPARE(saved(BillKind::StockCount, {{"S00001", "5", "0"}}), code);
    QCOMPARE(lineCount(db(), BillKind::StockCount, code), 1);
}

void TestBillService::loadsLinesInNumberOrder()
{
    // The numbers given below run against the order of the list. The save keeps them as they are,
    // and load() sorts by them.
    BillDocument doc = bill(BillKind::StockOut, {{"S00003", "3", "1"}, {"S00001", "1", "1"}, {"S00002", "2", "1"}});
    doc.lines[0].sh = 7;
    doc.lines[1].sh = 2;
    doc.lines[2].sh = 5;
    BillService s = service(db(), BillKind::StockOut);
    QVERIFY(s.saveNew(doc).ok());
    BillDocument stored;
    QVERIFY(s.load(doc.header.billCode, &stored).ok());
    QCOMPARE(stored.lines.size(), 3);
    QCOMPARE(stored.lines[0].spCode, QString("S00001"));
    QCOMPARE(stored.lines[0].sh, 2);
    QCOMPARE(stored.lines[2].sh, 7);
    // One more than the highest number, 7, and not the number of lines plus one.
    QCOMPARE(stored.nextLineNumber(), 8);
    QCOMPARE(stored.header.handler, QStringLiteral("李四"));
    QCOMPARE(stored.header.unitName, QStringLiteral("华联商贸有限公司"));
    QCOMPARE(stored.header.date, Day);
    QCOMPARE(stored.header.operMan, Operator);
    QVERIFY(!stored.header.audited);
    QVERIFY(stored.isStored());
}

void TestBillService::numberIsDrawnAtSave()
{
    const QList<Line> lines{{"S00001", "1", "1"}};
    // A number is the prefix of the kind, the day and a counter of five digits that starts at 1.
    QCOMPARE(saved(BillKind::StockOut, lines), QString("CK.20240115-00001"));
    QCOMPARE(saved(BillKind::StockOut, lines), QString("CK.20240115-00002"));
    // Stock-in bills share the table but count on their own prefix.
    QCOMPARE(saved(BillKind::StockIn, lines), QString("RK.20240115-00001"));
    QCOMPARE(saved(BillKind::StockCount, {{"S00001", "1", "0"}}), QString("PD.20240115-00001"));

    BillDocument doc = bill(BillKind::StockOut, lines);
    // A line without a number gets one at the save, and saveNew() writes it back into the document
    // together with the bill number.
    doc.lines[0].sh = 0;
    BillService s = service(db(), BillKind::StockOut);
    QVERIFY(s.saveNew(doc).ok());
    QCOMPARE(doc.header.billCode, QString("CK.20240115-00003"));
    QCOMPARE(doc.lines[0].sh, 1);
    QCOMPARE(Sql::scalar(db(), "SELECT BillType FROM SXCH WHERE BillCode = ?", {doc.header.billCode}).toInt(), 1);
    // Saved again as an edit, not as another bill.
    QVERIFY(doc.isStored());
    QVERIFY(s.saveEdit(doc).ok());
    // Three stock-out bills and one stock-in bill. The count is stored in a table of its own, and
    // the edit added no bill.
    QCOMPARE(Sql::scalar(db(), "SELECT COUNT(*) FROM SXCH").toInt(), 4);
}

void TestBillService::countNeverStuckOnTakenNumber()
{
    // The window proposed a number another workstation has stored since.
    const QString taken = saved(BillKind::StockCount, {{"S00001", "1", "0"}});
    BillDocument doc = bill(BillKind::StockCount, {{"S00002", "3", "1"}});
    // The number in the document is no more than a proposal: the save draws the next free one and
    // writes it back.
    doc.header.billCode = taken;
    BillService s = service(db(), BillKind::StockCount);
    const BillResult r = s.saveNew(doc);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.billCode, QString("PD.20240115-00002"));
    QCOMPARE(doc.header.billCode, r.billCode);
    // The bill that held the number keeps its single line; the new line went to the new number.
    QCOMPARE(lineCount(db(), BillKind::StockCount, taken), 1);
}

void TestBillService::settleAndUnsettle()
{
    const QString code = saved(BillKind::StockIn, {{"S00001", "1", "1"}});
    BillService s = service(db(), BillKind::StockIn);
    // Settling does not depend on the audit: this bill has not been audited, and settling does not
    // mark it as audited.
    QVERIFY(s.settle(code).ok());
    QCOMPARE(s.settle(code).status, Status::AlreadySettled);
    BillDocument doc;
    QVERIFY(s.load(code, &doc).ok());
    QVERIFY(doc.header.settled);
    QVERIFY(!doc.header.audited);
    QVERIFY(s.unsettle(code).ok());
    QCOMPARE(s.unsettle(code).status, Status::NotSettled);
    // A stock-out bill of that number does not exist: the kinds stay apart.
    QCOMPARE(service(db(), BillKind::StockOut).settle(code).status, Status::NotFound);
    // Counts cannot be settled at all, so the answer is Invalid and not NotFound.
    QCOMPARE(service(db(), BillKind::StockCount).settle(code).status, Status::Invalid);
}

void TestBillService::unknownBill()
{
    BillService s = service(db(), BillKind::StockOut);
    for (const BillResult &r : {s.audit("CK.20240115-00099"), s.unaudit("CK.20240115-00099"),
                                s.remove("CK.20240115-00099"), s.settle("CK.20240115-00099")})
        QCOMPARE(r.status, Status::NotFound);
    BillDocument doc;
    QCOMPARE(s.load("CK.20240115-00099", &doc).status, Status::NotFound);
    doc = bill(BillKind::StockOut, {{"S00001", "1", "1"}});
    doc.header.billCode = "CK.20240115-00099";
    // An edit of a bill that is not stored must neither create it nor leave lines without a
    // header, which the count of SXCH_2 checks.
    QCOMPARE(s.saveEdit(doc).status, Status::NotFound);
    QCOMPARE(Sql::scalar(db(), "SELECT COUNT(*) FROM SXCH_2").toInt(), 0);
}

void TestBillService::shortages()
{
    addProduct(db(), "S00001", money("5"));
    addProduct(db(), "S00002", money("3"));
    // A quantity equal to the stock of 5 is enough, while 3.0001 against 3 is short. The third
    // line has no product behind it and is not reported as a shortage.
    const BillDocument doc = bill(BillKind::StockOut, {{"S00001", "5", "1"}, {"S00002", "3.0001", "1"}, {"S00404", "9", "1"}});
    QList<StockShortage> shortages;
    QVERIFY(service(db(), BillKind::StockOut).findShortages(doc, &shortages).ok());
    QCOMPARE(shortages.size(), 1);
    QCOMPARE(shortages[0].spCode, QString("S00002"));
    // The line is given by its number, not by its index.
    QCOMPARE(shortages[0].sh, 2);
    // Goods coming in cannot be short. The list passed in still holds the entry from before, so
    // this also shows that the call empties it.
    QVERIFY(service(db(), BillKind::StockIn).findShortages(bill(BillKind::StockIn, {{"S00002", "9", "1"}}), &shortages).ok());
    QVERIFY(shortages.isEmpty());
}

void TestBillService::validation_data()
{
    QTest::addColumn<BillDocument>("doc");
    QTest::addColumn<QString>("field");
    // The line number of the fault, or 0 if it concerns the header or the bill as a whole.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    const BillDocument out = bill(BillKind::StockOut, {{"S00001", "2", "3"}, {"S00002", "1", "1"}});
    const BillDocument in = bill(BillKind::StockIn, {{"S00001", "2", "3"}});
    const BillDocument count = bill(BillKind::StockCount, {{"S00001", "2", "3"}});
    // Set from a valid document before each case, so that a fault does not carry over into the
    // next one.
    BillDocument d;

    d = out;
    // Blanks count as no entry.
    d.header.handler = "  ";
    QTest::newRow("handler") << d << "SXMan" << 0 << "请选择经手人。";
    d = out;
    // Type and partner are both empty, so the field reported shows which one is checked first: the
    // type for stock-out, the partner for stock-in.
    d.header.inOutType.clear();
    d.header.unitCode.clear();
    d.header.unitName.clear();
    QTest::newRow("out-type before partner") << d << "InOutType" << 0 << "请选择出库类型。";
    d = in;
    d.header.inOutType.clear();
    d.header.unitCode.clear();
    d.header.unitName.clear();
    QTest::newRow("supplier before in-type") << d << "UnitCode" << 0 << "请选择供货方。";
    d = count;
    d.header.handler.clear();
    QTest::newRow("count handler") << d << "PDMan" << 0 << "请选择经手人。";
    d = out;
    d.lines.clear();
    QTest::newRow("no line") << d << "SpCode" << 0 << "表格中的货品资料填写不完整。如：数量、单价等货品信息";
    d = out;
    // Lines without a code do not count as lines, so this ends like a bill with no line at all.
    d.lines[0].spCode = " ";
    d.lines[1].spCode.clear();
    QTest::newRow("only erased lines") << d << "SpCode" << 0 << "表格中的货品资料填写不完整";
    d = out;
    // An empty price is not the same as a price of zero: this one is refused, while the free goods
    // case below is accepted.
    d.lines[1].price.reset();
    QTest::newRow("blank price") << d << "SpPrice" << 2 << "第 2 行“单价”未填写";
    d = out;
    d.lines[0].spName.clear();
    QTest::newRow("blank name") << d << "SpName" << 1 << "第 1 行“货品名称”未填写";
    d = count;
    d.lines[0].systemQty.reset();
    QTest::newRow("blank system stock") << d << "SpSysQty" << 1 << "表格中的商品资料填写不完整。如：数量等信息";
    d = out;
    // Zero is refused as a quantity, though a count may find zero.
    d.lines[1].qty = Money();
    QTest::newRow("zero quantity") << d << "SpQty" << 2 << "第 2 行：数量必须大于 0。";
    d = in;
    d.lines[0].qty = money("-1");
    QTest::newRow("negative quantity") << d << "SpQty" << 1 << "数量必须大于 0";
    d = in;
    d.lines[0].price = money("-0.0001");
    QTest::newRow("negative price") << d << "SpPrice" << 1 << "单价不能为负数";
    d = count;
    d.lines[0].countedQty = money("-1");
    QTest::newRow("negative count") << d << "SpPdQty" << 1 << "实际库存不能为负数";
    d = out;
    // Quantity and price pass on their own; the product, close to 10 to the power of 15, is what
    // does not fit. The fault is therefore reported on the amount.
    d.lines[0].qty = money("9999999");
    d.lines[0].price = money("99999999");
    QTest::newRow("amount out of range") << d << "SpMoney" << 1 << "金额过大";
    d = out;
    // Both lines now carry number 1, and that number is the one reported.
    d.lines[1].sh = 1;
    QTest::newRow("line number twice") << d << "SH" << 1 << "序号重复";
    d = in;
    // One character over the limit of 50, counted in characters and not in encoded bytes.
    d.header.inOutType = QString(51, QChar(u'入'));
    QTest::newRow("in-type too wide") << d << "InOutType" << 0 << "不能超过 50 个字符";
    d = out;
    d.lines[1].spNote = QString(256, QChar(u'注'));
    QTest::newRow("note too wide") << d << "SpNote" << 2 << "第 2 行：备注不能超过 255 个字符";

    // Zero prices and a count that finds nothing are fine.
    d = out;
    d.lines[0].price = Money();
    QTest::newRow("free goods") << d << QString() << 0 << QString();
    d = count;
    // Finding nothing is a valid count, and the system stock may be below zero because audits can
    // take it there.
    d.lines[0].countedQty = Money();
    d.lines[0].systemQty = money("-3");
    QTest::newRow("count of nothing against negative stock") << d << QString() << 0 << QString();
}

void TestBillService::validation()
{
    QFETCH(BillDocument, doc);
    QFETCH(QString, field);
    QFETCH(int, line);
    QFETCH(QString, message);

    BillService s = service(db(), doc.kind());
    // validate() runs first on the same document, and saveNew() must come to the same status: the
    // save makes these checks itself and does not rely on the caller.
    const BillResult checked = s.validate(doc);
    const BillResult r = s.saveNew(doc);
    QCOMPARE(r.status, checked.status);
    // An empty field name marks a case that must be saved.
    if (field.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(r.message));
        return;
    }
    QCOMPARE(r.status, Status::Invalid);
    QCOMPARE(r.field, field);
    QCOMPARE(r.line, line);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    // A refused save leaves the document marked as not stored, and neither header table has a row.
    QVERIFY(!doc.isStored());
    QCOMPARE(Sql::scalar(db(), "SELECT COUNT(*) FROM SXCH").toInt() + Sql::scalar(db(), "SELECT COUNT(*) FROM KCPD").toInt(), 0);
}

// The service needs no window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestBillService)
#include "tst_billservice.moc"
