/*
 * Prepares generated account sets for the benchmarks and times a bare driver call against the
 * program's own path over the same data. A case is registered per engine and size, bare side
 * first; when it runs, its set is generated or reused, a connection is opened and the body is
 * timed through runTimed. The bare side's totals stay in a process-wide table under the case key,
 * and the program side divides its mean by theirs, so the bare case has to run earlier in the same
 * process. Failures end up as skipped cases, not as a stopped run.
 */
#include "benchsets.h"

#include <stdexcept>

#include <sqlite3.h>
#ifdef VANTREL_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include "data/dberror.h"

namespace BenchSets {

namespace {

// Creates the folder on each call, so callers can write into it at once. Sets kept here are found
// again by later runs.
QString benchDir()
{
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR", QStringLiteral("/tmp/vantrel-bench"));
    QDir().mkpath(dir);
    return dir;
}

// Only the counts depend on the size; seed and last day keep their defaults, so a set generated
// again has the same rows.
AccountSetGenerator::Options optionsFor(Size size)
{
    AccountSetGenerator::Options options;
    options.counts = AccountSetGenerator::countsFor(size);
    return options;
}

// Every bare run of a key (all repetitions): total time and runs.
struct BareTotal
{
    double nanos = 0;
    qint64 runs = 0;
};

// A function-local static, built on first use and kept for the life of the process; this is how
// figures pass from a bare benchmark to the program benchmark that runs later.
QHash<QString, BareTotal> &bareTotals()
{
    static QHash<QString, BareTotal> totals;
    return totals;
}

// Keeps a bare side's runs, or sets the program side's x_bare against the
// bare mean over all its repetitions.
void record(benchmark::State &state, const QString &key, Side side, qint64 nanos, qint64 runs)
{
    // Without a finished run there is no mean, and the division below would be by zero.
    if (runs == 0)
        return;
    labelSide(state, key, side);
    if (side == Side::Bare) {
        // operator[] inserts a zeroed entry for a new key, and repetitions add to it. Two bare
        // repetitions of 10 runs in 20 ms and 10 runs in 40 ms give a mean of 3 ms.
        BareTotal &total = bareTotals()[key];
        total.nanos += double(nanos);
        total.runs += runs;
    } else if (bareTotals().contains(key)) {
        // With a bare mean of 3 ms, a program side that took 75 ms over 10 runs gets 7.5 / 3 =
        // 2.5. If no bare case ran, for instance because a filter left it out, the counter is
        // simply absent.
        const BareTotal &total = bareTotals()[key];
        state.counters["x_bare"] = (double(nanos) / double(runs)) / (total.nanos / double(total.runs));
    }
}

// Runs 'iteration' (which returns the nanoseconds it timed) for every run of
// the state and records the mean, or -1 when the case was skipped on an error.
double runTimed(benchmark::State &state, const QString &key, Side side, const std::function<qint64()> &iteration)
{
    qint64 nanos = 0;
    qint64 runs = 0;
    try {
        // The loop over the state decides how many iterations are made; the nanoseconds summed
        // here are the body's own figure, kept apart from the library's clock.
        for (auto _ : state) {
            nanos += iteration();
            ++runs;
        }
    } catch (const DbError &e) {
        // Leaving through here bypasses record, so a case that failed halfway adds nothing to the
        // bare totals.
        state.SkipWithError(qPrintable(e.message()));
        return -1;
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return -1;
    }
    record(state, key, side, nanos, runs);
    return runs > 0 ? double(nanos) / double(runs) : -1;
}

// Generates the set of 'size' as 'database' once per run (kept from an
// earlier run when it exists); empty when ready, else the reason.
QString pgPrepareAs(Size size, const QString &database)
{
    // Failures are remembered as well as successes, so an unreachable server is tried once per
    // database name and later cases skip at once with the same reason. The key is the name alone:
    // a name must stand for one size.
    static QHash<QString, QString> outcome;
    auto it = outcome.find(database);
    if (it == outcome.end()) {
        QString error;
        if (!postgresWanted()) {
            error = QStringLiteral("PGHOST not set");
        } else {
            try {
                // Called without 'replace', so an existing database is refused instead of dropped;
                // that refusal is what the handler below recognises, by its message text, as a set
                // ready for use. Rewording that message in the generator would make kept databases
                // count as errors.
                AccountSetGenerator::writePostgres(pgLogin(), database, QStringLiteral(VANTREL_BENCH_SQL_DIR),
                                                   optionsFor(size));
            } catch (const DbError &e) {
                // Kept from an earlier run, or no server.
                if (!e.message().contains(QStringLiteral("exists already")))
                    error = e.message();
            }
        }
        it = outcome.insert(database, error);
    }
    return *it;
}

// Tells which values BareSqlite::run binds as 64-bit integers. Double is listed too, but run tests
// for it earlier and binds it as a floating-point value; types not listed, such as dates, are
// bound as text.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

// Names that parseSize rejects are dropped without a message: "small, huge" yields Small alone.
// The default applies when the variable is unset; set but empty, it gives an empty list and
// registerSized registers nothing.
QList<Size> sizes()
{
    const QString text = qEnvironmentVariable("VANTREL_BENCH_SIZES", QStringLiteral("small,medium,large"));
    QList<Size> result;
    for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Size size;
        if (AccountSetGenerator::parseSize(name.trimmed(), &size))
            result.append(size);
    }
    return result;
}

QString sizeName(Size size)
{
    switch (size) {
    case Size::Small:
        return QStringLiteral("small");
    case Size::Medium:
        return QStringLiteral("medium");
    case Size::Large:
        return QStringLiteral("large");
    }
    return {};
}

// Generates the file on first need and remembers its path for the process. An existing file is
// taken as it is, without a look at its contents, so after a change to the generator or the schema
// the old files must be deleted by hand. May throw DbError from the generator.
QString sqliteFile(Size size)
{
    static QHash<int, QString> files;
    auto it = files.find(int(size));
    if (it != files.end())
        return *it;
    const QString file = benchDir() + QStringLiteral("/%1-1.db").arg(sizeName(size));
    if (!QFileInfo::exists(file))
        AccountSetGenerator::writeSqlite(file, QStringLiteral(VANTREL_BENCH_TEMPLATE), optionsFor(size));
    files.insert(int(size), file);
    return file;
}

// Needs both a build with libpq and a non-empty PGHOST. engines() asks this, so without them no
// PostgreSQL cases are registered.
bool postgresWanted()
{
#ifdef VANTREL_BENCH_LIBPQ
    return !qEnvironmentVariableIsEmpty("PGHOST");
#else
    return false;
#endif
}

Connections::ServerLogin pgLogin()
{
    Connections::ServerLogin login;
    login.host = qEnvironmentVariable("PGHOST");
    // Yields 0 when PGPORT is unset or not a number, and 0 then becomes the usual port 5432.
    const int port = qEnvironmentVariableIntValue("PGPORT");
    login.port = port ? port : 5432;
    login.user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    login.password = qEnvironmentVariable("PGPASSWORD");
    return login;
}

QString pgDatabase(Size size)
{
    return qEnvironmentVariable("VANTREL_BENCH_PG_PREFIX", QStringLiteral("vantrel_bench_")) + sizeName(size);
}

QString pgPrepare(Size size)
{
    return pgPrepareAs(size, pgDatabase(size));
}

// Skips the case itself when the set can't be had; the caller only has to return on false.
// PostgreSQL cases call this before opening a connection, since openSet does not create the
// database.
bool pgReady(benchmark::State &state, Size size)
{
    const QString error = pgPrepare(size);
    if (!error.isEmpty())
        state.SkipWithError(qPrintable(error));
    return error.isEmpty();
}

BareSqlite::BareSqlite(const QString &file, bool writable)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &handle, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        // The message belongs to the handle, which SQLite hands out even when opening fails. It is
        // copied first, then the handle is closed, because the destructor does not run for a
        // constructor that throws.
        const std::string message = sqlite3_errmsg(handle);
        sqlite3_close(handle);
        throw std::runtime_error(message);
    }
    db = handle;
}

BareSqlite::~BareSqlite()
{
    sqlite3_close(static_cast<sqlite3 *>(db));
}

// Prepares, binds, steps through the whole result and finalizes on each call, so a timed run
// includes the compilation of the statement. Returns the number of rows; a statement that yields
// none returns 0. Throws std::runtime_error when preparing or stepping fails.
int BareSqlite::run(const QString &sql, const QVariantList &values)
{
    auto *handle = static_cast<sqlite3 *>(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // Null is tested first because a QVariant can have a type and still be null; a null
        // integer would otherwise be bound as 0. SQLite numbers its parameters from 1, hence i +
        // 1.
        if (v.isNull())
            sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (isNumber(v))
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else
            sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Every column in its stored type, as the Qt driver reads it.
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                // DoNotOptimize counts as a use of the value, so the compiler can't drop the
                // column reads whose cost is to be measured.
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            }
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(handle));
    return rows;
}

// Returns the first column of the first row as a string, whatever its stored type, so a count of
// 42 comes back as "42". No row and a NULL both give an invalid QVariant. The text is copied into
// the result before the statement that owns it is finalized.
QVariant BareSqlite::value(const QString &sql)
{
    auto *handle = static_cast<sqlite3 *>(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
    QVariant result;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return result;
}

#ifdef VANTREL_BENCH_LIBPQ
BarePostgres::BarePostgres(const QString &database)
{
    const Connections::ServerLogin login = pgLogin();
    // The password is left out of the string: libpq reads PGPASSWORD itself, the same variable
    // pgLogin uses. User and database go in through one two-argument call, so a percent sign in
    // the user name is not taken for a placeholder.
    const QByteArray info = QStringLiteral("host='%1' port=%2 user='%3' dbname='%4'")
                                .arg(login.host)
                                .arg(login.port)
                                .arg(login.user, database)
                                .toUtf8();
    PGconn *handle = PQconnectdb(info.constData());
    if (PQstatus(handle) != CONNECTION_OK) {
        // PQconnectdb returns an object for a failed connection too; it holds the message and must
        // still be released with PQfinish.
        const std::string message = PQerrorMessage(handle);
        PQfinish(handle);
        throw std::runtime_error(message);
    }
    conn = handle;
}

BarePostgres::~BarePostgres()
{
    PQfinish(static_cast<PGconn *>(conn));
}

// Sends the statement with all values as text and reads each field of the result, so the work
// resembles the SQLite side. Accepts statements that return rows, even zero of them; one without a
// result set ends in another status and is thrown as an error.
int BarePostgres::run(const QString &sql, const QVariantList &values)
{
    // The shared SQL uses '?' while PostgreSQL wants numbered parameters: "a = ? AND b = ?"
    // becomes "a = $1 AND b = $2". Each question mark is replaced, also inside a quoted literal,
    // so the SQL may use it for parameters only.
    QString text;
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            text += QStringLiteral("$%1").arg(++n);
        else
            text += c;
    }
    // 'bytes' owns the texts that 'params' points into and must outlive the query. Growing the
    // list moves the QByteArray objects but not their character data, so earlier pointers stay
    // valid. A null pointer stands for SQL NULL; an empty string remains an empty string.
    QList<QByteArray> bytes;
    QList<const char *> params;
    for (const QVariant &v : values) {
        bytes.append(v.isNull() ? QByteArray() : v.toString().toUtf8());
        params.append(v.isNull() ? nullptr : bytes.last().constData());
    }
    PGresult *res = PQexecParams(static_cast<PGconn *>(conn), text.toUtf8().constData(), int(params.size()), nullptr,
                                 params.constData(), nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        const std::string message = PQresultErrorMessage(res);
        PQclear(res);
        throw std::runtime_error(message);
    }
    const int rows = PQntuples(res);
    const int columns = PQnfields(res);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(PQgetvalue(res, r, c));
    PQclear(res);
    return rows;
}
#else
BarePostgres::BarePostgres(const QString &)
{
    throw std::runtime_error("built without libpq");
}
BarePostgres::~BarePostgres() = default;
int BarePostgres::run(const QString &, const QVariantList &)
{
    return 0;
}
#endif

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the match cover the full field name. A line "VmRSS:   51200 kB" is cut to
    // "51200 kB" and gives 51200; an unreadable file or an absent field gives 0.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

qint64 residentKiB()
{
    return statusKiB("VmRSS");
}

// The high-water mark of the whole process so far. It does not fall when memory is released, so a
// case measured after a larger one in the same process still shows the larger peak.
qint64 peakKiB()
{
    return statusKiB("VmHWM");
}

void registerSized(const QString &name, const std::function<void(benchmark::State &, Size)> &fn, int iterations)
{
    for (const Size size : sizes()) {
        const std::string full = (name + QLatin1Char('/') + sizeName(size)).toStdString();
        // 'fn' and 'size' are captured by value because the benchmark runs long after this loop
        // has ended. Wall-clock time is used since the work of a database server does not show up
        // in this process's CPU time.
        benchmark::internal::Benchmark *b =
            benchmark::RegisterBenchmark(full.c_str(), [fn, size](benchmark::State &state) { fn(state, size); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        // Zero or less leaves the number of iterations to the library.
        if (iterations > 0)
            b->Iterations(iterations);
    }
}

void labelSide(benchmark::State &state, const QString &key, Side side)
{
    state.SetLabel(((side == Side::Bare ? QStringLiteral("bare ") : QStringLiteral("program ")) + key).toStdString());
}

void measure(benchmark::State &state, const QString &key, Side side, const std::function<int()> &body)
{
    measureWithReset(state, key, side, {}, body);
}

QList<Engine> engines()
{
    QList<Engine> result{Engine::SQLite};
    if (postgresWanted())
        result.append(Engine::PostgreSQL);
    return result;
}

QString engineName(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// Both sides of a case must build the same key, such as "name/SQLite/small", or record finds no
// bare mean to compare with.
QString caseKey(const QString &name, Engine engine, Size size)
{
    return name + u'/' + engineName(engine) + u'/' + sizeName(size);
}

void openSet(const QString &name, Engine engine, Size size)
{
    if (engine == Engine::SQLite)
        Connections::openSqlite(name, sqliteFile(size));
    else
        Connections::openPostgres(name, pgLogin(), pgDatabase(size));
}

namespace {

void registerProgram(const QString &name, const QString &label, Engine engine, const ProgramFn &program)
{
    registerSized(label + u'_' + engineName(engine), [name, engine, program](benchmark::State &state, Size size) {
        if (engine == Engine::PostgreSQL && !pgReady(state, size))
            return;
        const QString connection = QStringLiteral("bench-program");
        try {
            // Opening happens outside the timed loop, so neither the connection nor the generation
            // of a SQLite set on first use counts in the figures.
            openSet(connection, engine, size);
            // The body (and whatever window or module it holds) goes before
            // the connection does.
            std::function<int()> body = program(connection, engine, size);
            measure(state, caseKey(name, engine, size), Side::Program, body);
        } catch (const DbError &e) {
            state.SkipWithError(qPrintable(e.message()));
        }
        // Reached after a failure as well, so the fixed connection name is free for the next case.
        Connections::remove(connection);
    });
}

} // namespace

void registerCase(const QString &name, const BareFn &bare, const ProgramFn &program)
{
    // The bare benchmark is registered before the program one of the same engine; benchmarks
    // normally run in registration order, which gives the program side its bare mean.
    for (const Engine engine : engines()) {
        registerSized(name + QStringLiteral("Bare_") + engineName(engine),
                      [name, engine, bare](benchmark::State &state, Size size) {
                          if (engine == Engine::PostgreSQL && !pgReady(state, size))
                              return;
                          const Statement s = bare(engine, size);
                          const QString key = caseKey(name, engine, size);
                          try {
                              if (engine == Engine::SQLite) {
                                  // Opened once ahead of the loop, so runs share one connection
                                  // and whatever it has cached.
                                  BareSqlite db(sqliteFile(size));
                                  measure(state, key, Side::Bare, [&] { return db.run(s.sql, s.values); });
                              } else {
                                  BarePostgres db(pgDatabase(size));
                                  measure(state, key, Side::Bare, [&] { return db.run(s.sql, s.values); });
                              }
                          } catch (const std::exception &e) {
                              state.SkipWithError(e.what());
                          }
                      });
        registerProgram(name, name, engine, program);
    }
}

// Adds another program-side benchmark without a bare one. The variant shows in the benchmark's
// name, while the key stays that of 'name', so it is set against the bare mean of the registerCase
// with that name, which should be registered earlier.
void registerVariant(const QString &name, const QString &variant, const ProgramFn &program)
{
    for (const Engine engine : engines())
        registerProgram(name, name + variant, engine, program);
}

} // namespace BenchSets

namespace BenchSets {

bool pgReadyAs(benchmark::State &state, Size size, const QString &database)
{
    const QString error = pgPrepareAs(size, database);
    if (!error.isEmpty())
        state.SkipWithError(qPrintable(error));
    return error.isEmpty();
}

// The reset runs before each iteration, outside both clocks: the library's is paused and the own
// timer starts afterwards. An empty 'reset' avoids the pause and resume, which cost time
// themselves. The "rows" counter keeps the count of the last iteration.
void measureWithReset(benchmark::State &state, const QString &key, Side side, const std::function<void()> &reset,
                      const std::function<int()> &body)
{
    runTimed(state, key, side, [&] {
        if (reset) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        const int rows = body();
        const qint64 nanos = timer.nsecsElapsed();
        state.counters["rows"] = rows;
        return nanos;
    });
}

} // namespace BenchSets

namespace BenchSets {

QString sqliteCopy(Size size, const QString &dir)
{
    const QString copy = QDir(dir).filePath(sizeName(size) + QStringLiteral("-copy.db"));
    // QFile::copy refuses to overwrite, so a copy left by an earlier call goes first; each call
    // thus hands out an unchanged set. The copy must not be open at that moment.
    QFile::remove(copy);
    if (!QFile::copy(sqliteFile(size), copy))
        throw std::runtime_error("cannot copy the SQLite set");
    // The cached sets may be read-only files.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// A database of its own for cases that write, by default "vantrel_bench_w_small" for the small
// size, so the ones from pgDatabase stay as generated. Unlike sqliteCopy it is not renewed:
// changes made by earlier cases or runs remain in it.
QString pgWritableDatabase(Size size)
{
    return qEnvironmentVariable("VANTREL_BENCH_PG_WRITABLE", QStringLiteral("vantrel_bench_w")) + QLatin1Char('_')
           + sizeName(size);
}

bool pgWritableReady(benchmark::State &state, Size size)
{
    return pgReadyAs(state, size, pgWritableDatabase(size));
}

// For bodies that time a part of their work and return its nanoseconds. The library still reports
// the full iteration, so the mean is put in "timed_ms": 2,500,000 ns becomes 2.5. On an error the
// mean is -1 and the counter is left out.
void measureOwnTime(benchmark::State &state, const QString &key, Side side, const std::function<qint64()> &body)
{
    const double mean = runTimed(state, key, side, body);
    if (mean >= 0)
        state.counters["timed_ms"] = mean / 1e6;
}

// Turns exceptions from set-up code outside the timed loop, such as the one sqliteCopy throws,
// into a skipped case; runTimed does the same for what happens inside the loop.
void guarded(benchmark::State &state, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

} // namespace BenchSets
