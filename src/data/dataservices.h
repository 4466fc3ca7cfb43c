#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "common/money.h"

// The small data services every window calls: automatic codes, bill numbers,
// the stock check, the average cost, one column of a product and the
// existence test. They work on any open account-set connection; the data
// module calls them with its own.
//
// Table and column names are taken only from fixed lists (matched without
// regard to case); anything else throws DbError before SQL is built. Values
// are always bound. Database errors are thrown as DbError.
namespace DataServices {

// Width of the running number of codes and bill numbers.
constexpr int SerialDigits = 5;
constexpr int SerialMax = 99999;

// The next master-data code: prefix + five digits, one above the largest
// existing code of that exact form (codes typed by hand in another form do
// not count). Empty when an argument is empty. Throws DbError at 99999.
// Called inside the save transaction, the code stays reserved for it until
// it ends (see lockNumbering).
QString GetAutoCode(const QSqlDatabase &db, const QString &table, const QString &column,
                    const QString &prefix);

// The next bill number of 'today': prefix + yyyyMMdd + "-" + five digits.
// Numbering restarts every day and runs separately per prefix. Empty when an
// argument is empty. Throws DbError at 99999.
QString GetBillCode(const QSqlDatabase &db, const QString &table, const QString &column,
                    const QString &prefix, const QDate &today);

// The number that follows the largest "stem + five digits" value of
// table.column ("S" -> S00001, S00042; "CK.20240115-" -> ...-00001). The
// names must already be checked. Takes the numbering lock first, so drawn
// inside the save transaction the number stays free until it is stored.
QString nextSerial(const QSqlDatabase &db, const QString &table, const QString &column,
                   const QString &stem);

// On the server: waits until no other transaction draws numbers of this
// table and stem, and keeps them waiting until this transaction ends (a
// transaction-scoped advisory lock). Outside a transaction it is released at
// once. Nothing to do on SQLite, where one writer at a time holds the file.
void lockNumbering(const QSqlDatabase &db, const QString &table, const QString &stem);

// True when the product's stock is below 'quantity'; an empty stock counts as
// 0. An unknown product is not short.
bool CheckStock(const QSqlDatabase &db, const QString &spCode, Money quantity);

// Average cost SpCosPrice / SpCosQty rounded to four decimals (halves to the
// even digit); 0 when the product is unknown or SpCosQty is 0 or empty.
Money GetCosPrice(const QSqlDatabase &db, const QString &spCode);

// One column of a product as text; empty when there is no such product.
QString GetSpField(const QSqlDatabase &db, const QString &spCode, const QString &column);

// True when table.column holds the trimmed value (codes compare without
// regard to ASCII case, as the unique indexes do).
bool HaveValue(const QSqlDatabase &db, const QString &table, const QString &column,
               const QString &value);

// The canonical spelling of an allowed name pair; throws DbError otherwise.
enum class Use { AutoCode, BillCode, Lookup };
QString checkedTable(Use use, const QString &table, const QString &column, QString *canonicalColumn);

} // namespace DataServices
