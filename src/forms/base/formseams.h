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

// Opens a stored bill in its entry window for viewing, from the lists and
// the query windows. 'billType' is the bill's kind as stored: 1 stock-out,
// 2 stock-in (SXCH.BillType), 3 stock count (KCPD). Empty until the bill
// windows install themselves; a caller then says the window is not there.
using OpenBillFn = std::function<void(const QString &billCode, int billType)>;
OpenBillFn &openBill();

} // namespace FormSeams
