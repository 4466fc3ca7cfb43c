#include "data/codedrawer.h"

#include <exception>

#include <QSqlError>
#include <QSqlQuery>

#include "data/dataservices.h"
#include "data/dberror.h"

namespace {
const QString SavepointName = QStringLiteral("fresh_code");
}

CodeDrawer::CodeDrawer(QSqlDatabase db, QString table, QString column, Draw draw, QString exhaustedText)
    : m_db(std::move(db))
    , m_table(std::move(table))
    , m_column(std::move(column))
    , m_draw(std::move(draw))
    , m_exhaustedText(std::move(exhaustedText))
{
}

void CodeDrawer::command(const QString &sql)
{
    // Not prepared: PostgreSQL cannot prepare savepoint statements.
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw DbError(QString(), q.lastError());
}

QString CodeDrawer::insert(const InsertRows &insertRows)
{
    for (int attempt = 1;; ++attempt) {
        command(QStringLiteral("SAVEPOINT ") + SavepointName);
        QString code;
        try {
            code = m_draw();
            insertRows(code);
            command(QStringLiteral("RELEASE SAVEPOINT ") + SavepointName);
            return code;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Retry only when the code was stored by someone else meanwhile;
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
                throw DbError(m_exhaustedText.arg(code));
        }
    }
}
