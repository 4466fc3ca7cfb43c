/*
 * Loads the company's details from the database and copies them into the program-wide variables.
 * read fetches one row and returns a trimmed copy; applyTo is a separate step that the caller
 * takes.
 */
#include "data/company.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "data/dberror.h"
#include "data/programvars.h"

CompanyInfo CompanyInfo::trimmed() const
{
    // read returns this copy, so a field added to the struct but not copied here would always come
    // back empty.
    CompanyInfo t;
    t.CompanyName = CompanyName.trimmed();
    t.CompanyAddr = CompanyAddr.trimmed();
    t.CompanyMan = CompanyMan.trimmed();
    t.CompanyPhone = CompanyPhone.trimmed();
    t.CompanyFax = CompanyFax.trimmed();
    t.CompanyYB = CompanyYB.trimmed();
    t.CompanyEMail = CompanyEMail.trimmed();
    t.CompanyUrl = CompanyUrl.trimmed();
    t.CompanyNote = CompanyNote.trimmed();
    return t;
}

// Copies six of the nine fields as they are, without trimming; CompanyYB, CompanyUrl and
// CompanyNote stay in this struct.
void CompanyInfo::applyTo(ProgramVars &v) const
{
    v.CompanyName = CompanyName;
    v.CompanyAddr = CompanyAddr;
    v.CompanyPhone = CompanyPhone;
    v.CompanyFax = CompanyFax;
    v.CompanyMan = CompanyMan;
    v.CompanyEmail = CompanyEMail;
}

std::optional<CompanyInfo> CompanyInfo::read(const QSqlDatabase &db)
{
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT * FROM ZlCompany ORDER BY ID"));
    if (!query.next())
        return std::nullopt;
    // QSqlRecord finds names without regard to case: CompanyEMail, companyemail.
    const QSqlRecord row = query.record();
    // A NULL value or a column the table lacks yields an empty string, not an error.
    const auto text = [&row](const char *column) { return row.value(QLatin1String(column)).toString(); };
    CompanyInfo info;
    info.CompanyName = text("CompanyName");
    info.CompanyAddr = text("CompanyAddr");
    info.CompanyMan = text("CompanyMan");
    info.CompanyPhone = text("CompanyPhone");
    info.CompanyFax = text("CompanyFax");
    info.CompanyYB = text("CompanyYB");
    info.CompanyEMail = text("CompanyEMail");
    info.CompanyUrl = text("CompanyUrl");
    info.CompanyNote = text("CompanyNote");
    return info.trimmed();
}
