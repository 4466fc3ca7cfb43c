#include "data/dberror.h"

#include <QSqlDatabase>

namespace {

QString describe(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral("：") + text;
    return text;
}

} // namespace

DbError::DbError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

DbError::DbError(const QString &context, const QSqlError &error)
    : DbError(context.isEmpty() ? describe(error) : context + QStringLiteral("：") + describe(error))
{
}

namespace Sql {

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // Not forward-only: the PostgreSQL driver then streams rows and loses
    // them as soon as another statement runs on the connection.
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DbError(QString(), query.lastError());
    for (const QVariant &v : values)
        query.addBindValue(v);
    exec(query);
    return query;
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw DbError(QString(), query.lastError());
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

int execAffected(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(db, sql, values);
    return query.numRowsAffected();
}

} // namespace Sql
