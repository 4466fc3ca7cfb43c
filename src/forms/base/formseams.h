#pragma once

#include <functional>

#include <QString>

// Services the window bases need from the data module, reached through
// replaceable functions so the bases do not depend on how the data module
// provides them, and tests can answer them.
namespace FormSeams {

// The next automatic master-data code for (table, code column, prefix);
// throws DbError on failure. By default the data module's GetAutoCode;
// tests put their own answer here.
using AutoCodeFn = std::function<QString(const QString &table, const QString &column, const QString &prefix)>;
AutoCodeFn &autoCode();

} // namespace FormSeams
