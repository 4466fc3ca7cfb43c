#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed reports of the report window. The ordinal values are stored by
// callers and must not change.
enum TBillType : int {
    btSXCH = 0,
    btNotGet = 1,
    btSXDetail = 2,
    btDayReport = 3,
    btMonthReport = 4,
    btYearReport = 5,
    btYsSum = 6,
    btYfSum = 7,
    btKhSum = 8,
    btEmpSum = 9,
    btSpSum = 10,
    btSXTH = 11,
    btSTDetail = 12,
    btSXSK = 13,
    btViewStock = 14,
    btInOutReport = 15,
    btKCPD = 16,
};

// Where the detail rows ("从表") of a report kind come from.
enum class DetailSource {
    Dataset,   // every row of the kind's dataset
    BillLines, // the lines of one SXCH bill (stock-out or stock-in)
    CountLines // the lines of one stock-count bill
};

struct ReportKindInfo
{
    TBillType kind;
    QString enumName;     // "btSXCH"
    QString templateName; // file name in Reports/ without extension
    QString title;        // what the report is called on screen
    QString masterDataset; // name of the data-module dataset bound to "主表"
    QString detailDataset; // name of the dataset bound to "从表" (empty for bill lines)
    DetailSource detailSource;
    QString billTable;    // header table of a bill kind ("SXCH", "KCPD"); empty otherwise
    // The columns the dataset delivers, in the spelling templates use. Values
    // that arrive under another case (PostgreSQL folds names) are renamed.
    QStringList masterColumns;
    QStringList detailColumns;
};

namespace ReportKinds {

QList<TBillType> all();
const ReportKindInfo &info(TBillType kind);
// The kind of an ordinal value; nothing for values outside 0..16.
bool isValid(int value);

// Columns of the header tables and of the bill line queries.
QStringList sxchColumns();
QStringList kcpdColumns();
QStringList sxskColumns();
QStringList billLineColumns();
QStringList countLineColumns();

} // namespace ReportKinds

namespace ReportFiles {

// Reports/ under the program folder, with a trailing "/".
QString folder();
// Reports/<name>.html
QString templatePath(const QString &name);
// The default stock-out bill template shipped with the program.
inline const QString DefaultBillTemplate = QStringLiteral("出库单");

} // namespace ReportFiles
