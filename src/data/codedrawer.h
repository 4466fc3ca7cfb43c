#pragma once

#include <functional>

#include <QSqlDatabase>
#include <QString>

// Stores rows under a freshly drawn code inside the caller's transaction.
// Drawn through DataServices (GetBillCode, GetAutoCode), the code is taken
// under the numbering lock, so on the server savers of the same table and
// prefix queue until the save that drew first ends, and the code is still
// free when the rows are stored. Should a code be taken all the same (a
// program storing without the lock, a code typed by hand), the unique index
// refuses the insert, and the drawer undoes that attempt (to a savepoint,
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

    // Meant to run inside the save's transaction (the lock lasts until it
    // ends); without one it opens its own. Calls 'insertRows' with a
    // freshly drawn code until it succeeds and returns that code. When an
    // attempt fails for another reason than a code taken meanwhile, its rows
    // are undone and the error is thrown (DbError or whatever 'insertRows'
    // threw); the transaction stays usable for the caller's rollback.
    QString insert(const InsertRows &insertRows);

private:
    QSqlDatabase m_db;
    QString m_table;
    QString m_column;
    Draw m_draw;
    QString m_exhaustedText;
};
