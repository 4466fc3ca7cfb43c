#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "data/connection.h"

// Fills an empty account set (schema and seed already in place) with three
// years of business: a class tree, products, partners, employees and the
// three kinds of bills, mostly audited. Stock and cost of every product are
// what auditing those bills one by one would have left. The same seed gives
// the same rows.
namespace AccountSetGenerator {

enum class Size { Small, Medium, Large };

struct Counts
{
    int products = 0;
    int partners = 0;
    int employees = 0;
    int lines = 0; // bill lines of all three kinds
};

// small 2,000 products / 20,000 lines, medium 20,000 / 200,000,
// large 20,000 / 1,000,000.
Counts countsFor(Size size);
// "small", "medium", "large"; false for anything else.
bool parseSize(const QString &text, Size *size);

struct Options
{
    Counts counts = countsFor(Size::Small);
    quint64 seed = 1;
    // The bills cover the three years that end on this day.
    QDate lastDay = QDate(2026, 12, 31);
};

struct Result
{
    int classes = 0;
    int products = 0;
    int partners = 0;
    int employees = 0;
    int bills = 0;
    int lines = 0;
    int auditedBills = 0;
};

// Writes everything in one transaction on 'db'; throws DbError and leaves
// the set as it was when a statement fails.
Result generate(QSqlDatabase db, const Options &options);

// A new SQLite set at 'path': a copy of 'templateFile' (a built template
// with schema and seed), filled and renamed into place. Throws DbError.
Result writeSqlite(const QString &path, const QString &templateFile, const Options &options);

// A new PostgreSQL set: database 'dbName' (refused when it exists, unless
// 'replace') created on the server, the schema and seed scripts of
// 'sqlDir' run, then filled. Throws DbError.
Result writePostgres(const Connections::ServerLogin &login, const QString &dbName, const QString &sqlDir,
                     const Options &options, bool replace = false);

} // namespace AccountSetGenerator
