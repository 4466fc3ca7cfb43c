// The lists and the product picker on the generated sets, each beside the
// best hand-written statement for the same rows run through the engine's own
// C API. The program's side is the list's shared dataset with the query the
// window composes (base query of the data module, the window's condition and
// order, every row fetched); the "Window" variants refresh the real window,
// wait window and grid included, against the same bare run.
//
// Bill lists show June 2026 (the generated bills run from 2024 to 2026); the
// picker searches a pinyin key of two letters that many products share.
//
// Plans on the large set (20,000 products, 2,000 partners, 184,433 bills;
// SQLite EXPLAIN QUERY PLAN, PostgreSQL EXPLAIN ANALYZE):
// ProductList  SELECT * FROM ZlSpInfo ORDER BY SpCode LIMIT 50
//   SQLite: SCAN ZlSpInfo USING INDEX sqlite_autoindex_ZlSpInfo_1
//   PostgreSQL: Limit -> Index Scan using zlspinfo_pkey (rows=50)
// ProductListAppended  the same list with the last product appended (the
//   key rows of the limited list and of the appended code, joined back):
//   SQLite: SCAN ZlSpInfo USING INDEX (the 50), SEARCH ... (SpCode=?) for the
//   appended one and for each of the 51 rows; TEMP B-TREE FOR ORDER BY
//   PostgreSQL: Sort -> Nested Loop (Append of Limit -> Index Only Scan
//   using zlspinfo_pkey and Index Only Scan (spcode = ?)) -> Index Scan using
//   zlspinfo_pkey (loops=51); planning the larger statement is most of its
//   time
// PartnerList  SELECT * FROM ZlCustom ORDER BY CusCode
//   SQLite: SCAN ZlCustom USING INDEX sqlite_autoindex_ZlCustom_1
//   PostgreSQL: Index Scan using zlcustom_pkey (rows=2000)
// StockOutList SELECT * FROM SXCH WHERE BillType = 1 AND dDate >= ? AND
//   dDate < ? ORDER BY dDate DESC, BillCode DESC LIMIT 20
//   SQLite: SEARCH SXCH USING INDEX ix_sxch_billtype_ddate (BillType=? AND
//   dDate>? AND dDate<?); USE TEMP B-TREE FOR RIGHT PART OF ORDER BY
//   PostgreSQL: Limit -> Incremental Sort (Presorted Key: ddate) -> Index
//   Scan Backward using ix_sxch_ddate, Filter billtype = 1 (rows=82)
// StockInList  the same for BillType 2 without the limit: the same plans,
//   PostgreSQL reading the month's 5,064 bills for its 1,959
// CountList    SELECT * FROM KCPD WHERE dDate >= ? AND dDate < ?
//   ORDER BY dDate DESC, BillCode DESC
//   SQLite: SEARCH KCPD USING INDEX ix_kcpd_ddate (dDate>? AND dDate<?);
//   USE TEMP B-TREE FOR RIGHT PART OF ORDER BY
//   PostgreSQL: Incremental Sort -> Index Scan Backward using ix_kcpd_ddate
// PickerPinyin SELECT * FROM ZlSpInfo WHERE SpState = ? AND (SpCode LIKE ?
//   OR ... OR SpColor LIKE ?) ORDER BY SpCode (ILIKE on PostgreSQL)
//   SQLite: SCAN ZlSpInfo USING INDEX sqlite_autoindex_ZlSpInfo_1
//   PostgreSQL: Sort -> Seq Scan on zlspinfo, Filter on the seven columns
//   (rows=1608, removed 18392). A "contains" key can use no index: every
//   product is read, on both sides.
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QHash>

#include "benchsets.h"
#include "windowbench.h"
#include "common/dates.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "documents/frmbilllist.h"
#include "forms/base/searchcondition.h"
#include "masterdata/frmselectsp.h"
#include "masterdata/frmzlcustom.h"
#include "masterdata/frmzlsp.h"
#include "masterdata/masterqueries.h"

using BenchSets::Engine;
using BenchSets::Size;
using BenchSets::Statement;

namespace {

const QDate MonthDay(2026, 6, 15);

const SqlDialect &dialectOf(Engine engine)
{
    return engine == Engine::SQLite ? SqlDialect::sqlite() : SqlDialect::postgresql();
}

using WindowBench::moduleOn;

// The rows a list shows after a refresh, all of them fetched.
int openAll(SharedDataset *ds)
{
    ds->open();
    return ds->recordCount();
}

// --- master-data lists ------------------------------------------------------

// As MasterDataList::RefreshRecord with no condition: the data module's base
// query ordered by code.
BenchSets::ProgramFn masterList(SharedDataset *Tdm::*dataset, const char *codeColumn)
{
    return [dataset, codeColumn](const QString &connection, Engine, Size) -> std::function<int()> {
        auto module = moduleOn(connection);
        return [module, dataset, codeColumn] {
            SharedDataset *ds = module.get()->*dataset;
            ds->close();
            WhereCondition().applyTo(ds->query());
            ds->query().orderBy(QLatin1String(codeColumn));
            return openAll(ds);
        };
    };
}

// The product list after 新增 of the catalogue's last product, which the
// limit leaves out: the list's rows and that one after them.
BenchSets::ProgramFn productListAppended()
{
    return [](const QString &connection, Engine, Size) -> std::function<int()> {
        auto module = moduleOn(connection);
        const QVariant last = Sql::scalar(module->ADOCon(), QStringLiteral("SELECT MAX(SpCode) FROM ZlSpInfo"));
        return [module, last] {
            SharedDataset *ds = module->dsQrySp;
            ds->close();
            WhereCondition().applyTo(ds->query());
            ds->query().orderBy(QStringLiteral("SpCode"));
            ds->keepListed(QStringLiteral("SpCode"), last);
            return openAll(ds);
        };
    };
}

template<class Window>
BenchSets::ProgramFn masterListWindow()
{
    return [](const QString &connection, Engine, Size) -> std::function<int()> {
        auto module = moduleOn(connection);
        auto window = std::make_shared<Window>();
        return [module, window] {
            window->RefreshRecord(WhereCondition());
            return window->dataset()->recordCount();
        };
    };
}

// --- bill lists ---------------------------------------------------------------

TSearchObj monthSearch()
{
    return BillPeriod::initialSearch(MonthDay);
}

DayRange month()
{
    return {QDate(MonthDay.year(), MonthDay.month(), 1), QDate(MonthDay.year(), MonthDay.month(), 1).addMonths(1).addDays(-1)};
}

// As TfrmBillList::SearchRecord for this month, every audit state.
BenchSets::ProgramFn billList(SharedDataset *Tdm::*dataset, BillKind kind)
{
    return [dataset, kind](const QString &connection, Engine engine, Size) -> std::function<int()> {
        auto module = moduleOn(connection);
        const BillSearch::Result condition = BillSearch::build(dialectOf(engine), monthSearch(), {});
        return [module, dataset, kind, condition] {
            SharedDataset *ds = module.get()->*dataset;
            const BillKindInfo &info = billKindInfo(kind);
            ds->close();
            SelectBuilder &query = ds->query();
            query.clearFixedWhere();
            if (info.hasBillTypeColumn())
                query.fixedWhere(QStringLiteral("BillType = ?"), {info.billType});
            condition.where.applyTo(query);
            query.orderBy(QStringLiteral("dDate DESC, BillCode DESC"));
            return openAll(ds);
        };
    };
}

template<class Window>
BenchSets::ProgramFn billListWindow()
{
    return [](const QString &connection, Engine, Size) -> std::function<int()> {
        auto module = moduleOn(connection);
        auto window = std::make_shared<Window>();
        const TSearchObj s = monthSearch();
        return [module, window, s] {
            // As RefreshRecord, whose period is always today's month.
            ProcessWait wait(window.get());
            window->SearchRecord(s.FBeginDate, s.FEndDate, QString(), QString(), false, bsAll);
            return window->bills()->recordCount();
        };
    };
}

Statement billListBare(Engine engine, const QString &table, int billType, int limit)
{
    const DayRange m = month();
    Statement s;
    s.sql = QStringLiteral("SELECT * FROM %1 WHERE ").arg(table);
    if (billType)
        s.sql += QStringLiteral("BillType = %1 AND ").arg(billType);
    s.sql += QStringLiteral("dDate >= ? AND dDate < ? ORDER BY dDate DESC, BillCode DESC");
    if (limit)
        s.sql += QStringLiteral(" LIMIT %1").arg(limit);
    s.values = {dialectOf(engine).date(m.from), dialectOf(engine).date(m.dayAfterTo())};
    return s;
}

// --- product picker -------------------------------------------------------------

// Two letters of the pinyin code of the product in the middle of the
// catalogue, in lower case: a key many products share. The sets are the same
// on both engines, so the SQLite file answers for both.
QString pinyinKey(Size size)
{
    static QHash<int, QString> keys;
    auto it = keys.find(int(size));
    if (it == keys.end()) {
        BenchSets::BareSqlite db(BenchSets::sqliteFile(size));
        const QString code = db.value(QStringLiteral("SELECT IMCode FROM ZlSpInfo ORDER BY SpCode LIMIT 1 OFFSET "
                                                     "(SELECT count(*) / 2 FROM ZlSpInfo)"))
                                 .toString();
        it = keys.insert(int(size), code.left(2).toLower());
    }
    return *it;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowBench::prepareApplication();

    BenchSets::registerCase(
        QStringLiteral("ProductList"),
        [](Engine, Size) {
            return Statement{QStringLiteral("SELECT * FROM ZlSpInfo ORDER BY SpCode LIMIT %1").arg(TfrmZlSp::RowLimit),
                             {}};
        },
        masterList(&Tdm::dsQrySp, "SpCode"));
    BenchSets::registerCase(
        QStringLiteral("PartnerList"),
        [](Engine, Size) { return Statement{QStringLiteral("SELECT * FROM ZlCustom ORDER BY CusCode"), {}}; },
        masterList(&Tdm::dsQryZlCustom, "CusCode"));
    BenchSets::registerCase(
        QStringLiteral("StockOutList"), [](Engine e, Size) { return billListBare(e, QStringLiteral("SXCH"), 1, 20); },
        billList(&Tdm::dsQrySXCH1, BillKind::StockOut));
    BenchSets::registerCase(
        QStringLiteral("StockInList"), [](Engine e, Size) { return billListBare(e, QStringLiteral("SXCH"), 2, 0); },
        billList(&Tdm::dsQrySXTH, BillKind::StockIn));
    BenchSets::registerCase(
        QStringLiteral("CountList"), [](Engine e, Size) { return billListBare(e, QStringLiteral("KCPD"), 0, 0); },
        billList(&Tdm::dsQryKCPD1, BillKind::StockCount));
    BenchSets::registerCase(
        QStringLiteral("PickerPinyin"),
        [](Engine e, Size size) {
            const bool lite = e == Engine::SQLite;
            const QString like = lite ? QStringLiteral(" LIKE ? ESCAPE '\\'") : QStringLiteral(" ILIKE ? ESCAPE '\\'");
            QStringList any;
            QVariantList values{MasterQueries::ProductActive};
            const QString pattern = SqlDialect::likeContains(pinyinKey(size));
            for (const char *column : {"SpCode", "SpName", "SpKg", "SpSn", "IMCode", "SpPinPai", "SpColor"}) {
                any << QLatin1String(column) + like;
                values << pattern;
            }
            return Statement{QStringLiteral("SELECT * FROM ZlSpInfo WHERE SpState = ? AND (%1) ORDER BY SpCode")
                                 .arg(any.join(QStringLiteral(" OR "))),
                             values};
        },
        [](const QString &connection, Engine engine, Size size) -> std::function<int()> {
            // As the picker's search box: its base query, the active products
            // and the keyword on every searched column.
            auto module = moduleOn(connection);
            auto ds = std::make_shared<SharedDataset>(QStringLiteral("picker"));
            ds->setDatabase(module->ADOCon());
            const WhereCondition key = MasterQueries::productKeyword(dialectOf(engine), pinyinKey(size));
            return [module, ds, key] {
                ds->close();
                SelectBuilder q(QStringLiteral("*"), QStringLiteral("ZlSpInfo"));
                q.orderBy(QStringLiteral("SpCode"));
                const WhereCondition active = MasterQueries::activeProducts();
                q.fixedWhere(active.sql, active.values);
                key.applyTo(q);
                ds->setQuery(q);
                return openAll(ds.get());
            };
        });

    // The same refreshes through the real windows.
    BenchSets::registerVariant(QStringLiteral("ProductList"), QStringLiteral("Window"), masterListWindow<TfrmZlSp>());
    BenchSets::registerVariant(QStringLiteral("ProductList"), QStringLiteral("Appended"), productListAppended());
    BenchSets::registerVariant(QStringLiteral("PartnerList"), QStringLiteral("Window"),
                               masterListWindow<TfrmZlCustom>());
    BenchSets::registerVariant(QStringLiteral("StockOutList"), QStringLiteral("Window"), billListWindow<TfrmSXCH>());
    BenchSets::registerVariant(QStringLiteral("StockInList"), QStringLiteral("Window"), billListWindow<TfrmSXTH>());
    BenchSets::registerVariant(QStringLiteral("CountList"), QStringLiteral("Window"), billListWindow<TfrmKCPD>());
    BenchSets::registerVariant(QStringLiteral("PickerPinyin"), QStringLiteral("Window"),
                               [](const QString &connection, Engine engine, Size size) -> std::function<int()> {
                                   auto module = moduleOn(connection);
                                   auto picker = std::make_shared<TfrmSelectSp>();
                                   const WhereCondition key = MasterQueries::productKeyword(
                                       dialectOf(engine), pinyinKey(size));
                                   return [module, picker, key] {
                                       picker->RefreshRecord(key);
                                       return picker->data()->recordCount();
                                   };
                               });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
