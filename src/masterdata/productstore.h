#pragma once

#include <optional>

#include "common/money.h"
#include "masterdata/masterstore.h"

// A product as the entry dialog edits it (stock and cost are the bills'
// business and never written here).
struct Product
{
    QString SpCode;
    QString SpSn;
    QString SpName;
    QString SpKg;
    int SpClass = 0;
    QString SpPinPai;
    QString SpDw;
    Money SpPrice;
    Money SpOutPrice;
    QString SpNote;
    QString SpState;
    QString IMCode;
};

// The products (ZlSpInfo). A code change is carried into the stock-out,
// stock-in and stock-count lines; a product named in any of them is in use.
class ProductStore : public MasterStore
{
public:
    explicit ProductStore(QSqlDatabase db);

    // Inserts the product under its code, or under a freshly drawn "S" code
    // when 'autoCode'. InputDate and LastModDate become now, SpCount 0.
    SaveResult insert(const Product &product, const QString &operatorName, bool autoCode);
    // Updates the product SpCode names; InputDate, stock and cost stay.
    SaveResult update(const Product &product, const QString &operatorName);
    std::optional<Product> find(const QString &code) const;
};
