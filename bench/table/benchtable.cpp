/*
 * Gathers benchmark results and renders them as Markdown in three steps that share no mutable
 * state. read() is called once per result file and adds its runs, loads and notes to one Results.
 * markdown() then groups the repetitions by run name into Case entries, takes the bare medians,
 * sorts the cases into several tables and formats each cell through the small helpers above it.
 * replaceTables() finally splices that text into a document between two markers. A value that is
 * absent or cannot be divided becomes a dash in its cell, so rows keep their width when a run
 * covers only some cases.
 */
#include "benchtable.h"

#include <algorithm>
#include <cmath>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace BenchTable {

namespace {

// What the README calls each program case; cases not listed keep their name
// and come after these, in the order they ran.
struct Label
{
    // Compared exactly with the part of a run name before "_<engine>/<size>", or with the whole
    // name, slashes included, for a case that has no engine and size.
    const char *stem;
    // UTF-8 text placed unescaped in a Markdown cell, so backticks work as markup and a vertical
    // bar would split the cell.
    const char *text;
};

// The position of an entry matters as well as its text: orderOf() turns the index into the row
// order, so moving a line here moves its row in the tables. A period case such as "OutLinesMonth"
// needs no entry of its own when "OutLines" is listed and both periods ran, since the period table
// looks up the name without its suffix.
const Label Labels[] = {
    {"ProductList", "product list (50 rows)"},
    {"ProductListAppended", "product list (50 rows) with a product just added beyond them"},
    {"PartnerList", "partner list"},
    {"StockOutList", "stock-out list, a month (20 rows)"},
    {"StockInList", "stock-in list, a month"},
    {"CountList", "stock-count list, a month"},
    {"PickerPinyin", "product picker, pinyin search"},
    {"ViewStock", "stock view"},
    {"InOutSum", "movement summary, a month"},
    {"InOutDetail", "movement detail, a month"},
    {"InOutSumYear", "movement summary, a year"},
    {"InOutDetailYear", "movement detail, a year"},
    {"Audit50", "audit, 50-line bill"},
    {"Unaudit50", "un-audit, 50-line bill"},
    {"SaveOneLine", "save of a one-line stock-out bill (number, header, line)"},
    {"RecountStock", "stock recount, whole history (every product wrong)"},
    {"RecountCost", "cost recount, whole history (every product wrong)"},
    {"BM_Import10k_Program", "import step, 10,000 products (against one prepared insert)"},
    {"BM_Import10k_ProgramVsGrouped", "import step, against 100 rows per bare statement"},
    {"BM_Import10k_QtDriver", "the import's inserts alone through Qt's driver"},
    {"BM_Import10k_Whole", "whole import of a 10,000-row `.xlsx`, read and written"},
    {"BM_ReadXlsx10k", "reading a 10,000-row `.xlsx` (no bare reader)"},
    {"BM_Export10k_Program", "grid export, 10,000 rows to `.xlsx` (against libxlsxwriter)"},
    {"BM_Startup_Program", "opening to the main window, in a running process"},
    {"BM_StartupProcess_ToLogin", "fresh process: launch to the login window"},
    {"BM_StartupProcess_LoginToMain", "fresh process: login to the main window"},
    {"DaySale", "day sales"},
    {"MonthSale", "month sales"},
    {"YearSale", "year sales"},
    {"PartnerSum", "partner sums"},
    {"HandlerSum", "handler sums"},
    {"ProductSum", "product sums"},
    {"OutLines", "stock-out lines"},
    {"InLines", "stock-in lines"},
    {"YsGetCount", "receivables statement"},
    {"YsSum", "receivables ledger"},
    {"OutLinesYearSortAmount", "stock-out lines, a year: a first click on the amount's title (against a plain sort)"},
    {"OutLinesYearSortDay", "stock-out lines, a year: a first click on the day's title"},
    {"OutLinesYearSortName", "stock-out lines, a year: a first click on the product name's title"},
    {"OutLinesYearSortNameAgain", "stock-out lines, a year: a further click on the product name's title, turning the order round"},
    {"OutLinesYearSortNamePaint", "stock-out lines, a year: the grid painted after a click"},
    {"BM_WorkbookMemory/Genuine100k", "100,000 products as a spreadsheet program writes them"},
    {"BM_WorkbookMemory/Genuine100kImport", "the same, read and imported into a set"},
    {"BM_WorkbookMemory/Genuine100kPreview", "the same, shown in the import window's preview"},
    {"BM_WorkbookMemory/Genuine200k", "200,000 products, the row cap"},
    {"BM_WorkbookMemory/CellsAtTheCap", "200,000 rows of 16 numbers, the cell cap"},
    {"BM_WorkbookMemory/CellsAtTheCapPreview", "the same, shown in the import window's preview"},
    {"BM_WorkbookMemory/SheetTextAtTheCap", "a sheet of 16 Mi characters of text, the sheet's text cap"},
    {"BM_WorkbookMemory/StringsAtTheCaps", "a million shared strings of 16 characters, the strings' caps"},
    {"BM_WorkbookMemory/StringsAndSheetTextAtTheCaps", "shared strings and the sheet's text at their caps together"},
    {"BM_WorkbookMemory/StringsAndCellsAtTheCaps", "shared strings and the cells at their caps together"},
    {"BM_WorkbookMemory/PartAtTheSizeCap", "a part of the largest unpacked size, empty rows"},
    {"BM_WorkbookMemory/TextPackedInsideTheRatio", "3.2 million shared strings and a padded sheet, packed inside the ratio"},
    {"BM_WorkbookMemory/ThreeMillionStrings", "3 million one-letter shared strings"},
    {"BM_WorkbookMemory/StringsUnderTheSizeCaps", "shared strings under the count and size caps of before"},
    {"BM_WorkbookMemory/BlanksInsideTheRatio", "a quarter gigabyte of blanks inside the ratio"},
    {"BM_WorkbookMemory/LongAttribute", "one attribute of a quarter gigabyte"},
    {"BM_WorkbookMemory/LongComment", "one comment of a quarter gigabyte"},
    {"BM_WorkbookMemory/XlsGenuine65k", "`.xls`: 65,535 products, the format's most rows"},
    {"BM_WorkbookMemory/XlsCellsAtTheCap", "`.xls`: 65,535 rows of five-character texts, the cell cap"},
    {"BM_WorkbookMemory/XlsTextAtTheCap", "`.xls`: a sheet at the text cap"},
    {"BM_WorkbookMemory/XlsEightSheetsAtTheTextCap", "`.xls`: eight sheets at the text cap"},
    {"BM_WorkbookMemory/XlsDifatLoop1MB", "`.xls` of 1 MB whose DIFAT chain loops"},
    {"BM_WorkbookMemory/XlsDifatLoop2MB", "`.xls` of 2 MB whose DIFAT chain loops"},
};

// Workbooks read in a process of their own, with their peak memory.
const QString WorkbookPrefix = QStringLiteral("BM_WorkbookMemory/");

// The order here is the order of the engine columns. parseName() spells the same names in its
// expression, so a new engine has to be added in both places; one added only here would never be
// recognised in a run name.
const QStringList Engines = {QStringLiteral("SQLite"), QStringLiteral("PostgreSQL")};
// Kept from smallest to largest, because markdown() sorts by position in this list and takes the
// last size present as the largest and the first as the base of the growth factor. The names must
// also match those in parseName().
const QStringList Sizes = {QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")};
const QString WindowVariant = QStringLiteral("Window");
// A stem with this ending does not also end with "Window", so the two suffix tests cannot both
// hold for one stem.
const QString FirstVariant = QStringLiteral("WindowFirst");
const QString Month = QStringLiteral("Month");
const QString Year = QStringLiteral("Year");

// Returns the position in Labels of an exact match, or -1. Suffixes are not interpreted here; the
// callers chop "Window", "Month" or "Year" off and ask again.
int labelIndex(const QString &stem)
{
    for (int i = 0; i < int(std::size(Labels)); ++i) {
        if (stem == QLatin1String(Labels[i].stem))
            return i;
    }
    return -1;
}

// Tries the stem as it stands, then without "Window": "ProductListWindow" is not listed but
// "ProductList" is, which gives "product list (50 rows), through its window". The base is known to
// be listed before the call to itself, so the recursion is one level deep.
QString labelOf(const QString &stem)
{
    const int i = labelIndex(stem);
    if (i >= 0)
        return QString::fromUtf8(Labels[i].text);
    // The same work through the real window.
    if (stem.endsWith(WindowVariant) && labelIndex(stem.chopped(WindowVariant.size())) >= 0)
        return labelOf(stem.chopped(WindowVariant.size())) + QStringLiteral(", through its window");
    // The unchanged stem doubles as the sign of an unlisted case; the table of first refreshes
    // compares the result with its argument to detect that.
    return stem;
}

// Known cases in the README's order (a window variant after its case),
// then the others as they came.
int orderOf(const QString &stem)
{
    // Doubling the index leaves an odd number free after each listed case for its window.
    // "StockOutList" has index 3 and gets 6, "StockOutListWindow" gets 7, and the next entry,
    // "StockInList", gets 8.
    const int i = labelIndex(stem);
    if (i >= 0)
        return 2 * i;
    if (stem.endsWith(WindowVariant)) {
        const int base = labelIndex(stem.chopped(WindowVariant.size()));
        if (base >= 0)
            return 2 * base + 1;
    }
    // One value above all the listed ones, shared by every unlisted stem. The callers therefore
    // need a stable sort, which leaves these ties in the order they arrived.
    return 2 * int(std::size(Labels));
}

// One benchmark case with the figures of all its repetitions. The lists hold one entry per
// repetition that reported the value, and the cells take a median of each list. The names, the
// side and the key are set once, from the first repetition seen.
struct Case
{
    QString stem;   // empty for a name without engine and size
    QString engine;
    QString size;
    // Set from the first word of the run's label. A bare case gets no row in the tables by engine
    // and size; it serves there as the divisor for the program cases with the same key.
    bool bare = false;
    QString key;    // pairs a program case with its bare case
    QList<double> ms;
    QList<double> peakMB; // WindowFirst cases: peak RSS, RSS before the click, data shown
    QList<double> beforeMB;
    QList<double> dataMB;
    // Filled independently of the three lists above, which grow together, so its length can differ
    // from theirs.
    QList<double> helperPeakMB;
    QString outcome; // a workbook's: "read" or the refusal's message
};

// Splits "OutLinesYearWindow_SQLite/large" into "OutLinesYearWindow", "SQLite" and "large". On a
// name of another form it returns false and leaves 'c' untouched, so the stem stays empty, which
// markdown() uses to keep such a case out of the tables by engine.
bool parseName(const QString &name, Case &c)
{
    // Anchored at both ends, so a leftover "/real_time" would make the match fail; the name has to
    // pass through caseName() first. The first group is greedy and may itself contain underscores.
    static const QRegularExpression form(QStringLiteral("^(.+)_(SQLite|PostgreSQL)/(small|medium|large)$"));
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch())
        return false;
    c.stem = m.captured(1);
    c.engine = m.captured(2);
    c.size = m.captured(3);
    return true;
}

// The case's own name: Google Benchmark appends how a case was run
// ("/real_time", "/iterations:5/manual_time", "/threads:4", ...).
QString caseName(const QString &runName)
{
    // Each pattern covers one whole part between slashes, so a part that belongs to the case, such
    // as "large" or "Genuine100k", is kept.
    static const QRegularExpression attribute(
        QStringLiteral("^(real_time|manual_time|process_time|(iterations|repeats|threads|min_time|min_warmup_time):[0-9.]+)$"));
    // "OutLines_SQLite/large/iterations:5/manual_time" becomes "OutLines_SQLite/large".
    // Table::find() builds names in exactly this short form, so an attribute left in place would
    // turn the case's cells into dashes.
    QStringList parts = runName.split(u'/');
    parts.removeIf([](const QString &part) { return attribute.match(part).hasMatch(); });
    return parts.join(u'/');
}

// Converts a time to milliseconds by its unit: 2,500,000 with "ns" gives 2.5, and 3 with "s" gives
// 3000.
double toMs(double value, const QString &unit)
{
    if (unit == QLatin1String("ns"))
        return value / 1e6;
    if (unit == QLatin1String("us"))
        return value / 1e3;
    if (unit == QLatin1String("s"))
        return value * 1e3;
    // Reached for "ms", and also for a missing or unknown unit, whose value is then taken as
    // milliseconds.
    return value;
}

// Precision depends on the magnitude: 0.00123 gives "0.0012", 0.5 gives "0.50", 4.26 gives "4.3"
// and 12345.4 gives "12,345".
QString formatMs(double ms)
{
    const QLocale c = QLocale::c();
    // Two significant digits below a millisecond, however small.
    if (ms <= 0)
        return QStringLiteral("0");
    // The floor of the logarithm tells where the first significant digit stands. For 0.0347 it is
    // -2, so 1 + 2 = 3 decimals are printed, giving "0.035". Zero and negative values have to be
    // returned before this line, as they have no logarithm to use.
    if (ms < 1)
        return c.toString(ms, 'f', qMax(2, 1 - int(std::floor(std::log10(ms)))));
    if (ms < 10)
        return c.toString(ms, 'f', 1);
    // The C locale omits group separators by default; clearing the options on a copy brings the
    // thousands commas back for these whole numbers.
    QLocale grouped = c;
    grouped.setNumberOptions({});
    return grouped.toString(qRound64(ms));
}

QString formatRatio(double ratio)
{
    return QLocale::c().toString(ratio, 'f', 2);
}

// Median and spread in one cell: times of 10, 11 and 12 ms give "11 (18 %)", as (12 - 10) / 11 is
// 18.2 per cent. Accepts null, which is what Table::find() returns for a case that did not run.
QString timeCell(const Case *c)
{
    if (!c || c->ms.isEmpty())
        return QStringLiteral("—");
    return QStringLiteral("%1 (%2 %)").arg(formatMs(median(c->ms))).arg(qRound(spreadPercent(c->ms)));
}

// Four figures in one cell: data, peak, peak over data, and growth over data. With medians of 10
// MB of data, a peak of 150 and 100 before the click, it reads "10.0 / 150 / ×15.0 / ×5.0".
QString memoryCell(const Case *c)
{
    if (!c || c->peakMB.isEmpty())
        return QStringLiteral("—");
    const QLocale l = QLocale::c();
    const double data = median(c->dataMB);
    const double peak = median(c->peakMB);
    // A difference of two medians, not the median of the differences per repetition.
    const double grown = peak - median(c->beforeMB);
    // The data size can be 0, for instance when the counter is absent from the run; the two ratios
    // then become dashes while the sizes are still printed.
    const auto over = [&](double mb) { return data > 0 ? u'×' + l.toString(mb / data, 'f', 1) : QStringLiteral("—"); };
    return QStringLiteral("%1 / %2 / %3 / %4").arg(l.toString(data, 'f', 1), l.toString(peak, 'f', 0), over(peak), over(grown));
}

// How many times the smallest set's median the largest set's is.
QString growthCell(const Case *smallest, const Case *largest)
{
    // The smallest set's median is the divisor, so a median of zero is turned away along with
    // missing cases.
    if (!smallest || !largest || smallest->ms.isEmpty() || largest->ms.isEmpty() || median(smallest->ms) <= 0)
        return QStringLiteral("—");
    return u'×' + QLocale::c().toString(median(largest->ms) / median(smallest->ms), 'f', 1);
}

// Every case of the run, with lookups that return a dash or null for what did not run. markdown()
// fills 'cases' completely before it asks for a cell.
struct Table
{
    QHash<QString, Case> cases; // by run name
    QStringList order;          // run names as they came
    // Keyed by the pairing key from the label, not by run name, so several program cases, such as
    // a plain case and its window, can be divided by the same bare median.
    QHash<QString, double> bareMedian;

    // Rebuilds the run name and looks it up; null means that this combination was not run. The
    // pointer goes into the hash, so it holds only as long as no case is inserted.
    const Case *find(const QString &stem, const QString &engine, const QString &size) const
    {
        const auto it = cases.find(stem + u'_' + engine + u'/' + size);
        return it == cases.end() ? nullptr : &*it;
    }

    // The program's median over its bare partner's: 12 ms against 10 ms gives "1.20". A case
    // without a bare partner, or one whose bare median is not above zero, gets a dash.
    QString ratioCell(const Case *program) const
    {
        if (!program || program->ms.isEmpty() || !bareMedian.contains(program->key))
            return QStringLiteral("—");
        const double bare = bareMedian.value(program->key);
        return bare > 0 ? formatRatio(median(program->ms) / bare) : QStringLiteral("—");
    }
};

// Builds header, separator and body rows alike: "a" and "b" become "| a | b |" and a line end. It
// does not check the number of cells, so the callers must add as many to a row as to its header.
QString joinCells(const QStringList &cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

} // namespace

// Takes the list by value because it sorts it; the caller's list keeps its order. For 5, 1, 3 and
// 9 the two middle values are 3 and 5, so the result is 4. An empty list gives 0, which the ratio
// helpers treat as a value they cannot divide by.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// A single repetition has no spread and returns 0, as does a median that is not positive, which
// could not serve as a divisor.
double spreadPercent(const QList<double> &values)
{
    const double m = median(values);
    if (values.size() < 2 || m <= 0)
        return 0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return (*high - *low) / m * 100;
}

// Google Benchmark writes a counter that is not a number as a bare NaN or
// Infinity (the spread of a counter that is zero in every repetition, say),
// which JSON has no word for. Outside strings these become null, which the
// cases read as no value.
QByteArray withoutBareNumbers(const QByteArray &json)
{
    // The signed forms need entries of their own: with "Infinity" alone, "-Infinity" would become
    // "-null", which is still not JSON.
    static const QByteArray words[] = {"-Infinity", "Infinity", "-NaN", "NaN"};
    QByteArray out;
    out.reserve(json.size());
    // Tracks whether the current byte lies inside a JSON string, so a case name or label that
    // contains "NaN" passes through unchanged.
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            out.append(c);
            // A backslash is copied together with the byte after it, so an escaped quote does not
            // end the string early and leave the rest of the text open to replacement.
            if (c == '\\' && i + 1 < json.size())
                out.append(json.at(++i));
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out.append(c);
            continue;
        }
        const QByteArrayView rest = QByteArrayView(json).sliced(i);
        const auto word = std::find_if(std::begin(words), std::end(words),
                                       [&rest](const QByteArray &w) { return rest.startsWith(w); });
        if (word != std::end(words)) {
            out.append("null");
            // The loop itself steps over one more byte, hence the length minus one. In "x":NaN,
            // the scan goes on at the comma.
            i += word->size() - 1;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Everything is checked before 'results' is touched, so a file that is refused leaves the earlier
// ones' figures as they were. Repeated calls accumulate: runs, loads and notes are appended, the
// date of the first file that has one is kept, and the processor and repetition counts keep their
// maximum.
bool read(const QByteArray &json, Results &results, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(withoutBareNumbers(json), &parseError);
    if (doc.isNull() || !doc.isObject() || !doc.object().value(QStringLiteral("benchmarks")).isArray()) {
        // 'error' may be null. A document that did not parse reports the parser's message; one
        // that parsed but is not an object holding the array reports the fixed text.
        if (error)
            *error = doc.isNull() ? parseError.errorString() : QStringLiteral("no \"benchmarks\" array");
        return false;
    }
    const QJsonObject context = doc.object().value(QStringLiteral("context")).toObject();
    if (results.date.isEmpty())
        results.date = context.value(QStringLiteral("date")).toString();
    results.cpus = qMax(results.cpus, context.value(QStringLiteral("num_cpus")).toInt());
    const QJsonArray load = context.value(QStringLiteral("load_avg")).toArray();
    // The first of the load averages is the one-minute figure. A file without the array adds
    // nothing, and with no loads at all markdown() prints "unknown".
    if (!load.isEmpty())
        results.loads.append(load.at(0).toDouble());
    // QJsonObject iterates in key order, so the notes of one file come out sorted by key, not in
    // the order they were written.
    for (auto it = context.begin(); it != context.end(); ++it) {
        if (it.key().startsWith(QLatin1String("note")))
            results.notes.append(it.value().toString());
    }
    const QJsonArray runs = doc.object().value(QStringLiteral("benchmarks")).toArray();
    for (const QJsonValue &value : runs) {
        const QJsonObject run = value.toObject();
        // Aggregates are computed here from the repetitions themselves.
        if (run.value(QStringLiteral("run_type")).toString() == QLatin1String("aggregate")
            || run.value(QStringLiteral("error_occurred")).toBool())
            continue;
        Results::Run r;
        // Repetitions of one case share their "run_name", which is what lets markdown() group
        // them; "name" is the fallback when that field is absent.
        r.name = caseName(run.value(QStringLiteral("run_name")).toString(run.value(QStringLiteral("name")).toString()));
        r.label = run.value(QStringLiteral("label")).toString();
        r.ms = toMs(run.value(QStringLiteral("real_time")).toDouble(), run.value(QStringLiteral("time_unit")).toString());
        // Counters stand as plain fields of the run. One that is absent, or was turned into null,
        // reads as 0, and markdown() takes 0 in the peak figures to mean that nothing was
        // measured.
        r.peakMB = run.value(QStringLiteral("rss_peak_MB")).toDouble();
        r.beforeMB = run.value(QStringLiteral("rss_before_MB")).toDouble();
        r.dataMB = run.value(QStringLiteral("data_MB")).toDouble();
        r.helperPeakMB = run.value(QStringLiteral("helper_peak_MB")).toDouble();
        results.runs.append(r);
        results.repetitions = qMax(results.repetitions, run.value(QStringLiteral("repetitions")).toInt(1));
    }
    return true;
}

QString markdown(const Results &results)
{
    Table t;
    QStringList others;
    // The first repetition of a name creates its case and settles its label; later ones only add
    // their figures. 't.order' and 'others' record names in order of arrival, because iterating
    // the hash would give no dependable order.
    for (const Results::Run &run : results.runs) {
        auto it = t.cases.find(run.name);
        if (it == t.cases.end()) {
            Case c;
            if (!parseName(run.name, c))
                others.append(run.name);
            // "bare K" splits into the side "bare" and the key "K". A label without a space has a
            // side but an empty key, so it takes no part in the pairing.
            const qsizetype space = run.label.indexOf(u' ');
            const QString side = space < 0 ? run.label : run.label.left(space);
            c.bare = side == QLatin1String("bare");
            c.key = space < 0 ? QString() : run.label.mid(space + 1);
            // For a workbook the whole label is the outcome, because a refusal's message may
            // contain spaces of its own.
            if (run.name.startsWith(WorkbookPrefix))
                c.outcome = run.label;
            it = t.cases.insert(run.name, c);
            t.order.append(run.name);
        }
        if (run.helperPeakMB > 0)
            it->helperPeakMB.append(run.helperPeakMB);
        it->ms.append(run.ms);
        // The three lists are filled together under one test, so they stay equally long and their
        // medians cover the same repetitions.
        if (run.peakMB > 0) {
            it->peakMB.append(run.peakMB);
            it->beforeMB.append(run.beforeMB);
            it->dataMB.append(run.dataMB);
        }
    }
    // Runs after all repetitions are in: a median taken earlier would miss some, and a program
    // case may come before its bare partner.
    for (const Case &c : std::as_const(t.cases)) {
        if (c.bare && !c.key.isEmpty())
            t.bareMedian.insert(c.key, median(c.ms));
    }

    // The program cases by stem; a stem with a Month and a Year case goes
    // to the table of periods.
    QStringList stems;
    QStringList engines;
    QStringList sizes;
    for (const QString &name : std::as_const(t.order)) {
        const Case &c = t.cases[name];
        // Cases without engine and size are already in 'others', and bare cases appear only
        // through the ratios, so neither contributes a row or a column here.
        if (c.stem.isEmpty() || c.bare)
            continue;
        if (!stems.contains(c.stem))
            stems.append(c.stem);
        if (!engines.contains(c.engine))
            engines.append(c.engine);
        if (!sizes.contains(c.size))
            sizes.append(c.size);
    }
    std::stable_sort(stems.begin(), stems.end(),
                     [](const QString &a, const QString &b) { return orderOf(a) < orderOf(b); });
    // parseName() accepts just the names in Engines, so each lookup finds a position. The same
    // holds for the sizes and the sort below.
    std::sort(engines.begin(), engines.end(),
              [](const QString &a, const QString &b) { return Engines.indexOf(a) < Engines.indexOf(b); });
    std::sort(sizes.begin(), sizes.end(),
              [](const QString &a, const QString &b) { return Sizes.indexOf(a) < Sizes.indexOf(b); });
    // A period window is "<window>Month" and "<window>Year", each with an
    // optional variant after it ("Window": the real window refreshed).
    struct PeriodRow
    {
        // Taken from the name without its period, since one row shows both.
        QString label;
        // This and 'year' are full stems, variant included, ready for Table::find().
        QString month;
        QString year;
    };
    QList<PeriodRow> periodWindows;
    QStringList plain;
    QStringList first;
    for (const QString &stem : std::as_const(stems)) {
        // Tested first, so that a first refresh goes to its own table and is not weighed as a
        // period or plain case.
        if (stem.endsWith(FirstVariant)) {
            first.append(stem);
            continue;
        }
        const bool window = stem.endsWith(WindowVariant);
        const QString base = window ? stem.chopped(WindowVariant.size()) : stem;
        const QString variant = window ? WindowVariant : QString();
        // "OutLinesMonthWindow" has the base "OutLinesMonth" and the variant "Window"; if
        // "OutLinesYearWindow" also ran, the two form one row. The Year stem of such a pair is
        // then dropped when its own turn comes, as the Month stem brought it in. A period without
        // its counterpart, such as "InOutSumYear" with no "InOutSumMonth", goes to the plain
        // table.
        if (base.endsWith(Month) && stems.contains(base.chopped(Month.size()) + Year + variant)) {
            const QString name = base.chopped(Month.size());
            periodWindows.append({window ? labelOf(name) + QStringLiteral(", through its window") : labelOf(name),
                                  stem, name + Year + variant});
        } else if (!(base.endsWith(Year) && stems.contains(base.chopped(Year.size()) + Month + variant))) {
            plain.append(stem);
        }
    }
    // The largest size that was run, which may be "small" in a short run. It is empty only when
    // there are no stems either, and then the tables that use it are skipped.
    const QString largest = sizes.isEmpty() ? QString() : sizes.last();

    QString out;
    // With no loads both iterators are the end of the list; they are dereferenced below only after
    // the test for an empty list. Equal loads print as one number, different ones as a range.
    const auto [low, high] = std::minmax_element(results.loads.begin(), results.loads.end());
    out += QStringLiteral("Run of %1 on %2 processors; one-minute load average %3 as the benchmark programs began. "
                          "Every case ran %4 times (repetitions, each at least 0.5 s or one iteration): the figures "
                          "are the medians, the spread in brackets is slowest minus fastest over the median, and "
                          "x_bare is the program's median over the median of the bare statement.\n\n")
               .arg(results.date.left(16).replace(u'T', u' '))
               .arg(results.cpus)
               .arg(results.loads.isEmpty() ? QStringLiteral("unknown")
                    : *low == *high         ? QLocale::c().toString(*low, 'f', 1)
                                            : QStringLiteral("%1–%2")
                                          .arg(QLocale::c().toString(*low, 'f', 1), QLocale::c().toString(*high, 'f', 1)))
               .arg(results.repetitions);

    if (!plain.isEmpty()) {
        QStringList header{QStringLiteral("operation")};
        for (const QString &engine : std::as_const(engines))
            header << engine + QStringLiteral(" x_bare ") + sizes.join(QStringLiteral(" / "));
        for (const QString &engine : std::as_const(engines))
            header << QStringLiteral("ms at %1, %2").arg(largest, engine);
        // With a single size the factor would compare a case with itself, so the column is left
        // out of the header and of every row.
        const bool growth = sizes.size() > 1;
        if (growth)
            header << QStringLiteral("growth %1 → %2, %3").arg(sizes.first(), largest, engines.join(QStringLiteral(" / ")));
        out += joinCells(header);
        // Markdown requires this line of dashes under the header, with as many cells as the header
        // has.
        out += joinCells(QStringList(header.size(), QStringLiteral("---")));
        for (const QString &stem : std::as_const(plain)) {
            QStringList row{labelOf(stem)};
            for (const QString &engine : std::as_const(engines)) {
                // One ratio per size in the order the header names them, for example "1.31 / 1.12
                // / 1.05". A size that did not run leaves a dash, so the others keep their
                // positions.
                QStringList ratios;
                for (const QString &size : std::as_const(sizes))
                    ratios << t.ratioCell(t.find(stem, engine, size));
                row << ratios.join(QStringLiteral(" / "));
            }
            for (const QString &engine : std::as_const(engines))
                row << timeCell(t.find(stem, engine, largest));
            if (growth) {
                QStringList factors;
                for (const QString &engine : std::as_const(engines))
                    factors << growthCell(t.find(stem, engine, sizes.first()), t.find(stem, engine, largest));
                row << factors.join(QStringLiteral(" / "));
            }
            out += joinCells(row);
        }
    }

    if (!periodWindows.isEmpty()) {
        out += QStringLiteral("\nThe statistics, bill-line and receivables windows at the %1 set, for a month and "
                              "for a year:\n\n")
                   .arg(largest);
        QStringList header{QStringLiteral("window")};
        for (const QString &engine : std::as_const(engines))
            header << engine + QStringLiteral(" x_bare month / year");
        for (const QString &engine : std::as_const(engines))
            header << QStringLiteral("ms %1, month / year").arg(engine);
        out += joinCells(header);
        out += joinCells(QStringList(header.size(), QStringLiteral("---")));
        // The cells are added in the same order as the headers above: the ratios of every engine
        // first, then the times of every engine.
        for (const PeriodRow &window : std::as_const(periodWindows)) {
            QStringList row{window.label};
            for (const QString &engine : std::as_const(engines))
                row << t.ratioCell(t.find(window.month, engine, largest)) + QStringLiteral(" / ")
                           + t.ratioCell(t.find(window.year, engine, largest));
            for (const QString &engine : std::as_const(engines))
                row << timeCell(t.find(window.month, engine, largest)) + QStringLiteral(" / ")
                           + timeCell(t.find(window.year, engine, largest));
            out += joinCells(row);
        }
    }

    if (!first.isEmpty()) {
        out += QStringLiteral("\nThe first refresh of a window just opened, at the %1 set, each in a fresh process of "
                              "its own: the time from the click to the painted rows beside the repeated refresh of "
                              "the tables above, each with its x_bare against the same bare statement; and the "
                              "memory of that first refresh: the data shown (texts as UTF-8, other values 8 bytes), "
                              "the process's peak RSS, the peak over the data, and the RSS's growth from before the "
                              "click to the peak over the data (medians):\n\n")
                   .arg(largest);
        QStringList header{QStringLiteral("window")};
        for (const QString &engine : std::as_const(engines)) {
            header << QStringLiteral("%1: first refresh ms, x_bare").arg(engine)
                   << QStringLiteral("%1: repeated refresh ms, x_bare").arg(engine)
                   << QStringLiteral("%1: data MB / peak MB / peak ÷ data / growth ÷ data").arg(engine);
        }
        out += joinCells(header);
        out += joinCells(QStringList(header.size(), QStringLiteral("---")));
        // Gives one dash for a case that did not run, where joining the two helpers' results would
        // give "—, —".
        const auto timeAndRatio = [&t](const Case *c) {
            return c && !c->ms.isEmpty() ? timeCell(c) + QStringLiteral(", ") + t.ratioCell(c) : QStringLiteral("—");
        };
        for (const QString &stem : std::as_const(first)) {
            // "OutLinesYearWindowFirst" becomes "OutLinesYear"; adding "Window" to that below
            // finds the repeated refresh of the same window.
            const QString base = stem.chopped(FirstVariant.size());
            QString label = labelOf(base);
            // An unchanged label means the base is not listed. "OutLinesYear" then falls back to
            // "OutLines" and reads "stock-out lines, a year", while "InOutSumYear" has an entry of
            // its own and skips this step.
            if (label == base && base.endsWith(Month) && labelIndex(base.chopped(Month.size())) >= 0)
                label = labelOf(base.chopped(Month.size())) + QStringLiteral(", a month");
            else if (label == base && base.endsWith(Year) && labelIndex(base.chopped(Year.size())) >= 0)
                label = labelOf(base.chopped(Year.size())) + QStringLiteral(", a year");
            QStringList row{label};
            for (const QString &engine : std::as_const(engines)) {
                const Case *fresh = t.find(stem, engine, largest);
                row << timeAndRatio(fresh) << timeAndRatio(t.find(base + WindowVariant, engine, largest))
                    << memoryCell(fresh);
            }
            out += joinCells(row);
        }
    }

    QStringList workbooks;
    for (const QString &name : std::as_const(others)) {
        if (name.startsWith(WorkbookPrefix))
            workbooks.append(name);
    }
    // The workbook names are listed in Labels with their prefix, so orderOf() matches them whole;
    // unlisted ones follow in the order they ran.
    std::stable_sort(workbooks.begin(), workbooks.end(),
                     [](const QString &a, const QString &b) { return orderOf(a) < orderOf(b); });
    if (!workbooks.isEmpty()) {
        out += QStringLiteral("\nWorkbooks read as the import reads them, each in a process of its own: what the "
                              "reader did, the process's peak RSS, for an `.xls` also the peak of its helper "
                              "program, and the time to the rows or the refusal (medians):\n\n");
        out += joinCells({QStringLiteral("workbook"), QStringLiteral("outcome"), QStringLiteral("peak MB"),
                          QStringLiteral("helper's peak MB"), QStringLiteral("ms")});
        out += joinCells({QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---"),
                          QStringLiteral("---")});
        const QLocale l = QLocale::c();
        for (const QString &name : std::as_const(workbooks)) {
            const Case &c = t.cases[name];
            // Any label other than "read" is shown as the refusal's message.
            const QString outcome = c.outcome == QLatin1String("read") ? QStringLiteral("read")
                                                                        : QStringLiteral("refused: 「%1」").arg(c.outcome);
            // An empty list, as for a workbook whose runs reported no helper peak, prints a dash
            // and not the 0 that median() would return.
            const auto mb = [&l](const QList<double> &values) {
                return values.isEmpty() ? QStringLiteral("—") : l.toString(median(values), 'f', 0);
            };
            out += joinCells({labelOf(name), outcome, mb(c.peakMB), mb(c.helperPeakMB), timeCell(&c)});
        }
        // Takes the workbooks out once their table is written, so the closing table does not list
        // them a second time.
        others.removeIf([](const QString &name) { return name.startsWith(WorkbookPrefix); });
    }

    if (!others.isEmpty()) {
        out += QStringLiteral("\nCases without a set or an engine:\n\n");
        out += joinCells({QStringLiteral("case"), QStringLiteral("ms")});
        out += joinCells({QStringLiteral("---"), QStringLiteral("---")});
        // These rows keep the order of the run and include bare cases, since a name without engine
        // and size lands here whatever its label says.
        for (const QString &name : std::as_const(others))
            out += joinCells({labelOf(name), timeCell(&t.cases[name])});
    }

    // Each note is set off by an empty line, which makes it a paragraph of its own in Markdown.
    for (const QString &note : results.notes)
        out += u'\n' + note + u'\n';
    return out;
}

// Changes 'readme' in place, and leaves it as it was when it returns false.
bool replaceTables(QString &readme, const QString &tables)
{
    const qsizetype begin = readme.indexOf(BeginMarker);
    const qsizetype end = readme.indexOf(EndMarker);
    // A missing end marker gives -1, which is below any valid 'begin', so the second test catches
    // it as well as markers in the wrong order.
    if (begin < 0 || end < begin)
        return false;
    // Starts behind the begin marker and stops before the end marker, so both survive and the next
    // run can find them. The line breaks added around the tables lie inside the replaced stretch
    // and do not pile up over repeated runs.
    const qsizetype from = begin + BeginMarker.size();
    readme.replace(from, end - from, u'\n' + tables + u'\n');
    return true;
}

} // namespace BenchTable
