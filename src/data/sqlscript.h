#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Runs the schema and seed scripts that build account sets.
namespace SqlScript {

// Splits a script into statements at semicolons outside quotes and comments.
QStringList split(const QString &script);

// Runs every statement of the file in one transaction; throws DbError naming
// the failing statement.
void runFile(QSqlDatabase db, const QString &path);
void run(QSqlDatabase db, const QString &script);

} // namespace SqlScript
