/*
 * Logs database failures and builds the operator's message from the same textOf() result, so
 * window and log carry identical failure text.
 */
#include "data/dblog.h"

#include "data/dberror.h"

Q_LOGGING_CATEGORY(lcDb, "vantrel.db")

namespace DbLog {

QString textOf(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

void record(const QString &shown, const std::exception &e)
{
    if (shown.isEmpty())
        qCWarning(lcDb).noquote() << textOf(e);
    else
        qCWarning(lcDb).noquote() << shown << "|" << textOf(e);
}

QString message(const QString &prefix, const std::exception &e)
{
    // The prefix alone is passed as shown, because record() appends the text.
    record(prefix, e);
    return prefix + textOf(e);
}

} // namespace DbLog
