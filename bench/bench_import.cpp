// Reading and importing a sheet of 10,000 products beside the bare inserts
// of the same rows on the same engine (SQLite, one transaction, one
// prepared statement): what checking every row first and reading the
// workbook cost on top of the writes themselves.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "data/dberror.h"
#include "masterdata/masterimport.h"
#include "masterdata/workbook.h"
#include "xlsxfixture.h"

namespace {

constexpr int Rows = 10000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &workbookPath()
{
    static const QString path = [] {
        QList<XlsxFixture::Row> rows{{"货品编码", "条码", "货品名称", "规格型号", "计量单位", "送货单价", "备注"}};
        for (int i = 0; i < Rows; ++i)
            rows.append({QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')), 6900000000000.0 + i,
                         QStringLiteral("不锈钢保温杯%1号").arg(i), "500ml", "个", 12.5 + i % 100, "常用"});
        const QString p = folder().filePath("products.xlsx");
        XlsxFixture::write(p, {{"商品", rows}});
        return p;
    }();
    return path;
}

// A fresh account set made from the built template.
QSqlDatabase freshDb()
{
    static int n = 0;
    const QString file = folder().filePath(QStringLiteral("set%1.db").arg(++n));
    QFile::copy(QStringLiteral(VANTREL_TEMPLATE_DB), file);
    const QString name = QStringLiteral("bench%1").arg(n);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.open();
    Sql::exec(db, QStringLiteral("INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '五金')"));
    return db;
}

void dropDb(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    const QString file = db.databaseName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    QFile::remove(file);
}

WorkbookSheet readSheet()
{
    WorkbookSheet sheet;
    std::unique_ptr<Workbook> book = Workbook::open(workbookPath(), nullptr);
    book->readSheet(0, sheet, nullptr);
    return sheet;
}

} // namespace

static void BM_ReadXlsx10k(benchmark::State &state)
{
    workbookPath();
    for (auto _ : state) {
        WorkbookSheet sheet = readSheet();
        benchmark::DoNotOptimize(sheet.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadXlsx10k)->Unit(benchmark::kMillisecond);

static void BM_ReadAndImport10k(benchmark::State &state)
{
    workbookPath();
    for (auto _ : state) {
        state.PauseTiming();
        QSqlDatabase db = freshDb();
        state.ResumeTiming();
        const WorkbookSheet sheet = readSheet();
        MasterImport import(db, ImportTarget::Products);
        const QStringList boxes{"cbbSpCode", "cbbSpSn", "cbbSpName", "cbbSpKg", "cbbSpDw", "cbbSpOutPrice", "cbbSpNote"};
        for (int i = 0; i < boxes.size(); ++i)
            import.setBox(boxes.at(i), sheet.columns.at(i));
        import.setBox("cbbSpClass", MasterImport::productClassEntries(db).first());
        const MasterImport::Outcome out = import.run(sheet, "管理员", QDateTime::currentDateTime());
        if (out.rows != Rows)
            state.SkipWithError("import failed");
        state.PauseTiming();
        dropDb(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadAndImport10k)->Unit(benchmark::kMillisecond);

// The same rows and columns written straight, with nothing read or checked.
static void BM_BareInserts10k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QSqlDatabase db = freshDb();
        const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        state.ResumeTiming();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO ZlSpInfo (SpCode,SpSn,SpName,SpKg,SpClass,SpState,SpDw,SpOutPrice,SpNote,"
                  "InputDate,LastModDate,OperMan,IMCode) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (int i = 0; i < Rows; ++i) {
            const QVariantList values{QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')),
                                      QString::number(6900000000000LL + i),
                                      QStringLiteral("不锈钢保温杯%1号").arg(i),
                                      QStringLiteral("500ml"), 1, QStringLiteral("启用"), QStringLiteral("个"),
                                      12.5 + i % 100, QStringLiteral("常用"), now, now, QStringLiteral("管理员"),
                                      QStringLiteral("BXGBWB")};
            for (int c = 0; c < values.size(); ++c)
                q.bindValue(c, values.at(c));
            if (!q.exec())
                state.SkipWithError("insert failed");
        }
        db.commit();
        state.PauseTiming();
        dropDb(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_BareInserts10k)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
