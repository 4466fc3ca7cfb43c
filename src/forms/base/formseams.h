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

// Opens a file with the program the desktop has for its type; false when
// nothing opened it. Empty means the desktop's own opener; tests put their
// own answer here.
using OpenFileFn = std::function<bool(const QString &path)>;
OpenFileFn &openFile();

// The pickers that the filter boxes of the query windows open, by what they
// pick. Each is modal, owns its window and returns the result as the box
// keeps it: a partner as its code, ")" and name; an employee's name; a
// product's code (Product: the product picker opened as for stock-out lines,
// with the out-price column; ProductIn: as for stock-in lines, with the
// in-price column); a product class as its MainID, ")" and ClsName; an
// in/out type. Empty when nothing was chosen. The functions stay empty until
// the pickers install themselves; a caller then says the picker is not there.
enum class PickerKind { Partner, Employee, Product, ProductClass, InOutType, ProductIn };
using PickFn = std::function<QString()>;
PickFn &picker(PickerKind kind);

} // namespace FormSeams
