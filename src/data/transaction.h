#pragma once

#include <QSqlDatabase>

// One database transaction: begun on construction, committed explicitly,
// rolled back by the destructor when commit() was not reached, so no path
// (an exception included) leaves a transaction open.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError when the commit fails; the transaction is then rolled back.
    void commit();
    void rollback();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
