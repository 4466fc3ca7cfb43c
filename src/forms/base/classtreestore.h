#pragma once

#include <optional>

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>

// The data attached to every class node of a class tree.
struct TNoteRecord
{
    int MainKey = 0;
    QString ClassName;
};
Q_DECLARE_METATYPE(TNoteRecord)

// One row of a class table (MainID, ParentID, ClsName).
struct ClassRow
{
    int mainId = 0;
    int parentId = 0;
    QString name;
};

// Where each class goes in the tree: the MainID of its parent node, 0 for the
// root. A class whose parent is missing, or whose parents form a loop, goes
// under the root, so one damaged row never hides the rest of the tree.
struct ClassPlacement
{
    ClassRow row;
    int parentNode = 0;
};
// In an order where every parent comes before its children, rows otherwise in
// their given order.
QList<ClassPlacement> placeClasses(const QList<ClassRow> &rows);

// The SQL of the class-tree procedures for a class table. Table names come
// from a fixed list only; anything else is refused.
class ClassTreeStore
{
public:
    static inline const int NameWidth = 50; // ClsName's column width

    // The class table and the table whose SpClass column uses the classes;
    // nullopt for a name that is not one of ours.
    static std::optional<QString> classTable(const QString &name);
    static std::optional<QString> productTable(const QString &name);

    ClassTreeStore(const QSqlDatabase &db, const QString &table);

    bool isValid() const { return !m_table.isEmpty(); }
    QString table() const { return m_table; }

    // Every row, by MainID. Throws DbError.
    QList<ClassRow> loadRows() const;
    // Inserts a class; the name is stored as given. Throws DbError.
    void addClass(int parentId, const QString &name) const;
    // Throws DbError.
    void renameClass(int mainId, const QString &name) const;

    enum class DeleteResult { Deleted, HasChildren, UsedByProducts };
    // Deletes the class when it has no child class and no product uses it;
    // the test and the deletion are one statement. Throws DbError.
    DeleteResult deleteClass(int mainId, const QString &productTable) const;

private:
    QSqlDatabase m_db;
    QString m_table;
};
