/*
 * Loads an operator's rows from ZlUserModule and decides from them what a menu item or control may
 * do. menuRights and moduleRights word their conditions in the dialect of the connection's driver
 * and share readRows. menuItemState and controlDenied work on the lists alone, so one read serves
 * many lookups.
 */
#include "data/rights.h"

#include <QSqlQuery>

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/sqlbuilder.h"

namespace Rights {

namespace {

// Values are taken by position, so a query must select the name first and CanPop second. A NULL
// CanPop reads as 0, which denies.
QList<Row> readRows(const QSqlDatabase &db, const SelectBuilder &query)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    query.prepare(q);
    Sql::exec(q);
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0).toString().trimmed(), q.value(1).toInt()});
    return rows;
}

bool sameName(const QString &rowName, const QString &objectName)
{
    // Without the empty check, an unnamed widget would match a row whose name is blank.
    return !objectName.isEmpty() && rowName.compare(objectName, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<Row> menuRights(const QSqlDatabase &db, const QString &userCode)
{
    const SqlDialect &dialect = SqlDialect::forDriver(db.driverName());
    return readRows(db, SelectBuilder(QStringLiteral("ModuleEnName, CanPop"), QStringLiteral("ZlUserModule"))
                            .where(dialect.equalsIgnoreCase(QStringLiteral("UserCode")), {userCode})
                            .where(QStringLiteral("IfForm = ?"), {1})
                            .orderBy(QStringLiteral("MainKey")));
}

QList<Row> moduleRights(const QSqlDatabase &db, const QString &userCode, const QString &moduleName)
{
    const SqlDialect &dialect = SqlDialect::forDriver(db.driverName());
    const QString user = dialect.equalsIgnoreCase(QStringLiteral("UserCode"));
    // The user condition stands in both the outer query and the subquery, so userCode is bound
    // twice, before moduleName.
    return readRows(db, SelectBuilder(QStringLiteral("ModuleEnName, CanPop"), QStringLiteral("ZlUserModule"))
                            .where(user, {userCode})
                            .where(QStringLiteral("UpKey IN (SELECT MainKey FROM ZlUserModule WHERE %1 AND %2)")
                                       .arg(user, dialect.equalsIgnoreCase(QStringLiteral("ModuleEnName"))),
                                   {userCode, moduleName})
                            .orderBy(QStringLiteral("MainKey")));
}

std::optional<bool> menuItemState(const QList<Row> &rows, const QString &objectName)
{
    std::optional<bool> state;
    // No early exit, as later rows override: CanPop 1 followed by 0 for one name gives false.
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
