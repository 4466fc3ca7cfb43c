/*
 * Translates between a Product and the column values that the base class's insertRecord,
 * updateRecord and readRecord deal in. Both write paths start from productColumns, append the
 * money columns, pass the list through stamped with the operator's name, and hand it over with the
 * code kept apart from the columns. Reading goes the other way, from a map of columns to a trimmed
 * Product.
 */
#include "masterdata/productstore.h"

ProductStore::ProductStore(QSqlDatabase db)
    : MasterStore(std::move(db), MasterKind::Product)
{
}

// The code and the money columns are left out here: a column added to this list is written by
// insert and update alike.
static MasterStore::Columns productColumns(const Product &p)
{
    return {
        {QStringLiteral("SpSn"), p.SpSn},       {QStringLiteral("SpName"), p.SpName},
        {QStringLiteral("SpKg"), p.SpKg},       {QStringLiteral("SpClass"), p.SpClass},
        {QStringLiteral("SpDw"), p.SpDw},       {QStringLiteral("SpNote"), p.SpNote},
        {QStringLiteral("SpState"), p.SpState}, {QStringLiteral("SpPinPai"), p.SpPinPai},
        {QStringLiteral("IMCode"), p.IMCode},
    };
}

MasterStore::SaveResult ProductStore::insert(const Product &product, const QString &operatorName, bool autoCode)
{
    Columns columns = productColumns(product);
    columns.append({QStringLiteral("SpPrice"), moneyValue(product.SpPrice)});
    columns.append({QStringLiteral("SpOutPrice"), moneyValue(product.SpOutPrice)});
    // Only insert names SpCount, so an update leaves the stock as it stands.
    columns.append({QStringLiteral("SpCount"), moneyValue(Money())});
    return insertRecord(product.SpCode, autoCode, stamped(columns, operatorName, true));
}

MasterStore::SaveResult ProductStore::update(const Product &product, const QString &operatorName)
{
    Columns columns = productColumns(product);
    columns.append({QStringLiteral("SpPrice"), moneyValue(product.SpPrice)});
    columns.append({QStringLiteral("SpOutPrice"), moneyValue(product.SpOutPrice)});
    return updateRecord(product.SpCode, stamped(columns, operatorName, false));
}

std::optional<Product> ProductStore::find(const QString &code) const
{
    const QVariantMap r = readRecord(code);
    // An empty map is how a code without a record is told from a product with empty fields.
    if (r.isEmpty())
        return std::nullopt;
    // QVariantMap keys are case-sensitive, so the names looked up are lower case, unlike those
    // written; a missing key gives an empty text.
    auto text = [&r](const char *column) { return r.value(QLatin1String(column)).toString().trimmed(); };
    Product p;
    p.SpCode = text("spcode");
    p.SpSn = text("spsn");
    p.SpName = text("spname");
    p.SpKg = text("spkg");
    p.SpClass = r.value(QStringLiteral("spclass")).toInt();
    p.SpPinPai = text("sppinpai");
    p.SpDw = text("spdw");
    p.SpPrice = Money::fromVariant(r.value(QStringLiteral("spprice")));
    p.SpOutPrice = Money::fromVariant(r.value(QStringLiteral("spoutprice")));
    p.SpNote = text("spnote");
    p.SpState = text("spstate");
    p.IMCode = text("imcode");
    return p;
}
