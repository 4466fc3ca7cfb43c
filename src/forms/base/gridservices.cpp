/*
 * Keeps a grid's column layout in a file chosen by window name and fills the footer row. Saving
 * and both ways of restoring build the path with the same call, so a layout comes back only under
 * the name it was saved with. They return early on a null grid or closed data.
 */
#include "forms/base/gridservices.h"

#include "forms/base/gridlayout.h"

bool SaveDBGridCol(const QString &name, DataGrid *grid)
{
    if (!grid || !grid->isDataOpen())
        return false;
    return GridLayoutFile::save(GridLayoutFile::pathFor(name), grid->columnLayout());
}

bool RestoreSavedGridCol(const QString &name, DataGrid *grid)
{
    if (!grid || !grid->isDataOpen())
        return false;
    const auto layout = GridLayoutFile::load(GridLayoutFile::pathFor(name));
    if (layout)
        grid->applyColumnLayout(*layout);
    return layout.has_value();
}

void GetDBGridCol(const QString &name, DataGrid *grid)
{
    if (!grid || !grid->isDataOpen())
        return;
    const auto layout = GridLayoutFile::load(GridLayoutFile::pathFor(name));
    if (layout)
        grid->applyColumnLayout(*layout);
    else
        grid->setAllColumnWidths(100);
}

void DBGridEhSum(DataGrid *grid, const QString &titles, FooterKind kind)
{
    if (!grid)
        return;
    QStringList wanted;
    // Blank entries drop out, so "a, ,b" asks for a and b.
    for (const QString &t : titles.split(u','))
        if (!t.trimmed().isEmpty())
            wanted << t.trimmed();
    grid->setFooterVisible(true);
    // Written before the loop, so a wanted title on column 0 replaces this label with its total.
    if (grid->columnCountInGrid() > 0)
        grid->setColumnFooter(0, FooterKind::StaticText, QStringLiteral("合计"));
    for (int i = 0; i < grid->columnCountInGrid(); ++i) {
        const QString title = grid->column(i).title.trimmed();
        for (const QString &w : std::as_const(wanted))
            if (!title.isEmpty() && title.compare(w, Qt::CaseInsensitive) == 0)
                grid->setColumnFooter(i, kind);
    }
}
