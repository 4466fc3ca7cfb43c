#include "masterdata/xlsworkbook.h"

#include <QFile>
#include <QLoggingCategory>

#include <freexl.h>

#include "masterdata/xlsxworkbook.h"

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

// Adds the value FreeXL gives as a cell of the row started last; false
// when the cell holds none.
bool addValue(WorkbookRows &rows, int column, const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return rows.addNumber(column, value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return rows.addNumber(column, value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return rows.addText(column, QString::fromUtf8(value.value.text_value));
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        bool hasTime = false;
        const QDateTime moment = parseFreexlDate(value.value.text_value, &hasTime);
        if (moment.isValid())
            return rows.addDate(column, moment, hasTime);
        return rows.addText(column, QString::fromUtf8(value.value.text_value));
    }
    default:
        return false;
    }
}

// A value of the records; dates by the cell format, as FreeXL tells them.
bool addValue(WorkbookRows &rows, int column, const XlsRecords::Value &value, const XlsRecords::Book &book)
{
    using Kind = XlsRecords::Value::Kind;
    switch (value.kind) {
    case Kind::Number: {
        bool hasTime = false;
        const bool date = value.xf < book.dateFormats.size() && book.dateFormats.at(value.xf);
        if (const std::optional<QDateTime> moment =
                date ? XlsxFormats::fromSerial(value.number, book.date1904, &hasTime) : std::nullopt)
            return rows.addDate(column, *moment, hasTime);
        return rows.addNumber(column, value.number);
    }
    case Kind::Boolean:
        return rows.addText(column, value.number != 0 ? u"TRUE" : u"FALSE");
    case Kind::Text:
    case Kind::Error:
        return rows.addText(column, value.text);
    case Kind::Empty:
    case Kind::Unreadable:
        break;
    }
    return false;
}

} // namespace

XlsWorkbook::~XlsWorkbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

std::unique_ptr<XlsWorkbook> XlsWorkbook::open(const QString &fileName, QString *error)
{
    auto fail = [error](const QString &why) -> std::unique_ptr<XlsWorkbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    // FreeXL sets aside every cell of a sheet's declared range as it opens
    // the file, and follows the file's chains wherever they lead; a range
    // beyond the caps and a chain in a circle are refused before that.
    XlsRecords::Book records = XlsRecords::read(fileName);
    if (records.status == XlsRecords::Book::Status::Damaged) {
        qCInfo(lcXls) << fileName << "has a chain that loops or runs beyond the file";
        return fail(damagedText());
    }
    for (const XlsRecords::Sheet &d : std::as_const(records.sheets)) {
        // The format holds at most 65536 rows and 256 columns; a larger
        // range is damage (FreeXL crashes on some), not a large sheet.
        if (d.rows > 65536 || d.columns > 256) {
            qCInfo(lcXls) << fileName << "declares" << d.rows << "rows and" << d.columns << "columns";
            return fail(damagedText());
        }
        const QString sheet = d.name.isEmpty() ? QString::number(d.index + 1) : d.name;
        const qint64 dataRows = std::max<qint64>(0, d.rows - 1);
        const qint64 cells = std::max(dataRows * d.columns, qint64(d.values.size()));
        if (const QString why = WorkbookLimits::sheetRefusal(sheet, dataRows, cells); !why.isEmpty()) {
            qCInfo(lcXls) << fileName << "declares" << d.rows << "rows and" << d.columns << "columns in sheet" << sheet;
            return fail(why);
        }
    }
    std::unique_ptr<XlsWorkbook> book(new XlsWorkbook);
    book->m_records = std::move(records);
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

const XlsRecords::Sheet *XlsWorkbook::records(int index) const
{
    // By name, which BIFF8 records give; the older format's names are in a
    // code page only FreeXL reads, so there the order decides.
    for (const XlsRecords::Sheet &s : m_records.sheets)
        if (!s.name.isEmpty() && s.name == m_sheets.at(index))
            return &s;
    for (const XlsRecords::Sheet &s : m_records.sheets)
        if (s.name.isEmpty() && s.index == index)
            return &s;
    return nullptr;
}

bool XlsWorkbook::readSheet(int index, WorkbookSheet &sheet, QString *error)
{
    WorkbookRows rows;
    if (!readRows(index, rows, error))
        return false;
    sheet.name = m_sheets.at(index);
    WorkbookText::finishSheet(sheet, std::move(rows));
    return true;
}

bool XlsWorkbook::readRows(int index, WorkbookRows &rows, QString *error,
                           const std::function<void(const WorkbookRows &)> &flush)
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
    const XlsRecords::Sheet *recorded = records(index);
    const QString &name = m_sheets.at(index);

    qint64 characters = 0;
    for (unsigned int r = 0; r < rowCount; ++r) {
        if (flush && r > 0 && r % FlushRows == 0) {
            flush(rows);
            rows.clear();
        }
        rows.startRow(int(r) + 1);
        for (unsigned short c = 0; c < columnCount; ++c) {
            // Formula results, booleans and errors as the records hold them;
            // FreeXL leaves the first out and gives the others as numbers.
            bool added = false;
            const auto value = recorded ? recorded->values.constFind(XlsRecords::key(int(r), c)) : QHash<quint32, XlsRecords::Value>::const_iterator();
            if (recorded && value != recorded->values.cend()) {
                if (value->kind == XlsRecords::Value::Kind::Unreadable) {
                    qCInfo(lcXls) << "sheet" << index << "cell" << r << c << "holds no value that can be read";
                    return fail(unreadableCellText(name, WorkbookText::cellName(c, int(r) + 1)));
                }
                added = addValue(rows, c, *value, m_records);
            } else {
                FreeXL_CellValue freexl;
                if (freexl_get_cell_value(m_handle, r, c, &freexl) != FREEXL_OK)
                    return fail(damagedText());
                added = addValue(rows, c, freexl);
            }
            if (!added)
                continue;
            // What the sheet keeps is bounded as the .xlsx reader bounds it:
            // by the characters of its cells as text.
            const WorkbookRow row = rows.last();
            const qsizetype length = row.cellAt(row.cellCount() - 1).text().size();
            characters += length;
            QString why = WorkbookLimits::cellRefusal(length);
            if (why.isEmpty())
                why = WorkbookLimits::textRefusal(name, characters);
            if (!why.isEmpty())
                return fail(why);
        }
    }
    if (flush) {
        flush(rows);
        rows.clear();
    }
    return true;
}

