#pragma once

#include <optional>

class QSqlDriver;
class QSqlQuery;
class RowStore;

// Reads the rows of a SQLite query from the statement handle Qt's driver
// exposes, with the SQLite library the program links: the driver's
// conversion of every text to UTF-16 and its QVariant per cell are spared.
class SqliteRowReader
{
public:
    // Reads every row into 'store' (whose fields are set); false, having
    // read nothing, when the query is not one it can read this way, which
    // is then read through QSqlQuery. Throws DbError when stepping fails.
    static bool read(const QSqlQuery &query, RowStore &store);

    // Whether the code at 'address', in a loaded library, calls the SQLite
    // library this program calls: only then may a statement handle made by
    // that code be read here.
    static bool sharesSqlite(const void *address);
    // The same for the SQLite driver, worked out on first use; tests may
    // impose the answer (nothing: work it out).
    static bool driverSharesSqlite(const QSqlDriver *driver);
    static void imposeDriverCheck(std::optional<bool> answer);
};
