#include "data/dialect.h"

#include "common/dates.h"

const SqlDialect &SqlDialect::sqlite()
{
    static const SqlDialect d(Backend::SQLite);
    return d;
}

const SqlDialect &SqlDialect::postgresql()
{
    static const SqlDialect d(Backend::PostgreSQL);
    return d;
}

const SqlDialect *SqlDialect::forDbType(int dbType)
{
    switch (dbType) {
    case DbTypes::SingleUser:
        return &sqlite();
    case DbTypes::Networked:
        return &postgresql();
    default:
        return nullptr;
    }
}

const SqlDialect &SqlDialect::forDriver(const QString &driverName)
{
    return driverName == QLatin1String("QPSQL") ? postgresql() : sqlite();
}

int SqlDialect::dbType() const
{
    return isSQLite() ? DbTypes::SingleUser : DbTypes::Networked;
}

QString SqlDialect::driverName() const
{
    return isSQLite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

QString SqlDialect::monthOf(const QString &column) const
{
    return isSQLite() ? QStringLiteral("substr(%1, 1, 7)").arg(column)
                      : QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column);
}

QString SqlDialect::yearOf(const QString &column) const
{
    return isSQLite() ? QStringLiteral("substr(%1, 1, 4)").arg(column)
                      : QStringLiteral("to_char(%1, 'YYYY')").arg(column);
}

QString SqlDialect::dayOf(const QString &column) const
{
    return isSQLite() ? QStringLiteral("substr(%1, 1, 10)").arg(column)
                      : QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column);
}

QString SqlDialect::likeCondition(const QString &column) const
{
    // SQLite's LIKE already ignores ASCII case; PostgreSQL needs ILIKE.
    return isSQLite() ? QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column)
                      : QStringLiteral("%1 ILIKE ? ESCAPE '\\'").arg(column);
}

QString SqlDialect::equalsIgnoreCase(const QString &column) const
{
    return isSQLite() ? QStringLiteral("%1 = ? COLLATE NOCASE").arg(column)
                      : QStringLiteral("lower(%1) = lower(?)").arg(column);
}

QVariant SqlDialect::money(Money value) const
{
    // PostgreSQL gets the exact decimal text; SQLite stores REAL.
    return isSQLite() ? QVariant(value.toDouble()) : QVariant(value.toExactString());
}

QVariant SqlDialect::date(const QDate &value) const
{
    return value.isValid() ? QVariant(Dates::formatDate(value)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant SqlDialect::dateTime(const QDateTime &value) const
{
    return value.isValid() ? QVariant(Dates::formatDateTime(value))
                           : QVariant(QMetaType(QMetaType::QString));
}

QVariant SqlDialect::boolean(bool value) const
{
    return isSQLite() ? QVariant(value ? 1 : 0) : QVariant(value);
}

QString SqlDialect::round4(const QString &expression) const
{
    return QStringLiteral("ROUND(%1, 4)").arg(expression);
}

QString SqlDialect::headerLinesJoin(const QString &headerTable, const QString &h, const QString &lineTable,
                                    const QString &l, const QString &lineColumns) const
{
    if (isSQLite())
        return QStringLiteral("%1 %2 CROSS JOIN %3 %4 ON %4.BillCode = %2.BillCode").arg(headerTable, h, lineTable, l);
    // OFFSET 0 keeps the planner from pulling the subquery up into a plain join.
    return QStringLiteral("%1 %2 CROSS JOIN LATERAL (SELECT %5 FROM %3 WHERE %3.BillCode = %2.BillCode OFFSET 0) %4")
        .arg(headerTable, h, lineTable, l, lineColumns);
}

QString SqlDialect::escapeLike(const QString &value)
{
    QString out;
    out.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

QString SqlDialect::likeContains(const QString &value)
{
    return u'%' + escapeLike(value) + u'%';
}

QString SqlDialect::likeStartsWith(const QString &value)
{
    return escapeLike(value) + u'%';
}
