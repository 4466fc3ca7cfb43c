#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Turns the JSON results of one benchmark run (one file per benchmark
// program, written with --benchmark_out_format=json and repetitions) into
// the README's Markdown tables: per case the median of its repetitions, the
// spread (slowest - fastest over the median) and the ratio of the program's
// median to the median of its bare statement, with the load the run had.
//
// A program case and its bare case are paired by the label BenchSets gives
// them ("program <key>", "bare <key>"); a case name reads
// "<case>_<engine>/<size>" with engine SQLite or PostgreSQL.
namespace BenchTable {

struct Results
{
    struct Run
    {
        QString name;
        QString label;
        double ms = 0;
        // A refresh's memory in a fresh process (the WindowMemory cases), MB.
        double peakMB = 0;
        double beforeMB = 0;
        double dataMB = 0;
        // A workbook read in a process of its own (BM_WorkbookMemory): the
        // .xls helper's own peak, MB.
        double helperPeakMB = 0;
    };
    QList<Run> runs;          // every repetition that ran without error
    QList<double> loads;      // the one-minute load at the start of each file
    QString date;             // of the first file
    int cpus = 0;
    int repetitions = 0;      // the most any case had
    QStringList notes;        // context entries "note..." of the files
};

// Adds one file's results; false (with the reason) when it is not a JSON
// file of Google Benchmark.
bool read(const QByteArray &json, Results &results, QString *error);

// The tables with the paragraph on how they were measured.
QString markdown(const Results &results);

// Puts 'tables' between the marker lines of 'readme' (BeginMarker and
// EndMarker, each on a line of its own, the old text between them
// replaced); false when the markers are missing.
inline const QString BeginMarker = QStringLiteral("<!-- benchmark tables: written by ./bench.sh --readme -->");
inline const QString EndMarker = QStringLiteral("<!-- end of benchmark tables -->");
bool replaceTables(QString &readme, const QString &tables);

// Median and spread of a few times (the spread in per cent of the median).
double median(QList<double> values);
double spreadPercent(const QList<double> &values);

} // namespace BenchTable
