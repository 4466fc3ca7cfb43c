#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "forms/base/searchcondition.h"

class SqlDialect;

// The conditions the master-data lists and pickers filter by. Every value is
// bound; keys are matched as plain text (a quote, "%" and "_" included) and
// without regard to ASCII case on both back ends.
namespace MasterQueries {

// The states of a row that pickers offer.
inline const QString ProductActive = QStringLiteral("启用");
inline const QString PartnerActive = QStringLiteral("启用");
inline const QString EmployeeActive = QStringLiteral("在职");

// Products of the given classes (a class and every class below it).
WhereCondition classFilter(const QList<int> &classIds);
// Exactly the products with these codes; no codes match no product.
WhereCondition productCodes(const QStringList &codes);

WhereCondition activeProducts();
WhereCondition activePartners();
WhereCondition activeEmployees();

// Products whose code, name, model, barcode, pinyin code, brand or
// colour contains 'key'.
WhereCondition productKeyword(const SqlDialect &dialect, const QString &key);
// Partners whose code, name, contact, phone, address or pinyin code contains
// 'key'.
WhereCondition partnerKeyword(const SqlDialect &dialect, const QString &key);
// Products carrying the barcode (any state).
WhereCondition barcode(const SqlDialect &dialect, const QString &code);

// The employee picker's search fields: caption shown, column searched; the
// pinyin code first.
struct FieldChoice
{
    QString caption;
    QString column;
};
const QList<FieldChoice> &employeeSearchFields();
// Employees whose field (by its caption) contains 'key'; an empty condition
// for an unknown caption.
WhereCondition employeeField(const SqlDialect &dialect, const QString &caption, const QString &key);

} // namespace MasterQueries
