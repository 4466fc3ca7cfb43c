#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "common/prompter.h"

// The named stock-out bill templates: one ZlReport row and one file
// Reports/<name>.html each.
namespace BillTemplates {

// The trimmed names in the order of the table. Throws DbError.
QStringList list(const QSqlDatabase &db);

// Why 'name' cannot become a template file name (a separator, "..", a
// control character, too long); empty when it can.
QString nameProblem(const QString &name);

struct RenameResult
{
    enum Outcome {
        Unchanged, // blank or the same name: nothing to do
        Renamed,
        Refused,   // the new name is not allowed or taken; nothing changed
        Failed     // the file or the row could not be changed; nothing changed
    };
    Outcome outcome = Unchanged;
    QString message; // for the operator; empty when there is nothing to say
    Prompter::Kind kind = Prompter::Kind::Tip;
    QString caption;
};

// Renames the template file in 'folder' and its row together; when the row
// cannot be changed the file is moved back, so file and row never disagree.
RenameResult rename(const QSqlDatabase &db, const QString &folder, const QString &oldName, const QString &newName);

} // namespace BillTemplates
