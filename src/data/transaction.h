#pragma once

#include <QSqlDatabase>

// One unit of work on a connection: begun on construction, committed
// explicitly, rolled back by the destructor when commit() was not reached,
// so no path (an exception included) leaves a transaction open.
//
// Guards nest per connection: only the outermost one begins and commits the
// database transaction; a guard created while another is open on the same
// connection is a savepoint, so its rollback undoes only its own work and
// its commit hands that work to the enclosing guard. A save that calls an
// audit therefore stays one unit of work. Guards must end in the reverse
// order of their creation.
//
// When the outermost guard finds the server connection lost, it reconnects
// once before giving up: nothing of the unit has been sent yet.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError when the commit fails; the work of this guard is then
    // rolled back.
    void commit();
    void rollback();

    // How many guards are open on the connection (0: none, autocommit).
    static int depth(const QSqlDatabase &db);

    // True for a guard that is a savepoint inside another one.
    bool isNested() const { return m_level > 1; }

private:
    void close();
    QString savepoint() const;

    QSqlDatabase m_db;
    int m_level = 0; // 1 for the outermost guard
    bool m_open = false;
};
