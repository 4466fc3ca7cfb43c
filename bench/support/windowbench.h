#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "benchsets.h"

class TfrmBaseQueryManager;
class Tdm;

// The query windows as the operator waits for them: the real window, shown
// offscreen, its refresh button clicked and the whole window rendered into
// an image made once (as a screen's buffer is), so the time runs from the
// click to the first painted rows: statement, dataset, grid, footers and
// paint. Registered beside a case's bare statement, and for the large size
// once more in a fresh child process: the first refresh of a window just
// opened, which is what an operator waits for first, with the process's
// peak resident memory.
namespace WindowBench {

// The data module on the benchmark's connection, as the program runs it; it
// is the program's `dm` while it lives.
std::shared_ptr<Tdm> moduleOn(const QString &connection);

struct WindowCase
{
    QString name; // the case the window is compared with ("OutLinesYear")
    std::function<TfrmBaseQueryManager *()> create;
    // Sets the window's choices for the case (its period) after it opened.
    std::function<void(TfrmBaseQueryManager *)> choose;
};

// Registers "<name>Window_<engine>/<size>" (x_bare against the case's bare
// run, which must be registered before) and, when the large size is
// chosen, "<name>WindowFirst_<engine>/large": the window opened in a child
// process and refreshed once, timed from the click to the painted rows
// (x_bare against the same bare run), with the child's peak RSS (VmHWM of
// its own image), the RSS before the click and the size of the data the
// window shows.
void registerWindow(const WindowCase &windowCase);

// Registers "<name>Sort<label>_<engine>/<size>": a first click on the title
// of 'field' on a grid just refreshed (every row sorted, the rows in view
// and the header told), against "<name>Sort<label>Bare_<engine>/<size>", a
// plain std::stable_sort of that column's values held in memory as
// QStrings, doubles or dates. With 'more', also "<name>Sort<label>Again_...":
// the further click on the same title that turns that order round, and
// "<name>Sort<label>Paint_...": the grid painted after the first click.
void registerSort(const WindowCase &windowCase, const QString &field, const QString &label, bool more = false);

// Call in main() after the cases are registered and before
// benchmark::Initialize: when this process is a memory child, it runs its
// case, prints its figures and returns true with the exit status in
// 'status'.
bool runChild(int argc, char **argv, int *status);

// Installs the offscreen settings the windows need (font size, a quiet
// handler for the platform's raise() warning); call after QApplication.
void prepareApplication();

} // namespace WindowBench
