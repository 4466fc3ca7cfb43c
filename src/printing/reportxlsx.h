#pragma once

#include <QString>

#include "printing/reportdata.h"

// Writes the detail rows of a report to an .xlsx workbook: one title row and
// one row per record; quantities, prices and amounts as numbers shown with
// the display masks' decimals, or more where a value has more (as printed),
// everything else as text.
bool writeReportXlsx(const ReportTable &table, const ReportMasks &masks, const QString &path,
                     QString *error = nullptr);
