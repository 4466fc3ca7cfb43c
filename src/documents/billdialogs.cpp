#include "documents/billdialogs.h"

#include "masterdata/frmgroup.h"
#include "printing/frmbillreport.h"
#include "printing/frmreport.h"

namespace BillDialogs {

ProductsFn &pickProducts()
{
    // Until a picker window is installed: a list of one is chosen as it is.
    static ProductsFn fn = [](const ProductRequest &request) {
        return request.only.size() == 1 ? request.only : QStringList();
    };
    return fn;
}

TextFn &pickPartner()
{
    static TextFn fn = [] { return QString(); };
    return fn;
}

TextFn &pickEmployee()
{
    static TextFn fn = [] { return QString(); };
    return fn;
}

TextFn &pickInOutType()
{
    static TextFn fn = [] {
        TfrmGroup dialog;
        dialog.ShowME(6);
        return dialog.FClassName;
    };
    return fn;
}

PrintFn &printBill()
{
    static PrintFn fn = [](BillKind kind, const QString &billCode) {
        if (kind == BillKind::StockOut) {
            TfrmBillReport dialog;
            dialog.setBillCode(billCode);
            dialog.exec();
        } else {
            TfrmReport report;
            report.ShowReport(kind == BillKind::StockIn ? btSXTH : btKCPD, billCode);
        }
    };
    return fn;
}

} // namespace BillDialogs
