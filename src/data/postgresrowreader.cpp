#include "data/postgresrowreader.h"

#include <cstdlib>
#include <vector>

#include <libpq-fe.h>

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include "data/dberror.h"
#include "data/rowstore.h"

namespace {

// The driver's reading of PostgreSQL's text of a value: texts, exact
// numbers, small integers and flags as they come; a date and a timestamp
// (without time zone) are read when the value is asked for. Whether this
// gives what the driver gives is checked on each column's first value; a
// column where it does not is read through the driver.
constexpr Oid PgInt2Oid = 21;
constexpr Oid PgInt4Oid = 23;
constexpr Oid PgNumericOid = 1700;
constexpr Oid PgDateOid = 1082;
constexpr Oid PgTimestampOid = 1114;

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType() || a != b)
        return false;
    if (a.typeId() != QMetaType::QDateTime)
        return true;
    const QDateTime x = a.toDateTime();
    const QDateTime y = b.toDateTime();
    return x.timeSpec() == y.timeSpec() && x.toString(Qt::ISODateWithMs) == y.toString(Qt::ISODateWithMs);
}

} // namespace

QVariant PostgresRowReader::date(const QString &text)
{
    return QVariant(QDate::fromString(text, Qt::ISODate));
}

QVariant PostgresRowReader::timestamp(const QString &text)
{
    return QVariant(QDateTime::fromString(text, Qt::ISODate));
}

bool PostgresRowReader::read(QSqlQuery &query, RowStore &store)
{
    if (!query.driver() || query.driver()->dbmsType() != QSqlDriver::PostgreSQL || !query.isActive()
        || !query.isSelect() || query.at() != QSql::BeforeFirstRow)
        return false;
    // How each column is read: through the driver, or from the server's text
    // as the driver would read it (decided on the column's first value).
    enum Mode : quint8 { Driver, Undecided, Text, Numeric, Integer, Flag, DateText, TimestampText };
    // Texts are the server's UTF-8 only when the connection says so; the
    // driver asks for it, but a first value in ASCII would not tell.
    const QVariant connection = query.driver()->handle();
    const bool isConnection = connection.isValid()
        && (qstrcmp(connection.typeName(), "pg_conn*") == 0 || qstrcmp(connection.typeName(), "PGconn*") == 0);
    const PGconn *conn = isConnection
        ? *static_cast<PGconn *const *>(connection.constData())
        : nullptr;
    const bool utf8 = conn && qstrcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") == 0;
    const int columns = store.m_columns;
    std::vector<Mode> modes(size_t(columns), Undecided);
    const bool exactNumbers = query.numericalPrecisionPolicy() == QSql::HighPrecision;
    while (query.next()) {
        store.addRow();
        const int row = store.m_rows - 1;
        const QVariant handle = query.result()->handle();
        // The driver names the type by its struct.
        const bool isResult = handle.isValid()
            && (qstrcmp(handle.typeName(), "pg_result*") == 0 || qstrcmp(handle.typeName(), "PGresult*") == 0);
        const PGresult *result = isResult ? *static_cast<PGresult *const *>(handle.constData()) : nullptr;
        // One row a result while the driver streams, else the whole result.
        const int at = query.isForwardOnly() ? 0 : query.at();
        for (int c = 0; c < columns; ++c) {
            Mode &mode = modes[size_t(c)];
            if (mode == Driver || !result || at >= PQntuples(result)) {
                store.setValue(row, c, query.value(c));
                continue;
            }
            if (PQgetisnull(result, at, c)) {
                store.setNull(row, c, store.m_fields.field(c).metaType());
                continue;
            }
            const char *text = PQgetvalue(result, at, c);
            const int size = PQgetlength(result, at, c);
            if (mode == Undecided) {
                const Oid oid = PQftype(result, c);
                const QMetaType type = store.m_fields.field(c).metaType();
                Mode chosen = Driver;
                QVariant mine;
                if (type == QMetaType::fromType<QString>() && utf8) {
                    chosen = Text;
                    mine = QString::fromUtf8(text, size);
                } else if (type == QMetaType::fromType<double>() && oid == PgNumericOid && exactNumbers) {
                    chosen = Numeric;
                    mine = QString::fromLatin1(text, size);
                } else if (type == QMetaType::fromType<int>() && (oid == PgInt2Oid || oid == PgInt4Oid)) {
                    chosen = Integer;
                    mine = atoi(text);
                } else if (type == QMetaType::fromType<bool>()) {
                    chosen = Flag;
                    mine = text[0] == 't';
                } else if (oid == PgDateOid) {
                    chosen = DateText;
                    mine = date(QString::fromLatin1(text, size));
                } else if (oid == PgTimestampOid) {
                    chosen = TimestampText;
                    mine = timestamp(QString::fromLatin1(text, size));
                }
                const QVariant driver = query.value(c);
                mode = sameValue(mine, driver) ? chosen : Driver;
                if (mode == Driver) {
                    store.setValue(row, c, driver);
                    continue;
                }
            }
            bool stored = true;
            switch (mode) {
            case Text:
            case Numeric:
                stored = store.setUtf8(row, c, text, size);
                break;
            case Integer: {
                const RowStore::Cell to = store.cell(row, c);
                *to.payload = quint64(qint64(atoi(text)));
                *to.tag = RowStore::Int;
                break;
            }
            case Flag: {
                const RowStore::Cell to = store.cell(row, c);
                *to.payload = text[0] == 't' ? 1 : 0;
                *to.tag = RowStore::Bool;
                break;
            }
            case DateText:
            case TimestampText:
                stored = store.setText(row, c, text, size, mode == DateText ? RowStore::PgDate : RowStore::PgTimestamp);
                break;
            case Driver:
            case Undecided:
                break;
            }
            // A text longer than the text blocks keep: the driver's value.
            if (!stored)
                store.setValue(row, c, query.value(c));
        }
    }
    if (query.lastError().isValid())
        throw DbError(QString(), query.lastError());
    return true;
}

