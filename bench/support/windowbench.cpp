#include "windowbench.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <malloc.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QToolButton>

#include "common/dates.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/frmbasequerymanager.h"

using BenchSets::Engine;
using BenchSets::Size;

namespace WindowBench {

namespace {

const char *const ChildFlag = "--window-first";
const char *const ChildMarker = "window-first:";
// Runs of a title-click case per repetition: each needs a refresh first.
constexpr int SortIterations = 5;

QList<WindowCase> &registry()
{
    static QList<WindowCase> cases;
    return cases;
}

// The window and the module it reads, closed in that order, and the image
// the window paints into (made once, as a screen's buffer is).
struct OpenWindow
{
    std::shared_ptr<Tdm> module;
    std::unique_ptr<TfrmBaseQueryManager> window;
    QImage canvas;

    OpenWindow(const QString &connection, const WindowCase &c)
        : module(moduleOn(connection))
        , window(c.create())
    {
        window->resize(1280, 800);
        // Opening runs the window's own first query (this month); the case's
        // choices come after, as the operator makes them.
        window->show();
        QCoreApplication::processEvents();
        if (c.choose)
            c.choose(window.get());
        canvas = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~OpenWindow() { window.reset(); }

    // The operator's click on "刷新" and the window painted with its new rows.
    int refreshAndPaint()
    {
        window->btnRefresh->click();
        paint(window.get());
        const QAbstractItemModel *model = window->DBGrid->dataModel();
        return model ? model->rowCount() : 0;
    }

    void paint(QWidget *widget)
    {
        widget->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
};

// The bytes of what the grid's data holds: text as UTF-8, numbers, dates
// and flags as eight bytes, nulls as nothing.
qint64 dataBytes(const QAbstractItemModel *model)
{
    qint64 bytes = 0;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = model->index(r, c).data(Qt::EditRole);
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QString)
                bytes += v.toString().toUtf8().size();
            else
                bytes += 8;
        }
    }
    return bytes;
}

QString connectionFor(Engine engine, Size size)
{
    const QString connection = QStringLiteral("bench-window");
    BenchSets::openSet(connection, engine, size);
    return connection;
}

// The child: opens the window, lets go of what its own first query left
// (the current month), then the first refresh with the case's choices and
// its paint; prints the RSS before the click, the peak, the rows, the bytes
// of the data shown and the nanoseconds from the click to the painted rows.
int childRun(const WindowCase &c, Engine engine, Size size)
{
    const QString connection = connectionFor(engine, size);
    {
        OpenWindow open(connection, c);
        if (SharedDataset *ds = open.window->DBGrid->dataset())
            ds->close();
        malloc_trim(0);
        const qint64 before = BenchSets::residentKiB();
        QElapsedTimer timer;
        timer.start();
        const int rows = open.refreshAndPaint();
        const qint64 nanos = timer.nsecsElapsed();
        const qint64 peak = BenchSets::peakKiB();
        const qint64 bytes = dataBytes(open.window->DBGrid->dataModel());
        std::printf("%s %lld %lld %d %lld %lld\n", ChildMarker, static_cast<long long>(before),
                    static_cast<long long>(peak), rows, static_cast<long long>(bytes), static_cast<long long>(nanos));
        std::fflush(stdout);
    }
    Connections::remove(connection);
    return 0;
}

void firstRefreshCase(benchmark::State &state, const WindowCase &c, Engine engine)
{
    const Size size = Size::Large;
    // The set is generated here, not in the child.
    if (engine == Engine::PostgreSQL && !BenchSets::pgReady(state, size))
        return;
    if (engine == Engine::SQLite)
        BenchSets::sqliteFile(size);
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(ChildFlag), c.name, BenchSets::engineName(engine), BenchSets::sizeName(size)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("child failed: ") + QString::fromLocal8Bit(child.readAllStandardError())));
            return;
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        QList<QByteArray> figures;
        for (const QByteArray &line : lines)
            if (line.startsWith(ChildMarker))
                figures = line.mid(int(qstrlen(ChildMarker))).trimmed().split(' ');
        if (figures.size() != 5) {
            state.SkipWithError("child printed no figures");
            return;
        }
        const double mib = 1024.0;
        const double before = figures[0].toDouble() / mib;
        const double peak = figures[1].toDouble() / mib;
        const double data = figures[3].toDouble() / (1024.0 * 1024.0);
        state.SetIterationTime(figures[4].toDouble() / 1e9);
        state.counters["rows"] = figures[2].toDouble();
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["data_MB"] = data;
        state.counters["x_data"] = data > 0 ? (peak - before) / data : 0;
        state.counters["peak_x_data"] = data > 0 ? peak / data : 0;
    }
    // Paired with the case's bare statement, as the repeated refresh is.
    BenchSets::labelSide(state, BenchSets::caseKey(c.name, engine, size), BenchSets::Side::Program);
}

// The values of one column of the grid's data as a program that held them
// in memory would: texts as QStrings, numbers as doubles, dates as dates.
struct ColumnValues
{
    CellKind kind = CellKind::Text;
    std::vector<QString> texts;
    std::vector<double> numbers;
    std::vector<QDate> days;
    std::vector<QDateTime> moments;

    ColumnValues(const DataGrid *grid, const QString &field)
        : kind(grid->cellKind(grid->indexOfField(field)))
    {
        const SharedDataset *ds = grid->dataset();
        const int column = ds->fieldIndex(field);
        for (int r = 0; r < ds->rowCount(); ++r) {
            const QVariant v = ds->value(r, column);
            switch (kind) {
            case CellKind::Number:
            case CellKind::Bool:
                numbers.push_back(v.toDouble());
                break;
            case CellKind::Date:
                days.push_back(Dates::toDateTime(v).date());
                break;
            case CellKind::DateTime:
                moments.push_back(Dates::toDateTime(v));
                break;
            case CellKind::Text:
                texts.push_back(v.toString());
                break;
            }
        }
    }

    // A copy to sort, and the sort; the rows sorted.
    struct Copy
    {
        std::vector<QString> texts;
        std::vector<double> numbers;
        std::vector<QDate> days;
        std::vector<QDateTime> moments;
    };
    void copyInto(Copy &copy) const
    {
        copy.texts = texts;
        copy.numbers = numbers;
        copy.days = days;
        copy.moments = moments;
    }
    static int sort(Copy &copy)
    {
        std::stable_sort(copy.texts.begin(), copy.texts.end());
        std::stable_sort(copy.numbers.begin(), copy.numbers.end());
        std::stable_sort(copy.days.begin(), copy.days.end());
        std::stable_sort(copy.moments.begin(), copy.moments.end());
        return int(copy.texts.size() + copy.numbers.size() + copy.days.size() + copy.moments.size());
    }
};

// Runs 'fn' with the window of 'c' open on the set of 'size', ending the
// case with the reason when the set or the window cannot be had.
void withWindow(benchmark::State &state, const WindowCase &c, Engine engine, Size size,
                const std::function<void(OpenWindow &)> &fn)
{
    if (engine == Engine::PostgreSQL && !BenchSets::pgReady(state, size))
        return;
    const QString connection = QStringLiteral("bench-sort");
    BenchSets::guarded(state, [&] {
        BenchSets::openSet(connection, engine, size);
        OpenWindow open(connection, c);
        fn(open);
    });
    Connections::remove(connection);
}

} // namespace

std::shared_ptr<Tdm> moduleOn(const QString &connection)
{
    auto module = std::shared_ptr<Tdm>(new Tdm, [](Tdm *m) {
        delete m; // also clears dm
    });
    module->useConnection(connection);
    dm = module.get();
    return module;
}

void registerWindow(const WindowCase &windowCase)
{
    registry().append(windowCase);
    BenchSets::registerVariant(windowCase.name, QStringLiteral("Window"),
                               [windowCase](const QString &connection, Engine, Size) -> std::function<int()> {
                                   auto open = std::make_shared<OpenWindow>(connection, windowCase);
                                   return [open] { return open->refreshAndPaint(); };
                               });
    if (!BenchSets::sizes().contains(Size::Large))
        return;
    for (const Engine engine : BenchSets::engines()) {
        const std::string name = (windowCase.name + QStringLiteral("WindowFirst_") + BenchSets::engineName(engine)
                                  + QStringLiteral("/large"))
                                     .toStdString();
        benchmark::RegisterBenchmark(name.c_str(),
                                     [windowCase, engine](benchmark::State &state) {
                                         firstRefreshCase(state, windowCase, engine);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}

void registerSort(const WindowCase &windowCase, const QString &field, const QString &label, bool more)
{
    const QString name = windowCase.name + QStringLiteral("Sort") + label;
    for (const Engine engine : BenchSets::engines()) {
        const QString engineName = BenchSets::engineName(engine);
        BenchSets::registerSized(
            name + QStringLiteral("Bare_") + engineName,
            [windowCase, field, name, engine](benchmark::State &state, Size size) {
                withWindow(state, windowCase, engine, size, [&](OpenWindow &open) {
                    open.refreshAndPaint();
                    const ColumnValues values(open.window->DBGrid, field);
                    ColumnValues::Copy copy;
                    BenchSets::measureWithReset(
                        state, BenchSets::caseKey(name, engine, size), BenchSets::Side::Bare,
                        [&] { values.copyInto(copy); }, [&] { return ColumnValues::sort(copy); });
                });
            },
            SortIterations);
        // The grid unsorted and refreshed before each run: a first click, on
        // rows just read; or the click that turns round the order of the
        // first (a text column sorts descending on its first two clicks); or
        // the grid painted after a first click, which is timed apart from
        // the click: the paint of the rows in view, the same after any click
        // or refresh.
        enum Step { FirstClick, TurningClick, Paint };
        const auto run = [windowCase, field, name, engine](Step step) {
            return [=](benchmark::State &state, Size size) {
                withWindow(state, windowCase, engine, size, [&](OpenWindow &open) {
                    DataGrid *grid = open.window->DBGrid;
                    const int column = grid->indexOfField(field);
                    const auto nextOrder = [&] {
                        return grid->column(column).marker == SortMarker::Down ? Qt::AscendingOrder
                                                                               : Qt::DescendingOrder;
                    };
                    const QString key = step == Paint ? name + QStringLiteral("Paint") : name;
                    BenchSets::measureWithReset(
                        state, BenchSets::caseKey(key, engine, size), BenchSets::Side::Program,
                        [&] {
                            grid->clearSort();
                            open.refreshAndPaint();
                            if (step != FirstClick) {
                                grid->titleClick(column);
                                while (step == TurningClick && nextOrder() == grid->sortOrder())
                                    grid->titleClick(column);
                            }
                            if (step != Paint)
                                open.paint(grid);
                        },
                        [&] {
                            if (step == Paint)
                                open.paint(grid);
                            else
                                grid->titleClick(column);
                            return grid->model()->rowCount();
                        });
                });
            };
        };
        BenchSets::registerSized(name + u'_' + engineName, run(FirstClick), SortIterations);
        if (more) {
            BenchSets::registerSized(name + QStringLiteral("Again_") + engineName, run(TurningClick), SortIterations);
            BenchSets::registerSized(name + QStringLiteral("Paint_") + engineName, run(Paint), SortIterations);
        }
    }
}

bool runChild(int argc, char **argv, int *status)
{
    if (argc < 5 || qstrcmp(argv[1], ChildFlag) != 0)
        return false;
    const QString name = QString::fromLocal8Bit(argv[2]);
    const Engine engine = QLatin1String(argv[3]) == QLatin1String("PostgreSQL") ? Engine::PostgreSQL : Engine::SQLite;
    Size size = Size::Large;
    AccountSetGenerator::parseSize(QString::fromLocal8Bit(argv[4]), &size);
    *status = 2;
    for (const WindowCase &c : std::as_const(registry())) {
        if (c.name != name)
            continue;
        try {
            *status = childRun(c, engine, size);
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            *status = 1;
        }
    }
    return true;
}

namespace {
// The offscreen platform cannot raise the wait window nor pass on size
// hints, and says so on every refresh.
QtMessageHandler previousHandler = nullptr;

void quietRaise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support raise()"))
        || message.contains(QLatin1String("does not support propagateSizeHints()")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

void prepareApplication()
{
    previousHandler = qInstallMessageHandler(quietRaise);
    vars().FontSize = 10;
}

} // namespace WindowBench
