// Auditing and un-auditing a 50-line stock-in bill must cost the same
// however much history the account set holds: the audit flips its header by
// bill number, reads its own lines by bill number and moves its products by
// code, never scanning other bills.
//
// Each case runs at the three sizes (20,000 to 1,000,000 history lines) on
// a writable copy: a copy of the SQLite set in a temporary folder, the
// PostgreSQL databases named by $VANTREL_BENCH_PG_WRITABLE. A run audits
// (timed) and un-audits (untimed), or the other way round, so every run
// starts from the same state; the bill is removed at the end.
//
// The bare side is the same work written by hand through the engine's C API:
// one transaction with the header's conditional update, the lines read by
// bill number and one prepared product update per line, bound again for
// each line. Its plans (large set; the program's statements plan alike):
// SQLite EXPLAIN QUERY PLAN
//   UPDATE SXCH ... WHERE BillCode = ? AND BillType = 2 AND COALESCE(IsSH, 0) = 0
//     SEARCH SXCH USING INDEX sqlite_autoindex_SXCH_1 (BillCode=?)
//   SELECT ... FROM SXCH_2 WHERE BillCode = ?
//     SEARCH SXCH_2 USING INDEX sqlite_autoindex_SXCH_2_1 (BillCode=?)
//   UPDATE ZlSpInfo ... WHERE SpCode = ? COLLATE NOCASE
//     SEARCH ZlSpInfo USING INDEX sqlite_autoindex_ZlSpInfo_1 (SpCode=?)
// PostgreSQL EXPLAIN ANALYZE (load 13; each under 1 ms)
//   Update on sxch -> Index Scan using sxch_pkey (billcode = $3),
//     Filter: NOT COALESCE(issh, false) AND billtype = 2
//   Index Only Scan using ix_sxch_2_billcode_lines (billcode = $1)
//   Update on zlspinfo -> Index Scan using ux_zlspinfo_spcode
//     (lower(spcode COLLATE "C") = lower($3 COLLATE "C"))
// The program's own audit prepares its product update once per bill too;
// prepared for every line, each preparation was a round trip to the server.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#ifdef VANTREL_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <functional>
#include <stdexcept>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "benchsets.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "documents/billservice.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

constexpr int BillLines = 50;
const QString Operator = QStringLiteral("管理员");

// Stores an unaudited 50-line stock-in bill on the first 50 products.
QString saveBill(QSqlDatabase db)
{
    BillDocument doc(BillKind::StockIn);
    doc.header.date = QDate(2026, 12, 31);
    doc.header.handler = QStringLiteral("王五");
    doc.header.inOutType = QStringLiteral("采购入库");
    doc.header.unitCode = QStringLiteral("K00001");
    doc.header.unitName = QStringLiteral("东方贸易");
    QSqlQuery products = Sql::exec(db, QStringLiteral("SELECT SpCode, SpName FROM ZlSpInfo ORDER BY SpCode LIMIT ?"),
                                   {BillLines});
    while (products.next()) {
        BillLine line;
        line.sh = doc.nextLineNumber();
        line.spCode = products.value(0).toString();
        line.spName = products.value(1).toString();
        line.qty = Money::parse(QStringLiteral("3.5"));
        line.price = Money::parse(QStringLiteral("12.3456"));
        doc.lines.append(line);
    }
    BillService service(db, BillKind::StockIn, Operator);
    const BillResult r = service.saveNew(doc);
    if (!r.ok())
        throw DbError(r.message);
    return r.billCode;
}

// A run's timed step and the untimed step that undoes it; the nanoseconds
// of the timed one.
template<typename Step>
qint64 timedThenUndone(benchmark::State &state, bool auditTimed, Step audit, Step unaudit)
{
    QElapsedTimer timer;
    timer.start();
    auditTimed ? audit() : unaudit();
    const qint64 nanos = timer.nsecsElapsed();
    state.PauseTiming();
    auditTimed ? unaudit() : audit();
    state.ResumeTiming();
    return nanos;
}

// The program: the bill service the bill windows and lists call.
void programCase(benchmark::State &state, QSqlDatabase db, const QString &key, bool auditTimed)
{
    const QString billCode = saveBill(db);
    BillService service(db, BillKind::StockIn, Operator);
    const auto check = [](const BillResult &r) {
        if (!r.ok())
            throw DbError(r.message);
    };
    if (!auditTimed)
        check(service.audit(billCode));
    BenchSets::measureOwnTime(state, key, Side::Program, [&] {
        return timedThenUndone(state, auditTimed, std::function<void()>([&] { check(service.audit(billCode)); }),
                               std::function<void()>([&] { check(service.unaudit(billCode)); }));
    });
    if (!auditTimed)
        check(service.unaudit(billCode));
    check(service.remove(billCode));
}

// The bare audit through sqlite3: 'sign' 1 audits, -1 un-audits.
struct BareSqliteAudit
{
    explicit BareSqliteAudit(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
        sqlite3_busy_timeout(db, 5000);
        header = prepare("UPDATE SXCH SET IsSH = ?1, SHMan = ?2 WHERE BillCode = ?3 AND BillType = 2 "
                         "AND COALESCE(IsSH, 0) = ?4");
        lines = prepare("SELECT SpCode, SpQty, SpMoney FROM SXCH_2 WHERE BillCode = ?1 ORDER BY SH");
        product = prepare("UPDATE ZlSpInfo SET SpCount = ROUND(COALESCE(SpCount, 0) + ?1, 4), "
                          "SpCosPrice = ROUND(COALESCE(SpCosPrice, 0) + ?2, 4), "
                          "SpCosQty = ROUND(COALESCE(SpCosQty, 0) + ?1, 4) WHERE SpCode = ?3 COLLATE NOCASE");
    }
    ~BareSqliteAudit()
    {
        for (sqlite3_stmt *s : {header, lines, product})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    [[noreturn]] void fail() { throw std::runtime_error(sqlite3_errmsg(db)); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail();
        return stmt;
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    void run(const QByteArray &billCode, int sign)
    {
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(header, 1, sign > 0 ? 1 : 0);
        sqlite3_bind_text(header, 2, "管理员", -1, SQLITE_STATIC);
        sqlite3_bind_text(header, 3, billCode.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(header, 4, sign > 0 ? 0 : 1);
        if (sqlite3_step(header) != SQLITE_DONE || sqlite3_changes(db) != 1)
            fail();
        sqlite3_reset(header);
        sqlite3_bind_text(lines, 1, billCode.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(lines) == SQLITE_ROW) {
            sqlite3_bind_double(product, 1, sign * sqlite3_column_double(lines, 1));
            sqlite3_bind_double(product, 2, sign * sqlite3_column_double(lines, 2));
            sqlite3_bind_text(product, 3, reinterpret_cast<const char *>(sqlite3_column_text(lines, 0)), -1,
                              SQLITE_TRANSIENT);
            if (sqlite3_step(product) != SQLITE_DONE)
                fail();
            sqlite3_reset(product);
        }
        sqlite3_reset(lines);
        exec("COMMIT");
    }

    sqlite3 *db = nullptr;
    sqlite3_stmt *header = nullptr;
    sqlite3_stmt *lines = nullptr;
    sqlite3_stmt *product = nullptr;
};

QString caseKey(bool auditTimed, const char *backend, Size size)
{
    return QStringLiteral("%1/%2/%3")
        .arg(auditTimed ? QStringLiteral("audit") : QStringLiteral("unaudit"), QLatin1String(backend),
             BenchSets::sizeName(size));
}

void registerSqlite(const QString &name, bool auditTimed)
{
    BenchSets::registerSized(name + QStringLiteral("Bare_SQLite"), [auditTimed](benchmark::State &state, Size size) {
        BenchSets::guarded(state, [&] {
        QTemporaryDir dir;
        const QString file = BenchSets::sqliteCopy(size, dir.path());
        QString billCode;
        {
            QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), file);
            billCode = saveBill(db);
        }
        Connections::remove(QStringLiteral("bench"));
        BareSqliteAudit bare(file);
        const QByteArray code = billCode.toUtf8();
        if (!auditTimed)
            bare.run(code, 1);
        BenchSets::measureOwnTime(state, caseKey(auditTimed, "sqlite", size), Side::Bare, [&] {
            return timedThenUndone(state, auditTimed, std::function<void()>([&] { bare.run(code, 1); }),
                                   std::function<void()>([&] { bare.run(code, -1); }));
        });
        });
    });
    BenchSets::registerSized(name + QStringLiteral("_SQLite"), [auditTimed](benchmark::State &state, Size size) {
        QTemporaryDir dir;
        BenchSets::guarded(state, [&] {
            QSqlDatabase db = Connections::openSqlite(QStringLiteral("bench"), BenchSets::sqliteCopy(size, dir.path()));
            programCase(state, db, caseKey(auditTimed, "sqlite", size), auditTimed);
        });
        Connections::remove(QStringLiteral("bench"));
    });
}

#ifdef VANTREL_BENCH_LIBPQ
// The bare audit through libpq, statements prepared once.
struct BarePostgresAudit
{
    explicit BarePostgresAudit(const QString &database)
    {
        const Connections::ServerLogin login = BenchSets::pgLogin();
        const QByteArray info = QStringLiteral("host='%1' port=%2 user='%3' dbname='%4'")
                                    .arg(login.host)
                                    .arg(login.port)
                                    .arg(login.user, database)
                                    .toUtf8();
        conn = PQconnectdb(info.constData());
        if (PQstatus(conn) != CONNECTION_OK)
            fail(nullptr);
        prepare("header", "UPDATE SXCH SET IsSH = $1, SHMan = $2 WHERE BillCode = $3 AND BillType = 2 "
                          "AND COALESCE(IsSH, FALSE) = $4");
        prepare("lines", "SELECT SpCode, SpQty, SpMoney FROM SXCH_2 WHERE BillCode = $1 ORDER BY SH");
        prepare("product", "UPDATE ZlSpInfo SET SpCount = ROUND(COALESCE(SpCount, 0) + $1, 4), "
                           "SpCosPrice = ROUND(COALESCE(SpCosPrice, 0) + $2, 4), "
                           "SpCosQty = ROUND(COALESCE(SpCosQty, 0) + $1, 4) WHERE lower(SpCode COLLATE \"C\") = lower($3 COLLATE \"C\")");
    }
    ~BarePostgresAudit() { PQfinish(conn); }
    [[noreturn]] void fail(PGresult *res)
    {
        const std::string message = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
        PQclear(res);
        throw std::runtime_error(message);
    }
    void prepare(const char *name, const char *sql)
    {
        PGresult *res = PQprepare(conn, name, sql, 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            fail(res);
        PQclear(res);
    }
    PGresult *execPrepared(const char *name, const QList<QByteArray> &values, ExecStatusType expected)
    {
        QList<const char *> params;
        for (const QByteArray &v : values)
            params.append(v.constData());
        PGresult *res = PQexecPrepared(conn, name, int(params.size()), params.constData(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != expected)
            fail(res);
        return res;
    }
    void command(const char *sql)
    {
        PGresult *res = PQexec(conn, sql);
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            fail(res);
        PQclear(res);
    }
    void run(const QByteArray &billCode, int sign)
    {
        command("BEGIN");
        const QByteArray audit = sign > 0 ? "true" : "false";
        const QByteArray from = sign > 0 ? "false" : "true";
        PGresult *res = execPrepared("header", {audit, "管理员", billCode, from}, PGRES_COMMAND_OK);
        const bool switched = QByteArray(PQcmdTuples(res)) == "1";
        PQclear(res);
        if (!switched)
            throw std::runtime_error("bill not in the expected state");
        PGresult *lines = execPrepared("lines", {billCode}, PGRES_TUPLES_OK);
        const QByteArray minus = sign > 0 ? QByteArray() : QByteArray("-");
        for (int r = 0; r < PQntuples(lines); ++r) {
            PQclear(execPrepared("product",
                                 {minus + PQgetvalue(lines, r, 1), minus + PQgetvalue(lines, r, 2), PQgetvalue(lines, r, 0)},
                                 PGRES_COMMAND_OK));
        }
        PQclear(lines);
        command("COMMIT");
    }

    PGconn *conn = nullptr;
};

void registerPostgres(const QString &name, bool auditTimed)
{
    BenchSets::registerSized(name + QStringLiteral("Bare_PostgreSQL"), [auditTimed](benchmark::State &state, Size size) {
        if (!BenchSets::pgWritableReady(state, size))
            return;
        BenchSets::guarded(state, [&] {
        QString billCode;
        {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgWritableDatabase(size));
            billCode = saveBill(db);
        }
        Connections::remove(QStringLiteral("bench-pg"));
        const QByteArray code = billCode.toUtf8();
        {
            BarePostgresAudit bare(BenchSets::pgWritableDatabase(size));
            if (!auditTimed)
                bare.run(code, 1);
            BenchSets::measureOwnTime(state, caseKey(auditTimed, "pg", size), Side::Bare, [&] {
                return timedThenUndone(state, auditTimed, std::function<void()>([&] { bare.run(code, 1); }),
                                       std::function<void()>([&] { bare.run(code, -1); }));
            });
            if (!auditTimed)
                bare.run(code, -1);
        }
        {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgWritableDatabase(size));
            BillService(db, BillKind::StockIn, Operator).remove(billCode);
        }
        Connections::remove(QStringLiteral("bench-pg"));
        });
    });
    BenchSets::registerSized(name + QStringLiteral("_PostgreSQL"), [auditTimed](benchmark::State &state, Size size) {
        if (!BenchSets::pgWritableReady(state, size))
            return;
        BenchSets::guarded(state, [&] {
            QSqlDatabase db = Connections::openPostgres(QStringLiteral("bench-pg"), BenchSets::pgLogin(),
                                                        BenchSets::pgWritableDatabase(size));
            programCase(state, db, caseKey(auditTimed, "pg", size), auditTimed);
        });
        Connections::remove(QStringLiteral("bench-pg"));
    });
}
#endif

void registerCases(const QString &name, bool auditTimed)
{
    registerSqlite(name, auditTimed);
#ifdef VANTREL_BENCH_LIBPQ
    if (BenchSets::postgresWanted())
        registerPostgres(name, auditTimed);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerCases(QStringLiteral("Audit50"), true);
    registerCases(QStringLiteral("Unaudit50"), false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
