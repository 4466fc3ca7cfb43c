/*
 * Runs a helper process over an .xls file, keeps the stream it puts out in a temporary file, and
 * reads sheets back from there. serve() is the writing end: a header, a sheet count, then each
 * sheet's name, rows, end mark and error. open() waits for the helper and hands the file to
 * fromStream(), which walks it once to check it and note where each sheet starts. The member
 * readSheet() later seeks to that offset and parses the same bytes again, keeping the rows. The
 * free readSheet() does both passes, so its reads must match the writes field for field.
 */
#include "masterdata/xlsprocessworkbook.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include "masterdata/xlsworkbook.h"

namespace {

constexpr quint32 StreamMagic = 0x56584c53; // "VXLS"
// Goes up whenever serve() or writeRows() changes the layout: fromStream() takes no other number,
// so a helper and a program that differ refuse each other instead of misreading fields.
constexpr qint32 StreamVersion = 2;
// A sound .xls of the format's largest size is read in seconds; a helper
// still busy after this is caught in a damaged file.
constexpr int HelperTimeoutMs = 120 * 1000;
const QString HelperName = QStringLiteral("vantrel-xlsread");

// Rows as the helper reads them: each row's number and its cells, each
// cell its column, its kind, then its text, its number, or its moment (in
// milliseconds since 1970, UTC) and whether it has a time.
void writeRows(QDataStream &out, const WorkbookRows &rows)
{
    // No row count goes in front, since this runs once for each part of a sheet and the total is
    // not known yet.
    for (const WorkbookRow row : rows) {
        out << qint32(row.number()) << qint32(row.cellCount());
        for (qsizetype c = 0; c < row.cellCount(); ++c) {
            const WorkbookCell cell = row.cellAt(c);
            out << qint32(cell.column()) << quint8(cell.kind());
            switch (cell.kind()) {
            case WorkbookCell::Kind::Text:
                out << cell.text();
                break;
            case WorkbookCell::Kind::Number:
                out << cell.number();
                break;
            case WorkbookCell::Kind::Date:
                out << cell.dateTime().toMSecsSinceEpoch() << cell.hasTime();
                break;
            case WorkbookCell::Kind::Empty:
                break;
            }
        }
    }
}

// Stands where a row number would. Rows count from 1, so it cannot be mistaken for one.
constexpr qint32 RowsEnd = -1;

// A sheet of the stream: its name, why it cannot be read ('error', empty
// when it can), and its rows, added to 'rows' when given, else only
// counted. The helper keeps to the caps and to the format's 256 columns,
// and gives each row's cells in order; a stream that does not is damaged.
bool readSheet(QDataStream &in, QString &name, QString &error, XlsProcessWorkbook::Counts &counts,
               WorkbookRows *rows = nullptr)
{
    counts = {};
    in >> name;
    while (true) {
        qint32 number = 0;
        in >> number;
        if (in.status() != QDataStream::Ok)
            return false;
        if (number == RowsEnd)
            break;
        qint32 cellCount = 0;
        in >> cellCount;
        ++counts.rows;
        // Added up before the check below, so the row that crosses a cap is itself refused. With
        // MaxRows + 1 rows counted the sheet still passes; one more fails it.
        counts.cells += cellCount;
        // The caps count the data rows and their cells; the title row comes
        // besides.
        if (in.status() != QDataStream::Ok || number < 1 || counts.rows > WorkbookLimits::MaxRows + 1 || cellCount < 1
            || cellCount > 256 || counts.cells > WorkbookLimits::MaxCells + 256)
            return false;
        if (rows)
            rows->startRow(number);
        // One below the first column, so column 0 passes and a negative one does not. Columns 0,
        // 3, 3 fail at the third cell: each must be greater than the last.
        qint32 previous = -1;
        for (qint32 c = 0; c < cellCount; ++c) {
            qint32 column = 0;
            quint8 kind = 0;
            in >> column >> kind;
            if (column <= previous || column >= 256)
                return false;
            previous = column;
            // Stays false for an empty or unknown kind, so a cell of either makes the stream
            // damaged.
            bool added = false;
            switch (WorkbookCell::Kind(kind)) {
            case WorkbookCell::Kind::Text: {
                QString text;
                in >> text;
                counts.characters += text.size();
                // The caps are tested before addText(), so a text beyond them never reaches
                // 'rows'. The count runs over the whole sheet, not the row.
                added = text.size() <= WorkbookLimits::MaxCellChars && counts.characters <= WorkbookLimits::MaxTextChars
                    && (!rows || rows->addText(column, text));
                break;
            }
            case WorkbookCell::Kind::Number: {
                double number = 0;
                in >> number;
                added = !rows || rows->addNumber(column, number);
                break;
            }
            case WorkbookCell::Kind::Date: {
                qint64 msecs = 0;
                bool hasTime = false;
                in >> msecs >> hasTime;
                const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
                added = moment.isValid() && (!rows || rows->addDate(column, moment, hasTime));
                break;
            }
            case WorkbookCell::Kind::Empty:
                break;
            }
            if (in.status() != QDataStream::Ok || !added)
                return false;
        }
    }
    in >> error;
    return in.status() == QDataStream::Ok;
}

} // namespace

void XlsProcessWorkbook::serve(const QString &fileName, QIODevice *out)
{
    QDataStream stream(out);
    QString error;
    std::unique_ptr<XlsWorkbook> book = XlsWorkbook::open(fileName, &error);
    // A file that cannot be opened is still a proper stream, so its reason reaches the operator.
    // Were the reason empty, fromStream() would go on to the sheet count, find the stream at its
    // end and report damage.
    stream << StreamMagic << StreamVersion << (book ? QString() : error);
    if (!book)
        return;
    const QStringList names = book->sheetNames();
    stream << qint32(names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The rows go out as they are read; the sheet's last word says
        // whether it was read whole.
        stream << names.at(i);
        WorkbookRows rows;
        QString sheetError;
        const bool read = book->readRows(i, rows, &sheetError, [&](const WorkbookRows &part) { writeRows(stream, part); });
        if (read)
            sheetError.clear();
        else if (sheetError.isEmpty())
            sheetError = damagedText();
        // Written even after a failed read, when some rows may already be out: without the mark
        // the reader could not find the next sheet.
        stream << RowsEnd << sheetError;
    }
}

std::unique_ptr<Workbook> XlsProcessWorkbook::fromStream(const QByteArray &data, QString *error)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return fromStream(std::move(buffer), error);
}

std::unique_ptr<Workbook> XlsProcessWorkbook::fromStream(std::unique_ptr<QIODevice> stream, QString *error)
{
    auto fail = [error](const QString &why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    QDataStream in(stream.get());
    quint32 magic = 0;
    qint32 version = 0;
    QString openError;
    in >> magic >> version >> openError;
    if (in.status() != QDataStream::Ok || magic != StreamMagic || version != StreamVersion)
        return fail(damagedText());
    if (!openError.isEmpty())
        return fail(openError);
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return fail(damagedText());
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<XlsProcessWorkbook> book(new XlsProcessWorkbook);
    for (qint32 i = 0; i < count; ++i) {
        // Each sheet is checked and counted now, and read when it is shown.
        Entry entry;
        // QDataStream takes no more from the device than it decodes, so the position here is
        // exactly where this sheet's name begins.
        entry.offset = stream->pos();
        // False means the bytes make no sense, and then the start of the next sheet is unknown
        // too, so the whole workbook is refused. A sheet with an error of its own passes, and is
        // refused only when read.
        if (!::readSheet(in, entry.name, entry.error, entry.counts))
            return fail(damagedText());
        book->m_sheets.append(std::move(entry));
    }
    // The book owns the stream from here on. A temporary file is therefore deleted with the book,
    // or on an earlier failed return.
    book->m_stream = std::move(stream);
    return book;
}

QString XlsProcessWorkbook::helperProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + HelperName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Not checked for existence; a missing program shows up in open() as a failed start.
    return QStringLiteral(VANTREL_BUILD_PROGRAM_DIR "/") + HelperName;
}

std::unique_ptr<Workbook> XlsProcessWorkbook::open(const QString &fileName, QString *error)
{
    auto fail = [error](const QString &why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    // The stream goes to a file, so a large one costs disk, not memory; a
    // stream beyond the cap ends the helper.
    auto stream = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vantrel-xls-XXXXXX"));
    if (!stream->open()) {
        qCWarning(lcXls) << "cannot create" << stream->fileName() << stream->errorString();
        return fail(QStringLiteral("无法建立临时文件：") + stream->errorString());
    }
    QProcess helper;
    // Messages are dropped, so that only standard output, the stream itself, has to be looked
    // after.
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.setStandardOutputFile(stream->fileName());
    helper.start(helperProgram(), {fileName}, QIODevice::ReadOnly);
    if (!helper.waitForStarted()) {
        qCWarning(lcXls) << "cannot start" << helper.program() << helper.errorString();
        return fail(QStringLiteral("无法启动读取.xls文件的辅助程序%1：%2").arg(HelperName, helper.errorString()));
    }
    const QDeadlineTimer deadline(HelperTimeoutMs);
    const auto streamSize = [&] { return QFileInfo(stream->fileName()).size(); };
    // Wakes about every 100 ms to look at the size and the clock, so either limit may be passed by
    // roughly that much before the helper is stopped.
    while (helper.state() != QProcess::NotRunning && !helper.waitForFinished(100)) {
        if (streamSize() > WorkbookLimits::MaxStreamBytes) {
            qCWarning(lcXls) << "reading" << fileName << "sent more than" << WorkbookLimits::MaxStreamBytes << "bytes; stopped";
            helper.kill();
            helper.waitForFinished();
            return fail(WorkbookLimits::streamTooLargeText());
        }
        if (deadline.hasExpired()) {
            qCWarning(lcXls) << "reading" << fileName << "did not finish; stopped";
            helper.kill();
            helper.waitForFinished();
            return fail(damagedText());
        }
    }
    // A crash or a non-zero exit code refuses the file even if the sheets written so far are
    // whole.
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        qCWarning(lcXls) << "reading" << fileName << "ended the reader:" << helper.exitStatus()
                                << helper.exitCode();
        return fail(damagedText());
    }
    // The helper may write its last bytes and end between two looks at the size, so the finished
    // file is measured once more.
    if (streamSize() > WorkbookLimits::MaxStreamBytes)
        return fail(WorkbookLimits::streamTooLargeText());
    stream->seek(0);
    return fromStream(std::move(stream), error);
}

QStringList XlsProcessWorkbook::sheetNames() const
{
    QStringList names;
    for (const Entry &entry : m_sheets)
        names.append(entry.name);
    return names;
}

bool XlsProcessWorkbook::readSheet(int index, WorkbookSheet &sheet, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (index < 0 || index >= m_sheets.size())
        return fail(damagedText());
    const Entry &entry = m_sheets.at(index);
    // Told from the first pass, without parsing the rows sent before the sheet failed.
    if (!entry.error.isEmpty())
        return fail(entry.error);
    // A new QDataStream for each call: its status sticks after a failed read, and would make later
    // sheets fail as well.
    QDataStream in(m_stream.get());
    WorkbookRows rows;
    // The first pass has counted all three, so room is made once instead of growing with the rows.
    rows.reserve(entry.counts.rows, entry.counts.cells, entry.counts.characters);
    QString name;
    QString readError;
    Counts counts;
    // The seek has to come first, as the device stands wherever the last read left it. 'sheet' is
    // touched only after all three tests pass, so a failure leaves it as it was.
    if (!m_stream->seek(entry.offset) || !::readSheet(in, name, readError, counts, &rows) || !readError.isEmpty())
        return fail(damagedText());
    sheet.name = name;
    WorkbookText::finishSheet(sheet, std::move(rows));
    return true;
}
