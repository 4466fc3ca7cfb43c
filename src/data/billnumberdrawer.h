#pragma once

#include <functional>

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "data/codedrawer.h"

// Draws a bill number inside the save transaction and stores the bill under
// it. On the server, savers of the same prefix and day queue for a
// transaction-scoped lock (DataServices::lockNumbering), so the number stays
// free until the save ends. Should a number be taken all the same (a program
// that stores without the lock), the unique index refuses the insert, and
// the drawer undoes that attempt (to a savepoint, since on PostgreSQL an
// error spoils the whole transaction) and tries again with the next number.
//
//     Transaction tx(db);
//     BillNumberDrawer drawer(db, "SXCH", "BillCode", "CK.", QDate::currentDate());
//     const QString code = drawer.insert([&](const QString &code) { ...insert header and lines... });
//     tx.commit();
class BillNumberDrawer
{
public:
    using InsertRows = std::function<void(const QString &code)>;

    // 'table' and 'column' must be a bill-number pair the data services accept.
    BillNumberDrawer(QSqlDatabase db, const QString &table, const QString &column, const QString &prefix,
                     const QDate &today);

    // Meant to run inside the save's transaction (the lock lasts until it
    // ends); without one it opens its own. Calls 'insertRows' with a
    // freshly drawn number until it succeeds and returns that number. When
    // the attempt fails for another reason than a number taken meanwhile,
    // its rows are undone and the error is thrown (DbError or whatever
    // 'insertRows' threw); the transaction stays usable for the caller's
    // rollback.
    QString insert(const InsertRows &insertRows);

    static constexpr int MaxAttempts = CodeDrawer::MaxAttempts;

private:
    QSqlDatabase m_db;
    QString m_table;
    QString m_column;
    QString m_prefix;
    QDate m_today;
};
