#include "queries/querypickers.h"

#include <QApplication>

#include "forms/base/formseams.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"

namespace QueryPickers {

void install()
{
    using FormSeams::PickerKind;
    FormSeams::picker(PickerKind::ProductClass) = [] {
        TfrmEditSpClass dialog(QApplication::activeWindow());
        dialog.exec();
        return dialog.FClassName;
    };
    FormSeams::picker(PickerKind::InOutType) = [] {
        TfrmGroup dialog(QApplication::activeWindow());
        dialog.ShowME(6); // the in/out types
        return dialog.FClassName;
    };
}

} // namespace QueryPickers
