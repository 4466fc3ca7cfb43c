#include "masterdata/entrydialogs.h"

#include <exception>
#include <memory>

#include "common/messages.h"
#include "data/dberror.h"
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
    QString failure;
    try {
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
        return true;
    } catch (const DbError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    ShowError(QStringLiteral("打开窗体失败。") + failure);
    return false;
}

} // namespace EntryDialogs
