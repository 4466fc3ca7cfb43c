#include "data/billnumberdrawer.h"

#include <exception>

#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/transaction.h"

BillNumberDrawer::BillNumberDrawer(QSqlDatabase db, const QString &table, const QString &column,
                                   const QString &prefix, const QDate &today)
    : m_db(std::move(db))
    , m_prefix(prefix.trimmed())
    , m_today(today)
{
    m_table = DataServices::checkedTable(DataServices::Use::BillCode, table, column, &m_column);
    if (m_prefix.isEmpty())
        throw DbError(QStringLiteral("单据编号缺少前缀。"));
}

QString BillNumberDrawer::insert(const InsertRows &insertRows)
{
    // Normally a savepoint inside the caller's save; without one, the
    // drawing and the rows are a transaction of their own.
    Transaction unit(m_db);
    // Other savers of this prefix wait here until this save ends, so the
    // drawn number is still free when the rows are stored.
    DataServices::lockNumbering(m_db, m_table, m_prefix + m_today.toString(QStringLiteral("yyyyMMdd")) + u'-');
    for (int attempt = 1;; ++attempt) {
        QString code;
        Transaction attemptUnit(m_db);
        try {
            code = DataServices::GetBillCode(m_db, m_table, m_column, m_prefix, m_today);
            insertRows(code);
            attemptUnit.commit();
            unit.commit();
            return code;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Retry only when the number was stored meanwhile by a program
            // that does not take the lock; any other failure belongs to
            // the caller.
            bool taken = false;
            try {
                attemptUnit.rollback();
                taken = !code.isEmpty() && DataServices::HaveValue(m_db, m_table, m_column, code);
            } catch (const DbError &) {
                std::rethrow_exception(failure);
            }
            if (!taken)
                throw;
            if (attempt >= MaxAttempts)
                throw DbError(QStringLiteral("单据编号“%1”已被其他单据占用，多次重试仍未取得新的编号，请稍后再保存。")
                                  .arg(code));
        }
    }
}
