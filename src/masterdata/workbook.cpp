#include "masterdata/workbook.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QHash>
#include <QSet>

#include "masterdata/xlsprocessworkbook.h"
#include "masterdata/xlsxworkbook.h"

const WorkbookCell *WorkbookRow::cell(int column) const
{
    auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                               [](const WorkbookCell &c, int col) { return c.column < col; });
    return it != cells.cend() && it->column == column ? &*it : nullptr;
}

bool WorkbookRow::isBlank() const
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const WorkbookCell &c) { return c.isBlank(); });
}

int WorkbookSheet::columnIndex(const QString &name) const
{
    return int(columns.indexOf(name));
}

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

namespace WorkbookLimits {

namespace {
QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}
} // namespace

QString sheetRefusal(const QString &sheet, qint64 rows, qint64 cells)
{
    if (rows > MaxRows)
        return QStringLiteral("工作表“%1”有%2行数据，超过了导入的上限%3行，不能导入。请把数据分成几个文件分批导入。")
            .arg(sheet)
            .arg(rows)
            .arg(MaxRows);
    if (cells > MaxCells)
        return QStringLiteral("工作表“%1”有%2个单元格，超过了导入的上限%3个（%4行×%5列），不能导入。"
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
    return QStringLiteral("文件中有%1个不同的文字，超过了导入的上限%2个，不能导入。请把数据分成几个文件分批导入。")
        .arg(strings)
        .arg(MaxCells);
}

QString partRefusal(qint64 packed, qint64 unpacked)
{
    if (unpacked > MaxPartBytes)
        return QStringLiteral("文件解压后有%1 MB，超过了导入的上限%2 MB，不能导入。文件可能已损坏，或不是电子表格程序保存的文件。")
            .arg(megabytes(unpacked), megabytes(MaxPartBytes));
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
    auto fail = [error](const QString &why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件无法打开：") + file.errorString());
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
    if (!std::isfinite(value))
        return QString::number(value);
    // Codes typed as numbers (1001, 6901234567890) come back as they were typed.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

void finishSheet(WorkbookSheet &sheet, QList<WorkbookRow> &&rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WorkbookRow &a, const WorkbookRow &b) { return a.number < b.number; });
    int width = 0;
    for (WorkbookRow &row : rows) {
        std::stable_sort(row.cells.begin(), row.cells.end(),
                         [](const WorkbookCell &a, const WorkbookCell &b) { return a.column < b.column; });
        // A damaged file may give one cell twice: the later one stands.
        QList<WorkbookCell> kept;
        kept.reserve(row.cells.size());
        for (WorkbookCell &c : row.cells) {
            if (c.kind == WorkbookCell::Kind::Empty)
                continue;
            if (!kept.isEmpty() && kept.last().column == c.column)
                kept.last() = std::move(c);
            else
                kept.append(std::move(c));
        }
        row.cells = std::move(kept);
        if (!row.cells.isEmpty())
            width = std::max(width, row.cells.last().column + 1);
    }

    qsizetype header = 0;
    while (header < rows.size() && rows.at(header).isBlank())
        ++header;

    sheet.columns.clear();
    sheet.rows.clear();
    if (header == rows.size())
        return;

    QSet<QString> used;
    QHash<QString, int> lastSuffix;
    const WorkbookRow &names = rows.at(header);
    for (int column = 0; column < width; ++column) {
        const WorkbookCell *c = names.cell(column);
        QString name = c ? c->text.trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(column + 1);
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
    for (qsizetype i = header + 1; i < rows.size(); ++i) {
        if (!rows.at(i).cells.isEmpty())
            sheet.rows.append(std::move(rows[i]));
    }
}

} // namespace WorkbookText
