#pragma once

#include <QSqlDatabase>
#include <QString>

#include "printing/reportdata.h"
#include "printing/reportkinds.h"

class QAbstractItemModel;
class SqlDialect;
class Tdm;

// Where the rows of a report come from.
namespace ReportSource {

// The lines of an SXCH bill with the product's barcode and brand, ordered by
// line number; a line whose product has been deleted is printed all the same.
QString sqlBillLines(const SqlDialect &dialect);
// The lines of a stock-count bill, ordered by line number.
extern const QString SqlCountLines;

// Both throw DbError.
ReportTable billLines(const QSqlDatabase &db, const QString &billCode);
ReportTable countLines(const QSqlDatabase &db, const QString &billCode);
// The header row of a bill from its table ("SXCH" or "KCPD"); no rows when
// there is no such bill. Throws DbError.
ReportTable billHeader(const QSqlDatabase &db, const QString &table, const QString &billCode);

// The data of a report kind from the data module. A bill kind prints the
// bill of that number (the current row's bill when the number is empty),
// header and lines read together so that they always belong to one bill;
// a list kind prints every row of its dataset, "主表" being its current row.
// Throws DbError.
ReportData forKind(Tdm &dm, TBillType kind, const QString &billCode);

// The data from a master and a detail model that the caller opened.
ReportData forModels(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail);

} // namespace ReportSource
