/*
 * Turns a product code, a barcode or typed text into product data by querying ZlSpInfo. The two
 * searches return codes in SpCode order, and find loads one code as a line product with price and
 * stock. Each call runs its own query on the connection given to the constructor; no result is
 * kept between calls.
 */
#include "documents/lineproducts.h"

#include <QSqlQuery>

#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/dialect.h"

LineProducts::LineProducts(QSqlDatabase db, PriceRule rule)
    : m_db(std::move(db))
    , m_rule(rule)
{
}

std::optional<LineProduct> LineProducts::find(const QString &code, BillKind kind) const
{
    const SqlDialect &d = SqlDialect::forDriver(m_db.driverName());
    QSqlQuery q = Sql::exec(m_db,
                            QStringLiteral("SELECT SpCode, SpName, SpKg, SpDw, SpNote, SpPrice, SpOutPrice, SpCount "
                                           "FROM ZlSpInfo WHERE %1")
                                .arg(d.equalsIgnoreCase(QStringLiteral("SpCode"))),
                            {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    LineProduct p;
    // The code is taken from the stored row, so the line carries its spelling and case there, not
    // those of the caller's text.
    p.code = q.value(0).toString().trimmed();
    p.name = q.value(1).toString().trimmed();
    p.kg = q.value(2).toString().trimmed();
    p.dw = q.value(3).toString().trimmed();
    p.note = q.value(4).toString().trimmed();
    p.stock = Money::fromVariant(q.value(7));
    const bool in = kind == BillKind::StockIn;
    const bool cost = in ? m_rule.inPriceIsCost : m_rule.outPriceIsCost;
    // Column 5 is SpPrice, used for a stock-in bill, and column 6 is SpOutPrice, used for the
    // other kinds. With the cost flag of that side set, neither is read.
    p.price = cost ? DataServices::GetCosPrice(m_db, p.code) : Money::fromVariant(q.value(in ? 5 : 6));
    return p;
}

static QStringList codes(QSqlQuery q)
{
    QStringList result;
    while (q.next())
        result << q.value(0).toString().trimmed();
    return result;
}

QStringList LineProducts::codesOfBarcode(const QString &barcode) const
{
    return codes(Sql::exec(m_db, QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE SpSn = ? ORDER BY SpCode"),
                           {barcode.trimmed()}));
}

QStringList LineProducts::codesMatching(const QString &text) const
{
    const SqlDialect &d = SqlDialect::forDriver(m_db.driverName());
    const QString t = text.trimmed();
    const QString like = SqlDialect::likeContains(t);
    // The values follow the order of %1 to %4: three take the pattern, the code comparison takes
    // the bare text.
    return codes(Sql::exec(m_db,
                           QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE %1 OR %2 OR %3 OR %4 ORDER BY SpCode")
                               .arg(d.likeCondition(QStringLiteral("IMCode")), d.likeCondition(QStringLiteral("SpName")),
                                    d.likeCondition(QStringLiteral("SpKg")), d.equalsIgnoreCase(QStringLiteral("SpCode"))),
                           {like, like, like, t}));
}
