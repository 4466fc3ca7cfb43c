#pragma once

#include <stdexcept>

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A failed database operation. Carries the database's own message so that the
// windows can show "保存失败，错误信息：" followed by it.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message);
    DbError(const QString &context, const QSqlError &error);

    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace Sql {

// Prepares 'sql' on 'db', binds 'values' in order (positional "?" or named
// ":name" placeholders in order of appearance) and executes it; throws DbError.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Executes an already prepared and bound query; throws DbError.
void exec(QSqlQuery &query);

// The first column of the first row, or an invalid QVariant when no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Rows changed by one statement; throws DbError.
int execAffected(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

} // namespace Sql
