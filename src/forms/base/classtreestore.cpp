/*
 * Reads and edits a class table, and works out where each of its rows hangs in the tree. Table
 * names are put into the SQL text because they cannot be bound, so they first pass through pick;
 * ids and class names are bound as values. An unknown name leaves the store with an empty table,
 * which requireTable turns into a DbError before an operation reaches the database. placeClasses
 * needs no database: it settles a parent for each row, then orders the rows.
 */
#include "forms/base/classtreestore.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "data/dberror.h"

static std::optional<QString> pick(const QString &name, const QStringList &known)
{
    // The result is the spelling from the fixed list, not the caller's: " zlspclass " comes back
    // as ZlSpClass.
    for (const QString &k : known)
        if (k.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

std::optional<QString> ClassTreeStore::classTable(const QString &name)
{
    return pick(name, {QStringLiteral("ZlSpClass")});
}

std::optional<QString> ClassTreeStore::productTable(const QString &name)
{
    return pick(name, {QStringLiteral("ZlSpInfo")});
}

ClassTreeStore::ClassTreeStore(const QSqlDatabase &db, const QString &table)
    : m_db(db)
    , m_table(classTable(table).value_or(QString()))
{
}

static void requireTable(const QString &table)
{
    if (table.isEmpty())
        throw DbError(QStringLiteral("未知的分类表。"));
}

QList<ClassRow> ClassTreeStore::loadRows() const
{
    requireTable(m_table);
    QSqlQuery q = Sql::exec(m_db, QStringLiteral("SELECT MainID, ParentID, ClsName FROM %1 ORDER BY MainID").arg(m_table));
    QList<ClassRow> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return rows;
}

void ClassTreeStore::addClass(int parentId, const QString &name) const
{
    requireTable(m_table);
    Sql::exec(m_db, QStringLiteral("INSERT INTO %1 (ParentID, ClsName) VALUES (?, ?)").arg(m_table),
              {parentId, name});
}

void ClassTreeStore::renameClass(int mainId, const QString &name) const
{
    requireTable(m_table);
    Sql::exec(m_db, QStringLiteral("UPDATE %1 SET ClsName = ? WHERE MainID = ?").arg(m_table), {name, mainId});
}

ClassTreeStore::DeleteResult ClassTreeStore::deleteClass(int mainId, const QString &productTableName) const
{
    requireTable(m_table);
    const auto products = productTable(productTableName);
    if (!products)
        throw DbError(QStringLiteral("未知的商品表。"));
    // The checks ride in the DELETE itself, so a child or a product added in
    // between cannot slip through.
    const int deleted = Sql::execAffected(
        m_db,
        QStringLiteral("DELETE FROM %1 WHERE MainID = ?"
                       " AND NOT EXISTS (SELECT 1 FROM %1 c WHERE c.ParentID = ?)"
                       " AND NOT EXISTS (SELECT 1 FROM %2 p WHERE p.SpClass = ?)")
            .arg(m_table, *products),
        {mainId, mainId, mainId});
    if (deleted > 0)
        return DeleteResult::Deleted;
    // Nothing was deleted, so the two queries only look for the reason. A class with both a child
    // and a product is reported as having children.
    if (Sql::scalar(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE ParentID = ? LIMIT 1").arg(m_table), {mainId})
            .isValid())
        return DeleteResult::HasChildren;
    if (Sql::scalar(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE SpClass = ? LIMIT 1").arg(*products), {mainId})
            .isValid())
        return DeleteResult::UsedByProducts;
    return DeleteResult::Deleted; // already gone
}

QList<ClassPlacement> placeClasses(const QList<ClassRow> &rows)
{
    QHash<int, int> indexById;
    // With duplicate ids the first row stands for the id. Id 0 is left out because 0 means the
    // root.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].mainId != 0 && !indexById.contains(rows[i].mainId))
            indexById.insert(rows[i].mainId, i);

    // Resolve each row's parent node; a missing parent or a loop means root.
    QList<int> parentNode(rows.size(), 0);
    for (int i = 0; i < rows.size(); ++i) {
        const int p = rows[i].parentId;
        if (p == 0 || p == rows[i].mainId || !indexById.contains(p))
            continue;
        // The walk goes up the parents until it reaches the root, a missing id or one seen before.
        // With 1 under 2, 2 under 1 and 3 under 1, the walk from 1 meets 1 again and puts it under
        // the root; the walk from 3 meets 1 again, not 3, so 3 keeps parent 1.
        QSet<int> seen{rows[i].mainId};
        int cur = p;
        bool loop = false;
        while (cur != 0 && indexById.contains(cur)) {
            if (seen.contains(cur)) {
                // Only a loop through this row itself cuts it loose; a loop
                // further up is cut at its own members.
                loop = cur == rows[i].mainId;
                break;
            }
            seen.insert(cur);
            cur = rows[indexById.value(cur)].parentId;
        }
        parentNode[i] = loop ? 0 : p;
    }
    QList<ClassPlacement> out;
    out.reserve(rows.size());
    QSet<int> placed;
    QList<bool> done(rows.size(), false);
    // Repeatedly place rows whose parent node is placed; rows keep their order.
    bool progress = true;
    // A child listed before its parent waits for a later pass: with 5 under 7 and 7 under the
    // root, the first pass places 7 and the second places 5. A pass that places nothing ends the
    // loop.
    while (progress) {
        progress = false;
        for (int i = 0; i < rows.size(); ++i) {
            if (done[i])
                continue;
            const int p = parentNode[i];
            if (p == 0 || placed.contains(p)) {
                out.append({rows[i], p});
                placed.insert(rows[i].mainId);
                done[i] = true;
                progress = true;
            }
        }
    }
    // Rows that no pass could place go under the root, so the result has one entry for each row
    // given.
    for (int i = 0; i < rows.size(); ++i)
        if (!done[i])
            out.append({rows[i], 0});
    return out;
}
