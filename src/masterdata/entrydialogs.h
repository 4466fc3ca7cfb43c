#pragma once

#include <QString>

#include "forms/base/frmbasebaseinfoinput.h"
#include "masterdata/masterstore.h"

class QWidget;

// The entry dialogs of the three masters, opened from their lists and from
// the pickers' add buttons.
namespace EntryDialogs {

// Opens the entry dialog of 'master' in 'mode' on the record 'code' (empty
// for a new record) and returns when it closes. A dialog that cannot be
// opened is reported ("打开窗体失败。" and the reason); false then.
bool open(MasterKind master, TOpType mode, const QString &code, QWidget *parent);

} // namespace EntryDialogs
