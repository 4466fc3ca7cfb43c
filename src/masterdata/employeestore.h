#pragma once

#include <optional>

#include <QDate>

#include "masterdata/masterstore.h"

// An employee as the entry dialog edits it.
struct Employee
{
    QString EmpCode;
    QString EmpName;
    QString EmpSex;
    QString EmpPhone;
    QString EmpAddr;
    QDate EmpInDate;
    QString EmpNote;
    QString EmpState;
    QString IMCode;
};

// The employees (ZlEmployee). Bills store the handler's name, not the code:
// a code change touches no bill, and an employee whose name handles a bill
// is in use.
class EmployeeStore : public MasterStore
{
public:
    explicit EmployeeStore(QSqlDatabase db);

    SaveResult insert(const Employee &employee, const QString &operatorName, bool autoCode);
    SaveResult update(const Employee &employee, const QString &operatorName);
    std::optional<Employee> find(const QString &code) const;
};
