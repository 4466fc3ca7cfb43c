#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The program formats and parses dates with these fixed formats only, never
// with the locale, so SQL values, file names and stored texts always agree.
namespace Dates {

inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString TimeFormat = QStringLiteral("HH:mm:ss");
inline const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Exit backups and other names that must not contain a colon.
inline const QString FileStampFormat = QStringLiteral("yyyy-MM-dd HH_mm_ss");

QString formatDate(const QDate &date);
QString formatTime(const QTime &time);
QString formatDateTime(const QDateTime &dateTime);

// Accepts "yyyy-MM-dd" (also "yyyy-M-d") and, for stored values, a trailing
// time part; anything else gives an invalid date.
QDate parseDate(const QString &text);
// Accepts "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss" and a date alone.
QDateTime parseDateTime(const QString &text);

// A date or timestamp as a database or model delivers it (QDate, QDateTime
// or text), as a date.
QDate toDate(const QVariant &value);
QDateTime toDateTime(const QVariant &value);

} // namespace Dates

// A range of whole days, queried half-open: from <= col < dayAfterTo.
struct DayRange
{
    QDate from;
    QDate to;

    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
    QDate dayAfterTo() const { return to.addDays(1); }
};
