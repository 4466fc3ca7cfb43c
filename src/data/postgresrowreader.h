#pragma once

#include <QString>
#include <QVariant>

class QSqlQuery;
class RowStore;

// Reads the rows of a PostgreSQL query from the result Qt's driver holds:
// texts as the server sent them, and dates and timestamps as their text,
// made QDate and QDateTime only when asked for (the driver makes every
// timestamp a local time, a time-zone lookup each).
class PostgresRowReader
{
public:
    // Reads every row into 'store' (whose fields are set); false, having
    // read nothing, when the query is not one it can read this way. Throws
    // DbError when reading fails.
    static bool read(QSqlQuery &query, RowStore &store);

    // The driver's value of PostgreSQL's text of a date and of a timestamp.
    static QVariant date(const QString &text);
    static QVariant timestamp(const QString &text);
};
