/*
 * Turns what the operator types or clicks in a list into SQL conditions with bound values. Both
 * searches collect their parts with andAlso, which keeps the text and its values in step, and
 * report refused input through a status that the caller must look at before using the condition.
 * applyTo then puts the condition into a query. The BillPeriod functions write the period of a
 * TSearchObj as texts, which BillSearch::build parses again.
 */
#include "forms/base/searchcondition.h"

#include <QRegularExpression>

#include "common/commonproc.h"
#include "common/dates.h"
#include "data/dialect.h"
#include "data/fieldcatalogue.h"
#include "data/sqlbuilder.h"

void WhereCondition::applyTo(SelectBuilder &query) const
{
    // Cleared even when this condition is empty, so a search without a key drops the previous
    // condition and lists every row.
    query.clearWhere();
    if (!isEmpty())
        query.where(sql, values);
}

WhereCondition &WhereCondition::andAlso(const QString &condition, const QVariantList &conditionValues)
{
    // A blank condition is skipped together with its values; values without a placeholder would
    // shift the binding of those that follow.
    if (condition.trimmed().isEmpty())
        return *this;
    // The parts are joined without parentheses, so a condition that holds OR must bring its own.
    sql = isEmpty() ? condition : sql + QStringLiteral(" AND ") + condition;
    values << conditionValues;
    return *this;
}

bool isPlainFieldName(const QString &name)
{
    // dDate and m.dDate match; a name with a space, a quote or two dots does not.
    static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*\.)?[A-Za-z_][A-Za-z0-9_]*$)"));
    return re.match(name).hasMatch();
}

// A date key as the operator types it ("yyyy-MM-dd"); invalid otherwise.
static QDate parseDateKey(const QString &text)
{
    return IsDate(text) ? Dates::parseDate(text.trimmed()) : QDate();
}

// The canonical spelling of 'field' from the offered list, or empty.
static QString offeredField(const QString &field, const QStringList &allowedFields)
{
    // The result is the list's own spelling, so the text passed in does not reach the SQL. The
    // first match decides, even if it is not a plain name and gives an empty result.
    const QString f = field.trimmed();
    for (const QString &a : allowedFields)
        if (a.compare(f, Qt::CaseInsensitive) == 0)
            return isPlainFieldName(a) ? a : QString();
    return QString();
}

MasterSearch::Result MasterSearch::build(const SqlDialect &dialect, const QString &field, const QString &key,
                                         bool exact, bool dateField, const QStringList &allowedFields)
{
    Result r;
    const QString k = key.trimmed();
    // The status stays Empty and the condition blank, whatever the field is.
    if (k.isEmpty())
        return r;
    if (FieldCatalogue::holdsNul(k)) {
        r.status = Status::HoldsNul;
        return r;
    }
    const QString name = offeredField(field, allowedFields);
    if (name.isEmpty()) {
        r.status = Status::InvalidField;
        return r;
    }
    if (dateField) {
        const QDate day = parseDateKey(k);
        if (!day.isValid()) {
            r.status = Status::InvalidDate;
            return r;
        }
        // The upper bound is the next day and excluded, so the time of day does not matter: the
        // key 2024-05-31 binds 2024-05-31 and 2024-06-01. arg replaces both %1 with the name.
        r.where.andAlso(QStringLiteral("%1 >= ? AND %1 < ?").arg(name),
                        {dialect.date(day), dialect.date(day.addDays(1))});
    } else if (exact) {
        r.where.andAlso(dialect.equalsIgnoreCase(name), {k});
    } else {
        r.where.andAlso(dialect.likeCondition(name), {SqlDialect::likeContains(k)});
    }
    r.status = Status::Ok;
    return r;
}

BillSearch::Result BillSearch::build(const SqlDialect &dialect, const TSearchObj &search,
                                     const QStringList &allowedFields, const QString &dateColumn,
                                     const QString &auditColumn, const QString &settleColumn)
{
    Result r;
    const QDate from = parseDateKey(search.FBeginDate);
    const QDate to = parseDateKey(search.FEndDate);
    // Equal dates are a valid period of one day, reversed ones are refused. A date column that is
    // not a plain name shares this status.
    if (!from.isValid() || !to.isValid() || to < from || !isPlainFieldName(dateColumn)) {
        r.status = Status::InvalidPeriod;
        return r;
    }
    // Whole days, half-open, so bills of the last day count at any time.
    r.where.andAlso(QStringLiteral("%1 >= ? AND %1 < ?").arg(dateColumn),
                    {dialect.date(from), dialect.date(to.addDays(1))});

    const QString value = search.FFieldValue.trimmed();
    // Without both a field and a value, the search goes by period and state alone.
    if (!search.FFieldName.trimmed().isEmpty() && !value.isEmpty()) {
        // From here on a refusal returns with the period already in r.where, so only the status
        // shows that the condition is incomplete.
        if (FieldCatalogue::holdsNul(value)) {
            r.status = Status::HoldsNul;
            return r;
        }
        const QString name = offeredField(search.FFieldName, allowedFields);
        if (name.isEmpty()) {
            r.status = Status::InvalidField;
            return r;
        }
        if (search.FLike)
            r.where.andAlso(dialect.likeCondition(name), {SqlDialect::likeContains(value)});
        else
            r.where.andAlso(dialect.equalsIgnoreCase(name), {value});
    }

    // Each pair of states shares one column and the comparison gives the bound boolean: bsCancel
    // binds false for auditColumn, bsOver binds true for settleColumn.
    switch (search.FBs) {
    case bsComfir:
    case bsCancel:
        r.where.andAlso(auditColumn + QStringLiteral(" = ?"), {dialect.boolean(search.FBs == bsComfir)});
        break;
    case bsOver:
    case bsNotOver:
        r.where.andAlso(settleColumn + QStringLiteral(" = ?"), {dialect.boolean(search.FBs == bsOver)});
        break;
    case bsAll:
        break;
    }
    return r;
}

namespace BillPeriod {

QStringList monthItems()
{
    // applyMonthItem compares these very texts, so a changed spelling here must be changed there
    // too, or clicking the item does nothing.
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QString::number(m) + QStringLiteral("月份");
    items << QStringLiteral("全年") << QStringLiteral("上半年") << QStringLiteral("下半年");
    return items;
}

static void setPeriod(TSearchObj &search, const QDate &from, const QDate &to)
{
    search.FBeginDate = Dates::formatDate(from);
    search.FEndDate = Dates::formatDate(to);
}

static QDate lastDayOfMonth(int year, int month)
{
    return LastDayOfMonth(QDate(year, month, 1));
}

TSearchObj initialSearch(const QDate &today)
{
    TSearchObj s;
    setPeriod(s, QDate(today.year(), today.month(), 1), lastDayOfMonth(today.year(), today.month()));
    s.FFieldName.clear();
    s.FFieldValue.clear();
    s.FLike = false;
    s.FBs = bsAll;
    return s;
}

QString monthItemOf(const QDate &today)
{
    // No leading zero, as in monthItems, so the result equals one of its items.
    return QString::number(today.month()) + QStringLiteral("月份");
}

static int periodYear(const TSearchObj &search, const QDate &today)
{
    // The begin date alone decides: a period from 2023-12-01 to 2024-01-31 counts as 2023. Today's
    // year steps in when the text is no date.
    const QDate begin = parseDateKey(search.FBeginDate);
    return begin.isValid() ? begin.year() : today.year();
}

bool applyYearItem(TSearchObj &search, const QString &item, const QDate &today)
{
    const QString it = item.trimmed();
    // The first three items count from today, the last two from the period's own year, so repeated
    // clicks go on: from 2022, 上一年 gives 2021, then 2020.
    int year = 0;
    if (it == u"今年")
        year = today.year();
    else if (it == u"去年")
        year = today.year() - 1;
    else if (it == u"前年")
        year = today.year() - 2;
    else if (it == u"上一年")
        year = periodYear(search, today) - 1;
    else if (it == u"下一年")
        year = periodYear(search, today) + 1;
    else
        return false;
    setPeriod(search, QDate(year, 1, 1), QDate(year, 12, 31));
    return true;
}

bool applyMonthItem(TSearchObj &search, const QString &item)
{
    const QString it = item.trimmed();
    // Only the year of the old period is kept: with a begin date in 2023, 2月份 gives 2023-02-01 to
    // 2023-02-28.
    const int year = periodYear(search, QDate::currentDate());
    if (it == u"全年") {
        setPeriod(search, QDate(year, 1, 1), QDate(year, 12, 31));
        return true;
    }
    if (it == u"上半年") {
        setPeriod(search, QDate(year, 1, 1), QDate(year, 6, 30));
        return true;
    }
    if (it == u"下半年") {
        setPeriod(search, QDate(year, 7, 1), QDate(year, 12, 31));
        return true;
    }
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2})月份$)"));
    const auto m = re.match(it);
    if (!m.hasMatch())
        return false;
    // Two digits also admit 0 and 13 to 99, which would make invalid dates; they are refused
    // before the period is touched.
    const int month = m.captured(1).toInt();
    if (month < 1 || month > 12)
        return false;
    setPeriod(search, QDate(year, month, 1), lastDayOfMonth(year, month));
    return true;
}

} // namespace BillPeriod
