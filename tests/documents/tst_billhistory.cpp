// A generated account set holds stock and cost as if its bills had been
// audited here: un-auditing every audited bill through the bill service
// brings every product back to nothing, and auditing them again restores
// the generated figures exactly.
#include <map>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "accountsetgenerator.h"
#include "billfixture.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "documents/billservice.h"
#include "support/testdb.h"

using namespace BillFixture;

// Works on a generated SQLite account set in a temporary folder. It notes the product figures,
// un-audits the audited bills one by one, expects zero figures, audits the same bills again and
// compares with what it noted.
class TestBillHistory : public QObject
{
    Q_OBJECT

private slots:
    void generatedHistoryUnauditsToNothing();
};

namespace {

struct StoredBill
{
    QString code;
    BillKind kind;
};

QList<StoredBill> auditedBills(const QSqlDatabase &db)
{
    QList<StoredBill> bills;
    // The count table is given the literal type 3, so that both halves of the union go through
    // billKindOfType(). ORDER BY 1 sorts the joined result by bill code, which makes the order of
    // the run repeatable.
    QSqlQuery q = Sql::exec(db, "SELECT BillCode, BillType FROM SXCH WHERE IsSH = TRUE "
                                "UNION ALL SELECT BillCode, 3 FROM KCPD WHERE IsSH = TRUE ORDER BY 1");
    while (q.next())
        bills.append({q.value(0).toString(), billKindOfType(q.value(1).toInt()).value()});
    return bills;
}

std::map<QString, Figures> allFigures(const QSqlDatabase &db)
{
    std::map<QString, Figures> result;
    QSqlQuery q = Sql::exec(db, "SELECT SpCode, SpCount, SpCosPrice, SpCosQty FROM ZlSpInfo");
    while (q.next())
        result[q.value(0).toString()] = {Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2)),
                                         Money::fromVariant(q.value(3))};
    return result;
}

} // namespace

void TestBillHistory::generatedHistoryUnauditsToNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.db");
    AccountSetGenerator::Options options;
    options.counts = {60, 10, 5, 1500};
    options.seed = 3;
    AccountSetGenerator::writeSqlite(path, TestDb::templateDb(), options);
    {
        // The handle lives in this inner block so that it is gone before the connection is removed
        // by name; Qt expects no copy to be in use then.
        const QSqlDatabase db = Connections::openSqlite("history", path);
        // Hundreds of small transactions; the test needs no durability.
        Sql::exec(db, "PRAGMA synchronous = OFF");
        const std::map<QString, Figures> generated = allFigures(db);
        const QList<StoredBill> bills = auditedBills(db);
        // Without enough audited bills the loops below would pass while proving little.
        QVERIFY(bills.size() > 50);

        for (const StoredBill &b : bills) {
            const BillResult r = service(db, b.kind).unaudit(b.code);
            QVERIFY2(r.ok(), qPrintable(b.code + ": " + r.message));
        }
        // A default Figures is zero in all fields, and products that no bill mentions are checked
        // as well.
        for (const auto &[code, f] : allFigures(db))
            QVERIFY2(f == Figures(), qPrintable(code + ": " + describe(f)));

        for (const StoredBill &b : bills)
            QVERIFY(service(db, b.kind).audit(b.code).ok());
        // Map equality compares codes and figures, so a product lost or added would fail here too.
        QVERIFY(allFigures(db) == generated);
    }
    Connections::remove("history");
}

QTEST_GUILESS_MAIN(TestBillHistory)
#include "tst_billhistory.moc"
