#include "queries/inoutdetail.h"

namespace InOutDetail {

// The period and the other conditions stand outside the union; both engines
// push them into each part, where the date indexes of the headers serve them.
static QString movements(const SqlDialect &dialect)
{
    const QString state = QStringLiteral("CASE WHEN %1.IsSH = TRUE THEN '已审核' ELSE '未审核' END");
    auto part = [&](const QString &h, const QString &l, const QString &header, const QString &lines,
                    const QString &inOut, const QString &kind, const QString &change, const QString &where) {
        return QStringLiteral("SELECT %1.BillCode AS \"单据编号\", %3 AS \"出入类型\", %1.dDate AS \"业务日期\", "
                              "'%4' AS \"单据类型\", %5 AS \"审核状态\", %6 AS \"库存变动\", "
                              "%2.SpCode AS \"货品编码\", %2.SpName AS \"货品名称\", %2.SpKg AS \"规格型号\" "
                              "FROM %7%8")
            .arg(h, l, inOut, kind, state.arg(h), change,
                 dialect.headerLinesJoin(header, h, lines, l, QStringLiteral("SpCode, SpName, SpKg, SpQty")),
                 where);
    };
    return QStringLiteral("(")
           + part(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("SXCH"), QStringLiteral("SXCH_2"),
                  QStringLiteral("a.InOutType"), QStringLiteral("入库单"), QStringLiteral("COALESCE(b.SpQty, 0)"),
                  QStringLiteral(" WHERE a.BillType = 2"))
           + QStringLiteral(" UNION ALL ")
           + part(QStringLiteral("m"), QStringLiteral("n"), QStringLiteral("KCPD"), QStringLiteral("KCPD_2"),
                  QStringLiteral("'库存盘点'"), QStringLiteral("库存盘点单"), QStringLiteral("COALESCE(n.SpQty, 0)"),
                  QString())
           + QStringLiteral(" UNION ALL ")
           + part(QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("SXCH"), QStringLiteral("SXCH_2"),
                  QStringLiteral("c.InOutType"), QStringLiteral("出库单"), QStringLiteral("0 - COALESCE(d.SpQty, 0)"),
                  QStringLiteral(" WHERE c.BillType = 1"))
           + QStringLiteral(") SPINOUT");
}

SelectBuilder query(const SqlDialect &dialect, const Filter &filter)
{
    SelectBuilder q(QStringLiteral("*"), movements(dialect));
    q.where(QStringLiteral("\"业务日期\" >= ? AND \"业务日期\" < ?"),
            {dialect.date(filter.period.from), dialect.date(filter.period.dayAfterTo())});
    const std::pair<QString, QString> texts[] = {{QStringLiteral("\"货品编码\""), filter.spCode},
                                                 {QStringLiteral("\"货品名称\""), filter.spName},
                                                 {QStringLiteral("\"规格型号\""), filter.spKg}};
    for (const auto &[column, value] : texts) {
        if (!value.trimmed().isEmpty())
            q.where(dialect.equalsIgnoreCase(column), {value.trimmed()});
    }
    if (filter.audit != AuditState::All)
        q.where(QStringLiteral("\"审核状态\" = ?"),
                {filter.audit == AuditState::Audited ? QStringLiteral("已审核") : QStringLiteral("未审核")});
    q.orderBy(QStringLiteral("\"业务日期\", \"单据编号\""));
    return q;
}

} // namespace InOutDetail
