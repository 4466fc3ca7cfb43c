#pragma once

#include <QString>

class DataGrid;

// Pieces the query windows share: restoring the grid layout and opening a
// stored bill.
namespace QueryFilters {

// Restores the operator's saved column layout of the window; without one
// the columns keep the widths the window gave them (bill numbers and names
// need more than the default).
void restoreGridLayout(const QString &formName, DataGrid *grid);

// Opens the stored bill in its window for viewing; says so when this
// version has no bill window yet.
void openBill(const QString &billCode, int billType);

inline const QString NoBillWindowText = QStringLiteral("单据窗口在当前版本中尚未提供。");

} // namespace QueryFilters
