#include "masterdata/xlsworkbook.h"

#include <QFile>
#include <QLoggingCategory>

#include <freexl.h>

#include "masterdata/xlssheetsizes.h"

Q_LOGGING_CATEGORY(lcXls, "vantrel.import.xls")

namespace {

// An encrypted .xlsx is a compound file too; its directory names the
// encrypted package in UTF-16.
bool isEncryptedPackage(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray name = [] {
        const QString text = QStringLiteral("EncryptedPackage");
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }();
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray chunk = carry + file.read(1 << 20);
        if (chunk.contains(name))
            return true;
        carry = chunk.right(name.size());
    }
    return false;
}

QDateTime parseFreexlDate(const char *text, bool *hasTime)
{
    const QString s = QString::fromLatin1(text);
    *hasTime = s.size() > 10;
    if (s.size() == 8) { // a time alone
        const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        *hasTime = true;
        return QDateTime(QDate(1899, 12, 30), t, Qt::UTC);
    }
    const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = *hasTime ? QTime::fromString(s.mid(11), QStringLiteral("HH:mm:ss")) : QTime(0, 0);
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

} // namespace

XlsWorkbook::~XlsWorkbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

std::unique_ptr<Workbook> XlsWorkbook::open(const QString &fileName, QString *error)
{
    auto fail = [error](const QString &why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    // FreeXL sets aside every cell of a sheet's declared range as it opens
    // the file; a range beyond the caps is refused before that.
    if (const auto declared = XlsSheetSizes::read(fileName)) {
        for (const XlsSheetSizes::Declared &d : *declared) {
            // The format holds at most 65536 rows and 256 columns; a larger
            // range is damage (FreeXL crashes on some), not a large sheet.
            if (d.rows > 65536 || d.columns > 256) {
                qCInfo(lcXls) << fileName << "declares" << d.rows << "rows and" << d.columns << "columns";
                return fail(damagedText());
            }
            const QString sheet = d.sheet.isEmpty() ? QString::number(d.index + 1) : d.sheet;
            if (const QString why = WorkbookLimits::sheetRefusal(sheet, d.rows, d.rows * d.columns); !why.isEmpty()) {
                qCInfo(lcXls) << fileName << "declares" << d.rows << "rows and" << d.columns << "columns in sheet" << sheet;
                return fail(why);
            }
        }
    }
    std::unique_ptr<XlsWorkbook> book(new XlsWorkbook);
    const int rc = freexl_open(QFile::encodeName(fileName).constData(), &book->m_handle);
    if (rc != FREEXL_OK) {
        qCInfo(lcXls) << "freexl_open" << fileName << rc;
        if (book->m_handle) {
            freexl_close(book->m_handle);
            book->m_handle = nullptr;
        }
        if (isEncryptedPackage(fileName))
            return fail(encryptedText());
        return fail(rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? unsupportedText() : damagedText());
    }
    unsigned int info = 0;
    if (freexl_get_info(book->m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(encryptedText());
    unsigned int count = 0;
    if (freexl_get_info(book->m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return fail(damagedText());
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book->m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            return fail(damagedText());
        book->m_sheets.append(QString::fromUtf8(name));
    }
    return book;
}

bool XlsWorkbook::readSheet(int index, WorkbookSheet &sheet, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (index < 0 || index >= m_sheets.size())
        return fail(damagedText());
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK)
        return fail(damagedText());
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK)
        return fail(damagedText());

    QList<WorkbookRow> rows;
    for (unsigned int r = 0; r < rowCount; ++r) {
        WorkbookRow row;
        row.number = int(r) + 1;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK)
                return fail(damagedText());
            WorkbookCell cell;
            cell.column = c;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = WorkbookCell::Kind::Number;
                cell.number = value.value.int_value;
                cell.text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = WorkbookCell::Kind::Number;
                cell.number = value.value.double_value;
                cell.text = WorkbookText::numberText(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = WorkbookCell::Kind::Text;
                cell.text = QString::fromUtf8(value.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.dateTime = parseFreexlDate(value.value.text_value, &cell.hasTime);
                if (!cell.dateTime.isValid()) {
                    cell.kind = WorkbookCell::Kind::Text;
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                }
                cell.kind = WorkbookCell::Kind::Date;
                cell.text = cell.dateTime.toString(cell.hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                : QStringLiteral("yyyy-MM-dd"));
                break;
            default:
                continue;
            }
            row.cells.append(std::move(cell));
        }
        if (!row.cells.isEmpty())
            rows.append(std::move(row));
    }
    sheet.name = m_sheets.at(index);
    WorkbookText::finishSheet(sheet, std::move(rows));
    return true;
}
