/*
 * Reads and writes two kinds of layout file, both in the same folder and both named through one
 * check that yields an empty path for an unsuitable name. Save and load answer an empty path with
 * false or nullopt, so callers can pass the result on untested. The grid format replaces its
 * section as a whole and keeps column order; the window format updates single keys and finds
 * widths by title.
 */
#include "forms/base/gridlayout.h"

#include <QDir>
#include <QFileInfo>

#include "common/inifile.h"
#include "data/apppaths.h"

namespace GridLayoutFile {

static QString markerText(SortMarker m)
{
    switch (m) {
    case SortMarker::Up:
        return QStringLiteral("Up");
    case SortMarker::Down:
        return QStringLiteral("Down");
    case SortMarker::None:
        break;
    }
    return QStringLiteral("None");
}

// Reverses markerText but ignores case; an unknown word counts as None, so a damaged entry only
// loses its sort marker.
static SortMarker markerOf(const QString &text)
{
    if (text.compare(QLatin1String("Up"), Qt::CaseInsensitive) == 0)
        return SortMarker::Up;
    if (text.compare(QLatin1String("Down"), Qt::CaseInsensitive) == 0)
        return SortMarker::Down;
    return SortMarker::None;
}

// GridDB/<name><suffix>; empty when the name could leave that folder
// (separators, "..", control characters).
static QString layoutPath(const QString &name, const QString &suffix)
{
    // Outer blanks are dropped before the checks: " list " with ".db" ends in "/list.db", while
    // "a/b" and "a..b" both give an empty path.
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(QLatin1String("..")))
        return QString();
    for (const QChar c : n)
        if (c.unicode() < 0x20)
            return QString();
    return AppPaths::programFolder() + AppPaths::GridDir + u'/' + n + suffix;
}

QString pathFor(const QString &name)
{
    return layoutPath(name, QStringLiteral(".db"));
}

bool save(const QString &path, const QList<ColumnLayout> &columns)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    // Clearing the section first keeps lines of an earlier, longer layout from staying behind:
    // after going from 12 columns to 9, Column10 to Column12 would otherwise remain.
    ini.eraseSection(Section);
    ini.writeInteger(Section, QStringLiteral("ColumnCount"), int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        // A visible column "Price", 120 wide and sorted upwards, becomes "120,1,Up,Price". Marker
        // and field go into one arg call, so a field containing a text like "%4" is not
        // substituted again.
        const ColumnLayout &c = columns[i];
        // Field last: everything after the third comma is the field name.
        ini.writeString(Section, QStringLiteral("Column%1").arg(i + 1),
                        QStringLiteral("%1,%2,%3,%4")
                            .arg(c.width)
                            .arg(c.visible ? 1 : 0)
                            .arg(markerText(c.marker), c.field));
    }
    return ini.save();
}

std::optional<QList<ColumnLayout>> load(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    IniFile ini(path);
    if (!ini.hasSection(Section))
        return std::nullopt;
    const int count = ini.readInteger(Section, QStringLiteral("ColumnCount"), 0);
    QList<ColumnLayout> columns;
    // The cap keeps a damaged ColumnCount from causing an endless run of reads. Lines that are
    // missing or have fewer than four parts are skipped, so the result can be shorter than the
    // count, or empty.
    for (int i = 1; i <= std::min(count, 1000); ++i) {
        const QString raw = ini.readString(Section, QStringLiteral("Column%1").arg(i));
        const QStringList parts = raw.split(u',');
        if (parts.size() < 4)
            continue;
        ColumnLayout c;
        bool ok = false;
        const int width = parts[0].trimmed().toInt(&ok);
        // A width that is negative or not a number becomes 100 and 9000 is cut to 5000, but 0 is
        // kept.
        c.width = ok && width >= 0 ? std::min(width, 5000) : 100;
        c.visible = parts[1].trimmed() != QLatin1String("0");
        c.marker = markerOf(parts[2].trimmed());
        // Joins the rest again, so "80,1,None,a,b" gives the field "a,b".
        c.field = parts.mid(3).join(u',').trimmed();
        if (!c.field.isEmpty())
            columns << c;
    }
    return columns;
}

} // namespace GridLayoutFile

namespace WindowLayoutFile {

namespace {
const QString SizeSection = QStringLiteral("FormXY");
const QString WidthSection = QStringLiteral("FormGrid");
} // namespace

QString pathFor(const QString &name)
{
    return GridLayoutFile::layoutPath(name, QStringLiteral(".ini"));
}

bool save(const QString &path, QSize size, const QList<Column> &columns)
{
    if (path.isEmpty())
        return false;
    IniFile ini;
    // Existing content is read first so that saving keeps the other keys. The result is not tested
    // because the file may not exist yet.
    ini.load(path);
    // Written as "x" but read as "X" in load, so the pair depends on IniFile matching keys
    // regardless of case.
    ini.writeInteger(SizeSection, QStringLiteral("x"), size.width());
    ini.writeInteger(SizeSection, QStringLiteral("Y"), size.height());
    for (const Column &c : columns)
        ini.writeInteger(WidthSection, c.title, c.width);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ini.save();
}

std::optional<Layout> load(const QString &path, const QStringList &titles)
{
    IniFile ini;
    if (path.isEmpty() || !QFileInfo::exists(path) || !ini.load(path))
        return std::nullopt;
    Layout layout;
    layout.size = QSize(ini.readInteger(SizeSection, QStringLiteral("X"), 862),
                        ini.readInteger(SizeSection, QStringLiteral("Y"), 530));
    const QStringList keys = ini.keys(WidthSection);
    for (const QString &title : titles) {
        std::optional<int> width;
        for (const QString &key : keys) {
            // Only outer blanks are ignored, not case, and the stored key is used for the read
            // because it may differ from the title in those blanks.
            if (key.trimmed() == title.trimmed()) {
                width = ini.readInteger(WidthSection, key, 80);
                break;
            }
        }
        // One entry is added per title, found or not, so widths[i] belongs to titles[i]: with only
        // A saved at 120, asking for A and B gives 120 and unset.
        layout.widths << width;
    }
    return layout;
}

} // namespace WindowLayoutFile
