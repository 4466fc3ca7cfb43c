#include "masterdata/entrydialogs.h"

#include "common/messages.h"

namespace EntryDialogs {

bool open(MasterKind master, TOpType mode, const QString &code, QWidget *parent)
{
    Q_UNUSED(master);
    Q_UNUSED(mode);
    Q_UNUSED(code);
    Q_UNUSED(parent);
    ShowTip(QStringLiteral("此功能在当前版本中尚未提供。"));
    return false;
}

} // namespace EntryDialogs
