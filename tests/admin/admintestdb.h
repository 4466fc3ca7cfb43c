#pragma once

#include <QSqlDatabase>
#include <QString>

#include "support/twobackends.h"

// The account sets the administration tests run on (both back ends, seeded),
// with helpers: reset() puts the tables these tests change back to the seed.
class AdminTestDb : public TestDb::TwoBackends
{
public:
    explicit AdminTestDb(const QString &tag);

    static void reset(const QSqlDatabase &db);

    // A trigger that makes every statement of 'event' ("DELETE", "UPDATE",
    // "INSERT") on 'table' fail when 'condition' (on NEW/OLD, may be empty)
    // holds. dropRefusal() removes it.
    static void refuse(const QSqlDatabase &db, const QString &table, const QString &event,
                       const QString &condition = QString());
    static void dropRefusal(const QSqlDatabase &db, const QString &table, const QString &event);

    // Runs DDL or other text that cannot be prepared; throws DbError on error.
    static void run(const QSqlDatabase &db, const QString &sql);
};
