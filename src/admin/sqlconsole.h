#pragma once

#include <optional>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Runs SQL the operator typed against the open account set. Running it as
// typed is the point of the console; nothing here rewrites it.
namespace SqlConsole {

// The whole text, trimmed, as one statement. Throws DbError. The query is
// positioned before its first row; a statement that returns no rows has
// isSelect() false and numRowsAffected() set.
QSqlQuery runQuery(const QSqlDatabase &db, const QString &text);

struct UpdateOutcome
{
    bool ok = true;
    int executed = 0;   // statements that ran
    int failedLine = 0; // 1-based line of the memo that failed
    QString error;
};

// Every non-blank line is one statement, run in order without a
// transaction; the first failing line ends the run and the lines after it
// are not run.
UpdateOutcome runUpdate(const QSqlDatabase &db, const QString &text);

// "更新失败：" with the failing line and the database's message.
QString failureText(const UpdateOutcome &outcome);

// The text of an SQL file: UTF-8, or GB18030 as older files were written.
// Nothing (and 'error' set) when it cannot be read.
std::optional<QString> readSqlFile(const QString &path, QString *error = nullptr);

} // namespace SqlConsole
