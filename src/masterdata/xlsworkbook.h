#pragma once

#include <functional>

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
    static std::unique_ptr<XlsWorkbook> open(const QString &fileName, QString *error);
    ~XlsWorkbook() override;

    QStringList sheetNames() const override { return m_sheets; }
    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override;
    // The rows of sheet 'index' as the file holds them, not yet finished
    // (WorkbookText::finishSheet). With 'flush' they are handed over every
    // FlushRows rows and at the end, and cleared, so that the helper sends
    // a sheet on without holding it whole. False with the reason in 'error'
    // when the sheet cannot be read, also after rows were handed over.
    static constexpr unsigned int FlushRows = 4096;
    bool readRows(int index, WorkbookRows &rows, QString *error,
                  const std::function<void(const WorkbookRows &)> &flush = {});

private:
    XlsWorkbook() = default;

    // The records of sheet 'index' that FreeXL does not read; nullptr when
    // there are none.
    const XlsRecords::Sheet *records(int index) const;

    const void *m_handle = nullptr;
    QStringList m_sheets;
    XlsRecords::Book m_records;
};
