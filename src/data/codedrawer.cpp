#include "data/codedrawer.h"

#include <exception>

#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/transaction.h"

CodeDrawer::CodeDrawer(QSqlDatabase db, QString table, QString column, Draw draw, QString exhaustedText)
    : m_db(std::move(db))
    , m_table(std::move(table))
    , m_column(std::move(column))
    , m_draw(std::move(draw))
    , m_exhaustedText(std::move(exhaustedText))
{
}

QString CodeDrawer::insert(const InsertRows &insertRows)
{
    // Normally a savepoint inside the caller's save; without one, the
    // drawing and the rows are a transaction of their own.
    Transaction unit(m_db);
    for (int attempt = 1;; ++attempt) {
        QString code;
        Transaction attemptUnit(m_db);
        try {
            code = m_draw();
            insertRows(code);
            attemptUnit.commit();
            unit.commit();
            return code;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // Retry only when the code was stored meanwhile by a program
            // that does not take the numbering lock; any other failure
            // belongs to the caller.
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
                throw DbError(m_exhaustedText.arg(code));
        }
    }
}
