/*
 * Picks the reader for a workbook file, words the refusals the readers report, and turns the rows
 * they collect into a finished sheet. open looks at the first bytes alone and passes the file name
 * on to the matching reader. The refusal functions share one convention: an empty string means go
 * on, anything else is the message to show. finishSheet is the last step of reading, where raw
 * rows become column names and data rows.
 */
#include "masterdata/workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QFile>
#include <QHash>
#include <QSet>

#include "masterdata/xlsprocessworkbook.h"
#include "masterdata/xlsxworkbook.h"

QString Workbook::damagedText()
{
    return QStringLiteral("文件已损坏，无法读取。");
}

QString Workbook::encryptedText()
{
    return QStringLiteral("文件设置了打开密码，请先在电子表格程序中取消密码，另存后再导入。");
}

QString Workbook::unsupportedText()
{
    return QStringLiteral("不是EXCEL工作簿，只能导入.xls和.xlsx格式的文件。");
}

QString Workbook::unreadableCellText(const QString &sheet, const QString &cell)
{
    return QStringLiteral("工作表“%1”的单元格%2是公式，文件中没有它的值，不能导入。请在电子表格程序中打开这个文件，另存后再导入。")
        .arg(sheet, cell);
}

namespace WorkbookLimits {

namespace {
QString megabytes(qint64 bytes)
{
    // Rounded up, so that a size just over a cap never reads as the cap itself: 256 MB and one
    // byte gives 257.
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}
} // namespace

QString sheetRefusal(const QString &sheet, qint64 rows, qint64 cells)
{
    // Rows are tested first, so a sheet over both caps is reported by its row count.
    if (rows > MaxRows)
        return QStringLiteral("工作表“%1”有%2行数据（不算标题行），超过了导入的上限%3行，不能导入。请把数据分成几个文件分批导入。")
            .arg(sheet)
            .arg(rows)
            .arg(MaxRows);
    if (cells > MaxCells)
        return QStringLiteral("工作表“%1”的数据有%2个单元格，超过了导入的上限%3个（%4行×%5列），不能导入。"
                              "请删去不需要导入的行和列，或把数据分成几个文件分批导入。")
            .arg(sheet)
            .arg(cells)
            .arg(MaxCells)
            .arg(MaxRows)
            .arg(ImportColumns);
    return QString();
}

QString stringsRefusal(qint64 strings)
{
    if (strings <= MaxStrings)
        return QString();
    return QStringLiteral("文件中有%1个不同的文字，超过了导入的上限%2个，不能导入。请把数据分成几个文件分批导入。")
        .arg(strings)
        .arg(MaxStrings);
}

QString textRefusal(const QString &sheet, qint64 characters)
{
    if (characters <= MaxTextChars)
        return QString();
    const QString where = sheet.isEmpty() ? QStringLiteral("文件中") : QStringLiteral("工作表“%1”中").arg(sheet);
    return QStringLiteral("%1的文字共有%2个字符，超过了导入的上限%3个，不能导入。请把数据分成几个文件分批导入。")
        .arg(where)
        .arg(characters)
        .arg(MaxTextChars);
}

QString cellRefusal(qint64 characters)
{
    if (characters <= MaxCellChars)
        return QString();
    return QStringLiteral("文件中有一个单元格的文字有%1个字符，超过了电子表格程序允许的上限%2个，不能导入。"
                          "文件可能已损坏，或不是电子表格程序保存的文件。")
        .arg(characters)
        .arg(MaxCellChars);
}

QString pieceRefusal(qint64 bytes)
{
    if (bytes <= MaxPieceBytes)
        return QString();
    return QStringLiteral("文件中有一段连续的内容长达%1 KB，超过了导入的上限%2 KB，不能导入。"
                          "文件可能已损坏，或不是电子表格程序保存的文件。")
        .arg((bytes + 1023) / 1024)
        .arg(MaxPieceBytes / 1024);
}

QString partRefusal(qint64 packed, qint64 unpacked)
{
    // The absolute cap comes before the ratio, so it holds however well or badly the part is
    // packed.
    if (unpacked > MaxPartBytes)
        return QStringLiteral("文件解压后有%1 MB，超过了导入的上限%2 MB，不能导入。文件可能已损坏，或不是电子表格程序保存的文件。")
            .arg(megabytes(unpacked), megabytes(MaxPartBytes));
    // The max keeps a packed size of 0 from dividing by zero. Division drops the remainder: 20,000
    // bytes unpacking to 2,100,000 give 105 and are refused, while 2,019,999 give 100 and pass.
    if (unpacked > RatioFloorBytes && unpacked / std::max<qint64>(packed, 1) > MaxRatio)
        return QStringLiteral("文件解压后是原来的%1倍，超过了导入的上限%2倍，不能导入。文件可能已损坏，或不是电子表格程序保存的文件。")
            .arg(unpacked / std::max<qint64>(packed, 1))
            .arg(MaxRatio);
    return QString();
}

QString streamTooLargeText()
{
    return QStringLiteral("文件中的数据超过了导入的上限%1 MB，不能导入。请把数据分成几个文件分批导入。").arg(megabytes(MaxStreamBytes));
}

} // namespace WorkbookLimits

std::unique_ptr<Workbook> Workbook::open(const QString &fileName, QString *error)
{
    // The caller may pass no 'error'; the reason is then dropped and only the null result tells of
    // the failure.
    auto fail = [error](const QString &why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件无法打开：") + file.errorString());
    // A file shorter than 8 bytes just yields fewer, which then match neither signature or only
    // the four-byte one.
    const QByteArray head = file.read(8);
    file.close();

    static const QByteArray zipMagic("PK\x03\x04", 4);
    static const QByteArray oleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith(zipMagic))
        return XlsxWorkbook::open(fileName, error);
    if (head == oleMagic)
        return XlsProcessWorkbook::open(fileName, error);
    return fail(unsupportedText());
}

namespace WorkbookText {

QString numberText(double value)
{
    // Infinity and NaN must leave here, since converting them to qint64 below is undefined.
    if (!std::isfinite(value))
        return QString::number(value);
    // Codes and account numbers typed as numbers (1001, 6222021234567891)
    // come back as they were typed.
    constexpr double LargestExact = 9007199254740992.0; // 2^53
    // Going through qint64 also turns negative zero into "0".
    if (value == std::trunc(value) && std::fabs(value) <= LargestExact)
        return QString::number(qint64(value));
    // The shortest digits that read back as the same number, without an
    // exponent: at most 309 before the point or 324 after it.
    char buffer[400];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString columnLetters(int column)
{
    QString letters;
    // Letters count from 1 with no zero digit, hence the n - 1 in both places. Column 27 starts
    // with n = 28: 27 % 26 gives B, n becomes 1 and gives A, so "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString cellName(int column, int row)
{
    return columnLetters(column) + QString::number(row);
}

void finishSheet(WorkbookSheet &sheet, WorkbookRows &&rows)
{
    // This has to come first: it drops rows without cells and sorts the others by column, so below
    // every row has a last cell and that cell is its rightmost.
    rows.arrange();
    int width = 0;
    for (const WorkbookRow row : rows)
        width = std::max(width, row.cellAt(row.cellCount() - 1).column() + 1);

    qsizetype header = 0;
    // Rows holding only white space count as blank and are passed over too.
    while (header < rows.size() && rows.at(header).isBlank())
        ++header;

    sheet.columns.clear();
    sheet.rows = WorkbookRows();
    // With nothing but blank rows the sheet ends up with neither columns nor rows.
    if (header == rows.size())
        return;

    QSet<QString> used;
    QHash<QString, int> lastSuffix;
    const WorkbookRow names = rows.at(header);
    // The width is that of the widest row, so data to the right of the last title still gets a
    // column: an untitled fifth column becomes "F5".
    for (int column = 0; column < width; ++column) {
        const std::optional<WorkbookCell> c = names.cell(column);
        QString name = c ? c->text().trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(column + 1);
        // Titles A, A, A1 become A, A1, A11: the made-up A1 is already taken when the real one
        // arrives. The last suffix is remembered for each base, so a name repeated many times does
        // not count from 1 again.
        if (used.contains(name)) {
            const QString base = name;
            int &n = lastSuffix[base];
            do
                name = base + QString::number(++n);
            while (used.contains(name));
        }
        used.insert(name);
        sheet.columns.append(name);
    }
    // The title row goes together with the blank rows above it. 'names' is a view of these rows
    // and must not be used from here on.
    rows.removeFirst(header + 1);
    sheet.rows = std::move(rows);
}

} // namespace WorkbookText
