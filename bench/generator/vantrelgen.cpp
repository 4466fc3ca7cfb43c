// vantrel-gen: writes a generated account set for benchmarks and trials.
//   vantrel-gen --size small|medium|large [--seed N] [--end yyyy-MM-dd]
//               --sqlite FILE [--template FILE]
//               --postgres DBNAME [--host H] [--port P] [--user U] [--replace] [--sql-dir DIR]
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "accountsetgenerator.h"
#include "common/dates.h"
#include "data/dberror.h"

// Takes its settings from the command line with fallbacks from the environment, checks them
// together, then makes one generator call. Exit codes: 0 when the set was written, 1 when the
// generator threw DbError, 2 when the arguments were refused, so a calling script can tell bad
// usage from a failed run.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a generated account set."));
    parser.addHelpOption();
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("small, medium or large"),
                                  QStringLiteral("size"), QStringLiteral("small"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption end(QStringLiteral("end"), QStringLiteral("last day of the three years"),
                                 QStringLiteral("yyyy-MM-dd"), QStringLiteral("2026-12-31"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("SQLite file to write"),
                                    QStringLiteral("file"));
    const QCommandLineOption templ(QStringLiteral("template"), QStringLiteral("template account set"),
                                   QStringLiteral("file"), QStringLiteral(VANTREL_GEN_TEMPLATE));
    const QCommandLineOption postgres(QStringLiteral("postgres"), QStringLiteral("PostgreSQL database to create"),
                                      QStringLiteral("name"));
    // The PG variables serve as option defaults, so an option given on the command line wins over
    // the environment. With PGHOST unset the default is an empty string.
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("server host or socket folder"),
                                  QStringLiteral("host"), qEnvironmentVariable("PGHOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("server port"), QStringLiteral("port"),
                                  qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
    // Falls back in two steps: PGUSER first, then the USER variable of the login session.
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("server user"), QStringLiteral("user"),
                                  qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER")));
    const QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("drop an existing database first"));
    const QCommandLineOption sqlDir(QStringLiteral("sql-dir"), QStringLiteral("folder of the schema scripts"),
                                    QStringLiteral("dir"), QStringLiteral(VANTREL_GEN_SQL_DIR));
    parser.addOptions({size, seed, end, sqlite, templ, postgres, host, port, user, replace, sqlDir});
    // Prints and exits by itself for --help or an unknown option, so the code below sees only
    // arguments that parsed.
    parser.process(app);

    AccountSetGenerator::Options options;
    AccountSetGenerator::Size chosen;
    bool seedOk = false;
    options.seed = parser.value(seed).toULongLong(&seedOk);
    options.lastDay = Dates::parseDate(parser.value(end));
    // The equality holds when both targets or neither were given, so exactly one of --sqlite and
    // --postgres is accepted. parseSize fills 'chosen' only when it succeeds, and the early return
    // keeps the unset value from being read further down.
    if (!AccountSetGenerator::parseSize(parser.value(size), &chosen) || !seedOk || !options.lastDay.isValid()
        || parser.isSet(sqlite) == parser.isSet(postgres)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    options.counts = AccountSetGenerator::countsFor(chosen);

    // The time covers the whole write, including copying the template or creating the database and
    // running its scripts, not just the inserts.
    QElapsedTimer timer;
    timer.start();
    AccountSetGenerator::Result result;
    try {
        if (parser.isSet(sqlite)) {
            result = AccountSetGenerator::writeSqlite(parser.value(sqlite), parser.value(templ), options);
        } else {
            Connections::ServerLogin login;
            login.host = parser.value(host);
            login.port = parser.value(port).toInt();
            login.user = parser.value(user);
            // The password comes from the environment alone; there is no option for it, which
            // keeps it out of the process list and the shell history.
            login.password = qEnvironmentVariable("PGPASSWORD");
            result = AccountSetGenerator::writePostgres(login, parser.value(postgres), parser.value(sqlDir), options,
                                                        parser.isSet(replace));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "vantrel-gen: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Dividing by 1000.0 keeps the fraction: 1234 ms is printed as 1.2 s.
    std::printf("%d classes, %d products, %d partners, %d employees, %d bills (%d audited), %d lines in %.1f s\n",
                result.classes, result.products, result.partners, result.employees, result.bills,
                result.auditedBills, result.lines, timer.elapsed() / 1000.0);
    return 0;
}
