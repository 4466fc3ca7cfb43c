#include "masterdata/lookupliststore.h"

#include <QSqlQuery>

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/fieldcatalogue.h"

namespace {

const LookupListStore::Kind Kinds[] = {
    {1, QStringLiteral("ZlSpColor"), QStringLiteral("SpColor"), QStringLiteral("商品颜色管理"),
     QStringLiteral("新增商品颜色"), QStringLiteral("输入新的商品颜色")},
    {2, QStringLiteral("ZlSpPinPai"), QStringLiteral("SpPinPai"), QStringLiteral("商品品牌管理"),
     QStringLiteral("新增商品品牌"), QStringLiteral("输入新的商品品牌")},
    {3, QStringLiteral("ZlKg"), QStringLiteral("SpKg"), QStringLiteral("商品规格管理"), QStringLiteral("新增商品规格"),
     QStringLiteral("输入新的商品规格")},
    {5, QStringLiteral("ZlDW"), QStringLiteral("DWName"), QStringLiteral("计量单位管理"), QStringLiteral("计量单位"),
     QStringLiteral("输入新的计量单位")},
    {6, QStringLiteral("ZlInOutType"), QStringLiteral("InOutType"), QStringLiteral("出入库类型设置"),
     QStringLiteral("出入库类型设置"), QStringLiteral("输入新的出入库类型")},
};

} // namespace

std::optional<LookupListStore::Kind> LookupListStore::kind(int number)
{
    for (const Kind &k : Kinds)
        if (k.number == number)
            return k;
    return std::nullopt;
}

LookupListStore::LookupListStore(QSqlDatabase db, int kindNumber)
    : m_db(std::move(db))
{
    const auto k = kind(kindNumber);
    if (!k)
        throw DbError(QStringLiteral("未知的列表类型：%1").arg(kindNumber));
    m_kind = *k;
}

int LookupListStore::width() const
{
    return FieldCatalogue::width(m_kind.table, m_kind.column);
}

QList<LookupListStore::Entry> LookupListStore::entries() const
{
    QSqlQuery q = Sql::exec(m_db, QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(m_kind.column, m_kind.table));
    QList<Entry> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

LookupListStore::Result LookupListStore::check(const QString &name) const
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Result::Empty;
    if (FieldCatalogue::holdsNul(n))
        return Result::HoldsNul;
    if (!FieldCatalogue::fits(m_kind.table, m_kind.column, n))
        return Result::TooLong;
    return Result::Done;
}

LookupListStore::Result LookupListStore::add(const QString &name)
{
    if (const Result r = check(name); r != Result::Done)
        return r;
    const QString n = name.trimmed();
    const SqlDialect &d = SqlDialect::forDriver(m_db.driverName());
    if (Sql::scalar(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(m_kind.table, d.equalsIgnoreCase(m_kind.column)), {n})
            .isValid())
        return Result::Duplicate;
    Sql::exec(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(m_kind.table, m_kind.column), {n});
    return Result::Done;
}

LookupListStore::Result LookupListStore::rename(int id, const QString &name)
{
    if (const Result r = check(name); r != Result::Done)
        return r;
    const int changed = Sql::execAffected(
        m_db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(m_kind.table, m_kind.column), {name.trimmed(), id});
    return changed > 0 ? Result::Done : Result::NotFound;
}

LookupListStore::Result LookupListStore::remove(int id)
{
    const int deleted = Sql::execAffected(m_db, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(m_kind.table), {id});
    return deleted > 0 ? Result::Done : Result::NotFound;
}
