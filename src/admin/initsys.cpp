/*
 * Turns a list of tables to clear into SQL and runs it. defaultItems supplies the list, the caller
 * sets the ticks, and RunClearing gets the SQL of each ticked item from statementsFor and writes
 * the outcome back into the item.
 */
#include "admin/initsys.h"

#include "data/dberror.h"
#include "data/transaction.h"

namespace InitSys {

namespace {

// Two items name ZlSpInfo, so only this text tells the stock reset from the deletion of the
// products. Both functions must use the constant: with a differing text the item would delete
// every product.
const QString StockResetText = QStringLiteral("清空库存表");

} // namespace

QList<ClearItem> defaultItems()
{
    const auto item = [](const char *table, const QString &text) {
        ClearItem i;
        i.table = QLatin1String(table);
        i.text = text;
        return i;
    };
    return {
        item("ZlEmployee", QStringLiteral("清空职员资料")),
        item("ZlCustom", QStringLiteral("清空往来单位资料")),
        item("ZlSpClass", QStringLiteral("清空货品分类资料")),
        item("ZlSpInfo", QStringLiteral("清空货品资料")),
        item("ZlSpInfo", StockResetText),
        item("SXCH", QStringLiteral("清空出入库单据")),
        item("KCPD", QStringLiteral("清空库存盘点单")),
    };
}

// For SXCH this gives DELETE FROM SXCH_2, then DELETE FROM SXCH, so the lines go before their
// bills.
QStringList statementsFor(const ClearItem &item)
{
    const QString table = item.table.trimmed();
    if (item.text == StockResetText)
        return {QStringLiteral("UPDATE ZlSpInfo SET SpCount = 0, SpCosPrice = 0, SpCosQty = 0")};
    // A bill goes together with its lines.
    if (table.compare(QLatin1String("SXCH"), Qt::CaseInsensitive) == 0
        || table.compare(QLatin1String("KCPD"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("DELETE FROM %1_2").arg(table), QStringLiteral("DELETE FROM %1").arg(table)};
    return {QStringLiteral("DELETE FROM %1").arg(table)};
}

void RunClearing(const QSqlDatabase &db, QList<ClearItem> &items, const std::function<void(int)> &beforeItem)
{
    for (int i = 0; i < items.size(); ++i) {
        if (beforeItem)
            beforeItem(i);
        ClearItem &item = items[i];
        item.status.clear();
        if (!item.checked)
            continue;
        try {
            // Declared inside the try, so after an error it is gone, uncommitted, before the
            // handler sets Failed.
            Transaction transaction(db);
            for (const QString &sql : statementsFor(item))
                Sql::exec(db, sql);
            transaction.commit();
            item.status = Cleared;
        } catch (const DbError &) {
            item.status = Failed;
        }
    }
}

} // namespace InitSys
