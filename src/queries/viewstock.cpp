/*
 * Builds the stock list over ZlSpInfo as a SelectBuilder, narrows it by class, search text or
 * stock, and picks the font colour of a finished row. query() comes first, since the filters add
 * their conditions to a builder that already exists. searchColumn() turns a field title into the
 * column name that filterSearch() expects. The colouring part uses no database: it works on the
 * amounts handed in and on the threshold text as typed.
 */
#include "queries/viewstock.h"

#include <cmath>

#include <QStringList>

namespace ViewStock {

SelectBuilder query(const SqlDialect &dialect)
{
    // The CASE avoids a division by zero: amount 10 over quantity 2 gives 5, while a quantity of 0
    // or NULL gives 0.
    const QString average = QStringLiteral(
        "CASE WHEN COALESCE(SpCosQty, 0) = 0 THEN 0 ELSE COALESCE(SpCosPrice, 0) / SpCosQty END");
    // The stock value multiplies the unrounded average and rounds once at the end. With amount 10,
    // quantity 3 and stock 3 it is 10; the rounded average 3.3333 would give 9.9999.
    const QString columns =
        QStringLiteral("SpCode AS \"货品编码\", SpName AS \"货品名称\", SpKg AS \"规格型号\", SpDw AS \"单位\", ")
        + dialect.round4(average) + QStringLiteral(" AS \"成本均价\", ")
        + dialect.round4(QStringLiteral("(%1) * COALESCE(SpCount, 0)").arg(average))
        + QStringLiteral(" AS \"库存金额\", SpSn AS \"条码\", SpPrice AS \"参考入库价\", SpOutPrice AS \"参考出库价\", "
                         "COALESCE(SpCount, 0) AS \"库存数量\", SpNote AS \"备注\", SpHi AS \"库存上限\", "
                         "SpLow AS \"库存下限\"");
    SelectBuilder q(columns, QStringLiteral("ZlSpInfo"));
    q.orderBy(dialect.textKey(QStringLiteral("SpCode")));
    return q;
}

void filterClasses(SelectBuilder &query, const QList<int> &classIds)
{
    // An empty list would produce "IN ()", which PostgreSQL rejects. The false condition makes no
    // classes mean no products.
    if (classIds.isEmpty()) {
        query.where(QStringLiteral("1 = 0"));
        return;
    }
    QVariantList values;
    for (int id : classIds)
        values << id;
    // One placeholder per id, so three ids give "IN (?,?,?)" and match the three bound values.
    query.where(QStringLiteral("SpClass IN (%1)").arg(QStringList(classIds.size(), QStringLiteral("?")).join(u',')),
                values);
}

QString searchColumn(const QString &fieldTitle)
{
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("货品编码"), QStringLiteral("SpCode")},
        {QStringLiteral("货品名称"), QStringLiteral("SpName")},
        {QStringLiteral("规格型号"), QStringLiteral("SpKg")},
        {QStringLiteral("计量单位"), QStringLiteral("SpDw")},
    };
    for (const auto &[title, column] : columns) {
        if (title == fieldTitle.trimmed())
            return column;
    }
    return {};
}

void filterSearch(SelectBuilder &query, const SqlDialect &dialect, const QString &column, const QString &key,
                  bool exact)
{
    if (exact)
        query.where(dialect.equalsIgnoreCase(column), {key});
    else
        query.where(dialect.likeCondition(column), {SqlDialect::likeContains(key)});
}

void hideZeroStock(SelectBuilder &query)
{
    // NULL <> 0 is not true in SQL, so a product whose stock is NULL, listed as 0, is left out as
    // well.
    query.where(QStringLiteral("SpCount <> 0"));
}

std::optional<Money> threshold(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return Money::parse(text);
}

static qint64 asInteger(Money value)
{
    // Rounds to the nearest whole number, so a limit of 0.4 counts as 0 and is no limit, while 0.5
    // becomes 1 and applies.
    return std::llround(value.toDouble());
}

RowColour rowColour(const Colouring &colouring, Money stock, Money upperLimit, Money lowerLimit)
{
    RowColour colour = RowColour::Default;
    if (colouring.warning) {
        // Strictly below: with threshold 10, a stock of 9 is red and a stock of 10 keeps Default.
        if (const std::optional<Money> limit = threshold(colouring.thresholdText); limit && *limit > stock)
            colour = RowColour::Red;
    } else {
        colour = RowColour::Black;
    }
    // Only the test for "no limit" rounds; the stock is compared with the exact limit.
    if (colouring.showBlue && asInteger(upperLimit) != 0 && stock > upperLimit)
        colour = RowColour::Blue;
    // Runs last, so with upper limit 5, lower limit 10 and stock 7 the row ends green, not blue.
    if (colouring.showGreen && asInteger(lowerLimit) != 0 && stock < lowerLimit)
        colour = RowColour::Green;
    return colour;
}

} // namespace ViewStock
