#include "benchsets.h"

#include <stdexcept>

#include <sqlite3.h>
#ifdef VANTREL_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include "data/dberror.h"

namespace BenchSets {

namespace {

QString benchDir()
{
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR", QStringLiteral("/tmp/vantrel-bench"));
    QDir().mkpath(dir);
    return dir;
}

AccountSetGenerator::Options optionsFor(Size size)
{
    AccountSetGenerator::Options options;
    options.counts = AccountSetGenerator::countsFor(size);
    return options;
}

QHash<QString, double> &bareMeans()
{
    static QHash<QString, double> means;
    return means;
}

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
    const int port = qEnvironmentVariableIntValue("PGPORT");
    login.port = port ? port : 5432;
    login.user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    login.password = qEnvironmentVariable("PGPASSWORD");
    return login;
}

QString pgDatabase(Size size)
{
    return QStringLiteral("vantrel_bench_%1").arg(sizeName(size));
}

bool pgReady(benchmark::State &state, Size size)
{
    static QHash<int, QString> outcome; // empty: ready
    auto it = outcome.find(int(size));
    if (it == outcome.end()) {
        QString error;
        if (!postgresWanted()) {
            error = QStringLiteral("PGHOST not set");
        } else {
            try {
                AccountSetGenerator::writePostgres(pgLogin(), pgDatabase(size), QStringLiteral(VANTREL_BENCH_SQL_DIR),
                                                   optionsFor(size));
            } catch (const DbError &e) {
                // Kept from an earlier run, or no server.
                if (!e.message().contains(QStringLiteral("exists already")))
                    error = e.message();
            }
        }
        it = outcome.insert(int(size), error);
    }
    if (!it->isEmpty())
        state.SkipWithError(qPrintable(*it));
    return it->isEmpty();
}

BareSqlite::BareSqlite(const QString &file)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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

int BareSqlite::run(const QString &sql, const QVariantList &values)
{
    auto *handle = static_cast<sqlite3 *>(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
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

#ifdef VANTREL_BENCH_LIBPQ
BarePostgres::BarePostgres(const QString &database)
{
    const Connections::ServerLogin login = pgLogin();
    const QByteArray info = QStringLiteral("host='%1' port=%2 user='%3' dbname='%4'")
                                .arg(login.host)
                                .arg(login.port)
                                .arg(login.user, database)
                                .toUtf8();
    PGconn *handle = PQconnectdb(info.constData());
    if (PQstatus(handle) != CONNECTION_OK) {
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

int BarePostgres::run(const QString &sql, const QVariantList &values)
{
    QString text;
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            text += QStringLiteral("$%1").arg(++n);
        else
            text += c;
    }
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

void registerSized(const QString &name, const std::function<void(benchmark::State &, Size)> &fn)
{
    for (const Size size : sizes()) {
        const std::string full = (name + QLatin1Char('/') + sizeName(size)).toStdString();
        benchmark::RegisterBenchmark(full.c_str(),
                                     [fn, size](benchmark::State &state) { fn(state, size); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

void measure(benchmark::State &state, const QString &key, Side side, const std::function<int()> &body)
{
    qint64 nanos = 0;
    qint64 runs = 0;
    try {
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            const int rows = body();
            nanos += timer.nsecsElapsed();
            ++runs;
            state.counters["rows"] = rows;
        }
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    if (runs == 0)
        return;
    const double mean = double(nanos) / double(runs);
    if (side == Side::Bare) {
        bareMeans().insert(key, mean);
    } else if (bareMeans().contains(key)) {
        state.counters["x_bare"] = mean / bareMeans().value(key);
    }
}

} // namespace BenchSets

namespace BenchSets {

QString sqliteCopy(Size size, const QString &dir)
{
    const QString copy = QDir(dir).filePath(sizeName(size) + QStringLiteral("-copy.db"));
    QFile::remove(copy);
    if (!QFile::copy(sqliteFile(size), copy))
        throw std::runtime_error("cannot copy the SQLite set");
    // The cached sets may be read-only files.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

QString pgWritableDatabase(Size size)
{
    return qEnvironmentVariable("VANTREL_BENCH_PG_WRITABLE", QStringLiteral("vantrel_bench_w")) + QLatin1Char('_')
           + sizeName(size);
}

bool pgWritableReady(benchmark::State &state, Size size)
{
    static QHash<int, QString> outcome; // empty: ready
    auto it = outcome.find(int(size));
    if (it == outcome.end()) {
        QString error;
        if (!postgresWanted()) {
            error = QStringLiteral("PGHOST not set");
        } else {
            try {
                AccountSetGenerator::writePostgres(pgLogin(), pgWritableDatabase(size),
                                                   QStringLiteral(VANTREL_BENCH_SQL_DIR), optionsFor(size));
            } catch (const DbError &e) {
                if (!e.message().contains(QStringLiteral("exists already")))
                    error = e.message();
            }
        }
        it = outcome.insert(int(size), error);
    }
    if (!it->isEmpty())
        state.SkipWithError(qPrintable(*it));
    return it->isEmpty();
}

void measureOwnTime(benchmark::State &state, const QString &key, Side side, const std::function<qint64()> &body)
{
    qint64 nanos = 0;
    qint64 runs = 0;
    try {
        for (auto _ : state) {
            nanos += body();
            ++runs;
        }
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    if (runs == 0)
        return;
    const double mean = double(nanos) / double(runs);
    state.counters["timed_ms"] = mean / 1e6;
    if (side == Side::Bare)
        bareMeans().insert(key, mean);
    else if (bareMeans().contains(key))
        state.counters["x_bare"] = mean / bareMeans().value(key);
}

} // namespace BenchSets
