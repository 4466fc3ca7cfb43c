#include "queries/inoutsum.h"

#include <QAbstractItemModel>
#include <QSet>

namespace InOutSum {

// Audited lines only, ungrouped: the period condition outside is pushed into
// each part (a grouped part would have to carry it inside).
static QString lines(const SqlDialect &dialect)
{
    const QString sxchLines = QStringLiteral("SpCode, SpName, SpKg, SpDw, SpQty, SpMoney");
    const auto join = [&](const char *header, const char *h, const char *lines, const char *l, const QString &columns) {
        return dialect.headerLinesJoin(QLatin1String(header), QLatin1String(h), QLatin1String(lines),
                                   QLatin1String(l), columns);
    };
    return QStringLiteral(
               "(SELECT b.SpCode AS code, b.SpName AS name, b.SpKg AS kg, b.SpDw AS dw, a.dDate AS day, "
               "COALESCE(b.SpQty, 0) AS inqty, COALESCE(b.SpMoney, 0) AS inmoney, 0 AS outqty, 0 AS outmoney, 0 AS diff "
               "FROM %1 WHERE a.BillType = 2 AND a.IsSH = TRUE "
               "UNION ALL "
               "SELECT d.SpCode, d.SpName, d.SpKg, d.SpDw, c.dDate, 0, 0, COALESCE(d.SpQty, 0), COALESCE(d.SpMoney, 0), 0 "
               "FROM %2 WHERE c.BillType = 1 AND c.IsSH = TRUE "
               "UNION ALL "
               "SELECT n.SpCode, n.SpName, n.SpKg, n.SpDw, m.dDate, 0, 0, 0, 0, COALESCE(n.SpQty, 0) "
               "FROM %3 WHERE m.IsSH = TRUE"
               ") T JOIN ZlSpInfo S ON S.SpCode = T.code")
        .arg(join("SXCH", "a", "SXCH_2", "b", sxchLines), join("SXCH", "c", "SXCH_2", "d", sxchLines),
             join("KCPD", "m", "KCPD_2", "n", QStringLiteral("SpCode, SpName, SpKg, SpDw, SpQty")));
}

SelectBuilder query(const SqlDialect &dialect, const Filter &filter)
{
    SelectBuilder q(QStringLiteral(
                        "T.code AS \"商品编码\", T.name AS \"商品名称\", T.kg AS \"规格型号\", T.dw AS \"单位\", "
                        "SUM(T.inqty) AS \"入库数量\", SUM(T.inmoney) AS \"入库金额\", "
                        "SUM(T.outqty) AS \"出库数量\", SUM(T.outmoney) AS \"出库金额\", SUM(T.diff) AS \"盘点盈亏\", "
                        "SUM(T.inqty + T.diff) AS \"入库总数量\", SUM(T.inmoney) AS \"入库总金额\", "
                        "SUM(T.outqty) AS \"出库总数量\", SUM(T.outmoney) AS \"出库总金额\", "
                        "SUM(T.inqty + T.diff) - SUM(T.outqty) AS \"本期库存量\", "
                        "MAX(COALESCE(S.SpCount, 0)) AS \"现有库存量\""),
                    lines(dialect));
    q.where(QStringLiteral("T.day >= ? AND T.day < ?"),
            {dialect.date(filter.period.from), dialect.date(filter.period.dayAfterTo())});
    const std::pair<QString, QString> texts[] = {{QStringLiteral("T.code"), filter.spCode},
                                                 {QStringLiteral("T.name"), filter.spName},
                                                 {QStringLiteral("T.kg"), filter.spKg}};
    for (const auto &[column, value] : texts) {
        if (!value.trimmed().isEmpty())
            q.where(dialect.equalsIgnoreCase(column), {value.trimmed()});
    }
    q.groupBy(QStringLiteral("T.code, T.name, T.kg, T.dw"));
    q.orderBy(QStringLiteral("T.code, T.name, T.kg, T.dw"));
    return q;
}

static int columnOf(const QAbstractItemModel &model, const QString &title)
{
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString().compare(title, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

Money currentStockTotal(const QAbstractItemModel &result)
{
    const int code = columnOf(result, QStringLiteral("商品编码"));
    const int stock = columnOf(result, QStringLiteral("现有库存量"));
    if (code < 0 || stock < 0)
        return {};
    QSet<QString> seen;
    Money total;
    for (int row = 0; row < result.rowCount(); ++row) {
        // Codes compare without regard to ASCII case, as the database does.
        const QString key = result.index(row, code).data().toString().toLower();
        if (!seen.contains(key)) {
            seen.insert(key);
            total += Money::fromVariant(result.index(row, stock).data());
        }
    }
    return total;
}

} // namespace InOutSum
