#pragma once

#include <optional>

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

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

// The layout file of a bill window: GridDB/<window>.ini, an ordinary profile
// file with the window's size in section "FormXY" (width written under "x",
// height under "Y") and, in "FormGrid", each column's width under the
// column's title. Widths go by title, so a column renamed by another kind of
// bill does not take over a width meant for another column.
namespace WindowLayoutFile {

// GridDB/<name>.ini under the program folder; empty when the name could
// leave that folder.
QString pathFor(const QString &name);

// The columns as the file holds them: a title and its width.
struct Column
{
    QString title;
    int width = 80;
};

// Writes the size and the widths into the file, keeping its other keys;
// false when the file cannot be written.
bool save(const QString &path, QSize size, const QList<Column> &columns);

struct Layout
{
    QSize size;                    // missing keys give 862 x 530
    QList<std::optional<int>> widths; // by the titles asked for; unset where no key matches
};

// The saved size and the width saved for each title (the first key equal to
// it, both trimmed); nullopt when the file does not exist or cannot be read.
std::optional<Layout> load(const QString &path, const QStringList &titles);

} // namespace WindowLayoutFile
