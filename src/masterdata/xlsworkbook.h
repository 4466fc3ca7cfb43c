#pragma once

#include <QLoggingCategory>

#include "masterdata/workbook.h"
#include "masterdata/xlsrecords.h"

// What the .xls readers log: FreeXL's refusals and the helper's failures.
Q_DECLARE_LOGGING_CATEGORY(lcXls)

// The binary workbook format (.xls) through FreeXL, in this process, with
// the values FreeXL does not give (formula results, booleans, errors) from
// XlsRecords. Only the helper program uses it; the import reads .xls files
// through XlsProcessWorkbook, since FreeXL can crash on a damaged file.
class XlsWorkbook final : public Workbook
{
public:
    static std::unique_ptr<Workbook> open(const QString &fileName, QString *error);
    ~XlsWorkbook() override;

    QStringList sheetNames() const override { return m_sheets; }
    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override;

private:
    XlsWorkbook() = default;

    // The records of sheet 'index' that FreeXL does not read; nullptr when
    // there are none.
    const XlsRecords::Sheet *records(int index) const;

    const void *m_handle = nullptr;
    QStringList m_sheets;
    XlsRecords::Book m_records;
};
