#include "printing/reportdata.h"

#include <QSet>

#include "common/dates.h"
#include "common/money.h"
#include "data/programvars.h"

namespace {

QSet<QString> lowerSet(std::initializer_list<const char16_t *> names)
{
    QSet<QString> set;
    for (const char16_t *n : names)
        set.insert(QString::fromUtf16(n).toLower());
    return set;
}

const QSet<QString> &priceColumns()
{
    static const QSet<QString> set = lowerSet({u"SpPrice", u"JKPrice", u"SpOutPrice", u"CusPrice", u"单价",
                                               u"折后价", u"参考入库价", u"参考出库价", u"参考入价",
                                               u"参考出价", u"成本均价"});
    return set;
}

const QSet<QString> &quantityColumns()
{
    static const QSet<QString> set = lowerSet(
        {u"SpQty", u"SpCount", u"BillQty", u"SpPdQty", u"SpSysQty", u"SpCosQty", u"SpLow", u"SpHi",
         u"数量", u"总数量", u"库存数量", u"实际库存", u"系统库存", u"损溢数量", u"库存变动", u"入库数量",
         u"出库数量", u"盘点盈亏", u"库存上限", u"库存下限", u"本期库存量", u"现有库存量"});
    return set;
}

const QSet<QString> &amountColumns()
{
    static const QSet<QString> set = lowerSet(
        {u"SpMoney", u"BillMoney", u"YhMoney", u"YsMoney", u"YfMoney", u"GetedMoney", u"NoGet",
         u"NoGetMoney", u"WLMoney", u"SKMoney", u"InitMoney", u"SpCosPrice", u"金额", u"总金额",
         u"库存金额", u"入库金额", u"出库金额"});
    return set;
}

const QSet<QString> &dateColumns()
{
    static const QSet<QString> set = lowerSet({u"dDate", u"EmpInDate", u"日期", u"业务日期"});
    return set;
}

const QSet<QString> &dateTimeColumns()
{
    static const QSet<QString> set = lowerSet({u"InputDate", u"LastDate", u"LastModDate"});
    return set;
}

const QSet<QString> &flagColumns()
{
    static const QSet<QString> set = lowerSet({u"IsSH", u"IsOver", u"IsPrint", u"IsFp", u"IfDefault"});
    return set;
}

QString orDefault(const QString &mask)
{
    return mask.trimmed().isEmpty() ? QStringLiteral("0.00") : mask;
}

// Flags arrive as 0/1 (SQLite), bool (PostgreSQL) or text.
bool flagValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed().toLower();
        return t == u"1" || t == u"true" || t == u"t" || t == u"-1" || t == u"是";
    }
    return value.toBool();
}

QString plainText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return Dates::formatDate(value.toDate());
    case QMetaType::QDateTime:
        return Dates::formatDateTime(value.toDateTime());
    default:
        return value.toString();
    }
}

// Dates as yyyy-MM-dd, date-times with the time; text that is no date as it stands.
QString dateText(const QVariant &value, ColumnKind kind)
{
    if (kind == ColumnKind::Date) {
        const QDate d = Dates::toDate(value);
        return d.isValid() ? Dates::formatDate(d) : plainText(value);
    }
    const QDateTime dt = Dates::toDateTime(value);
    return dt.isValid() ? Dates::formatDateTime(dt) : plainText(value);
}

} // namespace

ColumnKind columnKind(const QString &column)
{
    const QString c = column.toLower();
    if (priceColumns().contains(c))
        return ColumnKind::Price;
    if (quantityColumns().contains(c))
        return ColumnKind::Quantity;
    if (amountColumns().contains(c))
        return ColumnKind::Amount;
    if (dateColumns().contains(c))
        return ColumnKind::Date;
    if (dateTimeColumns().contains(c))
        return ColumnKind::DateTime;
    if (flagColumns().contains(c))
        return ColumnKind::Flag;
    return ColumnKind::Text;
}

ReportMasks ReportMasks::fromProgramVars()
{
    ReportMasks m;
    m.price = orDefault(vars().PriceSet);
    m.count = orDefault(vars().CountSet);
    m.money = orDefault(vars().MoneySet);
    return m;
}

ReportVariables ReportVariables::fromProgramVars()
{
    const ProgramVars &v = vars();
    ReportVariables r;
    r.CompanyName = v.CompanyName;
    r.CompanyPhone = v.CompanyPhone;
    r.CompanyFax = v.CompanyFax;
    r.CompanyMan = v.CompanyMan;
    r.CompanyEmail = v.CompanyEmail;
    r.CompanyAddress = v.CompanyAddr;
    r.operatorName = v.LoginUserName;
    return r;
}

namespace ReportValues {

QString display(const QVariant &value, const QString &column, const ReportMasks &masks)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const ColumnKind kind = columnKind(column);
    switch (kind) {
    case ColumnKind::Price:
        return Money::fromVariant(value).format(masks.price);
    case ColumnKind::Quantity:
        return Money::fromVariant(value).format(masks.count);
    case ColumnKind::Amount:
        return Money::fromVariant(value).format(masks.money);
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return dateText(value, kind);
    case ColumnKind::Flag: {
        const bool on = flagValue(value);
        const QString c = column.toLower();
        if (c == u"issh")
            return on ? QStringLiteral("已审核") : QStringLiteral("未审核");
        if (c == u"isover")
            return on ? QStringLiteral("已结算") : QStringLiteral("未结算");
        return on ? QStringLiteral("是") : QStringLiteral("否");
    }
    case ColumnKind::Text:
        break;
    }
    return plainText(value);
}

QString raw(const QVariant &value, const QString &column)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const ColumnKind kind = columnKind(column);
    switch (kind) {
    case ColumnKind::Price:
    case ColumnKind::Quantity:
    case ColumnKind::Amount:
        return Money::fromVariant(value).toExactString();
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return dateText(value, kind);
    case ColumnKind::Flag:
        return flagValue(value) ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnKind::Text:
        break;
    }
    return plainText(value);
}

} // namespace ReportValues
