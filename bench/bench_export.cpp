// A grid of 10,000 bill lines exported to .xlsx as the lists' export button
// does it (ExportGridToXls over the grid's model: every visible column in
// its displayed order, numbers with the column's mask), beside a bare
// libxlsxwriter program writing the same cells with the same title row,
// column widths and number formats in the same run.
//
// The grid is loaded before the clock runs (the operator exports what the
// list shows); the bare side writes from the same values held in memory, so
// no statement is measured here (the lines are read in key order: SQLite
// SCAN l USING INDEX sqlite_autoindex_SXCH_2_1, SEARCH h USING COVERING
// INDEX sqlite_autoindex_SXCH_1 (BillCode=?)).
// The export reads only the grid, so neither the set's size nor the engine
// should enter: the case runs at every size on both engines to show that.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "benchsets.h"
#include "common/formhelpers.h"
#include "data/connection.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "forms/base/datagrid.h"

using BenchSets::Side;
using BenchSets::Size;

namespace {

constexpr int Rows = 10000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

GridColumn column(const char *field, const char *title, int width, MaskKind mask = MaskKind::None)
{
    GridColumn c(QLatin1String(field), QString::fromUtf8(title), true, width);
    c.mask = mask;
    return c;
}

// The columns of the bill line detail list.
QList<GridColumn> lineColumns()
{
    GridColumn date = column("dDate", "业务日期", 90);
    date.kind = CellKind::Date;
    GridColumn audit = column("ISSH", "审核状态", 70);
    audit.kind = CellKind::Bool;
    return {column("BillCode", "单据编号", 140),
            date,
            column("UnitCode", "单位编码", 90),
            column("TheUnit", "单位名称", 160),
            column("SXMan", "经手人", 70),
            audit,
            column("SpCode", "货品编码", 90),
            column("SpName", "货品名称", 150),
            column("SpKg", "规格型号", 100),
            column("SpDw", "单位", 50),
            column("SpQty", "数量", 80, MaskKind::Count),
            column("SpPrice", "单价", 80, MaskKind::Price),
            column("SpMoney", "金额", 100, MaskKind::Money),
            column("SpNote", "备注", 120)};
}

// A list of the first 10,000 lines of the set, fully loaded.
struct LoadedGrid
{
    std::unique_ptr<SharedDataset> data;
    std::unique_ptr<DataGrid> grid;

    explicit LoadedGrid(const QSqlDatabase &db)
        : data(std::make_unique<SharedDataset>(QStringLiteral("lines")))
        , grid(std::make_unique<DataGrid>())
    {
        data->setDatabase(db);
        SelectBuilder q(QStringLiteral("h.BillCode, h.dDate, h.UnitCode, h.TheUnit, h.SXMan, h.ISSH, l.SpCode, "
                                       "l.SpName, l.SpKg, l.SpDw, l.SpQty, l.SpPrice, l.SpMoney, l.SpNote"),
                        QStringLiteral("SXCH h JOIN SXCH_2 l ON l.BillCode = h.BillCode"));
        q.orderBy(QStringLiteral("l.BillCode")).limit(Rows);
        data->setQuery(q);
        data->open();
        data->fetchAll();
        grid->setDataModel(data.get());
        grid->setColumns(lineColumns());
        grid->resize(1200, 600);
    }
};

// The cells as the grid holds them: numbers as numbers, everything else as
// its text, nothing for null.
using Cell = std::variant<std::monostate, double, QByteArray>;

struct BareSheet
{
    QList<QByteArray> titles;
    QList<double> widths;
    QList<bool> numeric;
    std::vector<std::vector<Cell>> rows;
};

BareSheet bareSheetOf(LoadedGrid &loaded)
{
    BareSheet sheet;
    const QList<GridColumn> columns = lineColumns();
    QList<int> fields;
    for (const GridColumn &c : columns) {
        sheet.titles << c.title.toUtf8();
        sheet.widths << std::clamp(double(c.title.toLocal8Bit().size()) + 4, 8.0, 60.0);
        sheet.numeric << (c.mask != MaskKind::None);
        fields << loaded.data->fieldIndex(c.field);
    }
    for (int r = 0; r < loaded.data->rowCount(); ++r) {
        std::vector<Cell> row;
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const QVariant v = loaded.data->index(r, fields.at(c)).data(Qt::EditRole);
            // PostgreSQL's numeric comes as text; the amount columns are
            // numbers in both files.
            if (v.isNull())
                row.emplace_back();
            else if (sheet.numeric.at(c) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int
                     || v.typeId() == QMetaType::LongLong)
                row.emplace_back(v.toDouble());
            else
                row.emplace_back(v.toString().toUtf8());
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

int bareWrite(const BareSheet &sheet, const QByteArray &path)
{
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb)
        throw std::runtime_error("workbook_new failed");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "明细");
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *amount = workbook_add_format(wb);
    format_set_num_format(amount, "0.00");
    for (int c = 0; c < sheet.titles.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), sheet.titles.at(c).constData(), bold);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths.at(c), nullptr);
    }
    lxw_row_t r = 1;
    for (const std::vector<Cell> &row : sheet.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (const double *d = std::get_if<double>(&row[c]))
                worksheet_write_number(ws, r, lxw_col_t(c), *d, sheet.numeric.at(int(c)) ? amount : nullptr);
            else if (const QByteArray *t = std::get_if<QByteArray>(&row[c]))
                worksheet_write_string(ws, r, lxw_col_t(c), t->constData(), nullptr);
        }
        ++r;
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
    return int(sheet.rows.size());
}

QSqlDatabase openSet(Size size, bool postgres)
{
    const QString name = QStringLiteral("export-%1-%2").arg(BenchSets::sizeName(size)).arg(postgres);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    return postgres ? Connections::openPostgres(name, BenchSets::pgLogin(), BenchSets::pgDatabase(size))
                    : Connections::openSqlite(name, BenchSets::sqliteFile(size));
}

QString keyOf(Size size, bool postgres)
{
    return QStringLiteral("export/%1/%2").arg(postgres ? "postgres" : "sqlite", BenchSets::sizeName(size));
}

void bare(benchmark::State &state, Size size, bool postgres)
{
    if (postgres && !BenchSets::pgReady(state, size))
        return;
    const QString file = folder().filePath(QStringLiteral("bare.xlsx"));
    BareSheet sheet;
    {
        LoadedGrid loaded(openSet(size, postgres));
        sheet = bareSheetOf(loaded);
    }
    BenchSets::measureWithReset(
        state, keyOf(size, postgres), Side::Bare, [&] { QFile::remove(file); },
        [&] { return bareWrite(sheet, QFile::encodeName(file)); });
    QFile::remove(file);
}

void program(benchmark::State &state, Size size, bool postgres)
{
    if (postgres && !BenchSets::pgReady(state, size))
        return;
    const QString file = folder().filePath(QStringLiteral("program.xlsx"));
    LoadedGrid loaded(openSet(size, postgres));
    BenchSets::measureWithReset(
        state, keyOf(size, postgres), Side::Program, [&] { QFile::remove(file); },
        [&] {
            if (!ExportGridToXls(loaded.grid.get(), loaded.data.get(), QStringLiteral("明细"), file))
                throw std::runtime_error("export failed");
            return loaded.data->rowCount();
        });
    QFile::remove(file);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSets::registerSized(QStringLiteral("BM_Export10k_Bare_SQLite"),
                             [](benchmark::State &s, Size size) { bare(s, size, false); });
    BenchSets::registerSized(QStringLiteral("BM_Export10k_Program_SQLite"),
                             [](benchmark::State &s, Size size) { program(s, size, false); });
    if (BenchSets::postgresWanted()) {
        BenchSets::registerSized(QStringLiteral("BM_Export10k_Bare_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { bare(s, size, true); });
        BenchSets::registerSized(QStringLiteral("BM_Export10k_Program_PostgreSQL"),
                                 [](benchmark::State &s, Size size) { program(s, size, true); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
