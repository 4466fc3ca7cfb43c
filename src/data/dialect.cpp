/*
 * Supplies the SQL fragments and bind values on which SQLite and PostgreSQL differ, so a query is
 * written once against whichever dialect its database type or driver name picks. The two instances
 * are local statics without changeable state, so their references stay valid while the program
 * runs. Pattern and prefix conditions return text with ? placeholders and need values from their
 * counterparts: likeCondition() from likeContains() or likeStartsWith(), startsWith() from
 * prefixBounds(). Column and table arguments enter the SQL unquoted, so they must be names or
 * expressions, with values left to binding.
 */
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
    // A name other than QPSQL, an empty one included, gets the SQLite dialect.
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
    // Relies on SQLite dates being text that begins yyyy-MM-dd: 2024-03-15 cut to seven characters
    // gives 2024-03.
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

QString SqlDialect::textKey(const QString &expression) const
{
    return isSQLite() ? QStringLiteral("%1 COLLATE NOCASE").arg(expression)
                      : QStringLiteral("lower(%1 COLLATE \"C\")").arg(expression);
}

QString SqlDialect::likeCondition(const QString &column) const
{
    // SQLite's LIKE already ignores ASCII case alone; ILIKE folds as lower()
    // does under the collation it is given.
    return isSQLite() ? QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column)
                      : QStringLiteral("%1 COLLATE \"C\" ILIKE ? ESCAPE '\\'").arg(column);
}

QString SqlDialect::equalsIgnoreCase(const QString &column) const
{
    return sameText(column, QStringLiteral("?"));
}

QString SqlDialect::sameText(const QString &left, const QString &right) const
{
    return textKey(left) + QStringLiteral(" = ") + textKey(right);
}

QString SqlDialect::startsWith(const QString &column) const
{
    const QString key = textKey(column);
    // arg() replaces both %1, so the same key stands at either end; the lower bound is included,
    // the upper one is not.
    return QStringLiteral("%1 >= ? AND %1 < ?").arg(key);
}

QString SqlDialect::firstSpelling(const QString &expression) const
{
    return isSQLite() ? QStringLiteral("MIN(%1 COLLATE BINARY)").arg(expression)
                      : QStringLiteral("MIN(%1 COLLATE \"C\")").arg(expression);
}

QVariant SqlDialect::money(Money value) const
{
    // PostgreSQL gets the exact decimal text; SQLite stores REAL.
    return isSQLite() ? QVariant(value.toDouble()) : QVariant(value.toExactString());
}

QVariant SqlDialect::date(const QDate &value) const
{
    // An invalid date binds as a null of string type, so the column receives NULL and not an empty
    // text.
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

QString SqlDialect::lockRowsSuffix(const QString &table) const
{
    return isSQLite() ? QString() : QStringLiteral(" FOR UPDATE OF ") + table;
}

QString SqlDialect::round4(const QString &expression) const
{
    return QStringLiteral("ROUND(%1, 4)").arg(expression);
}

QString SqlDialect::headerLinesJoin(const QString &headerTable, const QString &h, const QString &lineTable,
                                    const QString &l, const QString &lineColumns) const
{
    // lineColumns plays no part here: the line table itself is joined, so its other columns stay
    // reachable too.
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
        // The backslash is escaped as well, being the ESCAPE character of likeCondition(): 5%_a
        // becomes 5\%\_a.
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

QVariantList SqlDialect::prefixBounds(const QString &prefix)
{
    // Both engines order the keys by character code, so the texts that start
    // with the prefix lie between it and the prefix with its last character
    // raised by one.
    const QString from = foldCase(prefix);
    QList<uint> characters = from.toUcs4();
    // Without a last character there is nothing to raise; two equal bounds make a range that
    // matches no row.
    if (characters.isEmpty())
        return {from, from};
    // Sp1 folds to sp1 and gives the bounds sp1 and sp2, so sp1 and sp10x lie inside and sp2
    // outside.
    ++characters.last();
    // After '@' comes 'A', which the keys never hold; '[' is the next
    // character they may hold.
    if (characters.last() == u'A')
        characters.last() = u'[';
    return {from, QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size())};
}

QString SqlDialect::foldCase(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // toLower() would also fold accented and full-width letters, which the SQL keys leave
        // alone, and the bounds would then miss them.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}
