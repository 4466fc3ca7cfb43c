#pragma once

#include <QDate>
#include <QString>

// Small text, date and version helpers shared by the windows.

// The part of 'text' before the first 'separator'; empty when it does not occur.
QString LeftOf(const QString &text, const QString &separator);
// The part of 'text' after the first character of the first 'separator';
// empty when it does not occur. "A01)Name (big)" at ")" gives "Name (big)".
QString RightOf(const QString &text, const QString &separator);

// A query text without its condition: the text before the first "WHERE",
// upper-cased; a text without "WHERE" comes back unchanged.
QString StripWhere(const QString &sql);

// True when the trimmed text is a valid date written exactly "yyyy-MM-dd".
bool IsDate(const QString &text);
// The last day of the month of 'date'; an invalid date stays invalid.
QDate LastDayOfMonth(const QDate &date);

// Version of the program file ("1.0.0.0", "1.0"); empty for any other file.
QString GetFileVersion(const QString &fileName);
QString GetShortFileVersion(const QString &fileName);

// A dotted IPv4 address: exactly four parts of 1 to 3 decimal digits, each
// 0..255 without a leading zero, the first not 0.
bool IsValidIPv4(const QString &text);
