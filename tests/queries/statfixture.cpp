/*
 * Writes a small, fixed set of products, bill headers and bill lines into an open database through
 * bound INSERT statements. Three local tables hold the rows, and each is followed by the loop that
 * inserts it: products first, then headers, then lines. Lines refer to headers and products by
 * code text alone, so the set can hold orphans on either side. The dialect picked from the driver
 * name turns flags and amounts into the form each engine stores. Nothing is created or emptied
 * here, so the tables must exist beforehand.
 */
#include "statfixture.h"

#include "common/money.h"
#include "data/dberror.h"
#include "data/dialect.h"

void StatFixture::fill(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    struct Product
    {
        const char *code, *name, *kg, *dw;
        int cls;
    };
    const Product products[] = {
        {"S001", "铅笔", "HB", "支", 1},
        {"S002", "钢笔", "F尖", "支", 2},
        {"S003", "笔记本", "A5", "本", 1},
    };
    for (const Product &p : products)
        Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpClass) VALUES (?, ?, ?, ?, ?)",
                  {QString::fromUtf8(p.code), QString::fromUtf8(p.name), QString::fromUtf8(p.kg),
                   QString::fromUtf8(p.dw), p.cls});

    struct Bill
    {
        const char *code;
        const char *day; // as stored; a time stays on SQLite, PostgreSQL keeps the date
        int type;
        bool audited;
        const char *unitCode, *unit, *man, *inOut;
    };
    // CK.20240116-00001 is the header without lines. CK.20240131-00001 and CK.20240201-00001 lie
    // one second apart on either side of the month's end, so a January range that stops at
    // midnight of the 31st loses the first, and one that includes its end bound gains the second.
    const Bill bills[] = {
        {"CK.20230115-00001", "2023-01-15", 1, true, "K001", "老王's 店", "张三", "销售出库"},
        {"CK.20231215-00001", "2023-12-15", 1, true, "K001", "老王's 店", "张三", "销售出库"},
        {"CK.20240115-00001", "2024-01-15", 1, true, "K001", "老王's 店", "张三", "销售出库"},
        {"CK.20240116-00001", "2024-01-16", 1, true, "K001", "老王's 店", "张三", "销售出库"},
        {"CK.20240131-00001", "2024-01-31 23:59:59", 1, false, "K'002", "李记商行", "李四", "赠送出库"},
        {"CK.20240201-00001", "2024-02-01 00:00:00", 1, true, "K'002", "李记商行", "李四", "销售出库"},
        {"RK.20240110-00001", "2024-01-10", 2, true, "K003", "华联供应", "王五", "采购入库"},
        {"RK.20240120-00001", "2024-01-20", 2, false, "K003", "华联供应", "王五", "采购入库"},
    };
    for (const Bill &b : bills)
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, BillType, IsSH, UnitCode, TheUnit, SXMan, InOutType) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {QString::fromUtf8(b.code), QString::fromUtf8(b.day), b.type, d.boolean(b.audited),
                   QString::fromUtf8(b.unitCode), QString::fromUtf8(b.unit), QString::fromUtf8(b.man),
                   QString::fromUtf8(b.inOut)});

    struct Line
    {
        const char *bill, *code, *name, *kg, *dw, *price, *qty, *money;
    };
    // Each amount is price times quantity, such as 2.5 * 7 = 17.5. S999 has no row in the products
    // above.
    const Line lines[] = {
        {"CK.20230115-00001", "S001", "铅笔", "HB", "支", "2.5", "7", "17.5"},
        {"CK.20230115-00001", "S999", "旧货", "旧款", "个", "5", "1", "5"},
        {"CK.20231215-00001", "S001", "铅笔", "HB", "支", "2.5", "10", "25"},
        {"CK.20231215-00001", "S002", "钢笔", "F尖", "支", "30", "1", "30"},
        {"CK.20240115-00001", "S001", "铅笔", "HB", "支", "2.5", "4", "10"},
        {"CK.20240115-00001", "S003", "笔记本", "A5", "本", "6", "2", "12"},
        {"CK.20240131-00001", "S001", "铅笔", "HB", "支", "2.5", "1", "2.5"},
        {"CK.20240201-00001", "S002", "钢笔", "F尖", "支", "30", "3", "90"},
        {"RK.20240110-00001", "S001", "铅笔", "HB", "支", "2", "100", "200"},
        {"RK.20240110-00001", "S002", "钢笔", "F尖", "支", "20", "20", "400"},
        {"RK.20240120-00001", "S003", "笔记本", "A5", "本", "3", "50", "150"},
        // Lines of a bill that has no header are never counted.
        {"CK.20240117-00009", "S001", "铅笔", "HB", "支", "2.5", "99", "247.5"},
    };
    // Numbers run on across bills, from 1 to 12, and don't restart with each bill.
    int sh = 0;
    for (const Line &l : lines) {
        // The parse result is dereferenced unchecked, so every figure in the table must be a valid
        // number.
        const auto m = [&](const char *v) { return d.money(*Money::parse(QString::fromLatin1(v))); };
        Sql::exec(db,
                  "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDW, SpPrice, SpQty, SpMoney) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {QString::fromUtf8(l.bill), ++sh, QString::fromUtf8(l.code), QString::fromUtf8(l.name),
                   QString::fromUtf8(l.kg), QString::fromUtf8(l.dw), m(l.price), m(l.qty), m(l.money)});
    }
}
