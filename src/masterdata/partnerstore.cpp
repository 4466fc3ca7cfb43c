/*
 * Translates between a Partner and the columns of its row, leaving code checks, SQL and
 * transactions to MasterStore. Both saves start from one shared column list and add the stamps;
 * only the insert adds the money columns. Reading goes the other way, from the row map back to the
 * struct.
 */
#include "masterdata/partnerstore.h"

PartnerStore::PartnerStore(QSqlDatabase db)
    : MasterStore(std::move(db), MasterKind::Partner)
{
}

// CusCode is absent because insertRecord() adds it and updateRecord() needs it only to find the
// row. CusType is a constant, not a value from the partner.
static MasterStore::Columns partnerColumns(const Partner &p)
{
    return {
        {QStringLiteral("CusName"), p.CusName},   {QStringLiteral("CusMan"), p.CusMan},
        {QStringLiteral("CusPhone"), p.CusPhone}, {QStringLiteral("CusFax"), p.CusFax},
        {QStringLiteral("CusAddr"), p.CusAddr},   {QStringLiteral("CusEmail"), p.CusEmail},
        {QStringLiteral("CusUrl"), p.CusUrl},     {QStringLiteral("CusBank"), p.CusBank},
        {QStringLiteral("CusAccNo"), p.CusAccNo}, {QStringLiteral("CusTaxNo"), p.CusTaxNo},
        {QStringLiteral("CusNote"), p.CusNote},   {QStringLiteral("CusState"), p.CusState},
        {QStringLiteral("CusType"), PartnerStore::PartnerType},
        {QStringLiteral("IMCode"), p.IMCode},
    };
}

MasterStore::SaveResult PartnerStore::insert(const Partner &partner, const QString &operatorName, bool autoCode)
{
    Columns columns = partnerColumns(partner);
    // Set here rather than in the shared list, which would reset both amounts at every update.
    columns.append({QStringLiteral("YsMoney"), moneyValue(Money())});
    columns.append({QStringLiteral("YfMoney"), moneyValue(Money())});
    return insertRecord(partner.CusCode, autoCode, stamped(columns, operatorName, true));
}

MasterStore::SaveResult PartnerStore::update(const Partner &partner, const QString &operatorName)
{
    return updateRecord(partner.CusCode, stamped(partnerColumns(partner), operatorName, false));
}

std::optional<Partner> PartnerStore::find(const QString &code) const
{
    const QVariantMap r = readRecord(code);
    if (r.isEmpty())
        return std::nullopt;
    // Keys must be lower case, as readRecord() stores them. A NULL or absent column becomes an
    // empty string.
    auto text = [&r](const char *column) { return r.value(QLatin1String(column)).toString().trimmed(); };
    Partner p;
    p.CusCode = text("cuscode");
    p.CusName = text("cusname");
    p.CusMan = text("cusman");
    p.CusPhone = text("cusphone");
    p.CusFax = text("cusfax");
    p.CusAddr = text("cusaddr");
    p.CusEmail = text("cusemail");
    p.CusUrl = text("cusurl");
    p.CusBank = text("cusbank");
    p.CusAccNo = text("cusaccno");
    p.CusTaxNo = text("custaxno");
    p.CusNote = text("cusnote");
    p.CusState = text("cusstate");
    p.IMCode = text("imcode");
    return p;
}
