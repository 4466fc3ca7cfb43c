// Importing a sheet of 10,000 products, measured in its two steps:
//
// - Reading the workbook (Workbook::open + readSheet) on its own. It has no
//   bare side: no reader of the format comes with the engines, and a
//   hand-made minimal unzip and parse would not read what the program must
//   (shared and inline strings, rich text, dates by style). Its figure is
//   time per file; the set plays no part in it.
// - The import step (MasterImport::run on the sheet already read: every row
//   checked, the codes compared with the stored ones, then the rows written
//   in one transaction through one prepared statement) beside the bare
//   inserts of the same rows and columns through the engine's C API, also
//   in one transaction with one prepared statement, on the same set. The
//   sets of each size hold the same table of 2,000 or 20,000 products; the
//   history does not enter.
// - The whole import as the operator waits for it (the workbook read, then
//   the step) beside the same bare inserts: the bare side reads no file, so
//   its ratio is what the program costs over the engine's share alone.
//
// Bare statement (both engines; "?" is $n on PostgreSQL):
//   INSERT INTO ZlSpInfo (SpCode,SpSn,SpName,SpKg,SpClass,SpState,SpDw,SpOutPrice,SpNote,
//                         InputDate,LastModDate,OperMan) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)
// Plans: SQLite's EXPLAIN QUERY PLAN shows nothing for INSERT ... VALUES (a
// write into the table, its key and the SpClass index). PostgreSQL,
// EXPLAIN ANALYZE of one row on the small set:
//   Insert on zlspinfo (cost=0.00..0.01 rows=0 width=0) (actual time=4.929..4.943 rows=0 loops=1)
//     ->  Result (cost=0.00..0.01 rows=1 width=2990) (actual time=0.025..0.026 rows=1 loops=1)
// On PostgreSQL a row per statement pays a round trip per row; a second
// bare form sends 100 rows per statement ($1 ... $1200), as the program
// does, and the program is reported against both.
//
// A third SQLite case, the same inserts through QSqlQuery (one prepared
// statement, bound values, one transaction), is the floor of any program on
// Qt SQL: what the driver's binding adds to the engine's work.
//
// Peak memory of reading a workbook (BM_WorkbookMemory/<case>): a fresh
// child process opens the workbook and reads its sheet as the import
// window does (for the genuine case also imports it into a SQLite set, for
// the preview cases also shows it in the window's grid) and reports its
// peak resident memory, so one case's heap does not carry into the next.
// Beside a genuine import of 100,000 products stand workbooks built to cost
// far more than they weigh: texts packed just inside the limits on
// unpacking, millions of tiny shared strings, and files at each of the
// readers' caps, alone and together. Refused files report what reading them
// cost up to the refusal. An .xls is read through the helper program as the
// import reads it; a second child does the helper's work in its own process
// and reports that peak ("helper_peak_MB").
//
// The SQLite side writes into a copy of the cached set; the PostgreSQL side
// into vantrel_benchw_<size>, generated on first use beside the shared
// read-only sets. Each run starts with the imported rows deleted again.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#ifdef VANTREL_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

#include <cstdio>
#include <stdexcept>

#include <malloc.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include "benchsets.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "masterdata/masterimport.h"
#include "masterdata/workbook.h"
#include "masterdata/xlsprocessworkbook.h"
#include "xlsfixture.h"
#include "xlsxbombs.h"
#include "xlsxfixture.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

constexpr int Rows = 10000;
const QString Operator = QStringLiteral("管理员");
// Not a prefix of the generated codes, so the imported rows can go again.
const QString CodePrefix = QStringLiteral("DR");

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString code(int i)
{
    return CodePrefix + QStringLiteral("%1").arg(i, 5, 10, QChar(u'0'));
}

QString barcode(int i)
{
    return QString::number(6900000000000LL + i);
}

QString productName(int i)
{
    return QStringLiteral("不锈钢保温杯%1号").arg(i);
}

double price(int i)
{
    return 12.5 + i % 100;
}

// A products sheet as an operator fills it in a spreadsheet program.
QString productsWorkbook(int rows, const QString &name)
{
    QList<XlsxFixture::Row> sheetRows{{"货品编码", "条码", "货品名称", "规格型号", "计量单位", "送货单价", "备注"}};
    for (int i = 0; i < rows; ++i)
        sheetRows.append({code(i), 6900000000000.0 + i, productName(i), "500ml", "个", price(i), "常用"});
    const QString p = folder().filePath(name);
    if (!XlsxFixture::write(p, {{"商品", sheetRows}}))
        throw std::runtime_error("cannot write the products workbook");
    return p;
}

const QString &workbookPath()
{
    static const QString path = productsWorkbook(Rows, QStringLiteral("products.xlsx"));
    return path;
}

WorkbookSheet readSheet(const QString &path = workbookPath())
{
    WorkbookSheet sheet;
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    if (!book || !book->readSheet(0, sheet, &error))
        throw std::runtime_error(error.toStdString());
    return sheet;
}

const WorkbookSheet &sheetRead()
{
    static const WorkbookSheet sheet = readSheet();
    return sheet;
}

// The import as the window runs it, with the boxes set to the sheet's
// columns and the set's first class (the class list is filled when the
// window opens, outside the measured time).
int programImport(QSqlDatabase db, const WorkbookSheet &sheet, const QString &classEntry)
{
    MasterImport import(db, ImportTarget::Products);
    const QStringList boxes{"cbbSpCode", "cbbSpSn", "cbbSpName", "cbbSpKg", "cbbSpDw", "cbbSpOutPrice", "cbbSpNote"};
    for (int i = 0; i < boxes.size(); ++i)
        import.setBox(boxes.at(i), sheet.columns.at(i));
    import.setBox("cbbSpClass", classEntry);
    const MasterImport::Outcome out = import.run(sheet, Operator, QDateTime::currentDateTime());
    if (out.status != MasterImport::Status::Written)
        throw std::runtime_error(out.message.toStdString());
    return out.rows;
}

qlonglong firstClass(QSqlDatabase db)
{
    return Sql::scalar(db, QStringLiteral("SELECT MIN(MainID) FROM ZlSpClass")).toLongLong();
}

void deleteImported(QSqlDatabase db)
{
    Sql::exec(db, QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode LIKE ?"), {CodePrefix + u'%'});
}

const char *InsertSql = "INSERT INTO ZlSpInfo (SpCode,SpSn,SpName,SpKg,SpClass,SpState,SpDw,SpOutPrice,SpNote,"
                        "InputDate,LastModDate,OperMan) VALUES ";

// The texts of every row, made before the clock runs: the bare side only
// writes.
struct BareRows
{
    QList<QByteArray> codes, barcodes, names;
    BareRows()
    {
        for (int i = 0; i < Rows; ++i) {
            codes << code(i).toUtf8();
            barcodes << barcode(i).toUtf8();
            names << productName(i).toUtf8();
        }
    }
};

const BareRows &bareRows()
{
    static const BareRows rows;
    return rows;
}

void sqliteCheck(sqlite3 *db, int rc, int expected)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

int bareSqliteInserts(sqlite3 *db, qlonglong classId)
{
    const BareRows &r = bareRows();
    const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    const QByteArray kg("500ml"), state("启用"), unit("个"), note("常用"), man = Operator.toUtf8();
    sqliteCheck(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QByteArray(InsertSql) + "(?,?,?,?,?,?,?,?,?,?,?,?)";
    sqliteCheck(db, sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
    auto text = [stmt](int column, const QByteArray &value) {
        sqlite3_bind_text(stmt, column, value.constData(), int(value.size()), SQLITE_STATIC);
    };
    for (int i = 0; i < Rows; ++i) {
        text(1, r.codes.at(i));
        text(2, r.barcodes.at(i));
        text(3, r.names.at(i));
        text(4, kg);
        sqlite3_bind_int64(stmt, 5, classId);
        text(6, state);
        text(7, unit);
        sqlite3_bind_double(stmt, 8, price(i));
        text(9, note);
        text(10, now);
        text(11, now);
        text(12, man);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(stmt);
    sqliteCheck(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    return Rows;
}

#ifdef VANTREL_BENCH_LIBPQ
void pgCheck(PGresult *res, ExecStatusType expected)
{
    const bool ok = PQresultStatus(res) == expected;
    const std::string message = ok ? std::string() : PQresultErrorMessage(res);
    PQclear(res);
    if (!ok)
        throw std::runtime_error(message);
}

int barePostgresInserts(PGconn *conn, qlonglong classId)
{
    const BareRows &r = bareRows();
    const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    const QByteArray kg("500ml"), state("启用"), unit("个"), note("常用"), man = Operator.toUtf8();
    const QByteArray cls = QByteArray::number(classId);
    pgCheck(PQexec(conn, "BEGIN"), PGRES_COMMAND_OK);
    const QByteArray sql = QByteArray(InsertSql) + "($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12)";
    pgCheck(PQprepare(conn, "bare_insert", sql.constData(), 12, nullptr), PGRES_COMMAND_OK);
    for (int i = 0; i < Rows; ++i) {
        const QByteArray amount = QByteArray::number(price(i));
        const char *values[12] = {r.codes.at(i).constData(), r.barcodes.at(i).constData(), r.names.at(i).constData(),
                                  kg.constData(), cls.constData(), state.constData(), unit.constData(),
                                  amount.constData(), note.constData(), now.constData(), now.constData(),
                                  man.constData()};
        PGresult *res = PQexecPrepared(conn, "bare_insert", 12, values, nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            const std::string message = PQresultErrorMessage(res);
            PQclear(res);
            PQclear(PQexec(conn, "ROLLBACK"));
            throw std::runtime_error(message);
        }
        PQclear(res);
    }
    pgCheck(PQexec(conn, "COMMIT"), PGRES_COMMAND_OK);
    pgCheck(PQexec(conn, "DEALLOCATE bare_insert"), PGRES_COMMAND_OK);
    return Rows;
}

// The same rows 100 to a statement ($1 ... $1200), one round trip per
// group: the quickest inserts through libpq short of COPY.
int barePostgresGroupInserts(PGconn *conn, qlonglong classId)
{
    constexpr int Group = 100;
    const BareRows &r = bareRows();
    const QByteArray now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    const QByteArray kg("500ml"), state("启用"), unit("个"), note("常用"), man = Operator.toUtf8();
    const QByteArray cls = QByteArray::number(classId);
    QByteArray sql = QByteArray(InsertSql);
    for (int g = 0; g < Group; ++g) {
        sql += g ? ",(" : "(";
        for (int c = 1; c <= 12; ++c)
            sql += (c > 1 ? ",$" : "$") + QByteArray::number(g * 12 + c);
        sql += ')';
    }
    pgCheck(PQexec(conn, "BEGIN"), PGRES_COMMAND_OK);
    pgCheck(PQprepare(conn, "bare_group", sql.constData(), Group * 12, nullptr), PGRES_COMMAND_OK);
    QList<QByteArray> amounts;
    QList<const char *> values(Group * 12);
    for (int first = 0; first < Rows; first += Group) {
        amounts.clear();
        for (int g = 0; g < Group; ++g) {
            const int i = first + g;
            amounts << QByteArray::number(price(i));
            const char *row[12] = {r.codes.at(i).constData(), r.barcodes.at(i).constData(), r.names.at(i).constData(),
                                   kg.constData(), cls.constData(), state.constData(), unit.constData(),
                                   amounts.last().constData(), note.constData(), now.constData(), now.constData(),
                                   man.constData()};
            std::copy(row, row + 12, values.begin() + g * 12);
        }
        PGresult *res = PQexecPrepared(conn, "bare_group", Group * 12, values.constData(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            const std::string message = PQresultErrorMessage(res);
            PQclear(res);
            PQclear(PQexec(conn, "ROLLBACK"));
            throw std::runtime_error(message);
        }
        PQclear(res);
    }
    pgCheck(PQexec(conn, "COMMIT"), PGRES_COMMAND_OK);
    pgCheck(PQexec(conn, "DEALLOCATE bare_group"), PGRES_COMMAND_OK);
    return Rows;
}

QByteArray pgConnInfo(const QString &database)
{
    const Connections::ServerLogin login = BenchSets::pgLogin();
    return QStringLiteral("host='%1' port=%2 user='%3' dbname='%4'")
        .arg(login.host)
        .arg(login.port)
        .arg(login.user, database)
        .toUtf8();
}
#endif

QString pgKey(Size size, bool grouped)
{
    return QStringLiteral("import/postgres/%1/%2").arg(grouped ? "grouped" : "rows", BenchSets::sizeName(size));
}

QString pgWritableDatabase(Size size)
{
    return QStringLiteral("vantrel_benchw_%1").arg(BenchSets::sizeName(size));
}

// One copy per size for both sides of the SQLite case.
QString sqliteSet(Size size)
{
    static QHash<int, QString> files;
    if (!files.contains(int(size)))
        files.insert(int(size), BenchSets::sqliteCopy(size, folder().path()));
    return files.value(int(size));
}

void readXlsx(benchmark::State &state)
{
    workbookPath();
    for (auto _ : state) {
        const WorkbookSheet sheet = readSheet();
        benchmark::DoNotOptimize(sheet.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void bareImportSqlite(benchmark::State &state, Size size)
{
    const QString file = sqliteSet(size);
    QSqlDatabase db = Connections::openSqlite(QStringLiteral("bare-reset"), file);
    sqlite3 *bare = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(bare));
        sqlite3_close(bare);
        return;
    }
    // The program's own connection setting.
    sqlite3_busy_timeout(bare, 5000);
    const qlonglong classId = firstClass(db);
    BenchSets::measureWithReset(
        state, QStringLiteral("import/sqlite/") + BenchSets::sizeName(size), Side::Bare,
        [&] { deleteImported(db); }, [&] { return bareSqliteInserts(bare, classId); });
    deleteImported(db);
    sqlite3_close(bare);
    db = QSqlDatabase();
    Connections::remove(QStringLiteral("bare-reset"));
}

// The bare inserts through Qt's driver instead of the C API.
int qtDriverInserts(QSqlDatabase db, qlonglong classId)
{
    const BareRows &r = bareRows();
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(InsertSql) + QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < Rows; ++i) {
        const QVariant values[] = {QString::fromUtf8(r.codes.at(i)), QString::fromUtf8(r.barcodes.at(i)),
                                   QString::fromUtf8(r.names.at(i)), QStringLiteral("500ml"), classId,
                                   QStringLiteral("启用"), QStringLiteral("个"), price(i), QStringLiteral("常用"),
                                   now, now, Operator};
        for (int c = 0; c < 12; ++c)
            q.bindValue(c, values[c]);
        if (!q.exec()) {
            db.rollback();
            throw std::runtime_error(q.lastError().text().toStdString());
        }
    }
    db.commit();
    return Rows;
}

void qtDriverImportSqlite(benchmark::State &state, Size size)
{
    QSqlDatabase db = Connections::openSqlite(QStringLiteral("qt-driver"), sqliteSet(size));
    const qlonglong classId = firstClass(db);
    BenchSets::measureWithReset(
        state, QStringLiteral("import/sqlite/") + BenchSets::sizeName(size), Side::Program,
        [&] { deleteImported(db); }, [&] { return qtDriverInserts(db, classId); });
    deleteImported(db);
    db = QSqlDatabase();
    Connections::remove(QStringLiteral("qt-driver"));
}

// The import step on the sheet read once, or with 'whole' the import as the
// operator waits for it: the workbook read, then the step.
int importRun(QSqlDatabase db, const QString &classEntry, bool whole)
{
    if (whole)
        return programImport(db, readSheet(), classEntry);
    return programImport(db, sheetRead(), classEntry);
}

void programImportSqlite(benchmark::State &state, Size size, bool whole)
{
    QSqlDatabase db = Connections::openSqlite(QStringLiteral("program"), sqliteSet(size));
    sheetRead();
    const QString classEntry = MasterImport::productClassEntries(db).first();
    BenchSets::measureWithReset(
        state, QStringLiteral("import/sqlite/") + BenchSets::sizeName(size), Side::Program,
        [&] { deleteImported(db); }, [&] { return importRun(db, classEntry, whole); });
    deleteImported(db);
    db = QSqlDatabase();
    Connections::remove(QStringLiteral("program"));
}

void bareImportPostgres(benchmark::State &state, Size size, bool grouped)
{
#ifdef VANTREL_BENCH_LIBPQ
    const QString database = pgWritableDatabase(size);
    if (!BenchSets::pgReadyAs(state, size, database))
        return;
    QSqlDatabase db = Connections::openPostgres(QStringLiteral("bare-reset"), BenchSets::pgLogin(), database);
    PGconn *conn = PQconnectdb(pgConnInfo(database).constData());
    if (PQstatus(conn) == CONNECTION_OK) {
        const qlonglong classId = firstClass(db);
        BenchSets::measureWithReset(
            state, pgKey(size, grouped), Side::Bare, [&] { deleteImported(db); },
            [&] { return grouped ? barePostgresGroupInserts(conn, classId) : barePostgresInserts(conn, classId); });
        deleteImported(db);
    } else {
        state.SkipWithError(PQerrorMessage(conn));
    }
    PQfinish(conn);
    db = QSqlDatabase();
    Connections::remove(QStringLiteral("bare-reset"));
#else
    state.SkipWithError("built without libpq");
    (void)size;
    (void)grouped;
#endif
}

void programImportPostgres(benchmark::State &state, Size size, bool grouped, bool whole)
{
    const QString database = pgWritableDatabase(size);
    if (!BenchSets::pgReadyAs(state, size, database))
        return;
    QSqlDatabase db = Connections::openPostgres(QStringLiteral("program"), BenchSets::pgLogin(), database);
    sheetRead();
    const QString classEntry = MasterImport::productClassEntries(db).first();
    BenchSets::measureWithReset(
        state, pgKey(size, grouped), Side::Program, [&] { deleteImported(db); },
        [&] { return importRun(db, classEntry, whole); });
    deleteImported(db);
    db = QSqlDatabase();
    Connections::remove(QStringLiteral("program"));
}


// Peak memory of reading one workbook, each in a child process.

const char *const MemoryFlag = "--workbook-memory";
const char *const HelperFlag = "--xls-helper-memory";
const char *const MemoryMarker = "workbook-memory:";

void printFigures(qint64 before, int rows, qint64 ms, const QString &error, qint64 peak = BenchSets::peakKiB())
{
    std::printf("%s %lld %lld %d %lld %s\n", MemoryMarker, static_cast<long long>(before),
                static_cast<long long>(peak), rows, static_cast<long long>(ms),
                error.isEmpty() ? "-" : error.simplified().remove(u' ').toUtf8().constData());
    std::fflush(stdout);
}

// The child: reads the first sheet of 'path' as the import window does (an
// .xls through the helper program, whose memory is its own), and with
// 'set' imports it there; prints the resident memory before, the peak, the
// rows read, the milliseconds and the refusal, if any.
int memoryChild(const QString &path, const QString &set)
{
    malloc_trim(0);
    const qint64 before = BenchSets::residentKiB();
    QElapsedTimer clock;
    clock.start();
    WorkbookSheet sheet;
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    const bool read = book && book->readSheet(0, sheet, &error);
    int rows = read ? int(sheet.rows.size()) : 0;
    if (read && !set.isEmpty()) {
        QSqlDatabase db = Connections::openSqlite(QStringLiteral("memory"), set);
        rows = programImport(db, sheet, MasterImport::productClassEntries(db).first());
    }
    printFigures(before, rows, clock.elapsed(), error);
    return 0;
}

// The helper program's work on an .xls in this process (without its cap on
// memory, up to 4 GB): reading every sheet and writing the stream to a
// file, as the helper does. Its peak is taken before the stream is read
// back for the rows it holds.
int helperChild(const QString &path)
{
    const rlimit memory{rlim_t(4) << 30, rlim_t(4) << 30};
    setrlimit(RLIMIT_AS, &memory);
    malloc_trim(0);
    const qint64 before = BenchSets::residentKiB();
    QElapsedTimer clock;
    clock.start();
    auto stream = std::make_unique<QTemporaryFile>();
    if (!stream->open())
        throw std::runtime_error("cannot create the helper's stream");
    XlsProcessWorkbook::serve(path, stream.get());
    stream->flush();
    const qint64 ms = clock.elapsed();
    const qint64 peak = BenchSets::peakKiB();
    stream->seek(0);
    QString error;
    std::unique_ptr<Workbook> book = XlsProcessWorkbook::fromStream(std::move(stream), &error);
    WorkbookSheet sheet;
    const bool read = book && book->readSheet(0, sheet, &error);
    printFigures(before, read ? int(sheet.rows.size()) : 0, ms, error, peak);
    return 0;
}

struct MemoryCase
{
    QString name;
    std::function<QString()> make; // writes the workbook; its path
    bool import = false;
    bool preview = false;
};

QString crafted(const QString &name, const XlsxBombs::Repeated &sheet, const XlsxBombs::Repeated &strings = {})
{
    const QString path = folder().filePath(name + QStringLiteral(".xlsx"));
    if (!XlsxBombs::write(path, sheet, strings))
        throw std::runtime_error("cannot write " + name.toStdString());
    return path;
}

QString craftedXls(const QString &name, const QByteArray &bytes)
{
    const QString path = folder().filePath(name + QStringLiteral(".xls"));
    if (!XlsFixture::writeFile(path, bytes))
        throw std::runtime_error("cannot write " + name.toStdString());
    return path;
}

QByteArray sharedString(int characters)
{
    return "<si><t>" + QByteArray(characters, 'a') + "</t></si>";
}

// A shared text of the caps' average length, padded to 64 bytes.
QByteArray paddedSharedString()
{
    const QByteArray item = sharedString(int(WorkbookLimits::MaxTextChars / WorkbookLimits::MaxStrings));
    return item + QByteArray(64 - item.size(), ' ');
}

const QByteArray OneCell = R"(<row><c t="s"><v>0</v></c></row>)";

// A compound file of 'megabytes' whose index of allocation table sectors
// runs on in a sector that names itself as the next, while the header
// claims as many table sectors as such a chain could list.
QString difatLoop(int megabytes)
{
    QByteArray file = XlsFixture::compoundFile(XlsFixture::workbookStream(
        {{QStringLiteral("职员"), {XlsFixture::text(0, 0, "工号"), XlsFixture::text(1, 0, "E001")}}}));
    const quint32 firstFat = qFromLittleEndian<quint32>(file.constData() + 0x4C);
    file.append(QByteArray((qsizetype(megabytes) << 20) - file.size(), '\0'));
    const quint32 last = quint32(file.size() / 512 - 2);
    const auto set = [&](qsizetype at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    set(0x2C, 109 + 127 * last);
    set(0x44, last);
    set(0x48, last);
    for (int i = 0; i < 109; ++i)
        set(0x4C + 4 * i, firstFat);
    const qsizetype at = (qsizetype(last) + 1) * 512;
    for (int i = 0; i < 127; ++i)
        set(at + 4 * i, firstFat);
    set(at + 4 * 127, last);
    return craftedXls(QStringLiteral("difat-loop-%1mb").arg(megabytes), file);
}

// A sheet of a title and 'characters' characters in texts of 4,000 down
// one column, 'sheets' times.
QString xlsText(const QString &name, qint64 characters, int sheets)
{
    QList<XlsFixture::Sheet> book;
    for (int s = 0; s < sheets; ++s) {
        QList<XlsFixture::Cell> cells{XlsFixture::text(0, 0, QStringLiteral("名称"))};
        qint64 left = characters - 2;
        for (int row = 1; left > 0; ++row) {
            const qint64 n = std::min<qint64>(left, 4000);
            cells.append(XlsFixture::text(row, 0, QString::number(row % 10).repeated(n)));
            left -= n;
        }
        book.append({QStringLiteral("表%1").arg(s + 1), cells});
    }
    return craftedXls(name, XlsFixture::compoundFile(XlsFixture::workbookStream(book)));
}

QList<MemoryCase> memoryCases()
{
    using XlsxBombs::Repeated;
    using namespace WorkbookLimits;
    return {
        // 100,000 products as a spreadsheet program writes them, read and
        // imported: what the caps are measured against.
        {QStringLiteral("Genuine100k"), [] { return productsWorkbook(100000, QStringLiteral("products-100k.xlsx")); },
         false},
        {QStringLiteral("Genuine100kImport"),
         [] { return productsWorkbook(100000, QStringLiteral("products-100k.xlsx")); }, true},
        // As many products as the row cap takes.
        {QStringLiteral("Genuine200k"), [] { return productsWorkbook(MaxRows, QStringLiteral("products-200k.xlsx")); },
         false},
        // The import window's preview of 100,000 products and of a sheet at
        // the cell cap: the grid holds no copy of a cell.
        {QStringLiteral("Genuine100kPreview"),
         [] { return productsWorkbook(100000, QStringLiteral("products-100k.xlsx")); }, false, true},
        {QStringLiteral("CellsAtTheCapPreview"),
         [] {
             const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(ImportColumns) + "</row>";
             return crafted(QStringLiteral("cells-at-cap"), XlsxBombs::sheet(row, MaxRows + 1, 50));
         },
         false, true},
        // 3.2 million shared strings of 58 characters (241 MB at 94:1) and
        // a sheet of 200,000 rows of 16 cells padded to 246 MB at 72:1.
        {QStringLiteral("TextPackedInsideTheRatio"),
         [] {
             QByteArray row = "<row>" + QByteArray(R"(<c t="s"><v>7</v></c>)").repeated(16) + "</row>";
             row += QByteArray(1230 - row.size(), ' ');
             return crafted(QStringLiteral("text-packed"), XlsxBombs::sheet(row, 200000, 72),
                            XlsxBombs::strings(sharedString(58), 3199999, 94));
         }},
        // 3 million one-letter shared strings.
        {QStringLiteral("ThreeMillionStrings"),
         [] {
             return crafted(QStringLiteral("three-million"), XlsxBombs::sheet(OneCell, 1),
                            XlsxBombs::strings(sharedString(1), 3000000, 50));
         }},
        // As many shared strings as fit under the count and the part size
        // these limits had before the text was bounded.
        {QStringLiteral("StringsUnderTheSizeCaps"),
         [] {
             return crafted(QStringLiteral("strings-under-caps"), XlsxBombs::sheet(OneCell, 1),
                            XlsxBombs::strings(sharedString(67), 3199999, 99));
         }},
        // The most the caps take now: a million shared texts of 16
        // characters, a sheet of 16 Mi characters in 200,000 rows of five
        // texts, and 200,000 data rows of 16 numbers.
        {QStringLiteral("StringsAtTheCaps"),
         [] {
             return crafted(QStringLiteral("strings-at-caps"), XlsxBombs::sheet(OneCell, 1),
                            XlsxBombs::strings(sharedString(int(MaxTextChars / MaxStrings)), MaxStrings, 50));
         }},
        {QStringLiteral("SheetTextAtTheCap"),
         [] {
             const int perCell = int(MaxTextChars / MaxRows / 5);
             const QByteArray row = "<row>" + (R"(<c t="inlineStr"><is><t>)" + QByteArray(perCell, 'a') + "</t></is></c>").repeated(5) + "</row>";
             return crafted(QStringLiteral("sheet-text-at-cap"), XlsxBombs::sheet(row, MaxRows, 50));
         }},
        {QStringLiteral("CellsAtTheCap"),
         [] {
             const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(ImportColumns) + "</row>";
             return crafted(QStringLiteral("cells-at-cap"), XlsxBombs::sheet(row, MaxRows + 1, 50));
         }},
        // The caps together: a million shared texts of 16 characters padded
        // to 64 bytes each, beside a sheet of 3.2 million texts of five
        // characters (16 Mi characters in all: the length that costs the
        // most at the caps), or of 3.2 million cells naming a shared text.
        {QStringLiteral("StringsAndSheetTextAtTheCaps"),
         [] {
             const QByteArray row = "<row>" + QByteArray(R"(<c t="str"><v>abcde</v></c>)").repeated(ImportColumns) + "</row>";
             return crafted(QStringLiteral("strings-and-text-at-caps"), XlsxBombs::sheet(row, MaxRows + 1, 50),
                            XlsxBombs::strings(paddedSharedString(), MaxStrings, 50));
         }},
        {QStringLiteral("StringsAndCellsAtTheCaps"),
         [] {
             const QByteArray row = "<row>" + QByteArray(R"(<c t="s"><v>7</v></c>)").repeated(ImportColumns) + "</row>";
             return crafted(QStringLiteral("strings-and-cells-at-caps"), XlsxBombs::sheet(row, MaxRows + 1, 50),
                            XlsxBombs::strings(paddedSharedString(), MaxStrings, 50));
         }},
        // A quarter gigabyte of blanks, of one attribute's value and of one
        // comment, each packed just inside the ratio: no cell at all, but a
        // parser holds each of them as one piece.
        {QStringLiteral("BlanksInsideTheRatio"),
         [] {
             const QString path = folder().filePath(QStringLiteral("blanks.xlsx"));
             if (!XlsxBombs::writeBlanks(path, qint64(250) << 20, 0, 99))
                 throw std::runtime_error("cannot write blanks.xlsx");
             return path;
         }},
        {QStringLiteral("LongAttribute"),
         [] {
             Repeated part = XlsxBombs::sheet(QByteArray(1 << 20, 'x'), 250, 99);
             part.head += R"(<row r="1" x=")";
             part.tail.prepend(R"("/>)");
             return crafted(QStringLiteral("long-attribute"), part);
         }},
        {QStringLiteral("LongComment"),
         [] {
             Repeated part = XlsxBombs::sheet(QByteArray(1 << 20, 'x'), 250, 99);
             part.head += "<!--";
             part.tail.prepend("-->");
             return crafted(QStringLiteral("long-comment"), part);
         }},
        // A part of the largest size the caps take: empty rows.
        {QStringLiteral("PartAtTheSizeCap"),
         [] {
             const QByteArray row = "<row/>" + QByteArray(1000, ' ');
             Repeated part = XlsxBombs::sheet(row, MaxPartBytes / row.size() - 1, 99);
             part.tail.prepend(QByteArray(MaxPartBytes - part.size(), ' '));
             return crafted(QStringLiteral("part-at-cap"), part);
         }},
        // .xls: 65,535 genuine products (the format's most), chains in a
        // circle, and sheets of texts at the cap.
        {QStringLiteral("XlsGenuine65k"),
         [] {
             QList<XlsFixture::Cell> cells;
             const QStringList titles{"货品编码", "条码", "货品名称", "规格型号", "计量单位", "送货单价", "备注"};
             for (int c = 0; c < titles.size(); ++c)
                 cells.append(XlsFixture::text(0, c, titles.at(c)));
             for (int i = 0; i < 65535; ++i) {
                 const int r = i + 1;
                 cells << XlsFixture::text(r, 0, code(i)) << XlsFixture::number(r, 1, 6900000000000.0 + i)
                       << XlsFixture::text(r, 2, productName(i)) << XlsFixture::text(r, 3, "500ml")
                       << XlsFixture::text(r, 4, "个") << XlsFixture::number(r, 5, price(i))
                       << XlsFixture::text(r, 6, "常用");
             }
             return craftedXls(QStringLiteral("products-65k"),
                               XlsFixture::compoundFile(XlsFixture::workbookStream({{QStringLiteral("商品"), cells}})));
         }},
        // The format's most rows, as many columns as the cell cap leaves,
        // each cell a text of five characters.
        {QStringLiteral("XlsCellsAtTheCap"),
         [] {
             const int rows = 65536;
             const int columns = int(MaxCells / (rows - 1));
             QList<XlsFixture::Cell> cells;
             cells.reserve(qsizetype(rows) * columns);
             for (int r = 0; r < rows; ++r)
                 for (int c = 0; c < columns; ++c)
                     cells.append(XlsFixture::text(r, c, r == 0 ? QStringLiteral("列%1").arg(c) : QStringLiteral("abcde")));
             return craftedXls(QStringLiteral("xls-cells"),
                               XlsFixture::compoundFile(XlsFixture::workbookStream({{QStringLiteral("表"), cells}})));
         }},
        {QStringLiteral("XlsDifatLoop1MB"), [] { return difatLoop(1); }},
        {QStringLiteral("XlsDifatLoop2MB"), [] { return difatLoop(2); }},
        {QStringLiteral("XlsTextAtTheCap"), [] { return xlsText(QStringLiteral("xls-text"), MaxTextChars, 1); }},
        {QStringLiteral("XlsEightSheetsAtTheTextCap"),
         [] { return xlsText(QStringLiteral("xls-text-8"), MaxTextChars, 8); }},
    };
}

// Runs a child with 'arguments'; its figures by name, or the reason it
// printed none.
std::optional<QList<QByteArray>> runChild(const QStringList &arguments, QString *why,
                                          const QString &program = QCoreApplication::applicationFilePath())
{
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *why = QStringLiteral("child failed: ") + QString::fromLocal8Bit(child.readAllStandardError());
        return std::nullopt;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith(MemoryMarker)) {
            const QList<QByteArray> figures = line.mid(int(qstrlen(MemoryMarker))).trimmed().split(' ');
            if (figures.size() == 5)
                return figures;
        }
    *why = QStringLiteral("child printed no figures");
    return std::nullopt;
}

void workbookMemory(benchmark::State &state, const MemoryCase &c)
{
    QString path;
    QString set;
    try {
        path = c.make();
        if (c.import)
            set = sqliteSet(Size::Small);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    const bool xls = path.endsWith(QLatin1String(".xls"));
    for (auto _ : state) {
        QString why;
        QStringList arguments{QLatin1String(MemoryFlag), path};
        if (!set.isEmpty())
            arguments << set;
        // The preview runs in a program of its own, which loads the windows'
        // libraries the others need not.
        const auto figures = c.preview
            ? runChild({path}, &why, QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel-importpreview"))
            : runChild(arguments, &why);
        if (!figures) {
            state.SkipWithError(qPrintable(why));
            return;
        }
        state.counters["rss_before_MB"] = figures->at(0).toDouble() / 1024.0;
        state.counters["rss_peak_MB"] = figures->at(1).toDouble() / 1024.0;
        state.counters["rows"] = figures->at(2).toDouble();
        state.counters["read_ms"] = figures->at(3).toDouble();
        state.counters["refused"] = figures->at(4) == "-" ? 0 : 1;
        state.SetLabel(figures->at(4) == "-" ? std::string("read") : figures->at(4).toStdString());
        if (xls) {
            const auto helper = runChild({QLatin1String(HelperFlag), path}, &why);
            if (!helper) {
                state.SkipWithError(qPrintable(why));
                return;
            }
            state.counters["helper_peak_MB"] = helper->at(1).toDouble() / 1024.0;
            state.counters["helper_ms"] = helper->at(3).toDouble();
        }
    }
    if (!set.isEmpty()) {
        QSqlDatabase db = Connections::openSqlite(QStringLiteral("memory-reset"), set);
        deleteImported(db);
        db = QSqlDatabase();
        Connections::remove(QStringLiteral("memory-reset"));
    }
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], MemoryFlag) == 0)
        return memoryChild(QString::fromLocal8Bit(argv[2]), argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (argc >= 3 && qstrcmp(argv[1], HelperFlag) == 0)
        return helperChild(QString::fromLocal8Bit(argv[2]));
    for (const MemoryCase &c : memoryCases())
        benchmark::RegisterBenchmark(("BM_WorkbookMemory/" + c.name).toStdString().c_str(),
                                     [c](benchmark::State &state) { workbookMemory(state, c); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ReadXlsx10k", readXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
    BenchSets::registerSized(QStringLiteral("BM_Import10k_Bare_SQLite"), bareImportSqlite);
    BenchSets::registerSized(QStringLiteral("BM_Import10k_QtDriver_SQLite"), qtDriverImportSqlite);
    BenchSets::registerSized(QStringLiteral("BM_Import10k_Program_SQLite"),
                             [](benchmark::State &s, Size size) { programImportSqlite(s, size, false); });
    BenchSets::registerSized(QStringLiteral("BM_Import10k_Whole_SQLite"),
                             [](benchmark::State &s, Size size) { programImportSqlite(s, size, true); });
    if (BenchSets::postgresWanted()) {
        // The program beside both bare forms: a row per statement, as the
        // other engine's bare side, and a hundred rows per statement.
        BenchSets::registerSized(QStringLiteral("BM_Import10k_Bare_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { bareImportPostgres(s, size, false); });
        BenchSets::registerSized(QStringLiteral("BM_Import10k_BareGrouped_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { bareImportPostgres(s, size, true); });
        BenchSets::registerSized(QStringLiteral("BM_Import10k_Program_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { programImportPostgres(s, size, false, false); });
        BenchSets::registerSized(QStringLiteral("BM_Import10k_ProgramVsGrouped_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { programImportPostgres(s, size, true, false); });
        BenchSets::registerSized(QStringLiteral("BM_Import10k_Whole_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { programImportPostgres(s, size, false, true); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
