#pragma once

#include <QString>
#include <QStringList>

// The three masters the lists and pickers work on.
enum class MasterKind { Product, Partner, Employee };

// What the lists do to stored master records, on the account-set connection
// of the data module.
namespace MasterRecords {

enum class Outcome {
    Done,
    InUse,      // a bill still names the record; nothing was deleted
    Missing,    // the record was gone already
    NotOffered, // this version cannot do it yet
};

// Whether a bill still names the record (a product by code in stock-out,
// stock-in and stock-count lines, a partner by code, an employee by name).
// Throws DbError.
bool isInUse(MasterKind kind, const QString &code);
// Deletes the record unless a bill names it; the test and the deletion are
// one transaction. Throws DbError.
Outcome remove(MasterKind kind, const QString &code);
// Writes the pinyin short codes of the records' names. Throws DbError.
Outcome regenerateIMCodes(MasterKind kind, const QStringList &codes);

} // namespace MasterRecords
