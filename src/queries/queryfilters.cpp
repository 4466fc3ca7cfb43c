/*
 * Restores a grid's saved columns when a layout file loads, and opens bills through a hook that
 * may be unset.
 */
#include "queries/queryfilters.h"

#include "common/messages.h"
#include "forms/base/formseams.h"
#include "forms/base/gridlayout.h"
#include "forms/base/gridservices.h"

namespace QueryFilters {

void restoreGridLayout(const QString &formName, DataGrid *grid)
{
    if (GridLayoutFile::load(GridLayoutFile::pathFor(formName)))
        GetDBGridCol(formName, grid);
}

void openBill(const QString &billCode, int billType)
{
    // Looked up at each call, so a hook registered later is found.
    const FormSeams::OpenBillFn &open = FormSeams::openBill();
    if (!open) {
        ShowWarning(NoBillWindowText);
        return;
    }
    open(billCode, billType);
}

} // namespace QueryFilters
