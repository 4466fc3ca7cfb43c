/*
 * Looks up the fixed facts of a bill kind and applies them to one line's stock and cost, so the
 * signs live in the table alone.
 */
#include "documents/billkind.h"

namespace {

constexpr BillKindInfo Kinds[] = {
    {BillKind::StockOut, "SXCH", "SXCH_2", "CK.", 1, -1, false, true},
    {BillKind::StockIn, "SXCH", "SXCH_2", "RK.", 2, +1, true, true},
    {BillKind::StockCount, "KCPD", "KCPD_2", "PD.", 3, +1, false, false},
};

} // namespace

const BillKindInfo &billKindInfo(BillKind kind)
{
    // The enum value is the index, so Kinds must keep the order of BillKind.
    return Kinds[static_cast<int>(kind)];
}

std::optional<BillKind> billKindOfType(int billType)
{
    for (const BillKindInfo &info : Kinds) {
        if (info.billType == billType)
            return info.kind;
    }
    return std::nullopt;
}

StockEffect stockEffect(BillKind kind, Money spQty, Money spMoney)
{
    const BillKindInfo &info = billKindInfo(kind);
    StockEffect effect;
    effect.count = info.countSign < 0 ? -spQty : spQty;
    if (info.movesCost) {
        effect.cosPrice = spMoney;
        effect.cosQty = spQty;
    }
    return effect;
}
