#include "queries/inoutsum.h"

#include <QAbstractItemModel>
#include <QSet>

namespace InOutSum {

// Audited lines only, ungrouped: the period condition outside is pushed into
// each part (a grouped part would have to carry it inside). The period's
// bills drive the join to their lines.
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
               ") T")
        .arg(join("SXCH", "a", "SXCH_2", "b", sxchLines), join("SXCH", "c", "SXCH_2", "d", sxchLines),
             join("KCPD", "m", "KCPD_2", "n", QStringLiteral("SpCode, SpName, SpKg, SpDw, SpQty")));
}

// The lines are grouped first; each group then finds its product's stock
// once, by code, instead of every line joining the products. Codes and texts
// group by their keys, so a line that spells a code or a name in another
// case falls into the same row on both engines; the row shows the product's
// stored code. Sums are rounded: SQLite's REAL sums drift in the last bits.
SelectBuilder query(const SqlDialect &dialect, const Filter &filter)
{
    const auto key = [&](const char *column) { return dialect.textKey(QLatin1String(column)); };
    const auto sum = [&](const char *values) { return dialect.round4(QStringLiteral("SUM(%1)").arg(QLatin1String(values))); };
    SelectBuilder grouped(QStringLiteral("%1 AS code, %2 AS name, %3 AS kg, %4 AS dw, %5 AS inqty, %6 AS inmoney, "
                                         "%7 AS outqty, %8 AS outmoney, %9 AS diff, %10 AS intotal")
                              .arg(key("T.code"), dialect.firstSpelling(QStringLiteral("T.name")),
                                   dialect.firstSpelling(QStringLiteral("T.kg")),
                                   dialect.firstSpelling(QStringLiteral("T.dw")), sum("T.inqty"), sum("T.inmoney"),
                                   sum("T.outqty"), sum("T.outmoney"), sum("T.diff"))
                              .arg(sum("T.inqty + T.diff")),
                          lines(dialect));
    grouped.where(QStringLiteral("T.day >= ? AND T.day < ?"),
                  {dialect.date(filter.period.from), dialect.date(filter.period.dayAfterTo())});
    const std::pair<QString, QString> texts[] = {{QStringLiteral("T.code"), filter.spCode},
                                                 {QStringLiteral("T.name"), filter.spName},
                                                 {QStringLiteral("T.kg"), filter.spKg}};
    for (const auto &[column, value] : texts) {
        if (!value.trimmed().isEmpty())
            grouped.where(dialect.equalsIgnoreCase(column), {value.trimmed()});
    }
    grouped.groupBy(QStringList{key("T.code"), key("T.name"), key("T.kg"), key("T.dw")}.join(QStringLiteral(", ")));

    SelectBuilder q;
    q.select(QStringLiteral("S.SpCode AS \"商品编码\", G.name AS \"商品名称\", G.kg AS \"规格型号\", G.dw AS \"单位\", "
                            "G.inqty AS \"入库数量\", G.inmoney AS \"入库金额\", G.outqty AS \"出库数量\", "
                            "G.outmoney AS \"出库金额\", G.diff AS \"盘点盈亏\", G.intotal AS \"入库总数量\", "
                            "G.inmoney AS \"入库总金额\", G.outqty AS \"出库总数量\", G.outmoney AS \"出库总金额\", "
                            "%1 AS \"本期库存量\", COALESCE(S.SpCount, 0) AS \"现有库存量\"")
                 .arg(dialect.round4(QStringLiteral("G.intotal - G.outqty"))));
    q.from(grouped, QStringLiteral("G"));
    q.join(QStringLiteral("JOIN ZlSpInfo S ON %1 = G.code").arg(key("S.SpCode")));
    // The spellings shown compare by character codes on both engines.
    q.orderBy(QStringLiteral("G.code, G.name, G.kg, G.dw"));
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
        const QString key = SqlDialect::foldCase(result.index(row, code).data().toString());
        if (!seen.contains(key)) {
            seen.insert(key);
            total += Money::fromVariant(result.index(row, stock).data());
        }
    }
    return total;
}

} // namespace InOutSum
