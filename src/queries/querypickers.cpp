/*
 * Fills the FormSeams::picker slots with functions that open a dialog over the active window and
 * return the chosen code or name. The dialogs are created per pick, so nothing carries over in
 * them from one pick to the next.
 */
#include "queries/querypickers.h"

#include <QApplication>

#include "forms/base/formseams.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"
#include "masterdata/frmselectcustom.h"
#include "masterdata/frmselectemp.h"
#include "masterdata/frmselectsp.h"

namespace QueryPickers {

void install()
{
    using FormSeams::PickerKind;
    FormSeams::picker(PickerKind::ProductClass) = [] {
        TfrmEditSpClass dialog(QApplication::activeWindow());
        // The result of exec is not examined; FClassName alone is the answer, and the filter boxes
        // treat an empty one as no choice.
        dialog.exec();
        return dialog.FClassName;
    };
    FormSeams::picker(PickerKind::InOutType) = [] {
        TfrmGroup dialog(QApplication::activeWindow());
        dialog.ShowME(6); // the in/out types
        return dialog.FClassName;
    };
    FormSeams::picker(PickerKind::Partner) = [] {
        TfrmSelectCustom picker(QApplication::activeWindow());
        picker.exec();
        return picker.GetCusCode();
    };
    FormSeams::picker(PickerKind::Employee) = [] {
        TfrmSelectEmp picker(QApplication::activeWindow());
        picker.exec();
        return picker.GetEmpCode();
    };
    // The bill kind chooses the price column the picker shows.
    const auto product = [](const QString &billKind) {
        // Captured by value, since the stored function outlives this call.
        return [billKind] {
            TfrmSelectSp picker(QApplication::activeWindow());
            picker.ShowSpInfo(billKind);
            return picker.GetSpCode();
        };
    };
    // Both slots open the same window and differ only in the bill kind.
    FormSeams::picker(PickerKind::Product) = product(QStringLiteral("SX"));
    FormSeams::picker(PickerKind::ProductIn) = product(QStringLiteral("JH"));
}

} // namespace QueryPickers
