#pragma once

#include <optional>

#include "common/money.h"

// The three kinds of stock document. They share one bill service and differ
// only by the data below: their tables, number prefix, BillType, and what one
// stored line does to its product when the bill is audited.
enum class BillKind {
    StockOut,   // 出库单: SXCH/SXCH_2 with BillType 1, "CK."
    StockIn,    // 入库单: SXCH/SXCH_2 with BillType 2, "RK."
    StockCount, // 库存盘点单: KCPD/KCPD_2, "PD."
};

// What auditing one stored line adds to its product's row in ZlSpInfo.
// Un-auditing adds the negation, so an audit followed by an un-audit leaves
// every figure as it was.
//
//   kind        SpCount        SpCosPrice    SpCosQty
//   stock-out   - SpQty        unchanged     unchanged
//   stock-in    + SpQty        + SpMoney     + SpQty
//   stock count + SpQty        unchanged     unchanged
//
// SpQty of a stock-count line is the stored difference counted - system, so
// the count moves the stock of the moment by that difference, not to the
// counted quantity. SpCosPrice and SpCosQty therefore always hold the sums of
// SpMoney and SpQty over all audited stock-in lines of the product, and the
// average cost is SpCosPrice / SpCosQty (0 when SpCosQty is 0).
//
// Everything that writes or rebuilds stock and cost (the audits, the
// recomputation, generated account sets) follows this one rule.
struct StockEffect
{
    Money count;
    Money cosPrice;
    Money cosQty;

    StockEffect negated() const { return {-count, -cosPrice, -cosQty}; }
    StockEffect &operator+=(const StockEffect &o)
    {
        count += o.count;
        cosPrice += o.cosPrice;
        cosQty += o.cosQty;
        return *this;
    }
    bool operator==(const StockEffect &) const = default;
};

// The effect at audit of one stored line: 'spQty' is the line's SpQty,
// 'spMoney' its SpMoney (stock-count lines have none; pass 0).
StockEffect stockEffect(BillKind kind, Money spQty, Money spMoney);

struct BillKindInfo
{
    BillKind kind;
    const char *headerTable; // SXCH or KCPD
    const char *lineTable;   // SXCH_2 or KCPD_2
    const char *prefix;      // of the bill number
    // SXCH.BillType 1 or 2; 3 for the stock count, which has no such column
    // (the number lists and query windows pass bills around by it).
    int billType;
    // The same rule as stockEffect(), in the form a statement over many lines
    // needs: SpCount moves by countSign * SpQty; when movesCost is set,
    // SpCosPrice by SpMoney and SpCosQty by SpQty.
    int countSign;
    bool movesCost;
    bool canSettle; // IsOver exists (SXCH only)

    bool hasBillTypeColumn() const { return kind != BillKind::StockCount; }
};

const BillKindInfo &billKindInfo(BillKind kind);

// The kind of a stored BillType (1, 2, or 3 for a stock count).
std::optional<BillKind> billKindOfType(int billType);
