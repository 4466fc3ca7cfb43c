#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Services the window bases need from the data module, reached through
// replaceable functions so the bases do not depend on how the data module
// provides them, and tests can answer them.
namespace FormSeams {

// The next automatic master-data code for (table, code column, prefix);
// throws DbError on failure. Without a provider it answers empty.
using AutoCodeFn = std::function<QString(const QString &table, const QString &column, const QString &prefix)>;
AutoCodeFn &autoCode();

// The control names the logged-in operator may not use in the windows of a
// rights module ("mmSXCH"); throws DbError on failure. Without a provider
// nothing is denied.
using DeniedControlsFn = std::function<QStringList(const QString &module)>;
DeniedControlsFn &deniedControls();

} // namespace FormSeams
