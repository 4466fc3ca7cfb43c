#include "queries/inoutdetail.h"

namespace InOutDetail {

namespace {

// One bill kind's lines. Every condition stands inside the part, on the
// header and line columns themselves, so each part reads only the period's
// bills through the date index and the engine can merge the parts already
// in date order instead of sorting the whole result.
struct Part
{
    QString h, l, header, lines, inOut, kind, change, kindCondition;
};

SelectBuilder partQuery(const SqlDialect &dialect, const Filter &filter, const Part &p)
{
    const QString audited = QStringLiteral("%1.IsSH = TRUE").arg(p.h);
    SelectBuilder q(QStringLiteral("%1.BillCode AS \"单据编号\", %3 AS \"出入类型\", %1.dDate AS \"业务日期\", "
                                   "'%4' AS \"单据类型\", CASE WHEN %5 THEN '已审核' ELSE '未审核' END AS \"审核状态\", "
                                   "%6 AS \"库存变动\", "
                                   "%2.SpCode AS \"货品编码\", %2.SpName AS \"货品名称\", %2.SpKg AS \"规格型号\"")
                        .arg(p.h, p.l, p.inOut, p.kind, audited, p.change),
                    dialect.headerLinesJoin(p.header, p.h, p.lines, p.l, QStringLiteral("SpCode, SpName, SpKg, SpQty")));
    if (!p.kindCondition.isEmpty())
        q.fixedWhere(p.kindCondition);
    q.where(QStringLiteral("%1.dDate >= ? AND %1.dDate < ?").arg(p.h),
            {dialect.date(filter.period.from), dialect.date(filter.period.dayAfterTo())});
    const std::pair<QString, QString> texts[] = {{QStringLiteral("SpCode"), filter.spCode},
                                                 {QStringLiteral("SpName"), filter.spName},
                                                 {QStringLiteral("SpKg"), filter.spKg}};
    for (const auto &[column, value] : texts) {
        if (!value.trimmed().isEmpty())
            q.where(dialect.equalsIgnoreCase(p.l + u'.' + column), {value.trimmed()});
    }
    // An empty audit mark counts as not audited, as the state column shows it.
    if (filter.audit == AuditState::Audited)
        q.where(audited);
    else if (filter.audit == AuditState::Unaudited)
        q.where(QStringLiteral("(%1) IS NOT TRUE").arg(audited));
    return q;
}

} // namespace

SelectBuilder query(const SqlDialect &dialect, const Filter &filter)
{
    const Part stockIn{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("SXCH"), QStringLiteral("SXCH_2"),
                       QStringLiteral("a.InOutType"), QStringLiteral("入库单"), QStringLiteral("COALESCE(b.SpQty, 0)"),
                       QStringLiteral("a.BillType = 2")};
    const Part count{QStringLiteral("m"), QStringLiteral("n"), QStringLiteral("KCPD"), QStringLiteral("KCPD_2"),
                     QStringLiteral("'库存盘点'"), QStringLiteral("库存盘点单"), QStringLiteral("COALESCE(n.SpQty, 0)"),
                     QString()};
    const Part stockOut{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("SXCH"), QStringLiteral("SXCH_2"),
                        QStringLiteral("c.InOutType"), QStringLiteral("出库单"), QStringLiteral("0 - COALESCE(d.SpQty, 0)"),
                        QStringLiteral("c.BillType = 1")};
    SelectBuilder q = partQuery(dialect, filter, stockIn);
    q.unionAll(partQuery(dialect, filter, count)).unionAll(partQuery(dialect, filter, stockOut));
    q.orderBy(QStringLiteral("\"业务日期\", \"单据编号\""));
    return q;
}

} // namespace InOutDetail
