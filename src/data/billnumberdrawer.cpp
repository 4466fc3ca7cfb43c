#include "data/billnumberdrawer.h"

#include <exception>

#include <QSqlError>
#include <QSqlQuery>

#include "data/dataservices.h"
#include "data/dberror.h"

namespace {
const QString SavepointName = QStringLiteral("bill_number");
}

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

void BillNumberDrawer::command(const QString &sql)
{
    // Not prepared: PostgreSQL cannot prepare savepoint statements.
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw DbError(QString(), q.lastError());
}

QString BillNumberDrawer::insert(const InsertRows &insertRows)
{
    for (int attempt = 1;; ++attempt) {
        command(QStringLiteral("SAVEPOINT ") + SavepointName);
        QString code;
        try {
            code = DataServices::GetBillCode(m_db, m_table, m_column, m_prefix, m_today);
            insertRows(code);
            command(QStringLiteral("RELEASE SAVEPOINT ") + SavepointName);
            return code;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Retry only when the number was stored by someone else meanwhile;
            // any other failure belongs to the caller.
            bool taken = false;
            try {
                command(QStringLiteral("ROLLBACK TO SAVEPOINT ") + SavepointName);
                command(QStringLiteral("RELEASE SAVEPOINT ") + SavepointName);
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
