#include "data/sqliterowreader.h"

#include <algorithm>
#include <atomic>

#include <dlfcn.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>

#include "data/dberror.h"
#include "data/rowstore.h"

namespace {

// -1: no imposed answer; 0, 1: the answer tests impose.
std::atomic<int> imposedAnswer{-1};

enum class TextForm { Ascii, Utf8, Other };

// The driver shows a text as SQLite converts it to UTF-16; the store keeps
// the UTF-8 bytes and decodes them with QString::fromUtf8. The two agree on
// well-formed UTF-8, except that SQLite makes U+FFFE and U+FFFF U+FFFD and
// QString::fromUtf8 drops a byte-order mark at the start. Any other text
// (malformed UTF-8, which another program may have stored) is Other.
TextForm formOf(const char *text, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return TextForm::Other;
    bool ascii = true;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        int more = 0;
        unsigned char low = 0x80; // the range of the byte after the lead
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0; // no overlong form
            else if (lead == 0xED)
                high = 0x9F; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90; // no overlong form
            else if (lead == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        } else {
            return TextForm::Other;
        }
        if (size - i <= more || s[i + 1] < low || s[i + 1] > high)
            return TextForm::Other;
        for (int k = 2; k <= more; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return TextForm::Other;
        }
        if (lead == 0xEF && s[i + 1] == 0xBF && (s[i + 2] == 0xBE || s[i + 2] == 0xBF))
            return TextForm::Other; // U+FFFE, U+FFFF
        i += 1 + more;
    }
    return ascii ? TextForm::Ascii : TextForm::Utf8;
}

} // namespace

// A statement handle is a pointer into the SQLite library that made it;
// another library (a copy of SQLite built into the driver, of another
// version or with other options) must not read it. Which library the
// driver's code calls is what its own library's symbol lookup finds: the
// library itself first, then those it depends on. That lookup is asked for
// sqlite3_libversion, and the function found is called: it returns the
// address of the version text inside its library, which equals what ours
// returns only when both are one and the same loaded library. A driver with a
// private copy of SQLite (hidden symbols) finds none; one with a visible copy
// finds its own; a function that cannot be found or a different address
// means the rows are read through QSqlQuery.
bool SqliteRowReader::sharesSqlite(const void *address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return false;
    void *library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    using Version = const char *(*)();
    const auto theirs = reinterpret_cast<Version>(dlsym(library, "sqlite3_libversion"));
    const bool same = theirs && theirs() == sqlite3_libversion();
    dlclose(library);
    return same;
}

bool SqliteRowReader::driverSharesSqlite(const QSqlDriver *driver)
{
    const int imposed = imposedAnswer.load();
    if (imposed >= 0)
        return imposed == 1;
    // The driver's meta-object lies in the library that holds the driver's
    // code. Every SQLite driver of the process comes from that one library,
    // so the answer holds for all of them.
    static const bool shared = driver && sharesSqlite(driver->metaObject());
    return shared;
}

void SqliteRowReader::imposeDriverCheck(std::optional<bool> answer)
{
    imposedAnswer.store(answer ? int(*answer) : -1);
}

// The Qt driver has stepped to the first row when it executed the statement
// (or reset it when there was none); the rows are read on from there, each
// value as the driver would have made it.
bool SqliteRowReader::read(const QSqlQuery &query, RowStore &store)
{
    if (!query.driver() || query.driver()->dbmsType() != QSqlDriver::SQLite || !query.isActive()
        || !query.isSelect() || query.at() != QSql::BeforeFirstRow)
        return false;
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    if (!driverSharesSqlite(query.driver()))
        return false;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    const int columns = store.m_columns;
    if (!stmt || sqlite3_column_count(stmt) != columns)
        return false;
    const QMetaType nullType = QMetaType::fromType<QString>();
    std::fill(store.m_nullTypes.begin(), store.m_nullTypes.end(), nullType);
    const QSql::NumericalPrecisionPolicy precision = query.numericalPrecisionPolicy();
    int step = sqlite3_data_count(stmt) > 0 ? SQLITE_ROW : SQLITE_DONE;
    while (step == SQLITE_ROW) {
        store.addRow();
        const int row = store.m_rows - 1;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: {
                const RowStore::Cell to = store.cell(row, c);
                *to.payload = quint64(sqlite3_column_int64(stmt, c));
                *to.tag = RowStore::LongLong;
                break;
            }
            case SQLITE_FLOAT:
                if (precision == QSql::LowPrecisionInt32)
                    store.setValue(row, c, QVariant(sqlite3_column_int(stmt, c)));
                else if (precision == QSql::LowPrecisionInt64)
                    store.setValue(row, c, QVariant(qlonglong(sqlite3_column_int64(stmt, c))));
                else
                    store.setValue(row, c, QVariant(sqlite3_column_double(stmt, c)));
                break;
            case SQLITE_NULL:
                store.setNull(row, c, nullType);
                break;
            case SQLITE_BLOB:
                store.setOther(row, c, QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                                  sqlite3_column_bytes(stmt, c)));
                break;
            default: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                const int size = sqlite3_column_bytes(stmt, c);
                const TextForm form = size <= TextBlocks::LongestText ? formOf(text, size) : TextForm::Other;
                if (form != TextForm::Other
                    && store.setText(row, c, text, size, form == TextForm::Ascii ? RowStore::Latin1 : RowStore::Utf8))
                    break;
                // A long or an odd text: as the driver reads it.
                const auto *wide = static_cast<const QChar *>(sqlite3_column_text16(stmt, c));
                store.setValue(row, c, QString(wide, sqlite3_column_bytes16(stmt, c) / qsizetype(sizeof(QChar))));
                break;
            }
            }
        }
        step = sqlite3_step(stmt);
    }
    if (step != SQLITE_DONE) {
        sqlite3 *db = sqlite3_db_handle(stmt);
        throw DbError(QString(), QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)),
                                           QSqlError::ConnectionError, QString::number(sqlite3_extended_errcode(db))));
    }
    return true;
}
