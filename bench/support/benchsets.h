#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include <QList>
#include <QString>
#include <QVariantList>

#include "accountsetgenerator.h"
#include "data/connection.h"

// The generated account sets the benchmarks run on, and the bare side of
// each comparison: the statement run through the engine's own C API on the
// same file or database, every row stepped through as a caller would.
//
// SQLite sets are generated once into $VANTREL_BENCH_DIR (default
// /tmp/vantrel-bench) as <size>-1.db. PostgreSQL runs when PGHOST names a
// server; the databases vantrel_bench_<size> ($VANTREL_BENCH_PG_PREFIX
// replaces "vantrel_bench_") are generated there once and kept. $VANTREL_BENCH_SIZES ("small,medium,large" by default) picks the
// sizes a run registers.
namespace BenchSets {

using Size = AccountSetGenerator::Size;

QList<Size> sizes();
QString sizeName(Size size);

// The set's file, generated on first use.
QString sqliteFile(Size size);

bool postgresWanted();
Connections::ServerLogin pgLogin();
QString pgDatabase(Size size);
// Generates the set on the server on first use; empty when it is ready,
// else why not (no server, generating failed).
QString pgPrepare(Size size);
// pgPrepare(), the reason ending 'state' when the set is not ready.
bool pgReady(benchmark::State &state, Size size);

// One run of 'sql' with its "?" values bound, every row stepped through;
// the number of rows. The connection keeps the engine's default page cache
// and memory map, as the program's connections do. Dates bind as ISO text, as the Qt drivers send them.
// Throws std::runtime_error with the engine's message.
struct BareSqlite
{
    // Read-only unless a writing case asks.
    explicit BareSqlite(const QString &file, bool writable = false);
    ~BareSqlite();
    int run(const QString &sql, const QVariantList &values);
    // The first column of the first row (null when there is none).
    QVariant value(const QString &sql);
    void *db = nullptr;
};

struct BarePostgres
{
    explicit BarePostgres(const QString &database);
    ~BarePostgres();
    // "?" placeholders become $1, $2, ...
    int run(const QString &sql, const QVariantList &values);
    void *conn = nullptr;
};

// The resident memory of this process now, and its peak, in KiB. The peak
// is this process image's: not getrusage's ru_maxrss, into which Linux
// carries the parent's high-water mark across fork and exec, so a child of
// a large benchmark process would report the parent's peak.
qint64 residentKiB();
qint64 peakKiB();

// Registers 'fn' as "<name>/<size>" for every chosen size, in milliseconds
// of real time; with 'iterations', that many runs per repetition (for cases
// whose untimed preparation of each run costs far more than the run).
void registerSized(const QString &name, const std::function<void(benchmark::State &, Size)> &fn, int iterations = 0);

// Runs 'body' once per iteration (it returns the rows it read: counter
// "rows"). A bare case keeps its mean time (over all its repetitions) under
// 'key'; the program's case of the same key, registered after it, reports its
// mean over the bare one as the counter "x_bare". Each case is labelled
// "bare <key>" or "program <key>", which pairs them in the JSON results. An
// exception ends the case with its message.
enum class Side { Bare, Program };
void measure(benchmark::State &state, const QString &key, Side side, const std::function<int()> &body);
// The label alone, for a case that times itself.
void labelSide(benchmark::State &state, const QString &key, Side side);

// --- cases with a bare and a program side on every size and back end ---

enum class Engine { SQLite, PostgreSQL };
// SQLite always; PostgreSQL when postgresWanted().
QList<Engine> engines();
QString engineName(Engine engine); // "SQLite", "PostgreSQL"
// The key that pairs a case's program and bare sides ("<name>/<engine>/<size>").
QString caseKey(const QString &name, Engine engine, Size size);
// Opens the set of 'size' on 'engine' as the connection 'name'.
void openSet(const QString &name, Engine engine, Size size);

// A hand-written statement and its "?" values.
struct Statement
{
    QString sql;
    QVariantList values;
};

// The bare side of a case: the best statement for the same result on that
// engine, run through its C API.
using BareFn = std::function<Statement(Engine, Size)>;
// The program's side: prepared once on the open connection (its name, as
// Tdm::useConnection takes it), then the returned body runs per iteration
// and answers the rows it read.
using ProgramFn = std::function<std::function<int()>(const QString &connection, Engine, Size)>;

// Registers "<name>Bare_<engine>/<size>" and after it "<name>_<engine>/<size>"
// (with x_bare) for every engine and size.
void registerCase(const QString &name, const BareFn &bare, const ProgramFn &program);
// A further program side of the case 'name' ("<name><variant>_<engine>/<size>"),
// compared with the same bare run; register it after the case.
void registerVariant(const QString &name, const QString &variant, const ProgramFn &program);

} // namespace BenchSets

namespace BenchSets {

// A set of 'size' generated on the server under 'database' on first use and
// kept, for cases that write (the shared sets are only read). False (with
// the reason on 'state') as pgReady.
bool pgReadyAs(benchmark::State &state, Size size, const QString &database);

// measure() with 'reset' run before each iteration outside the time: for
// cases that write and must start each run from the same state.
void measureWithReset(benchmark::State &state, const QString &key, Side side, const std::function<void()> &reset,
                      const std::function<int()> &body);

} // namespace BenchSets

namespace BenchSets {

// Writing benchmarks work on sets of their own: a copy of the SQLite set in
// 'dir', and on PostgreSQL the databases <prefix>_<size> (prefix from
// $VANTREL_BENCH_PG_WRITABLE, "vantrel_bench_w" by default), generated on
// first use like the read-only ones and changed by the runs.
QString sqliteCopy(Size size, const QString &dir);
QString pgWritableDatabase(Size size);
bool pgWritableReady(benchmark::State &state, Size size);

// As measure(), for a body that times only its own part of each run (a
// write, then the untimed step that undoes it, paused on 'state'): 'body'
// returns the nanoseconds of its timed part.
void measureOwnTime(benchmark::State &state, const QString &key, Side side, const std::function<qint64()> &body);

// Runs 'fn', ending the case with the message of what it throws (DbError,
// std::exception).
void guarded(benchmark::State &state, const std::function<void()> &fn);

} // namespace BenchSets
