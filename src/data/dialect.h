#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "common/money.h"

// The storage modes the settings name by number.
namespace DbTypes {
constexpr int SingleUser = 326; // one SQLite file per account set
constexpr int Networked = 929;  // PostgreSQL databases on a server
} // namespace DbTypes

// Everything that differs between the two back ends, in one place. Queries
// are otherwise written once, with CASE and COALESCE that both engines share.
class SqlDialect
{
public:
    enum class Backend { SQLite, PostgreSQL };

    // 326 SQLite, 929 PostgreSQL; nullptr for any other value.
    static const SqlDialect *forDbType(int dbType);
    static const SqlDialect &sqlite();
    static const SqlDialect &postgresql();
    // The dialect of an open connection, from its driver.
    static const SqlDialect &forDriver(const QString &driverName);

    Backend backend() const { return m_backend; }
    bool isSQLite() const { return m_backend == Backend::SQLite; }
    int dbType() const;
    QString driverName() const;

    // Month and year of a date column as text "yyyy-MM" and "yyyy", so that a
    // grouping by month keeps years apart.
    QString monthOf(const QString &column) const;
    QString yearOf(const QString &column) const;
    QString dayOf(const QString &column) const;

    // Codes, names and searched texts compare ignoring ASCII case and
    // nothing else, alike on both engines: SQLite through NOCASE, PostgreSQL
    // through lower() under the "C" collation, which folds A-Z alone (the
    // database's own collation would also fold full-width letters and the
    // like) and is what the expression indexes of the schema hold.
    //
    // The comparable form of a column (or a bound "?"), for joins, groups
    // and orders; two texts are equal when their keys are.
    QString textKey(const QString &expression) const;
    // A pattern search; the bound value comes from likeContains() or
    // likeStartsWith().
    QString likeCondition(const QString &column) const;
    // A text equality with one bound value.
    QString equalsIgnoreCase(const QString &column) const;
    // Two text expressions equal.
    QString sameText(const QString &left, const QString &right) const;
    // The texts that start with a prefix, as an index range; bind
    // prefixBounds(prefix).
    QString startsWith(const QString &column) const;
    // One spelling of a group of texts that are equal under textKey(): the
    // smallest by character codes, so both engines show the same one.
    QString firstSpelling(const QString &expression) const;

    // Values to bind.
    QVariant money(Money value) const;
    QVariant date(const QDate &value) const;
    QVariant dateTime(const QDateTime &value) const;
    QVariant boolean(bool value) const;

    // Boolean constant for SQL text ("IsSH = TRUE").
    QString trueLiteral() const { return QStringLiteral("TRUE"); }
    QString falseLiteral() const { return QStringLiteral("FALSE"); }

    // Appended to a SELECT inside a transaction: the rows read from 'table'
    // (a name or alias of the FROM clause) stay locked against other writers
    // until it ends. Empty on SQLite, where the transaction holds the write
    // lock of the whole file from its start.
    QString lockRowsSuffix(const QString &table) const;

    // A numeric expression rounded to four decimals, for computed writes.
    QString round4(const QString &expression) const;

    // For a FROM clause: the headers a query picks (by kind and date) joined
    // to their lines, "<headerTable> <h> CROSS JOIN ... <l>". The picked
    // headers drive the join and each one's lines are found by bill number,
    // so the cost follows the period's lines, not the history. SQLite keeps
    // the written order of a CROSS JOIN; PostgreSQL, left to plan a plain
    // join, scans every line and hash-joins on a freshly loaded set (its
    // visibility map not built yet), so it gets a lateral subquery returning
    // 'lineColumns', the line columns the query reads, under their names.
    QString headerLinesJoin(const QString &headerTable, const QString &h, const QString &lineTable,
                            const QString &l, const QString &lineColumns) const;

    // Patterns for likeCondition(), with %, _ and the escape character escaped.
    static QString likeContains(const QString &value);
    static QString likeStartsWith(const QString &value);
    static QString escapeLike(const QString &value);
    // The values for startsWith() of a non-empty prefix: the prefix with A-Z
    // folded, and the first key after every key that starts with it.
    static QVariantList prefixBounds(const QString &prefix);
    // A-Z folded to a-z, nothing else: the folding both engines compare by.
    static QString foldCase(const QString &text);

private:
    explicit SqlDialect(Backend backend)
        : m_backend(backend)
    {
    }

    Backend m_backend;
};
