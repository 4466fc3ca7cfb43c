/*
 * Turns column values into report text and collects the program's settings for a report. The
 * column name picks a kind through the field catalogue, and the kind picks the formatting: a
 * number mask, a date form, a flag text or plain text. ReportValues::display gives the text to be
 * read, while raw gives the exact value and ignores the masks.
 */
#include "printing/reportdata.h"

#include "common/dates.h"
#include "common/money.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"

namespace {

QString orDefault(const QString &mask)
{
    // A mask that is empty or only blanks counts as not set, so numbers still get two decimals.
    return mask.trimmed().isEmpty() ? QStringLiteral("0.00") : mask;
}

QString plainText(const QVariant &value)
{
    // A text column can still hold a real date; it gets the program's date format instead of Qt's
    // default one.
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
    return FieldCatalogue::displayKind(column);
}

ReportMasks ReportMasks::fromProgramVars()
{
    ReportMasks m;
    m.price = orDefault(vars().PriceSet);
    m.count = orDefault(vars().CountSet);
    m.money = orDefault(vars().MoneySet);
    return m;
}

QString ReportMasks::of(ColumnKind kind) const
{
    switch (kind) {
    case ColumnKind::Price:
        return price;
    case ColumnKind::Quantity:
        return count;
    case ColumnKind::Amount:
        return money;
    default:
        return QString();
    }
}

ReportVariables ReportVariables::fromProgramVars()
{
    // Fills only the company data and the operator. SumRow keeps 10, printDate stays today, and
    // the period and in/out type are left for the caller.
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

QString number(Money value, ColumnKind kind, const ReportMasks &masks)
{
    return value.formatExact(masks.of(kind));
}

QString display(const QVariant &value, const QString &column, const ReportMasks &masks)
{
    // A null amount prints as nothing, not as 0.00, so a missing value can be told from a zero.
    if (!value.isValid() || value.isNull())
        return QString();
    const ColumnKind kind = columnKind(column);
    switch (kind) {
    case ColumnKind::Price:
    case ColumnKind::Quantity:
    case ColumnKind::Amount:
        return number(Money::fromVariant(value), kind, masks);
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return dateText(value, kind);
    case ColumnKind::Flag:
        return FieldCatalogue::flagText(column, value);
    case ColumnKind::Text:
        // Leaves the switch for plainText below. Having no default case lets the compiler warn
        // when a new kind is not handled.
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
        // Flags become 1 or 0 whatever wording flagText has for the column in display.
        return FieldCatalogue::flagValue(value) ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnKind::Text:
        break;
    }
    return plainText(value);
}

} // namespace ReportValues
