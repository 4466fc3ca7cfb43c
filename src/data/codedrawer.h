#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>

// Stores rows under a freshly drawn code inside the caller's transaction.
// Two workstations can draw the same code; the unique index refuses the
// second insert, and the drawer then undoes that attempt (to a savepoint,
// since on PostgreSQL an error spoils the whole transaction) and tries again
// with the next code. Bill numbers and automatic master-data codes both
// draw this way.
class CodeDrawer
{
public:
    using Draw = std::function<QString()>;
    using InsertRows = std::function<void(const QString &code)>;

    static constexpr int MaxAttempts = 50;

    // 'table' and 'column' must be a pair DataServices::HaveValue accepts;
    // 'exhaustedText' is the message after MaxAttempts collisions, with %1
    // for the last code drawn.
    CodeDrawer(QSqlDatabase db, QString table, QString column, Draw draw, QString exhaustedText);

    // Needs an open transaction on the connection. Calls 'insertRows' with a
    // freshly drawn code until it succeeds and returns that code. When an
    // attempt fails for another reason than a code taken meanwhile, its rows
    // are undone and the error is thrown (DbError or whatever 'insertRows'
    // threw); the transaction stays usable for the caller's rollback.
    QString insert(const InsertRows &insertRows);

private:
    void command(const QString &sql);

    QSqlDatabase m_db;
    QString m_table;
    QString m_column;
    Draw m_draw;
    QString m_exhaustedText;
};
