/*
 * Maps an Employee to the columns of its table and back, and leaves the database work to
 * MasterStore. Insert and update share one column list; find reads the same columns into a new
 * Employee.
 */
#include "masterdata/employeestore.h"

#include "common/dates.h"

EmployeeStore::EmployeeStore(QSqlDatabase db)
    : MasterStore(std::move(db), MasterKind::Employee)
{
}

// The code is left out because insertRecord and updateRecord take it separately. The date arrives
// already converted by dateValue.
static MasterStore::Columns employeeColumns(const Employee &e, const QVariant &inDate)
{
    return {
        {QStringLiteral("EmpInDate"), inDate}, {QStringLiteral("IMCode"), e.IMCode},
        {QStringLiteral("EmpName"), e.EmpName},   {QStringLiteral("EmpSex"), e.EmpSex},
        {QStringLiteral("EmpPhone"), e.EmpPhone}, {QStringLiteral("EmpAddr"), e.EmpAddr},
        {QStringLiteral("EmpNote"), e.EmpNote},   {QStringLiteral("EmpState"), e.EmpState},
    };
}

MasterStore::SaveResult EmployeeStore::insert(const Employee &employee, const QString &operatorName, bool autoCode)
{
    const Columns columns = employeeColumns(employee, dateValue(employee.EmpInDate));
    // The last argument of stamped is what sets a new record apart from a changed one.
    return insertRecord(employee.EmpCode, autoCode, stamped(columns, operatorName, true));
}

MasterStore::SaveResult EmployeeStore::update(const Employee &employee, const QString &operatorName)
{
    const Columns columns = employeeColumns(employee, dateValue(employee.EmpInDate));
    return updateRecord(employee.EmpCode, stamped(columns, operatorName, false));
}

std::optional<Employee> EmployeeStore::find(const QString &code) const
{
    const QVariantMap r = readRecord(code);
    if (r.isEmpty())
        return std::nullopt;
    // QVariantMap compares keys with regard to case, so these must stay lower case; an unknown key
    // gives an empty text, not an error.
    auto text = [&r](const char *column) { return r.value(QLatin1String(column)).toString().trimmed(); };
    Employee e;
    e.EmpCode = text("empcode");
    e.EmpName = text("empname");
    e.EmpSex = text("empsex");
    e.EmpPhone = text("empphone");
    e.EmpAddr = text("empaddr");
    e.EmpInDate = Dates::toDate(r.value(QStringLiteral("empindate")));
    e.EmpNote = text("empnote");
    e.EmpState = text("empstate");
    e.IMCode = text("imcode");
    return e;
}
