#include "data/dataservices.h"

#include <optional>

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QtEndian>

#include "common/dates.h"
#include "data/dberror.h"
#include "data/dialect.h"

namespace DataServices {

namespace {

struct NamePair
{
    const char *table;
    const char *column;
};

// The only names the services put into SQL text.
constexpr NamePair AutoCodeColumns[] = {
    {"ZlSpInfo", "SpCode"},
    {"ZlCustom", "CusCode"},
    {"ZlEmployee", "EmpCode"},
};

constexpr NamePair BillCodeColumns[] = {
    {"SXCH", "BillCode"},
    {"KCPD", "BillCode"},
};

constexpr NamePair LookupColumns[] = {
    {"ZlSpInfo", "SpCode"},     {"ZlCustom", "CusCode"}, {"ZlEmployee", "EmpCode"},
    {"SXCH", "BillCode"},       {"KCPD", "BillCode"},    {"SXSK", "BillCode"},
    {"ZlUserInfo", "UserCode"},
};

// Columns of ZlSpInfo that GetSpField hands out.
constexpr const char *ProductColumns[] = {
    "SpCode",  "SpName",     "SpPinPai", "SpColor",    "SpKg",    "SpSn",    "SpClass",
    "SpDw",    "SpPrice",    "SpOutPrice", "SpNote",   "SpCount", "InputDate", "LastModDate",
    "OperMan", "SpState",    "SpCosPrice", "SpCosQty", "SpLow",   "SpHi",    "IMCode",
};

template <std::size_t N>
bool findPair(const NamePair (&pairs)[N], const QString &table, const QString &column,
              QString *canonicalTable, QString *canonicalColumn)
{
    for (const NamePair &p : pairs) {
        if (table.compare(QLatin1String(p.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(p.column), Qt::CaseInsensitive) == 0) {
            *canonicalTable = QLatin1String(p.table);
            *canonicalColumn = QLatin1String(p.column);
            return true;
        }
    }
    return false;
}

QString productColumn(const QString &column)
{
    const QString name = column.trimmed();
    for (const char *c : ProductColumns) {
        if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QLatin1String(c);
    }
    throw DbError(QStringLiteral("货品资料中没有可读取的列：%1").arg(name));
}

const SqlDialect &dialectOf(const QSqlDatabase &db)
{
    return SqlDialect::forDriver(db.driverName());
}

// Characters as SQL's length() and substr() count them: a character outside
// the Basic Multilingual Plane is one, not two UTF-16 units.
qsizetype characters(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

QString checkedTable(Use use, const QString &table, const QString &column, QString *canonicalColumn)
{
    const QString t = table.trimmed();
    const QString c = column.trimmed();
    QString canonicalTable;
    bool found = false;
    switch (use) {
    case Use::AutoCode:
        found = findPair(AutoCodeColumns, t, c, &canonicalTable, canonicalColumn);
        break;
    case Use::BillCode:
        found = findPair(BillCodeColumns, t, c, &canonicalTable, canonicalColumn);
        break;
    case Use::Lookup:
        found = findPair(LookupColumns, t, c, &canonicalTable, canonicalColumn);
        break;
    }
    if (!found)
        throw DbError(QStringLiteral("数据服务不接受表 %1 的列 %2。").arg(t, c));
    return canonicalTable;
}

void lockNumbering(const QSqlDatabase &db, const QString &table, const QString &stem)
{
    if (dialectOf(db).isSQLite())
        return; // SQLite lets one writer at a time change the file
    // Every program draws under the same key for the same table and stem.
    const QByteArray digest =
        QCryptographicHash::hash((table.toLower() + u'|' + stem).toUtf8(), QCryptographicHash::Sha256);
    const qint64 key = qFromBigEndian<qint64>(digest.constData());
    Sql::exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {key});
}

QString nextSerial(const QSqlDatabase &db, const QString &table, const QString &column,
                   const QString &stem)
{
    const SqlDialect &dialect = dialectOf(db);
    lockNumbering(db, table, stem);
    // Only "stem + five digits" counts: a code typed by hand in another form
    // (S7654321, SP01) must neither stop nor derail the numbering. The stem
    // is an index range on the code's key, so the cost follows the codes of
    // this stem (a day's bills), not the table. Read backwards, the first
    // all-digit suffix is the largest number; it normally comes first, and
    // only codes typed by hand may stand above it, so the rows come in small
    // batches. (The digit test stays out of the statement: PostgreSQL guesses
    // it rare and would then read every code of the stem instead.)
    constexpr int Batch = 20;
    const int suffixStart = int(characters(stem)) + 1;
    const QString sql = QStringLiteral("SELECT substr(%1, %2) FROM %3 WHERE %4 AND length(%1) = %5 "
                                       "ORDER BY %6 DESC LIMIT %7 OFFSET ?")
                            .arg(column)
                            .arg(suffixStart)
                            .arg(table, dialect.startsWith(column))
                            .arg(suffixStart - 1 + SerialDigits)
                            .arg(dialect.textKey(column))
                            .arg(Batch);
    std::optional<int> largest;
    for (int offset = 0, rows = Batch; !largest && rows == Batch; offset += Batch) {
        QSqlQuery q = Sql::exec(db, sql, SqlDialect::prefixBounds(stem) << offset);
        for (rows = 0; !largest && q.next(); ++rows) {
            const QString suffix = q.value(0).toString();
            if (allDigits(suffix))
                largest = suffix.toInt();
        }
    }
    if (largest.value_or(0) >= SerialMax)
        throw DbError(QStringLiteral("编号“%1”的五位流水号已用到 %2，无法再生成新的编号。")
                          .arg(stem)
                          .arg(SerialMax));
    return stem + QStringLiteral("%1").arg(largest.value_or(0) + 1, SerialDigits, 10, QLatin1Char('0'));
}

QString GetAutoCode(const QSqlDatabase &db, const QString &table, const QString &column,
                    const QString &prefix)
{
    if (table.trimmed().isEmpty() || column.trimmed().isEmpty() || prefix.trimmed().isEmpty())
        return {};
    QString col;
    const QString t = checkedTable(Use::AutoCode, table, column, &col);
    return nextSerial(db, t, col, prefix);
}

QString GetBillCode(const QSqlDatabase &db, const QString &table, const QString &column,
                    const QString &prefix, const QDate &today)
{
    if (table.trimmed().isEmpty() || column.trimmed().isEmpty() || prefix.trimmed().isEmpty())
        return {};
    QString col;
    const QString t = checkedTable(Use::BillCode, table, column, &col);
    const QString stem = prefix.trimmed() + today.toString(QStringLiteral("yyyyMMdd")) + u'-';
    return nextSerial(db, t, col, stem);
}

bool CheckStock(const QSqlDatabase &db, const QString &spCode, Money quantity)
{
    const SqlDialect &dialect = dialectOf(db);
    // COALESCE on both back ends: a product without a stock value has none.
    const QString sql = QStringLiteral("SELECT 1 FROM ZlSpInfo WHERE %1 AND COALESCE(SpCount, 0) < ? LIMIT 1")
                            .arg(dialect.equalsIgnoreCase(QStringLiteral("SpCode")));
    return Sql::scalar(db, sql, {spCode.trimmed(), dialect.money(quantity)}).isValid();
}

Money GetCosPrice(const QSqlDatabase &db, const QString &spCode)
{
    const SqlDialect &dialect = dialectOf(db);
    const QString sql = QStringLiteral("SELECT SpCosPrice, SpCosQty FROM ZlSpInfo WHERE %1 LIMIT 1")
                            .arg(dialect.equalsIgnoreCase(QStringLiteral("SpCode")));
    QSqlQuery q = Sql::exec(db, sql, {spCode});
    if (!q.next())
        return Money();
    const Money amount = Money::fromVariant(q.value(0));
    const Money quantity = Money::fromVariant(q.value(1));
    return amount.dividedBy(quantity).value_or(Money());
}

QString GetSpField(const QSqlDatabase &db, const QString &spCode, const QString &column)
{
    const SqlDialect &dialect = dialectOf(db);
    const QString col = productColumn(column);
    const QString sql = QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE %2 LIMIT 1")
                            .arg(col, dialect.equalsIgnoreCase(QStringLiteral("SpCode")));
    const QVariant v = Sql::scalar(db, sql, {spCode});
    if (!v.isValid() || v.isNull())
        return {};
    // The same text on both back ends for dates and timestamps.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return Dates::formatDate(v.toDate());
    case QMetaType::QDateTime:
        return Dates::formatDateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

bool HaveValue(const QSqlDatabase &db, const QString &table, const QString &column,
               const QString &value)
{
    QString col;
    const QString t = checkedTable(Use::Lookup, table, column, &col);
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                            .arg(t, dialectOf(db).equalsIgnoreCase(col));
    return Sql::scalar(db, sql, {value.trimmed()}).isValid();
}

} // namespace DataServices
