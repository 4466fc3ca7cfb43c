/*
 * Supplies CodeDrawer with a way to draw bill numbers and leaves savepoints and retries to it.
 */
#include "data/billnumberdrawer.h"

#include "data/codedrawer.h"
#include "data/dataservices.h"
#include "data/dberror.h"

BillNumberDrawer::BillNumberDrawer(QSqlDatabase db, const QString &table, const QString &column,
                                   const QString &prefix, const QDate &today)
    : m_db(std::move(db))
    , m_prefix(prefix.trimmed())
    , m_today(today)
{
    // Throws for a pair not listed for bill codes; otherwise returns the listed spelling, so
    // "sxch" becomes "SXCH".
    m_table = DataServices::checkedTable(DataServices::Use::BillCode, table, column, &m_column);
    if (m_prefix.isEmpty())
        throw DbError(QStringLiteral("单据编号缺少前缀。"));
}

QString BillNumberDrawer::insert(const InsertRows &insertRows)
{
    CodeDrawer drawer(
        m_db, m_table, m_column,
        [this] { return DataServices::GetBillCode(m_db, m_table, m_column, m_prefix, m_today); },
        QStringLiteral("单据编号“%1”已被其他单据占用，多次重试仍未取得新的编号，请稍后再保存。"));
    return drawer.insert(insertRows);
}
