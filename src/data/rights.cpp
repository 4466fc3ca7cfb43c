#include "data/rights.h"

#include "data/dialect.h"
#include "data/shareddataset.h"

namespace Rights {

namespace {

QList<Row> readRows(SharedDataset &ds)
{
    QList<Row> rows;
    const int count = ds.recordCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append({ds.value(i, QStringLiteral("ModuleEnName")).toString().trimmed(),
                     ds.value(i, QStringLiteral("CanPop")).toInt()});
    return rows;
}

bool sameName(const QString &rowName, const QString &objectName)
{
    return !objectName.isEmpty() && rowName.compare(objectName, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<Row> menuRights(SharedDataset &ds, const QString &userCode)
{
    const SqlDialect &dialect = SqlDialect::forDriver(ds.database().driverName());
    ds.close();
    ds.setQuery(SelectBuilder(QStringLiteral("ModuleEnName, CanPop"), QStringLiteral("ZlUserModule"))
                    .where(dialect.equalsIgnoreCase(QStringLiteral("UserCode")), {userCode})
                    .where(QStringLiteral("IfForm = ?"), {1})
                    .orderBy(QStringLiteral("MainKey")));
    ds.open();
    const QList<Row> rows = readRows(ds);
    ds.close();
    return rows;
}

QList<Row> moduleRights(SharedDataset &ds, const QString &userCode, const QString &moduleName)
{
    const SqlDialect &dialect = SqlDialect::forDriver(ds.database().driverName());
    const QString user = dialect.equalsIgnoreCase(QStringLiteral("UserCode"));
    ds.close();
    ds.setQuery(SelectBuilder(QStringLiteral("ModuleEnName, CanPop"), QStringLiteral("ZlUserModule"))
                    .where(user, {userCode})
                    .where(QStringLiteral("UpKey IN (SELECT MainKey FROM ZlUserModule WHERE %1 AND %2)")
                               .arg(user, dialect.equalsIgnoreCase(QStringLiteral("ModuleEnName"))),
                           {userCode, moduleName})
                    .orderBy(QStringLiteral("MainKey")));
    ds.open();
    return readRows(ds);
}

std::optional<bool> menuItemState(const QList<Row> &rows, const QString &objectName)
{
    std::optional<bool> state;
    for (const Row &row : rows) {
        if (sameName(row.ModuleEnName, objectName))
            state = row.CanPop == 1;
    }
    return state;
}

bool controlDenied(const QList<Row> &rows, const QString &objectName)
{
    for (const Row &row : rows) {
        if (row.CanPop == 0 && sameName(row.ModuleEnName, objectName))
            return true;
    }
    return false;
}

} // namespace Rights
