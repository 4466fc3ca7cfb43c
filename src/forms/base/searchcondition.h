#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

class SelectBuilder;
class SqlDialect;

// A condition for a list's query: SQL text with "?" placeholders and the
// values bound to them, in order. An empty condition lists every row.
struct WhereCondition
{
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.trimmed().isEmpty(); }
    // Replaces the conditions of 'query' by this one.
    void applyTo(SelectBuilder &query) const;
    WhereCondition &andAlso(const QString &condition, const QVariantList &conditionValues = {});
};

// An entry of the search-field box of the lists: the dataset field searched
// and the caption the operator picks.
struct TFieldObj
{
    QString FEnName;
    QString FChName;
};

// The audit-state filter of the bill lists.
enum TBillState { bsComfir, bsCancel, bsAll, bsOver, bsNotOver };

// The current search of a bill list: the period as "yyyy-MM-dd" texts, a
// field condition and the audit state.
struct TSearchObj
{
    QString FBeginDate;
    QString FEndDate;
    QString FFieldName;
    QString FFieldValue;
    bool FLike = false;
    TBillState FBs = bsAll;
};

// A field name that may be spliced into SQL: letters, digits, "_" and one
// optional "table." prefix.
bool isPlainFieldName(const QString &name);

// The search of the master-data lists: one field compared with a key.
class MasterSearch
{
public:
    // HoldsNul: the key holds U+0000, which no back end can search for.
    enum class Status { Ok, Empty, InvalidDate, InvalidField, HoldsNul };

    struct Result
    {
        Status status = Status::Empty;
        WhereCondition where;
    };

    // An empty key lists everything. A date field ('dateField', decided by the
    // caller from the field's caption) selects the whole day of the key; an
    // exact search compares without regard to case; otherwise the field
    // contains the key. 'allowedFields' lists the fields offered to the
    // operator; any other name is refused.
    static Result build(const SqlDialect &dialect, const QString &field, const QString &key, bool exact,
                        bool dateField, const QStringList &allowedFields);
};

// The search of the bill lists: period, optional field condition and audit
// state. The caller adds its own bill-kind condition.
class BillSearch
{
public:
    enum class Status { Ok, InvalidPeriod, InvalidField, HoldsNul };

    struct Result
    {
        Status status = Status::Ok;
        WhereCondition where;
    };

    static Result build(const SqlDialect &dialect, const TSearchObj &search, const QStringList &allowedFields,
                        const QString &dateColumn = QStringLiteral("dDate"),
                        const QString &auditColumn = QStringLiteral("IsSH"),
                        const QString &settleColumn = QStringLiteral("IsOver"));
};

// The period rules of the year and month lists of the bill lists.
namespace BillPeriod {

inline const QStringList YearItems = {QStringLiteral("上一年"), QStringLiteral("下一年"), QStringLiteral("前年"),
                                      QStringLiteral("去年"), QStringLiteral("今年")};
QStringList monthItems();

// This month, no field condition, every audit state.
TSearchObj initialSearch(const QDate &today);
// The month item that names today's month ("5月份").
QString monthItemOf(const QDate &today);

// Sets the period for a clicked year item; false (and nothing changed) for
// an unknown item.
bool applyYearItem(TSearchObj &search, const QString &item, const QDate &today);
// Sets the period for a clicked month item within the period's year.
bool applyMonthItem(TSearchObj &search, const QString &item);

} // namespace BillPeriod
