#pragma once

#include <QString>

#include "forms/base/datagrid.h"

// The grid services every list, query and picker window uses: its column
// layout kept in GridDB/<window name>.db, and the footer totals.

// Saves order, width, visibility and sort marker of every column, only when
// the grid's data is open. Never throws; false when nothing was written.
bool SaveDBGridCol(const QString &name, DataGrid *grid);

// Restores order, width and visibility (not the sort markers), only when the
// grid's data is open; without a saved layout every column gets width 100.
void GetDBGridCol(const QString &name, DataGrid *grid);

// Restores a saved layout like GetDBGridCol; without one the grid keeps the
// widths its window designed for its texts. True when a layout was applied.
bool RestoreSavedGridCol(const QString &name, DataGrid *grid);

// Switches the footer on, writes "合计" under the first column and gives every
// column whose title is in the comma-separated list (without regard to case)
// the footer kind.
void DBGridEhSum(DataGrid *grid, const QString &titles, FooterKind kind);
