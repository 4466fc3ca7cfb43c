#pragma once

#include <functional>

#include <QLoggingCategory>
#include <QString>

class SelectBuilder;
class SharedDataset;
class TfrmBaseQueryManager;

Q_DECLARE_LOGGING_CATEGORY(lcQueries)

// How every query window runs its statement: under the wait window, into
// its dataset shown in the window's grid, with the footer sums. A failure is
// logged, shown with the window's own text followed by the database's, and
// leaves the grid empty.
namespace QueryRun {

struct Options
{
    QString sumTitles; // the columns with a footer sum, by title, comma-separated
    QString errorText; // put before the database's text when the run fails
    bool errorAsWarning = false; // shown under "系统警告" instead of "错误提示"
    // Further formatting of the opened result; may throw DbError.
    std::function<void(SharedDataset &)> finish;
};

// True when the query ran.
bool run(TfrmBaseQueryManager &window, SharedDataset *dataset, const SelectBuilder &query, const Options &options);

} // namespace QueryRun
