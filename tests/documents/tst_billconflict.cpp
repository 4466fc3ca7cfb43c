// Two workstations editing one bill, on both back ends: an edit is stored
// only while the bill is still what its window read (or last stored), and a
// change, delete or audit made elsewhere in between refuses it with nothing
// of it written. Each workstation has its own connection.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include <QTest>

#include "billfixture.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "documents/billservice.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using namespace BillFixture;
using Status = BillResult::Status;

Q_DECLARE_METATYPE(BillKind)
Q_DECLARE_METATYPE(BillResult::Status)

namespace {

const QString Changed = QStringLiteral("该单据已被其他操作员修改，请关闭后重新打开。");
const QString Deleted = QStringLiteral("该单据已被其他操作员删除，本次修改未保存。");
const QString Audited = QStringLiteral("该单据已被其他操作员审核，本次修改未保存。");

// What the other workstation does to the bill, through its own service.
using Elsewhere = std::function<void(BillService &, const QString &billCode)>;

// Loads, changes and saves the bill as another window would.
Elsewhere editedElsewhere(std::function<void(BillDocument &)> change)
{
    return [change](BillService &s, const QString &code) {
        BillDocument doc;
        if (!s.load(code, &doc).ok())
            qFatal("the other workstation cannot read the bill");
        change(doc);
        const BillResult r = s.saveEdit(doc);
        if (!r.ok())
            qFatal("the other workstation's save failed: %s", qPrintable(r.message));
    };
}

// Sets the quantity that a line moves: SpQty, or the counted quantity.
void setQuantity(BillDocument &doc, int index, const char *value)
{
    (doc.kind() == BillKind::StockCount ? doc.lines[index].countedQty : doc.lines[index].qty) = money(value);
}

// What auditing S002 moves after setQuantity(..., "5") on its line of 2 at
// 3 (a count line: counted 5 against 3 in the system).
Money movedByFive(BillKind kind)
{
    return kind == BillKind::StockOut ? money("-5") : kind == BillKind::StockIn ? money("5") : money("2");
}

const Elsewhere lineAdded = editedElsewhere([](BillDocument &doc) {
    BillLine added = line(doc.kind(), {"S003", "3", "4"});
    added.sh = doc.nextLineNumber();
    doc.lines.append(added);
});

const Elsewhere audited = [](BillService &s, const QString &code) {
    if (!s.audit(code).ok())
        qFatal("the other workstation could not audit the bill");
};

const QList<std::pair<const char *, BillKind>> Kinds{
    {"stock-out", BillKind::StockOut}, {"stock-in", BillKind::StockIn}, {"stock count", BillKind::StockCount}};

} // namespace

Q_DECLARE_METATYPE(Elsewhere)

class TestBillConflict : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();

    void editRefusedAfterChangeElsewhere_data();
    void editRefusedAfterChangeElsewhere();
    void ownSavesApply_data();
    void ownSavesApply();
    void auditAfterSaveSeesWhatWasSaved_data();
    void auditAfterSaveSeesWhatWasSaved();
    void saveWaitsForTheOtherSave_data();
    void saveWaitsForTheOtherSave();

private:
    QSqlDatabase db() const { return m_sets.db(); }
    // The other workstation, with its own connection and operator.
    BillService elsewhere(BillKind kind) const;
    // A stored bill of S001 and S002.
    QString stored(BillKind kind);
    // Everything stored of the bill, exactly (header and lines).
    std::optional<BillDocument> reread(BillKind kind, const QString &code) const;

    TestDb::TwoBackends m_sets{QStringLiteral("conflict")};
};

void TestBillConflict::initTestCase_data()
{
    TestDb::TwoBackends::addRows();
}

void TestBillConflict::initTestCase()
{
    m_sets.create();
}

void TestBillConflict::init()
{
    VANTREL_USE_BACKEND(m_sets);
    clear(db());
    for (const char *code : {"S001", "S002", "S003"})
        addProduct(db(), code, money("100"), money("60"), money("10"));
}

BillService TestBillConflict::elsewhere(BillKind kind) const
{
    BillService s(m_sets.workstation(), kind, QStringLiteral("王出纳"));
    s.setClock([] { return QDateTime(Day, QTime(10, 15, 0)); });
    return s;
}

QString TestBillConflict::stored(BillKind kind)
{
    BillDocument doc = bill(kind, {{"S001", "1", "2"}, {"S002", "2", "3"}});
    const BillResult r = service(db(), kind).saveNew(doc);
    if (!r.ok())
        qFatal("storing a test bill failed: %s", qPrintable(r.message));
    return r.billCode;
}

std::optional<BillDocument> TestBillConflict::reread(BillKind kind, const QString &code) const
{
    BillDocument doc;
    if (service(db(), kind).load(code, &doc).status == Status::NotFound)
        return std::nullopt;
    return doc;
}

void TestBillConflict::editRefusedAfterChangeElsewhere_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<Elsewhere>("change");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");

    for (const auto &[name, kind] : Kinds) {
        const auto row = [name = name](const char *what) -> QTestData & { return QTest::addRow("%s: %s", name, what); };
        row("line added") << kind << lineAdded << Status::ChangedElsewhere << Changed;
        row("quantity changed") << kind << editedElsewhere([](BillDocument &doc) { setQuantity(doc, 1, "7"); })
                                << Status::ChangedElsewhere << Changed;
        row("line removed") << kind << editedElsewhere([](BillDocument &doc) { doc.lines.removeFirst(); })
                            << Status::ChangedElsewhere << Changed;
        row("handler changed") << kind
                               << editedElsewhere([](BillDocument &doc) { doc.header.handler = QStringLiteral("赵六"); })
                               << Status::ChangedElsewhere << Changed;
        row("note changed") << kind << editedElsewhere([](BillDocument &doc) { doc.header.note += QStringLiteral("（补）"); })
                            << Status::ChangedElsewhere << Changed;
        row("deleted") << kind << Elsewhere([](BillService &s, const QString &code) {
            if (!s.remove(code).ok())
                qFatal("the other workstation could not delete the bill");
        }) << Status::NotFound << Deleted;
        row("audited") << kind << audited << Status::AlreadyAudited << Audited;
    }
}

void TestBillConflict::editRefusedAfterChangeElsewhere()
{
    QFETCH(BillKind, kind);
    QFETCH(Elsewhere, change);
    QFETCH(Status, status);
    QFETCH(QString, message);

    const QString code = stored(kind);
    BillService here = service(db(), kind);
    BillDocument mine;
    QVERIFY(here.load(code, &mine).ok());

    BillService there = elsewhere(kind);
    change(there, code);
    const std::optional<BillDocument> theirs = reread(kind, code);
    const std::map<QString, Figures> stock{{"S001", figures(db(), "S001")},
                                           {"S002", figures(db(), "S002")},
                                           {"S003", figures(db(), "S003")}};

    // This window changes the first line's quantity and saves.
    setQuantity(mine, 0, "5");
    const BillDocument before = mine;
    const BillResult r = here.saveEdit(mine);
    QCOMPARE(r.status, status);
    QCOMPARE(r.message, message);

    // The other's bill stays exactly as it left it; nothing of this save is stored.
    const std::optional<BillDocument> after = reread(kind, code);
    QCOMPARE(after.has_value(), theirs.has_value());
    if (after) {
        QCOMPARE(after->baseline(), theirs->baseline());
        QCOMPARE(after->header, theirs->header);
        QCOMPARE(after->lines, theirs->lines);
    } else {
        QCOMPARE(lineCount(db(), kind, code), 0);
    }
    for (const auto &[product, figs] : stock)
        QCOMPARE(figures(db(), product), figs);
    // The window keeps what the clerk entered, and saving again is refused again.
    QCOMPARE(mine.lines, before.lines);
    QCOMPARE(mine.baseline(), before.baseline());
    QCOMPARE(here.saveEdit(mine).status, status);
    // Nor can this window audit the bill it could not save.
    if (status == Status::ChangedElsewhere) {
        QCOMPARE(here.audit(mine).status, Status::ChangedElsewhere);
        QVERIFY(!isAudited(db(), kind, code));
    }
}

void TestBillConflict::ownSavesApply_data()
{
    QTest::addColumn<BillKind>("kind");
    for (const auto &[name, kind] : Kinds)
        QTest::newRow(name) << kind;
}

void TestBillConflict::ownSavesApply()
{
    QFETCH(BillKind, kind);
    const QString code = stored(kind);
    BillService here = service(db(), kind);
    BillDocument doc;
    QVERIFY(here.load(code, &doc).ok());

    // First save: a line removed in the window and a quantity changed.
    doc.lines.removeFirst();
    setQuantity(doc, 0, "5");
    BillResult r = here.saveEdit(doc);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(lineCount(db(), kind, code), 1);

    // Second save from the same window, after another workstation merely
    // read the bill: a line added, the header changed.
    BillDocument readElsewhere;
    QVERIFY(elsewhere(kind).load(code, &readElsewhere).ok());
    BillLine added = line(kind, {"S003", "3", "4"});
    added.sh = doc.nextLineNumber();
    doc.lines.append(added);
    doc.header.handler = QStringLiteral("赵六");
    r = here.saveEdit(doc);
    QVERIFY2(r.ok(), qPrintable(r.message));

    const std::optional<BillDocument> now = reread(kind, code);
    QVERIFY(now);
    QCOMPARE(now->lines, doc.lines);
    QCOMPARE(now->header.handler, QStringLiteral("赵六"));
    QCOMPARE(doc.baseline(), now->baseline());
    QCOMPARE(doc.lines.first().sh, 2);

    // The workstation that read before these saves may not save over them.
    QCOMPARE(elsewhere(kind).saveEdit(readElsewhere).status, Status::ChangedElsewhere);
    QCOMPARE(reread(kind, code)->lines, doc.lines);

    // Audited from this window, the bill moves the stock by what it stored.
    r = here.audit(doc);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(figures(db(), "S002").count, money("100") + movedByFive(kind));
    QCOMPARE(figures(db(), "S001").count, money("100"));
    QVERIFY(isAudited(db(), kind, code));
}

void TestBillConflict::auditAfterSaveSeesWhatWasSaved_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::addColumn<Elsewhere>("change");
    QTest::addColumn<Status>("status");

    for (const auto &[name, kind] : Kinds) {
        QTest::addRow("%s: nothing", name) << kind << Elsewhere() << Status::Ok;
        QTest::addRow("%s: line added", name) << kind << lineAdded << Status::ChangedElsewhere;
        QTest::addRow("%s: audited", name) << kind << audited << Status::AlreadyAudited;
    }
}

// The window saves, then asks whether to audit; meanwhile another
// workstation may act on the bill. The audit takes what this window stored.
void TestBillConflict::auditAfterSaveSeesWhatWasSaved()
{
    QFETCH(BillKind, kind);
    QFETCH(Elsewhere, change);
    QFETCH(Status, status);

    const QString code = stored(kind);
    BillService here = service(db(), kind);
    BillDocument doc;
    QVERIFY(here.load(code, &doc).ok());
    setQuantity(doc, 1, "5");
    QVERIFY(here.saveEdit(doc).ok());
    if (change) {
        BillService there = elsewhere(kind);
        change(there, code);
    }
    const Money s003 = figures(db(), "S003").count;

    const BillResult r = here.audit(doc);
    QCOMPARE(r.status, status);
    // S002 moved once (by this audit or the other's), S003 never by this window.
    QCOMPARE(figures(db(), "S002").count,
             status == Status::ChangedElsewhere ? money("100") : money("100") + movedByFive(kind));
    QCOMPARE(figures(db(), "S003").count, s003);
    QCOMPARE(isAudited(db(), kind, code), status != Status::ChangedElsewhere);
}

void TestBillConflict::saveWaitsForTheOtherSave_data()
{
    ownSavesApply_data();
}

// Two saves at the same moment: the later one waits for the earlier one's
// transaction and then finds the bill changed, so it can never pass the
// comparison on rows the earlier one is about to replace.
void TestBillConflict::saveWaitsForTheOtherSave()
{
    QFETCH(BillKind, kind);
    const QString code = stored(kind);
    BillDocument mine;
    BillDocument theirs;
    QVERIFY(service(db(), kind).load(code, &mine).ok());
    QVERIFY(service(db(), kind).load(code, &theirs).ok());
    BillLine added = line(kind, {"S003", "3", "4"});
    added.sh = theirs.nextLineNumber();
    theirs.lines.append(added);
    setQuantity(mine, 1, "5");

    std::promise<void> saved;
    std::future<void> savedThere = saved.get_future();
    std::promise<BillResult> committed;
    std::future<BillResult> committedThere = committed.get_future();
    const QString connection = m_sets.connectionName() + "-thread";
    std::thread workstation([&] {
        BillResult r;
        bool told = false;
        try {
            const QSqlDatabase conn = m_sets.openConnection(connection);
            BillService there(conn, kind, QStringLiteral("王出纳"));
            // The other save has written but not yet committed.
            Transaction tx(conn);
            r = there.saveEdit(theirs);
            saved.set_value();
            told = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            tx.commit();
        } catch (const DbError &e) {
            r.status = Status::DatabaseError;
            r.message = e.message();
        }
        if (!told)
            saved.set_value();
        Connections::remove(connection);
        committed.set_value(r);
    });
    savedThere.wait();
    const BillResult r = service(db(), kind).saveEdit(mine);
    workstation.join();
    const BillResult first = committedThere.get();
    QVERIFY2(first.ok(), qPrintable(first.message));
    QCOMPARE(r.status, Status::ChangedElsewhere);

    const std::optional<BillDocument> now = reread(kind, code);
    QVERIFY(now);
    QCOMPARE(now->lines, theirs.lines);
}

QTEST_GUILESS_MAIN(TestBillConflict)
#include "tst_billconflict.moc"
