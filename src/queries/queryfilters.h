#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDate;
class DataGrid;
class TfrmBaseQueryLeftManager;

// Pieces the query windows share: the filter rows of the left page (a check
// box that enables its box), their values, the period of the current month
// and opening a stored bill.
namespace QueryFilters {

struct Row
{
    QCheckBox *check = nullptr;
    QComboBox *box = nullptr;
};

// A filter row "caption [box]" on the window's left page; the box is enabled
// only while the check box is ticked. 'editable' lets the operator type.
Row addRow(TfrmBaseQueryLeftManager *window, const QString &checkName, const QString &caption,
           const QString &boxName, bool editable);

// The trimmed text of a ticked row; empty when unticked or blank.
QString value(const Row &row);

// Fills a row's list with choices (partners as "code)name", handlers' names).
void setChoices(const Row &row, const QStringList &choices);
QStringList partnerChoices();
QStringList employeeChoices();

// Sets the window's dates to the first and last day of the current month.
void setCurrentMonth(TfrmBaseQueryLeftManager *window);

// Restores the operator's saved column layout of the window; without one
// the columns keep the widths the window gave them (bill numbers and names
// need more than the default).
void restoreGridLayout(const QString &formName, DataGrid *grid);

// Opens the stored bill in its window for viewing; says so when this
// version has no bill window yet.
void openBill(const QString &billCode, int billType);

inline const QString NoBillWindowText = QStringLiteral("单据窗口在当前版本中尚未提供。");

} // namespace QueryFilters
