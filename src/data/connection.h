#pragma once

#include <QSqlDatabase>
#include <QString>

// Opening account-set databases through the driver's setters; no connection
// string is ever assembled from settings text.
namespace Connections {

// Opens an existing SQLite file; a missing file is an error (the driver would
// otherwise create an empty database). Throws DbError.
QSqlDatabase openSqlite(const QString &connectionName, const QString &filePath);

struct ServerLogin
{
    QString host;
    int port = 5432;
    QString user;
    QString password;
};

// Opens a PostgreSQL database. Numbers come back as exact text
// (HighPrecision) so currency values keep all four decimals. Throws DbError.
QSqlDatabase openPostgres(const QString &connectionName, const ServerLogin &login,
                          const QString &database);

// Connects an opened connection again with the settings it was opened with
// (after a server restart). False when the server still cannot be reached;
// the connection is then left as it was.
bool reopen(QSqlDatabase &db);

// What a connection was opened with, to try the server from another thread.
struct Settings
{
    QString driver;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString database;
    QString options;
};
Settings settingsOf(const QSqlDatabase &db);
// Opens and closes a connection of its own: true when the server answers.
// Safe on any thread.
bool canConnect(const Settings &settings);

// Closes and forgets a named connection.
void remove(const QString &connectionName);

} // namespace Connections
