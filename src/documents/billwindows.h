#pragma once

#include "documents/frmbasebillinput.h"

// The stock-out bill: goods leaving the stock to a partner.
class TfrmSXCHBill : public TfrmBaseBillInput
{
    Q_OBJECT

public:
    explicit TfrmSXCHBill(QWidget *parent = nullptr);
};

// The stock-in bill: goods taken into stock from a supplier.
class TfrmSHTHBill : public TfrmBaseBillInput
{
    Q_OBJECT

public:
    explicit TfrmSHTHBill(QWidget *parent = nullptr);
};

// The stock-count bill: counted quantities against the system stock.
class TfrmKCPDBill : public TfrmBaseBillInput
{
    Q_OBJECT

public:
    explicit TfrmKCPDBill(QWidget *parent = nullptr);
};

namespace BillWindows {

// The window of a bill kind, not yet shown.
TfrmBaseBillInput *create(BillKind kind, QWidget *parent = nullptr);
// Lets the lists and query windows open a stored bill by number and BillType.
void install();

} // namespace BillWindows
