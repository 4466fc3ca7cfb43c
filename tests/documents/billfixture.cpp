/*
 * Builds the products and bills that the bill tests work on and reads the results back from the
 * database. bill expands short Line entries through line into a complete BillDocument, service
 * supplies a BillService with a fixed clock, and figures, isAudited and lineCount query what was
 * stored. The queries on bills take their table names from billKindInfo, so one helper serves each
 * kind.
 */
#include "billfixture.h"

#include <QSqlQuery>

#include "data/dberror.h"
#include "data/dialect.h"

namespace BillFixture {

QString describe(const Figures &f)
{
    return QStringLiteral("SpCount %1, SpCosPrice %2, SpCosQty %3")
        .arg(f.count.toExactString(), f.cosPrice.toExactString(), f.cosQty.toExactString());
}

void addProduct(const QSqlDatabase &db, const QString &code, Money count, Money cosPrice, Money cosQty)
{
    // The dialect of the connection's driver turns amounts into values to bind, so the same insert
    // works on different back ends.
    const SqlDialect &d = SqlDialect::forDriver(db.driverName());
    Sql::exec(db,
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, SpState, SpCount, SpCosPrice, SpCosQty) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)",
              {code, QStringLiteral("货品") + code, QStringLiteral("个"), QStringLiteral("启用"), d.money(count),
               d.money(cosPrice), d.money(cosQty)});
}

Figures figures(const QSqlDatabase &db, const QString &code)
{
    QSqlQuery q = Sql::exec(db, "SELECT SpCount, SpCosPrice, SpCosQty FROM ZlSpInfo WHERE SpCode = ?", {code});
    // An unknown code gives default figures instead of an error, so the result alone does not show
    // that the product exists.
    if (!q.next())
        return {};
    return {Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1)), Money::fromVariant(q.value(2))};
}

BillLine line(BillKind kind, const Line &l)
{
    BillLine line;
    line.spCode = l.code;
    line.spName = QStringLiteral("货品") + l.code;
    line.spKg = QStringLiteral("标准");
    line.spDw = QStringLiteral("个");
    // The same two texts mean different things: "5" and "3" become counted 5 and system 3 in a
    // stock count, but quantity 5 at price 3 elsewhere. The other pair keeps its defaults.
    if (kind == BillKind::StockCount) {
        line.countedQty = money(l.first);
        line.systemQty = money(l.second);
    } else {
        line.qty = money(l.first);
        line.price = money(l.second);
    }
    return line;
}

BillDocument bill(BillKind kind, const QList<Line> &lines)
{
    BillDocument doc(kind);
    doc.header.date = Day;
    doc.header.handler = QStringLiteral("李四");
    if (kind != BillKind::StockCount) {
        doc.header.inOutType = kind == BillKind::StockOut ? QStringLiteral("销售出库") : QStringLiteral("采购入库");
        doc.header.unitCode = QStringLiteral("K00001");
        doc.header.unitName = QStringLiteral("华联商贸有限公司");
        doc.header.note = QStringLiteral("月初备货");
    } else {
        doc.header.note = QStringLiteral("月末盘点");
    }
    for (const Line &l : lines) {
        BillLine bl = line(kind, l);
        // The number is requested while the line is not yet in doc, so numbering and appending
        // have to alternate line by line.
        bl.sh = doc.nextLineNumber();
        doc.lines.append(bl);
    }
    return doc;
}

BillService service(const QSqlDatabase &db, BillKind kind)
{
    BillService s(db, kind, Operator);
    s.setClock([] { return QDateTime(Day, QTime(9, 30, 0)); });
    return s;
}

bool isAudited(const QSqlDatabase &db, BillKind kind, const QString &billCode)
{
    // A table name cannot be bound as a placeholder, so it is put into the text, while the bill
    // code is bound.
    const QString table = QLatin1String(billKindInfo(kind).headerTable);
    return Sql::scalar(db, "SELECT IsSH FROM " + table + " WHERE BillCode = ?", {billCode}).toBool();
}

int lineCount(const QSqlDatabase &db, BillKind kind, const QString &billCode)
{
    const QString table = QLatin1String(billKindInfo(kind).lineTable);
    return Sql::scalar(db, "SELECT COUNT(*) FROM " + table + " WHERE BillCode = ?", {billCode}).toInt();
}

void clear(const QSqlDatabase &db)
{
    // The tables are listed by hand. One that is left out would carry its rows into the next test.
    for (const char *table : {"ZlSpInfo", "SXCH", "SXCH_2", "KCPD", "KCPD_2"})
        Sql::exec(db, QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

} // namespace BillFixture
