/*
 * Works out what kind of values a list column holds, and orders, shows and totals cells
 * accordingly. detectKind takes the kind from the field's type or, failing that, from the cells;
 * compare, displayText and shown take such a kind as a parameter. Numbers go through Money and
 * dates through Dates. The sums first load the model's remaining rows, so they can change its row
 * count.
 */
#include "common/cellvalues.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QSqlField>
#include <QSqlRecord>

#include "common/dates.h"

namespace CellValues {

CellKind kindOfMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return CellKind::Number;
    case QMetaType::QDate:
        return CellKind::Date;
    case QMetaType::QDateTime:
        return CellKind::DateTime;
    case QMetaType::Bool:
        return CellKind::Bool;
    default:
        // Money's type id is assigned at run time, so it cannot be a case label above.
        if (typeId == qMetaTypeId<Money>())
            return CellKind::Number;
        return CellKind::Text;
    }
}

// Judges by shape alone: "2024-01-05" is a date, "2024-01-05 10:30" a date with time, and a
// numeric text such as "12.5" stays text. The patterns are anchored, so the caller trims first.
static CellKind kindOfText(const QString &text)
{
    static const QRegularExpression dateTime(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$)"));
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (date.match(text).hasMatch())
        return CellKind::Date;
    if (dateTime.match(text).hasMatch())
        return CellKind::DateTime;
    return CellKind::Text;
}

CellKind detectKind(const QAbstractItemModel *model, int column)
{
    if (!model || column < 0 || column >= model->columnCount())
        return CellKind::Text;
    int fieldType = QMetaType::UnknownType;
    if (const auto *sql = qobject_cast<const QSqlQueryModel *>(model)) {
        const QSqlRecord rec = sql->record();
        if (column < rec.count())
            fieldType = rec.field(column).metaType().id();
    } else {
        // A model that does not answer this role yields 0, the unknown type, and the cells decide
        // instead.
        fieldType = model->headerData(column, Qt::Horizontal, CellRoles::FieldTypeRole).toInt();
    }
    // Text also stands for "unknown" here, so even a declared text column goes on to the sampling,
    // which finds dates stored as text.
    if (const CellKind k = kindOfMetaType(fieldType); k != CellKind::Text)
        return k;
    // Looks at no more than 50 rows that are already loaded; nothing is fetched for it.
    const int rows = std::min(model->rowCount(), 50);
    for (int r = 0; r < rows; ++r) {
        const QVariant v = model->index(r, column).data(Qt::EditRole);
        if (v.isNull() || !v.isValid())
            continue;
        const CellKind k = kindOfMetaType(v.typeId());
        if (k != CellKind::Text)
            return k;
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            continue;
        // The first non-blank text settles the column: "abc" followed by "2024-01-05" gives text.
        return kindOfText(text);
    }
    return CellKind::Text;
}

bool isNumberValue(const QVariant &value)
{
    return !value.isNull() && kindOfMetaType(value.typeId()) == CellKind::Number;
}

static bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

int compare(const QVariant &a, const QVariant &b, CellKind kind)
{
    const bool na = isBlank(a);
    const bool nb = isBlank(b);
    // Two blanks are equal, which keeps the ordering consistent for sorting.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (kind) {
    case CellKind::Number:
    case CellKind::Bool: {
        const Money x = Money::fromVariant(a);
        const Money y = Money::fromVariant(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case CellKind::Date:
    case CellKind::DateTime: {
        const QDateTime x = Dates::toDateTime(a);
        const QDateTime y = Dates::toDateTime(b);
        // If either side is not a valid date, the pair falls through to the text comparison at the
        // end.
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (y < x ? 1 : 0);
        break;
    }
    case CellKind::Text:
        break;
    }
    // Case-sensitive, so "B" sorts before "a".
    return QString::compare(a.toString(), b.toString());
}

QString plainNumber(Money value)
{
    QString text = value.toString(Money::Decimals);
    // Only zeros after a decimal point may go: "12.5000" becomes "12.5" and "3.0000" becomes "3",
    // while a text without a point, such as "100", keeps its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString displayText(const QVariant &value, CellKind kind, const QString &mask)
{
    if (isBlank(value))
        return QString();
    // The value's own type comes before the column's kind, so a date in a number column still
    // shows as a date.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return Dates::formatDate(value.toDate());
    case QMetaType::QDateTime:
        return Dates::formatDateTime(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        break;
    }
    if (kind == CellKind::Bool)
        return Money::fromVariant(value).isZero() ? QStringLiteral("否") : QStringLiteral("是");
    if (kind == CellKind::Number || isNumberValue(value)) {
        // An empty text in a number column stays empty instead of being converted to a number.
        if (!isNumberValue(value) && value.toString().trimmed().isEmpty())
            return QString();
        const Money m = Money::fromVariant(value);
        return mask.trimmed().isEmpty() ? plainNumber(m) : m.format(mask);
    }
    return value.toString();
}

ShownValue shown(const QVariant &value, CellKind kind, const QString &mask)
{
    ShownValue v;
    v.text = displayText(value, kind, mask);
    // A text "12.5" in a number column counts as a number, a null does not, and a 1 in a yes/no
    // column does not either, since it shows as a word.
    v.number = kind != CellKind::Bool
        && (isNumberValue(value) || (kind == CellKind::Number && !value.toString().trimmed().isEmpty()));
    return v;
}

void fetchAll(QAbstractItemModel *model)
{
    if (!model)
        return;
    // Lazy models such as QSqlQueryModel deliver rows in batches, so one call may not be enough.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

Money sumColumn(QAbstractItemModel *model, int column)
{
    // The result has one entry per requested column, even for a null model, so there is a first
    // one.
    return sumColumns(model, {column}).constFirst();
}

QList<Money> sumColumns(QAbstractItemModel *model, const QList<int> &columns)
{
    QList<Money> totals(columns.size());
    if (!model)
        return totals;
    fetchAll(model);
    // Read after fetchAll, since rows not yet loaded are missing from the count.
    const int rows = model->rowCount();
    const int count = model->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // A column outside the model is skipped but keeps its place in the result, so totals
            // line up with 'columns'.
            if (columns[i] >= 0 && columns[i] < count)
                totals[i] += Money::fromVariant(model->index(r, columns[i]).data(Qt::EditRole));
        }
    }
    return totals;
}

int ansiLength(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue; // a pair counts once
        // The high half of a surrogate pair adds the 2 for the whole character; "A库" gives 1 + 2 =
        // 3.
        n += c.unicode() < 0x80 ? 1 : 2;
    }
    return n;
}

} // namespace CellValues
