// vantrel-importpreview FILE: the import window's preview of a workbook's
// first sheet, for bench_import's memory cases. The sheet is read as the
// window reads it, shown in the window's model and grid, its columns fitted
// to their texts and the grid painted once; then the figures bench_import
// reads from its children: the resident memory before, the peak (KiB), the
// rows shown, the milliseconds and the refusal, if any.
#include <cstdio>

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>

#include "benchsets.h"
#include "common/formhelpers.h"
#include "forms/base/datagrid.h"
#include "masterdata/sheetmodel.h"
#include "masterdata/workbook.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: vantrel-importpreview FILE\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    malloc_trim(0);
    const qint64 before = BenchSets::residentKiB();
    QElapsedTimer clock;
    clock.start();

    WorkbookSheet sheet;
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(QString::fromLocal8Bit(argv[1]), &error);
    const bool read = book && book->readSheet(0, sheet, &error);
    WorkbookSheetModel model;
    DataGrid grid;
    grid.resize(800, 600);
    grid.setDataModel(&model);
    if (read) {
        model.setSheet(std::move(sheet));
        grid.setColumns({});
        AutoFitColumns(&grid);
        grid.grab();
    }
    std::printf("workbook-memory: %lld %lld %d %lld %s\n", static_cast<long long>(before),
                static_cast<long long>(BenchSets::peakKiB()), model.rowCount(), static_cast<long long>(clock.elapsed()),
                error.isEmpty() ? "-" : error.simplified().remove(u' ').toUtf8().constData());
    return 0;
}
