#pragma once

#include <QSqlDatabase>

// Serialises the writers of stock and cost. Audits and un-audits move single
// products by relative updates and may run side by side; a recomputation
// rewrites every product from the audited lines and must see none of them
// half done, nor have its result overwritten by one that committed meanwhile.
//
// Call inside an open transaction, before the first read of the lines; the
// lock lasts until that transaction ends.
enum class StockLockMode {
    Movement, // an audit or un-audit: shares the lock with other movements
    Recount   // a recomputation: excludes every movement
};

void lockStock(const QSqlDatabase &db, StockLockMode mode);
