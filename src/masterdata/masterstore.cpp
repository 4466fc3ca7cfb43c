/*
 * Builds and runs the SQL that inserts, changes, renames, deletes and reads master rows; table and
 * column names come from the definition of the store's kind, values are bound. Inserts and updates
 * first pass their columns through prepared(), which throws on over-wide text before a transaction
 * is opened. Writes then run inside a Transaction and count only after commit(); a refused save
 * returns without it. Rename and delete take from the same definition the bill columns that copy a
 * code or keep a record in use.
 */
#include "masterdata/masterstore.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/pinyin.h"
#include "data/codedrawer.h"
#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/fieldcatalogue.h"
#include "data/transaction.h"

namespace {

// The two line tables are listed twice on purpose: changeCode() rewrites the first list, while the
// second blocks remove(). With no forbidden characters, isValidCode() refuses only blank product
// codes.
const MasterTable Products{
    MasterKind::Product,
    QStringLiteral("ZlSpInfo"),
    QStringLiteral("SpCode"),
    QStringLiteral("SpName"),
    QStringLiteral("S"),
    {{QStringLiteral("SXCH_2"), QStringLiteral("SpCode")}, {QStringLiteral("KCPD_2"), QStringLiteral("SpCode")}},
    // A stock count names its products too; deleting one would leave a count
    // that can never be audited or taken back.
    {{QStringLiteral("SXCH_2"), QStringLiteral("SpCode")}, {QStringLiteral("KCPD_2"), QStringLiteral("SpCode")}},
    false,
    QString(),
};

const MasterTable Partners{
    MasterKind::Partner,
    QStringLiteral("ZlCustom"),
    QStringLiteral("CusCode"),
    QStringLiteral("CusName"),
    QStringLiteral("K"),
    {{QStringLiteral("SXCH"), QStringLiteral("UnitCode")}},
    {{QStringLiteral("SXCH"), QStringLiteral("UnitCode")}},
    false,
    QStringLiteral(")"),
};

// No table copies an employee's code, so a code change touches the master row alone. Use goes by
// name: a bill whose SXMan matches EmpName holds the row, and it holds every employee of that
// name.
const MasterTable Employees{
    MasterKind::Employee,
    QStringLiteral("ZlEmployee"),
    QStringLiteral("EmpCode"),
    QStringLiteral("EmpName"),
    QStringLiteral("E"),
    {},
    {{QStringLiteral("SXCH"), QStringLiteral("SXMan")}},
    true,
    QString(),
};

const SqlDialect &dialectOf(const QSqlDatabase &db)
{
    return SqlDialect::forDriver(db.driverName());
}

bool isPinyinColumn(const QString &column)
{
    return column.compare(QLatin1String("IMCode"), Qt::CaseInsensitive) == 0;
}

} // namespace

const MasterTable &MasterTable::of(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Product:
        return Products;
    case MasterKind::Partner:
        return Partners;
    case MasterKind::Employee:
        break;
    }
    return Employees;
}

MasterStore::MasterStore(QSqlDatabase db, MasterKind kind)
    : m_db(std::move(db))
    , m_def(&MasterTable::of(kind))
{
}

// The returned text holds one placeholder; callers must bind its value at the matching position in
// the statement.
QString MasterStore::sameCode(const QString &column) const
{
    return dialectOf(m_db).equalsIgnoreCase(column);
}

// One clock reading serves both dates, so a new record starts with equal InputDate and
// LastModDate. An update leaves InputDate out, which keeps the first entry date.
MasterStore::Columns MasterStore::stamped(Columns columns, const QString &operatorName, bool isNew) const
{
    const SqlDialect &d = dialectOf(m_db);
    const QDateTime now = QDateTime::currentDateTime();
    if (isNew)
        columns.append({QStringLiteral("InputDate"), d.dateTime(now)});
    columns.append({QStringLiteral("LastModDate"), d.dateTime(now)});
    columns.append({QStringLiteral("OperMan"), operatorName.trimmed()});
    return columns;
}

QVariant MasterStore::moneyValue(Money value) const
{
    return dialectOf(m_db).money(value);
}

QVariant MasterStore::dateValue(const QDate &value) const
{
    return dialectOf(m_db).date(value);
}

bool MasterTable::isValidCode(const QString &code) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return false;
    for (const QChar ch : forbiddenInCode)
        if (c.contains(ch))
            return false;
    return true;
}

bool MasterStore::exists(const QString &code) const
{
    return DataServices::HaveValue(m_db, m_def->table, m_def->codeColumn, code);
}

QString MasterTable::pinyinOf(const QString &name) const
{
    const int width = FieldCatalogue::width(table, QStringLiteral("IMCode"));
    // A width of 0 or less from the catalogue gives no usable limit, so 255 is used then.
    return GetIMCode(name.trimmed(), IMCode::MarkUnknown, width > 0 ? width : 255);
}

// Text is measured trimmed, as it will be stored. Values of another variant type pass unchecked,
// and so does IMCode, which prepared() cuts instead.
QString MasterStore::tooWide(const Columns &columns) const
{
    for (const auto &[column, value] : columns) {
        if (value.typeId() == QMetaType::QString && !isPinyinColumn(column)
            && !FieldCatalogue::fits(m_def->table, column, value.toString().trimmed()))
            return column;
    }
    return QString();
}

MasterStore::Columns MasterStore::prepared(const Columns &columns) const
{
    if (const QString column = tooWide(columns); !column.isEmpty())
        throw DbError(QStringLiteral("“%1”的内容超过了%2个字符。")
                          .arg(column)
                          .arg(FieldCatalogue::width(m_def->table, column)));
    Columns out;
    out.reserve(columns.size());
    for (const auto &[column, value] : columns) {
        // Values that are not text, and null variants, go on unchanged; a null is not turned into
        // text here.
        if (value.typeId() != QMetaType::QString || value.isNull()) {
            out.append({column, value});
            continue;
        }
        QString text = value.toString().trimmed();
        // A pinyin code is derived, not typed: it is cut rather than refused.
        if (isPinyinColumn(column))
            text.truncate(FieldCatalogue::width(m_def->table, column));
        out.append({column, text});
    }
    return out;
}

// The code column goes first in both lists, so 'columns' must not repeat it. Columns CusName and
// CusMan give "INSERT INTO ZlCustom (CusCode, CusName, CusMan) VALUES (?, ?, ?)".
MasterStore::SaveResult MasterStore::insertRecord(const QString &code, bool autoCode, const Columns &columns)
{
    const Columns values = prepared(columns);
    QStringList names{m_def->codeColumn};
    QStringList marks{QStringLiteral("?")};
    for (const auto &c : values) {
        names << c.first;
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(m_def->table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // Only the first bound value differs between attempts, so the drawer can repeat the same
    // insert under another code.
    auto insertUnder = [&](const QString &c) {
        QVariantList bound{c};
        for (const auto &v : values)
            bound << v.second;
        Sql::exec(m_db, sql, bound);
    };

    Transaction tx(m_db);
    // The caller's 'code' is ignored on this path, and the checks for typed codes further down are
    // not run.
    if (autoCode) {
        // The code shown when the dialog opened may have been taken since:
        // draw it again here, and once more whenever the insert collides.
        CodeDrawer drawer(
            m_db, m_def->table, m_def->codeColumn,
            [this] { return DataServices::GetAutoCode(m_db, m_def->table, m_def->codeColumn, m_def->codePrefix); },
            QStringLiteral("编码“%1”已被占用，多次重试仍未取得新的编码，请稍后再保存。"));
        const QString stored = drawer.insert(insertUnder);
        tx.commit();
        return {SaveStatus::Saved, stored};
    }

    const QString c = code.trimmed();
    if (!isValidCode(c))
        return {SaveStatus::BadCode, c};
    if (!FieldCatalogue::fits(m_def->table, m_def->codeColumn, c))
        throw DbError(QStringLiteral("编码超过了%1个字符。").arg(FieldCatalogue::width(m_def->table, m_def->codeColumn)));
    if (exists(c))
        return {SaveStatus::DuplicateCode, c};
    try {
        insertUnder(c);
        tx.commit();
    } catch (const DbError &) {
        // The rollback must precede exists(): PostgreSQL rejects further queries in a failed
        // transaction until it ends. The lookup then tells a code collision from another failure,
        // which is thrown on.
        tx.rollback();
        if (exists(c)) // stored by another workstation meanwhile
            return {SaveStatus::DuplicateCode, c};
        throw;
    }
    return {SaveStatus::Saved, c};
}

// The SET values are bound in column order and the code last, for the placeholder in WHERE.
// 'columns' must not be empty, or the SET list would be blank. The code itself is not changed
// here; that is the work of changeCode().
MasterStore::SaveResult MasterStore::updateRecord(const QString &code, const Columns &columns)
{
    const Columns values = prepared(columns);
    QStringList sets;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        sets << column + QStringLiteral(" = ?");
        bound << value;
    }
    bound << code.trimmed();
    Transaction tx(m_db);
    const int changed = Sql::execAffected(
        m_db,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_def->table, sets.join(QStringLiteral(", ")), sameCode(m_def->codeColumn)),
        bound);
    if (changed == 0)
        return {SaveStatus::NotFound, code.trimmed()};
    tx.commit();
    return {SaveStatus::Saved, code.trimmed()};
}

QVariantMap MasterStore::readRecord(const QString &code) const
{
    QSqlQuery q(m_db);
    // Has the driver hand numbers over as text, so decimals are not rounded through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(m_def->table, sameCode(m_def->codeColumn))))
        throw DbError(QString(), q.lastError());
    q.addBindValue(code.trimmed());
    Sql::exec(q);
    QVariantMap row;
    // An empty map tells the caller that no row has the code. In a filled one the keys are lower
    // case, so look up "cusname", not "CusName".
    if (!q.next())
        return row;
    const QSqlRecord rec = q.record();
    // PostgreSQL reports names in lower case; callers ask in either case.
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i).toLower(), rec.value(i));
    return row;
}

// Copies are rewritten first, the master row last. For a product, P01 to P02 updates SXCH_2, then
// KCPD_2, then ZlSpInfo. Each statement binds the new code for SET and the old one for WHERE.
MasterStore::SaveResult MasterStore::changeCode(const QString &oldCode, const QString &newCode)
{
    const QString from = oldCode.trimmed();
    const QString to = newCode.trimmed();
    if (!isValidCode(to))
        return {SaveStatus::BadCode, to};
    if (!FieldCatalogue::fits(m_def->table, m_def->codeColumn, to))
        throw DbError(QStringLiteral("编码超过了%1个字符。").arg(FieldCatalogue::width(m_def->table, m_def->codeColumn)));
    // A change of letter case alone finds the record itself.
    const bool caseOnly = from.compare(to, Qt::CaseInsensitive) == 0;
    if (!caseOnly && exists(to))
        return {SaveStatus::DuplicateCode, to};

    Transaction tx(m_db);
    try {
        for (const MasterTable::Column &copy : m_def->codeCopies)
            Sql::exec(m_db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(copy.table, copy.column, sameCode(copy.column)),
                      {to, from});
        const int changed = Sql::execAffected(
            m_db,
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(m_def->table, m_def->codeColumn, sameCode(m_def->codeColumn)),
            {to, from});
        // No master row had the old code. Leaving without commit() means the copies rewritten
        // above are not kept either.
        if (changed == 0)
            return {SaveStatus::NotFound, from};
        tx.commit();
    } catch (const DbError &) {
        tx.rollback();
        if (!caseOnly && exists(to))
            return {SaveStatus::DuplicateCode, to};
        throw;
    }
    return {SaveStatus::Saved, to};
}

// Returns one NOT EXISTS test for each use and appends the values it needs to 'bound', which must
// already hold those of the placeholders that come earlier in the statement. A product adds two
// tests and two codes. An employee adds one test and no value, because the subquery compares
// u.SXMan with the EmpName of the outer row.
QStringList MasterStore::unusedConditions(const QString &code, QVariantList &bound) const
{
    const SqlDialect &d = dialectOf(m_db);
    QStringList conditions;
    for (const MasterTable::Column &use : m_def->uses) {
        const QString used = QStringLiteral("u.") + use.column;
        if (m_def->useByName) {
            conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 u WHERE %2)")
                              .arg(use.table, d.sameText(used, m_def->table + u'.' + m_def->nameColumn));
        } else {
            conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 u WHERE %2)").arg(use.table, d.equalsIgnoreCase(used));
            bound << code;
        }
    }
    return conditions;
}

// Negates the joined "unused" tests, so one use is enough. A product found in a stock count but in
// no SXCH_2 line passes the first test and fails the second; NOT then yields true and the row is
// returned. An unknown code returns no row, hence false.
bool MasterStore::isInUse(const QString &code) const
{
    const QString c = code.trimmed();
    QVariantList bound{c};
    const QStringList unused = unusedConditions(c, bound);
    // Without this, a kind with no uses would produce "NOT ()", which is not valid SQL.
    if (unused.isEmpty())
        return false;
    QSqlQuery q = Sql::exec(m_db,
                            QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND NOT (%3)")
                                .arg(m_def->table, sameCode(m_def->codeColumn), unused.join(QStringLiteral(" AND "))),
                            bound);
    return q.next();
}

MasterStore::RemoveResult MasterStore::remove(const QString &code)
{
    const QString c = code.trimmed();
    QVariantList bound{c};
    const QStringList conditions = QStringList{sameCode(m_def->codeColumn)} + unusedConditions(c, bound);
    Transaction tx(m_db);
    // The use test rides in the DELETE itself, so nothing between a test and
    // the delete can slip through.
    const int deleted = Sql::execAffected(
        m_db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_def->table, conditions.join(QStringLiteral(" AND "))), bound);
    if (deleted > 0) {
        tx.commit();
        return RemoveResult::Removed;
    }
    // No deleted row can mean two things: the code is absent, or a use test held the row back.
    // This lookup decides which.
    return exists(c) ? RemoveResult::InUse : RemoveResult::NotFound;
}

int MasterStore::regeneratePinyin(const QStringList &codes)
{
    Transaction tx(m_db);
    QSqlQuery read(m_db);
    QSqlQuery write(m_db);
    if (!read.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_def->nameColumn, m_def->table, sameCode(m_def->codeColumn))))
        throw DbError(QString(), read.lastError());
    if (!write.prepare(QStringLiteral("UPDATE %1 SET IMCode = ? WHERE %2").arg(m_def->table, sameCode(m_def->codeColumn))))
        throw DbError(QString(), write.lastError());
    int written = 0;
    for (const QString &code : codes) {
        read.addBindValue(code.trimmed());
        Sql::exec(read);
        if (!read.next())
            continue;
        const QString imCode = pinyinOf(read.value(0).toString());
        // Closes the result set before the other statement runs on the same connection; some
        // drivers allow only one active at a time.
        read.finish();
        write.addBindValue(imCode);
        write.addBindValue(code.trimmed());
        Sql::exec(write);
        // Adds at most one per listed code, however many rows the update touched. A code listed
        // twice is written and counted twice.
        written += write.numRowsAffected() > 0 ? 1 : 0;
    }
    tx.commit();
    return written;
}
