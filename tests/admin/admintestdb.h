#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// The account sets the administration tests run on: a fresh SQLite set and,
// when the test cluster is there, a PostgreSQL one, both from the real
// scripts. reset() puts the tables these tests change back to the seed.
class AdminTestDb
{
public:
    explicit AdminTestDb(const QString &tag);
    ~AdminTestDb();

    // The connection for the current global data row ("sqlite" or
    // "postgresql"); invalid when PostgreSQL is missing.
    QSqlDatabase database(const QString &backend) const;
    bool hasPostgres() const { return !m_pgName.isEmpty(); }

    static void reset(const QSqlDatabase &db);

    // A trigger that makes every statement of 'event' ("DELETE", "UPDATE",
    // "INSERT") on 'table' fail when 'condition' (on NEW/OLD, may be empty)
    // holds. dropRefusal() removes it.
    static void refuse(const QSqlDatabase &db, const QString &table, const QString &event,
                       const QString &condition = QString());
    static void dropRefusal(const QSqlDatabase &db, const QString &table, const QString &event);

    // Runs DDL or other text that cannot be prepared; throws DbError on error.
    static void run(const QSqlDatabase &db, const QString &sql);

private:
    QTemporaryDir m_dir;
    QString m_liteName;
    QString m_pgConnection;
    QString m_pgName;
};
