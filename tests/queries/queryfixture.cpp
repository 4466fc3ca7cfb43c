/*
 * Fills an account set with a small, fixed history of products, bills and stock counts, and
 * switches the audit of single documents on and off. fill() writes the audited flags and the stock
 * figures side by side without deriving one from the other, so its bills do not move stock.
 * setAudited() does move it: in one transaction it flips the flag and then adds or takes back the
 * effect of each line. It therefore needs the rows that fill() wrote.
 */
#include "queryfixture.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariantList>

#include "common/money.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "documents/billkind.h"
#include "documents/stocklock.h"

namespace QueryFixture {

namespace {

// One bill line. The amount is given and not calculated, so it has to be kept equal to quantity
// times price by hand.
struct Line
{
    const char *code;
    const char *name;
    double qty;
    double price;
    double money;
};

// Count and the two cost figures are variants so that a product can be stored with null in them.
void product(const QSqlDatabase &db, const QString &code, const QString &name, int cls, const QVariant &count,
             const QVariant &cosPrice, const QVariant &cosQty, double hi, double low)
{
    Sql::exec(db,
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpClass, SpSn, SpPrice, SpOutPrice, SpCount, "
              "SpCosPrice, SpCosQty, SpHi, SpLow, SpState) VALUES (?, ?, '标准', '个', ?, '690001', 8, 20, ?, ?, ?, ?, ?, "
              "'启用')",
              {code, name, cls, count, cosPrice, cosQty, hi, low});
}

// What auditing one line does to its product, written out here and not
// taken from the program's rule, so that a wrong sign there shows.
StockEffect lineEffect(BillKind kind, Money qty, Money money)
{
    // The three values change SpCount, SpCosPrice and SpCosQty in that order. Selling 5 gives -5
    // and leaves the cost alone; buying 5 for 50 gives +5, +50 and +5. Counting 3 where the system
    // has 5 gives -2.
    switch (kind) {
    case BillKind::StockOut:
        return {-qty, Money(), Money()};
    case BillKind::StockIn:
        return {qty, money, qty};
    case BillKind::StockCount:
        return {qty, Money(), Money()}; // the stored difference counted - system
    }
    return {};
}

} // namespace

void fill(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    // A null that still has a numeric type, for binding to number columns.
    const QVariant null = QVariant(QMetaType(QMetaType::Double));
    // A parent of 0 marks a top class. Classes 1, 2 and 3 form a chain and each has a product, so
    // a query for class 1 has to reach down two levels; class 4 stands apart.
    for (const auto &[id, parent, name] : {std::tuple{1, 0, "五金"}, std::tuple{2, 1, "工具"},
                                           std::tuple{3, 2, "扳手类"}, std::tuple{4, 0, "食品"}})
        Sql::exec(db, "INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (?, ?, ?)",
                  {id, parent, QString::fromUtf8(name)});
    for (const auto &[code, name] : {std::pair{"K001", "华南商贸"}, std::pair{"K002", "新源超市"}})
        Sql::exec(db, "INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES (?, ?, '启用')",
                  {QString::fromUtf8(code), QString::fromUtf8(name)});
    for (const auto &[code, name] : {std::pair{"E001", "王芳"}, std::pair{"E002", "李明"}})
        Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpState) VALUES (?, ?, '在职')",
                  {QString::fromUtf8(code), QString::fromUtf8(name)});
    // SpCosPrice holds a sum and not a unit price: 100 over a quantity of 10 is a cost of 10 each.
    // The count of 10 is above the SpHi of 8.
    product(db, "S00001", "活动扳手", 3, 10.0, 100.0, 10.0, 8, 0);
    // A cost quantity of zero, where an average cannot be divided out.
    product(db, "S00002", "电钻", 2, 0.0, 0.0, 0.0, 0, 0);
    // Null cost figures, and a count of 3 below the SpLow of 5.
    product(db, "S00003", "五金套装", 1, 3.0, null, null, 0, 5);
    // The quote in the code breaks any statement that pastes values into its text.
    product(db, "S'04", "绿茶", 4, 20.0, 50.0, 4.0, 0, 0);

    // Header: code, day, type (1 out, 2 in), audited, partner code and name, handler, bill, received (null: empty).
    auto bill = [&](const QString &code, const QDate &day, int type, bool audited, const QString &unit,
                    const QString &unitName, const QString &man, const QList<Line> &lines, const QVariant &received) {
        // The header amount is added up from the lines, so the two always agree; lines are
        // numbered from 1.
        Money total;
        int sh = 0;
        for (const Line &l : lines) {
            total += Money::fromDouble(l.money);
            Sql::exec(db,
                      "INSERT INTO SXCH_2 (BillCode, SpCode, SpName, SpKg, SpDw, SpQty, SpPrice, SpMoney, SH) "
                      "VALUES (?, ?, ?, '标准', '个', ?, ?, ?, ?)",
                      {code, QString::fromUtf8(l.code), QString::fromUtf8(l.name), l.qty, l.price, l.money, ++sh});
        }
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH, UnitCode, TheUnit, SXMan, InOutType, "
                  "BillMoney, YhMoney, YsMoney, GetedMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                  {code, d.date(day), type, d.boolean(audited), unit, unitName, man,
                   type == 1 ? QStringLiteral("销售出库") : QStringLiteral("采购入库"), d.money(total), d.money(total),
                   received});
    };
    // Bills lie on both edges of March and on the days just outside, 29 February and 1 April, so a
    // range that is off by one day shows.
    const QDate first(2024, 3, 1), last(2024, 3, 31);
    bill("RK.20240301-00001", first, 2, true, "K002", "新源超市", "李明",
         {{"S00001", "活动扳手", 5, 10, 50}, {"S'04", "绿茶", 2, 12, 24}}, 74.0);
    // The same product twice under two names, so grouping by code gives one row of 6 and grouping
    // by name gives two. Of the 120 owed, 40 are received.
    bill("CK.20240331-00001", last, 1, true, "K001", "华南商贸", "王芳",
         {{"S00001", "活动扳手", 5, 20, 100}, {"S00001", "活动扳手(旧)", 1, 20, 20}}, 40.0);
    bill("CK.20240315-00002", QDate(2024, 3, 15), 1, false, "K001", "华南商贸", "王芳",
         {{"S00001", "活动扳手", 1, 20, 20}}, 0.0);
    // Nothing entered as received, which is null and not 0; a subtraction without a default would
    // lose the 60.
    bill("CK.20240310-00003", QDate(2024, 3, 10), 1, true, "K002", "新源超市", "李明",
         {{"S'04", "绿茶", 3, 20, 60}}, null);
    bill("CK.20240320-00004", QDate(2024, 3, 20), 1, true, "K002", "新源超市", "王芳",
         {{"S00002", "电钻", 1, 30, 30}}, 30.0);
    bill("CK.20240229-00001", QDate(2024, 2, 29), 1, true, "K001", "华南商贸", "王芳",
         {{"S00001", "活动扳手", 7, 20, 140}}, 0.0);
    bill("RK.20240401-00001", QDate(2024, 4, 1), 2, true, "K002", "新源超市", "李明",
         {{"S'04", "绿茶", 1, 12, 12}}, 0.0);

    // An audited count on the last day, 2 below the system quantity, and an
    // unaudited one of the same product, 4 above.
    auto count = [&](const QString &code, const QDate &day, bool audited, int system, int counted) {
        Sql::exec(db, "INSERT INTO KCPD (BillCode, dDate, IsSH, PDMan) VALUES (?, ?, ?, '李明')",
                  {code, d.date(day), d.boolean(audited)});
        Sql::exec(db,
                  "INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpSysQty, SpPdQty, SpQty) "
                  "VALUES (?, 1, 'S00003', '五金套装', '标准', '套', ?, ?, ?)",
                  {code, system, counted, counted - system});
    };
    count("PD.20240331-00001", last, true, 5, 3);
    count("PD.20240320-00002", QDate(2024, 3, 20), false, 3, 7);
}

// Returns false and changes nothing in stock when the document does not exist or is already in the
// wanted state.
bool setAudited(const QSqlDatabase &db, const QString &billCode, bool audit)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    Transaction transaction(db);
    // Taken before the flag and the lines are read, so that the stock cannot move between reading
    // and updating.
    lockStock(db, StockLockMode::Movement);
    const QVariant type = Sql::scalar(db, "SELECT BillType FROM SXCH WHERE BillCode = ?", {billCode});
    // A code not found in SXCH is treated as a stock count; if it is none either, the update below
    // matches no row.
    const BillKindInfo &kind = billKindInfo(type.isValid() ? *billKindOfType(type.toInt()) : BillKind::StockCount);
    // Only from the other state, so no bill is applied twice.
    if (Sql::execAffected(db, QStringLiteral("UPDATE %1 SET IsSH = ? WHERE BillCode = ? AND IsSH = ?")
                                  .arg(QLatin1String(kind.headerTable)),
                          {d.boolean(audit), billCode, d.boolean(!audit)})
        != 1)
        return false;
    // Counts need no amount, so a constant 0 takes its place and the loop can read the same three
    // positions for each kind. Table names cannot be bound as values, so they come from the kind's
    // record.
    QSqlQuery lines = Sql::exec(db, QStringLiteral("SELECT SpCode, SpQty, %1 FROM %2 WHERE BillCode = ?")
                                        .arg(kind.kind == BillKind::StockCount ? QStringLiteral("0")
                                                                               : QStringLiteral("SpMoney"),
                                             QLatin1String(kind.lineTable)),
                                {billCode});
    while (lines.next()) {
        StockEffect e = lineEffect(kind.kind, Money::fromVariant(lines.value(1)), Money::fromVariant(lines.value(2)));
        // Taking an audit back applies the same effect with the signs turned.
        if (!audit)
            e = e.negated();
        // Added line by line, so a product that appears twice is counted twice: taking back the
        // audit of CK.20240331-00001 moves S00001 from 10 to 15 and then 16. Null cost figures
        // stay null.
        Sql::exec(db,
                  "UPDATE ZlSpInfo SET SpCount = ROUND(SpCount + ?, 4), SpCosPrice = ROUND(SpCosPrice + ?, 4), "
                  "SpCosQty = ROUND(SpCosQty + ?, 4) WHERE SpCode = ?",
                  {d.money(e.count), d.money(e.cosPrice), d.money(e.cosQty), lines.value(0)});
    }
    // Flag and stock become visible together; leaving earlier commits neither.
    transaction.commit();
    return true;
}

} // namespace QueryFixture
