/*
 * Inserts fixed rows of classes, products, partners and employees into a database whose tables
 * already exist. fill() is the way in: it writes the classes first, then the products that refer
 * to them by id, and passes each product through one helper with constant prices and stock.
 * Product texts are bound as parameters, while partner and employee rows are spliced into the
 * statement as ready SQL.
 */
#include "masterfixture.h"

#include <QStringList>

#include "data/dberror.h"

namespace MasterFixture {

namespace {

void product(const QSqlDatabase &db, const QString &code, const QString &name, int cls, const QString &imCode,
             const QString &barcode = QString(), const QString &state = QStringLiteral("启用"))
{
    Sql::exec(db,
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpSn, SpClass, SpDw, SpPrice, SpOutPrice, SpCount, "
              "SpState, IMCode, SpPinPai, SpColor) VALUES (?, ?, ?, ?, ?, ?, 2.5, 3.8, 10, ?, ?, ?, ?)",
              {code, name, QStringLiteral("500ml×12"), barcode.isEmpty() ? QVariant(QString()) : QVariant(barcode), cls,
               QStringLiteral("箱"), state, imCode, QStringLiteral("本地"), QStringLiteral("原色")});
}

} // namespace

void fill(const QSqlDatabase &db)
{
    // Ids are written explicitly so they match ClassId, and each parent stands before its
    // children; 0 marks a top class.
    const QList<QPair<int, QPair<int, QString>>> classes = {
        {Food, {0, QStringLiteral("食品")}},
        {Drinks, {Food, QStringLiteral("饮料")}},
        {Juice, {Drinks, QStringLiteral("果汁")}},
        {Stationery, {0, QStringLiteral("文具")}},
    };
    for (const auto &c : classes)
        Sql::exec(db, "INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (?, ?, ?)",
                  {c.first, c.second.first, c.second.second});

    // Stationery first and backwards, so the order of the list is the
    // query's doing, not the order of insertion.
    for (int n = 62; n >= 7; --n)
        product(db, QStringLiteral("S%1").arg(n, 5, 10, QLatin1Char('0')),
                QStringLiteral("笔记本%1号").arg(n), Stationery, QStringLiteral("BJB%1").arg(n));
    product(db, "S00070", "鲜榨橙汁", Juice, "XZCZ");
    product(db, "S00004", "百事可乐", Drinks, "BSKL", SharedBarcode);
    product(db, "S00003", "可口可乐", Drinks, "KKKL", SharedBarcode);
    // A search for "50%" must find this one alone; with the percent sign taken as a wildcard,
    // S00006 would match too.
    product(db, "S00002", "50%折扣装薯片", Drinks, "50ZKZSP");
    product(db, "S00006", "50元代金装薯片", Drinks, "50YDJZSP");
    product(db, "S00001", "O'Neil橄榄油", Food, "ONGLY");
    product(db, "S00005", "旧款铅笔", Stationery, "JKQB", InactiveBarcode, "停用");

    // These go into the SQL unbound, so a quote inside a name has to be doubled.
    const QStringList partners = {
        "'K00001', '华联超市', '王经理', '人民路1号', '0571-88886666', '启用', 'HLCS'",
        "'K00002', 'O''Brien贸易', '李四', '解放路8号', '13800000000', '启用', 'OBRIENMY'",
        "'K00003', '停业商行', '赵六', '东大街', '13900000000', '停用', 'TYSH'",
    };
    for (const QString &p : partners)
        Sql::exec(db, "INSERT INTO ZlCustom (CusCode, CusName, CusMan, CusAddr, CusPhone, CusState, IMCode) VALUES ("
                          + p + ")");
    const QStringList employees = {
        "'E00001', '张三', '男', '13511112222', '在职', 'ZS'",
        "'E00002', '李四', '女', '13633334444', '在职', 'LS'",
        "'E00003', '王五', '男', '13755556666', '离职', 'WW'",
    };
    for (const QString &e : employees)
        Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpSex, EmpPhone, EmpState, IMCode) VALUES (" + e
                          + ")");
}

} // namespace MasterFixture
