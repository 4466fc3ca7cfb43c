#pragma once

#include <optional>

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The one-column lookup lists (colours, brands, models, units,
// in/out types), by the kind numbers the windows pass. Products and bills
// copy the chosen names as plain texts, so changing or deleting an entry
// changes no stored record. Names are stored trimmed and checked against
// the column width; values are always bound. Database failures throw
// DbError.
class LookupListStore
{
public:
    struct Kind
    {
        int number;
        QString table;
        QString column;
        QString caption;
        QString addPrompt;
        QString modifyPrompt;
    };
    struct Entry
    {
        int id = 0;
        QString name;
    };
    enum class Result { Done, Empty, Duplicate, TooLong, HoldsNul, NotFound };

    // The kind with that number (1, 2, 3, 5, 6); nothing for any other.
    static std::optional<Kind> kind(int number);

    // Throws DbError for an unknown kind.
    LookupListStore(QSqlDatabase db, int kind);

    const Kind &definition() const { return m_kind; }
    int width() const;

    // The entries in the order they were added.
    QList<Entry> entries() const;
    // Adds a name unless the list has it already (ASCII case ignored).
    Result add(const QString &name);
    // Renames an entry; a name another entry has is accepted.
    Result rename(int id, const QString &name);
    Result remove(int id);

private:
    Result check(const QString &name) const;

    QSqlDatabase m_db;
    Kind m_kind;
};
