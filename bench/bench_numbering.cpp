// Saving a bill under a freshly drawn number.
//
// SaveOneLine: a one-line stock-out bill saved on 15 June 2026, a day of the
// generated history with bills of its own, on the small and the large set of
// both engines (writable copies, as the audit benchmark uses). The number
// must cost the same however many bills the set holds: it is the largest
// "CK.20260615-" + five digits, found as an index range on the bill number's
// key (SqlDialect::startsWith) read backwards, never by scanning the bills.
// Each run saves one bill (timed), so the day's numbers grow as on a busy
// day; the bills saved go again after the case (saving and deleting one
// number over and over would time the dead index entries it leaves). The
// bare side does the same work by hand through the engine's C API in one
// transaction: the number, the header and the line.
//
// The number statement's plans on the large set (1,000,000 lines; the day
// holds 113 stock-out bills):
// SQLite EXPLAIN QUERY PLAN
//   SELECT substr(BillCode, 13) FROM SXCH WHERE BillCode COLLATE NOCASE >= ?
//   AND BillCode COLLATE NOCASE < ? AND length(BillCode) = 17
//   ORDER BY BillCode COLLATE NOCASE DESC LIMIT 20 OFFSET ?
//     SEARCH SXCH USING COVERING INDEX sqlite_autoindex_SXCH_1 (BillCode>? AND BillCode<?)
// PostgreSQL EXPLAIN ANALYZE (the same with lower(BillCode COLLATE "C"))
//   Limit -> Index Scan Backward using ux_sxch_billcode on sxch
//     Index Cond: lower(billcode) >= 'ck.20260615-' AND lower(billcode) < 'ck.20260615.'
//     Filter: length(billcode) = 17; about 1 ms. The automatic product code
//   reads ux_zlspinfo_spcode backwards the same way (0.3 ms for 20,000
//   products, all of them "S" + five digits).
// Before, the condition was BillCode ILIKE 'CK.20260615-%', which no B-tree
// serves: PostgreSQL read every bill under the numbering lock (a sequential
// scan; the statement alone 4.2 ms at 3,700 bills and 157 ms at 184,000,
// against 0.7 and 0.8 ms for the range, under load 10), so the save slowed
// down with the history. The bare number statement below filters the digits itself and
// takes one row; the program keeps that test out of its statement, which
// made PostgreSQL read all 20,000 product codes for an automatic code.
//
// BM_SaveBill: the same save by 1, 4 and 16 clients at once on one server
// set, counting the numbers drawn again after a collision. The database comes
// from VANTREL_BENCH_PG_DB (an account set made from the schema scripts);
// host, port and user from libpq's PGHOST, PGPORT and PGUSER. Without it the
// benchmark is skipped.
#include <atomic>
#include <functional>
#include <stdexcept>

#include <benchmark/benchmark.h>
#ifdef VANTREL_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include "benchsets.h"
#include "common/money.h"
#include "data/billnumberdrawer.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "documents/billservice.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

std::atomic<int> retries{0};
std::atomic<int> clientNumber{0};

QSqlDatabase clientConnection()
{
    thread_local QSqlDatabase db;
    if (!db.isValid()) {
        const Connections::ServerLogin login{qEnvironmentVariable("PGHOST"),
                                             qEnvironmentVariableIntValue("PGPORT"), qEnvironmentVariable("PGUSER"),
                                             QString()};
        db = Connections::openPostgres(QStringLiteral("bench-%1").arg(++clientNumber), login,
                                       qEnvironmentVariable("VANTREL_BENCH_PG_DB"));
    }
    return db;
}

// --- one-line save on the generated sets ---------------------------------

const QDate SaveDay(2026, 6, 15);
const QString Operator = QStringLiteral("管理员");
const QByteArray Stem = "CK.20260615-";

// The largest number of the day, as the program reads it; the bounds are
// the stem's key and the key after every key that starts with it.
const char *const NumberSqlite =
    "SELECT substr(BillCode, 13) FROM SXCH WHERE BillCode >= 'ck.20260615-' AND BillCode < 'ck.20260615.' "
    "AND length(BillCode) = 17 AND ltrim(substr(BillCode, 13), '0123456789') = '' ORDER BY BillCode DESC LIMIT 1";
const char *const NumberPostgres =
    "SELECT substr(BillCode, 13) FROM SXCH WHERE lower(BillCode COLLATE \"C\") >= 'ck.20260615-' "
    "AND lower(BillCode COLLATE \"C\") < 'ck.20260615.' AND length(BillCode) = 17 "
    "AND ltrim(substr(BillCode, 13), '0123456789') = '' ORDER BY lower(BillCode COLLATE \"C\") DESC LIMIT 1";

QByteArray nextNumber(const char *largestSuffix)
{
    const int largest = largestSuffix ? QByteArray(largestSuffix).toInt() : 0;
    return Stem + QByteArray::number(largest + 1).rightJustified(5, '0');
}

const char *const HeaderInsert =
    "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH, SXMan, InOutType, UnitCode, TheUnit, BillMoney, BillQty, "
    "OperMan) VALUES (%1, '2026-06-15', 1, %2, '王五', '销售出库', 'K00001', '东方贸易', 24.6912, 2, '管理员')";
const char *const LineInsert =
    "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) "
    "VALUES (%1, 1, 'S00001', '货品', 2, 12.3456, 24.6912)";

// The program: the bill service the bill window calls.
BillDocument oneLineBill()
{
    BillDocument doc(BillKind::StockOut);
    doc.header.date = SaveDay;
    doc.header.handler = QStringLiteral("王五");
    doc.header.inOutType = QStringLiteral("销售出库");
    doc.header.unitCode = QStringLiteral("K00001");
    doc.header.unitName = QStringLiteral("东方贸易");
    BillLine line;
    line.sh = doc.nextLineNumber();
    line.spCode = QStringLiteral("S00001");
    line.spName = QStringLiteral("货品");
    line.qty = Money::fromInt(2);
    line.price = Money::parse(QStringLiteral("12.3456"));
    doc.lines.append(line);
    return doc;
}

void check(const BillResult &r)
{
    if (!r.ok())
        throw DbError(r.message);
}

void programCase(benchmark::State &state, QSqlDatabase db, const QString &key)
{
    BillService service(db, BillKind::StockOut, Operator);
    service.setClock([] { return QDateTime(SaveDay, QTime(10, 0)); });
    QStringList saved;
    BenchSets::measureOwnTime(state, key, Side::Program, [&] {
        BillDocument doc = oneLineBill();
        QElapsedTimer timer;
        timer.start();
        const BillResult r = service.saveNew(doc);
        const qint64 nanos = timer.nsecsElapsed();
        check(r);
        saved << r.billCode;
        return nanos;
    });
    for (const QString &code : std::as_const(saved))
        check(service.remove(code));
}

// The bare save, the same statements on both engines through 'exec', which
// runs one statement and answers the first value of its first row.
struct BareSave
{
    using Exec = std::function<QByteArray(const QByteArray &sql)>;
    Exec exec;
    QByteArray begin;        // the transaction, and on the server the numbering lock
    const char *number;      // the day's largest number
    const char *falseLiteral;

    QByteArray save()
    {
        for (const QByteArray &sql : begin.split(';'))
            exec(sql);
        const QByteArray largest = exec(number);
        const QByteArray code = nextNumber(largest.isEmpty() ? nullptr : largest.constData());
        const QByteArray quoted = '\'' + code + '\'';
        exec(QByteArray(HeaderInsert).replace("%1", quoted).replace("%2", falseLiteral));
        exec(QByteArray(LineInsert).replace("%1", quoted));
        exec("COMMIT");
        return code;
    }
    void remove(const QByteArray &code)
    {
        exec("DELETE FROM SXCH_2 WHERE BillCode = '" + code + "'");
        exec("DELETE FROM SXCH WHERE BillCode = '" + code + "'");
    }
};

void bareCase(benchmark::State &state, BareSave &bare, const QString &key)
{
    QList<QByteArray> saved;
    BenchSets::measureOwnTime(state, key, Side::Bare, [&] {
        QElapsedTimer timer;
        timer.start();
        saved << bare.save();
        return timer.nsecsElapsed();
    });
    for (const QByteArray &code : std::as_const(saved))
        bare.remove(code);
}

QString caseKey(const char *backend, Size size)
{
    return QStringLiteral("save/%1/%2").arg(QLatin1String(backend), BenchSets::sizeName(size));
}

void registerSqlite()
{
    BenchSets::registerSized(QStringLiteral("SaveOneLineBare_SQLite"), [](benchmark::State &state, Size size) {
        QTemporaryDir dir;
        BenchSets::guarded(state, [&] {
            BenchSets::BareSqlite db(BenchSets::sqliteCopy(size, dir.path()), true);
            BareSave bare{[&](const QByteArray &sql) { return db.value(QString::fromUtf8(sql)).toString().toUtf8(); },
                          "BEGIN IMMEDIATE", NumberSqlite, "0"};
            bareCase(state, bare, caseKey("sqlite", size));
        });
    });
    BenchSets::registerSized(QStringLiteral("SaveOneLine_SQLite"), [](benchmark::State &state, Size size) {
        QTemporaryDir dir;
        BenchSets::guarded(state, [&] {
            QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), BenchSets::sqliteCopy(size, dir.path()));
            programCase(state, db, caseKey("sqlite", size));
        });
        Connections::remove(QStringLiteral("bench"));
    });
}

#ifdef VANTREL_BENCH_LIBPQ
// One statement through libpq; the first value of its first row.
QByteArray pgExec(PGconn *conn, const QByteArray &sql)
{
    PGresult *res = PQexec(conn, sql.constData());
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK) {
        const std::string message = PQresultErrorMessage(res);
        PQclear(res);
        throw std::runtime_error(message);
    }
    const QByteArray value = PQntuples(res) > 0 ? QByteArray(PQgetvalue(res, 0, 0)) : QByteArray();
    PQclear(res);
    return value;
}

void registerPostgres()
{
    BenchSets::registerSized(QStringLiteral("SaveOneLineBare_PostgreSQL"), [](benchmark::State &state, Size size) {
        if (!BenchSets::pgWritableReady(state, size))
            return;
        BenchSets::guarded(state, [&] {
            BenchSets::BarePostgres db(BenchSets::pgWritableDatabase(size));
            // Savers of one kind and day queue for the lock, as the program's do.
            BareSave bare{[&](const QByteArray &sql) { return pgExec(static_cast<PGconn *>(db.conn), sql); },
                          "BEGIN;SELECT pg_advisory_xact_lock(4711)", NumberPostgres, "FALSE"};
            bareCase(state, bare, caseKey("pg", size));
        });
    });
    BenchSets::registerSized(QStringLiteral("SaveOneLine_PostgreSQL"), [](benchmark::State &state, Size size) {
        if (!BenchSets::pgWritableReady(state, size))
            return;
        BenchSets::guarded(state, [&] {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgWritableDatabase(size));
            programCase(state, db, caseKey("pg", size));
        });
        Connections::remove(QStringLiteral("bench-pg"));
    });
}
#endif

} // namespace

static void BM_SaveBill(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("VANTREL_BENCH_PG_DB")) {
        state.SkipWithError("VANTREL_BENCH_PG_DB not set");
        return;
    }
    const QSqlDatabase db = clientConnection();
    const SqlDialect &d = SqlDialect::postgresql();
    const QDate day(2024, 1, 15);
    if (state.thread_index() == 0)
        retries = 0;
    for (auto _ : state) {
        Transaction tx(db);
        BillNumberDrawer drawer(db, QStringLiteral("SXCH"), QStringLiteral("BillCode"), QStringLiteral("CK."), day);
        int attempts = 0;
        drawer.insert([&](const QString &code) {
            if (++attempts > 1)
                ++retries;
            Sql::exec(db, QStringLiteral("INSERT INTO SXCH (BillCode, dDate, BillType) VALUES (?, ?, 1)"),
                      {code, d.date(day)});
            Sql::exec(db, QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty) VALUES (?, 1, 'S00001', ?)"),
                      {code, d.money(Money::fromInt(2))});
        });
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        state.counters["retries"] = retries.load();
        // The day's numbers start again for the next run.
        Sql::exec(db, QStringLiteral("DELETE FROM SXCH_2"));
        Sql::exec(db, QStringLiteral("DELETE FROM SXCH"));
    }
}
BENCHMARK(BM_SaveBill)->Threads(1)->Threads(4)->Threads(16)->Iterations(300)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the SQL drivers are plugins
    registerSqlite();
#ifdef VANTREL_BENCH_LIBPQ
    if (BenchSets::postgresWanted())
        registerPostgres();
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
