#include "data/transaction.h"

#include "data/dberror.h"

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw DbError(QStringLiteral("无法开始事务"), m_db.lastError());
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        m_open = false;
        throw DbError(QStringLiteral("提交事务失败"), error);
    }
    m_open = false;
}

void Transaction::rollback()
{
    if (m_open) {
        m_db.rollback();
        m_open = false;
    }
}
