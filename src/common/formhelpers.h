#pragma once

#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

// Puts a window into the state of a new record: every line and text box is
// emptied, every date box shows today. Combo boxes, check boxes, lists and
// grids keep their state, and so do boxes marked with SetKeepOnClear (boxes
// holding a value picked from a list).
void ClearInputs(QWidget *form);
void SetKeepOnClear(QWidget *control, bool keep = true);

// Puts a window into the look-only state: every control is disabled except
// those named btnClose and btnPrint (compared upper-cased), and every label is
// greyed. Containers stay enabled, so those two buttons remain usable wherever
// they sit and pages can still be switched.
void SetReadOnly(QWidget *form);

// Writes every row of the grid (all of them, not only the fetched or
// selected ones) in its displayed order to an .xlsx file: the visible
// columns in their displayed order under their titles, numbers as numbers.
// ".xlsx" is appended when the name does not contain it. 'dataSet' and
// 'title' are accepted for the callers' sake; the sheet is named after the
// title. Returns false on any failure; never throws.
bool ExportGridToXls(QTableView *grid, QAbstractItemModel *dataSet, const QString &title, const QString &fileName);

// Sets each column's width to its longest text: measured in double-byte
// units (a Chinese character counts 2) from the title, or 10 when the
// current row's value is empty, then every row's trimmed text, plus 2.
void AutoFitColumns(QTableView *grid);
