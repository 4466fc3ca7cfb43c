/*
 * Creates the entry dialog that belongs to a master and runs it in the wanted mode, turning an
 * exception into an error message.
 */
#include "masterdata/entrydialogs.h"

#include <exception>
#include <memory>

#include "common/messages.h"
#include "data/dblog.h"
#include "masterdata/frmeditcustom.h"
#include "masterdata/frmeditemployee.h"
#include "masterdata/frmeditsp.h"

namespace EntryDialogs {

namespace {

std::unique_ptr<MasterEntryDialog> create(MasterKind master, QWidget *parent)
{
    switch (master) {
    case MasterKind::Product:
        return std::make_unique<TfrmEditSp>(parent);
    case MasterKind::Partner:
        return std::make_unique<TfrmEditCustom>(parent);
    case MasterKind::Employee:
        return std::make_unique<TfrmEditEmployee>(parent);
    }
    return nullptr;
}

} // namespace

bool open(MasterKind master, TOpType mode, const QString &code, QWidget *parent)
{
    try {
        // The pointer owns the dialog although it also has a parent: it is deleted when this block
        // ends, also on an exception, and Qt then takes it off the parent's children.
        const std::unique_ptr<MasterEntryDialog> dialog = create(master, parent);
        switch (mode) {
        case otAdd:
            dialog->AddRecord();
            break;
        case otEdit:
            dialog->EditRecord(code);
            break;
        case otView:
            dialog->ViewRecord(code);
            break;
        }
        // Says that the dialog ran, not that a record was saved.
        return true;
    } catch (const std::exception &e) {
        ShowError(DbLog::message(QStringLiteral("打开窗体失败。"), e));
    }
    return false;
}

} // namespace EntryDialogs
