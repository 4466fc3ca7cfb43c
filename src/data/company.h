#pragma once

#include <optional>

#include <QSqlDatabase>
#include <QString>

struct ProgramVars;

// The own company's row of ZlCompany.
struct CompanyInfo
{
    QString CompanyName;
    QString CompanyAddr;
    QString CompanyMan;
    QString CompanyPhone;
    QString CompanyFax;
    QString CompanyYB;
    QString CompanyEMail;
    QString CompanyUrl;
    QString CompanyNote;

    CompanyInfo trimmed() const;

    // The program-wide company variables take these values.
    void applyTo(ProgramVars &v) const;

    // The trimmed texts of the row every reader takes (the lowest ID);
    // nothing when the table is empty. Throws DbError.
    static std::optional<CompanyInfo> read(const QSqlDatabase &db);
};
