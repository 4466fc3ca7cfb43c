#pragma once

#include <optional>

#include <QList>
#include <QString>

// The sort marker shown on a column title.
enum class SortMarker { None, Up, Down };

// One column of a saved grid layout; the list order is the column order.
struct ColumnLayout
{
    QString field;
    int width = 100;
    bool visible = true;
    SortMarker marker = SortMarker::None;
};

// The layout files of the grids: GridDB/<window>.db, an ini file whose
// section "DBGridParams" holds one line per column in column order.
namespace GridLayoutFile {

inline const QString Section = QStringLiteral("DBGridParams");

// GridDB/<name>.db under the program folder; empty when the name could leave
// that folder (separators, "..").
QString pathFor(const QString &name);

// Replaces the section in the file (other sections are kept); false when the
// file cannot be written.
bool save(const QString &path, const QList<ColumnLayout> &columns);

// The saved columns; nullopt when the file or the section is missing.
std::optional<QList<ColumnLayout>> load(const QString &path);

} // namespace GridLayoutFile
