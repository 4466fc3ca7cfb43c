// vantrel-benchtable: the README's benchmark tables from the JSON results of
// one run.
//   vantrel-benchtable [--readme FILE] RESULT.json...
// Prints the tables; with --readme also writes them between the marker
// lines of FILE.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include "benchtable.h"

// The exit status is 2 when no result file is named, 1 when a file cannot be read, parsed or
// written, and 0 otherwise. Results are all read before anything is printed, so one bad file
// leaves stdout empty and the README untouched.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the benchmark tables of one run as Markdown."));
    parser.addHelpOption();
    const QCommandLineOption readme(QStringLiteral("readme"), QStringLiteral("file whose tables to replace"),
                                    QStringLiteral("file"));
    parser.addOption(readme);
    parser.addPositionalArgument(QStringLiteral("results"), QStringLiteral("JSON results of the run"),
                                 QStringLiteral("RESULT.json..."));
    parser.process(app);
    if (parser.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }

    // The same object goes into each read() call, so the tables are built from the named files
    // together.
    BenchTable::Results results;
    for (const QString &path : parser.positionalArguments()) {
        QFile file(path);
        QString error;
        // read() is not called when the open fails, so an empty error text means the reason lies
        // in file.errorString().
        if (!file.open(QIODevice::ReadOnly) || !BenchTable::read(file.readAll(), results, &error)) {
            std::fprintf(stderr, "vantrel-benchtable: %s: %s\n", qPrintable(path),
                         qPrintable(error.isEmpty() ? file.errorString() : error));
            return 1;
        }
    }
    const QString tables = BenchTable::markdown(results);
    std::fputs(tables.toUtf8().constData(), stdout);

    if (parser.isSet(readme)) {
        const QString path = parser.value(readme);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "vantrel-benchtable: %s: %s\n", qPrintable(path), qPrintable(in.errorString()));
            return 1;
        }
        QString text = QString::fromUtf8(in.readAll());
        in.close();
        // The replacement happens in memory; a file without marker lines is reported before
        // anything is opened for writing.
        if (!BenchTable::replaceTables(text, tables)) {
            std::fprintf(stderr, "vantrel-benchtable: %s has no marker lines\n", qPrintable(path));
            return 1;
        }
        // QSaveFile writes a temporary file and puts it in place on commit(), so a failed write
        // leaves the old README whole.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
            std::fprintf(stderr, "vantrel-benchtable: %s: %s\n", qPrintable(path), qPrintable(out.errorString()));
            return 1;
        }
    }
    return 0;
}
