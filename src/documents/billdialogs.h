#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "documents/billkind.h"

// The dialogs a bill window opens: the product picker, the partner and
// employee pickers, the in/out type list and the print dialog. Reached through replaceable
// functions so the bill windows do not depend on how the pickers are built,
// and tests can answer them.
namespace BillDialogs {

// What the product picker is asked to show.
struct ProductRequest
{
    QString kind; // "SX", "JH" or empty: which price column the picker shows
    // Unset: every product in use. Set: exactly these products (what a code
    // search or a shared barcode found), so an empty list offers none.
    std::optional<QStringList> only;
    bool multiple = true; // several products may be chosen
};

// The chosen product codes in selection order; empty when none was chosen.
using ProductsFn = std::function<QStringList(const ProductRequest &request)>;
ProductsFn &pickProducts();

// The chosen partner as "code)name", or the chosen employee's name; empty
// when the picker was left without a choice.
using TextFn = std::function<QString()>;
TextFn &pickPartner();
TextFn &pickEmployee();

// The chosen in/out type; empty leaves the box as it is.
TextFn &pickInOutType();

// Prints a stored bill: the bill-template dialog for a stock-out bill, the
// report window for the others.
using PrintFn = std::function<void(BillKind kind, const QString &billCode)>;
PrintFn &printBill();

} // namespace BillDialogs
