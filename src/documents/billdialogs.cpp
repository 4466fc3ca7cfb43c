/*
 * Holds the default dialog behind each replaceable function. An accessor returns a reference to a
 * static function object made on its first call, so assigning through that reference changes the
 * dialog for all later callers. The defaults build their dialog on the stack and hand back at most
 * text, so no dialog outlives the call.
 */
#include "documents/billdialogs.h"

#include "masterdata/frmgroup.h"
#include "masterdata/frmselectcustom.h"
#include "masterdata/frmselectemp.h"
#include "masterdata/frmselectsp.h"
#include "masterdata/masterqueries.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "forms/base/searchcondition.h"
#include "printing/frmbillreport.h"
#include "printing/frmreport.h"

namespace BillDialogs {

ProductsFn &pickProducts()
{
    static ProductsFn fn = [](const ProductRequest &request) {
        TfrmSelectSp picker;
        if (request.only) {
            // The window already knows which products to offer (a code typed
            // into a line, a barcode two products share); when that is
            // nothing, the list stays empty.
            try {
                picker.Preload(MasterQueries::productCodes(*request.only));
            } catch (const DbError &e) {
                // A failed read is reported here and then answered like a pick without a choice,
                // so the caller gets no DbError from it.
                ShowError(DbLog::message(QStringLiteral("读取商品资料失败："), e));
                return QStringList();
            }
        }
        picker.ShowSpInfo(request.kind);
        QStringList chosen;
        for (const QSqlRecord &row : picker.chosenRows()) {
            chosen << row.value(QStringLiteral("SpCode")).toString().trimmed();
            // For a single choice the first row wins, even if the picker returns several.
            if (!request.multiple)
                break;
        }
        return chosen;
    };
    return fn;
}

TextFn &pickPartner()
{
    static TextFn fn = [] {
        TfrmSelectCustom picker;
        picker.exec();
        // The result of exec() is not looked at: whether a partner was chosen shows only in the
        // returned text.
        return picker.GetCusCode();
    };
    return fn;
}

TextFn &pickEmployee()
{
    static TextFn fn = [] {
        TfrmSelectEmp picker;
        picker.exec();
        return picker.GetEmpCode();
    };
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
            // A kind added to BillKind would also land here and print as btKCPD.
            report.ShowReport(kind == BillKind::StockIn ? btSXTH : btKCPD, billCode);
        }
    };
    return fn;
}

} // namespace BillDialogs
