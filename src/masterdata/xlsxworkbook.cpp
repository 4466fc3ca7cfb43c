#include "masterdata/xlsxworkbook.h"

#include <cmath>

#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include "masterdata/xlsxsheetparts.h"

Q_LOGGING_CATEGORY(lcXlsx, "vantrel.import.xlsx")

namespace {


// Attributes are matched by local name: writers differ in prefixes.
QStringView attribute(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return attribute(xml.attributes(), name).toString();
}


// The text of a string item (<si> or <is>): its runs, without the phonetic
// guide runs. Leaves the reader on the item's end element.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return XlsxParts::decodeEscapes(text);
}


QString resolvePart(const QString &baseFolder, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(baseFolder + target);
}

} // namespace

namespace XlsxFormats {

bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; colours and locales are not dates.
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() && inner.count(inner.at(0)) == inner.size()
                && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's'))
                return true;
            if (end < 0)
                return false;
            i = end;
            ++bracket;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is
        } else {
            switch (c.toLower().unicode()) {
            case 'y': case 'm': case 'd': case 'h': case 's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

std::optional<QDateTime> fromSerial(double serial, bool date1904, bool *hasTime)
{
    // Up to 9999-12-31; spreadsheets have no dates before their epoch.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    const double whole = std::floor(serial);
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    qint64 days = qint64(whole);
    if (seconds >= 86400) {
        ++days;
        seconds = 0;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // before the 29 February 1900 the format counts in error
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    *hasTime = seconds != 0;
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

} // namespace XlsxFormats


XlsxWorkbook::XlsxWorkbook(const QString &fileName)
    : m_zip(fileName)
{
}

std::unique_ptr<Workbook> XlsxWorkbook::open(const QString &fileName, QString *error)
{
    std::unique_ptr<XlsxWorkbook> book(new XlsxWorkbook(fileName));
    QString why;
    if (!book->m_zip.isOpen())
        why = damagedText();
    else if (book->m_zip.contains(QStringLiteral("EncryptionInfo")))
        why = encryptedText();
    else if (!book->readWorkbookParts())
        why = book->m_sheets.isEmpty() && !book->m_zip.contains(QStringLiteral("xl/workbook.xml"))
                  && !book->m_zip.contains(QStringLiteral("[Content_Types].xml"))
                  ? unsupportedText()
                  : damagedText();
    if (!why.isEmpty()) {
        if (error)
            *error = book->m_refusal.isEmpty() ? why : book->m_refusal;
        return nullptr;
    }
    return book;
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const SheetEntry &s : m_sheets)
        names << s.name;
    return names;
}

bool XlsxWorkbook::mayUnpack(const QString &part) const
{
    // A missing part is left to the readers, which tell it apart.
    const std::optional<ZipArchive::MemberSize> size = m_zip.size(part);
    if (!size)
        return true;
    const QString why = WorkbookLimits::partRefusal(size->packed, size->unpacked);
    if (why.isEmpty())
        return true;
    qCInfo(lcXlsx) << part << "refused:" << size->packed << "bytes unpacking to" << size->unpacked;
    m_refusal = why;
    return false;
}

bool XlsxWorkbook::accept(const QString &part, const QString &why) const
{
    if (why.isEmpty())
        return true;
    qCInfo(lcXlsx) << part << "refused:" << why;
    m_refusal = why;
    return false;
}

bool XlsxWorkbook::parse(const QString &part, const std::function<void(QXmlStreamReader &)> &reader) const
{
    if (!mayUnpack(part))
        return false;
    // The parser holds each piece of the part whole; a part that could hold
    // one beyond the cap is measured first.
    if (!m_measured.contains(part)) {
        const std::optional<ZipArchive::MemberSize> size = m_zip.size(part);
        XlsxParts::SheetMeasure pieces;
        if (size && size->unpacked > WorkbookLimits::MaxPieceBytes && !measure(part, pieces))
            return false;
    }
    // The declared size is checked; what actually unpacks is bounded as well.
    std::unique_ptr<QIODevice> device = m_zip.openMember(part, WorkbookLimits::MaxPartBytes);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    // Spreadsheet programs declare no entities; a declared one would turn
    // each reference of a few bytes into its whole text, past every count
    // made of the part.
    xml.setEntityExpansionLimit(0);
    reader(xml);
    if (xml.hasError()) {
        qCInfo(lcXlsx) << part << xml.errorString() << xml.lineNumber();
        return false;
    }
    return true;
}

bool XlsxWorkbook::readWorkbookParts()
{
    // The package relationships name the workbook part; the usual place
    // stands when they are missing.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    parse(QStringLiteral("_rels/.rels"), [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")
                && attribute(xml, QLatin1StringView("Type")).endsWith(QLatin1String("/officeDocument")))
                workbookPart = resolvePart(QString(), attribute(xml, QLatin1StringView("Target")));
        }
    });
    const QString folder = workbookPart.contains(u'/') ? workbookPart.left(workbookPart.lastIndexOf(u'/') + 1) : QString();
    const QString relsPart = folder + QStringLiteral("_rels/") + workbookPart.mid(folder.size()) + QStringLiteral(".rels");

    QHash<QString, QString> targets;
    const bool relsOk = parse(relsPart, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
                continue;
            if (attribute(xml, QLatin1StringView("TargetMode")) == QLatin1String("External"))
                continue;
            const QString type = attribute(xml, QLatin1StringView("Type"));
            const QString target = resolvePart(folder, attribute(xml, QLatin1StringView("Target")));
            targets.insert(attribute(xml, QLatin1StringView("Id")), target);
            if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStringsPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
        }
    });
    if (!relsOk)
        return false;

    const bool bookOk = parse(workbookPart, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = attribute(xml, QLatin1StringView("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                const QString part = targets.value(attribute(xml, QLatin1StringView("id")));
                // Chart sheets and dialog sheets have no cells to import.
                if (!part.isEmpty())
                    m_sheets.append({attribute(xml, QLatin1StringView("name")), part});
            }
        }
    });
    return bookOk && !m_sheets.isEmpty();
}

bool XlsxWorkbook::loadSharedParts()
{
    if (m_sharedLoaded)
        return true;
    if (!m_sharedStringsPart.isEmpty() && m_zip.contains(m_sharedStringsPart)) {
        // Counted first, as the sheets are: a table of millions of tiny
        // strings, or of a few long ones, would cost far more held than
        // packed.
        XlsxParts::SheetMeasure strings("si");
        if (!measure(m_sharedStringsPart, strings)
            || !accept(m_sharedStringsPart, WorkbookLimits::stringsRefusal(strings.cells()))
            || !accept(m_sharedStringsPart, WorkbookLimits::textRefusal(QString(), strings.textCharacters())))
            return false;
        m_sharedStrings.reserve(strings.cells(), strings.textCharacters());
        // The quick scanner first, as for the sheets.
        XlsxParts::SheetScanner scanner(m_sharedStrings);
        const std::optional<bool> quick = scan(m_sharedStringsPart, scanner);
        if (quick && !*quick)
            return false;
        if (!quick)
            m_sharedStrings.clear();
        bool full = false;
        const bool ok = quick || parse(m_sharedStringsPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd() && !full) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                    full = !m_sharedStrings.append(readRichText(xml));
            }
        });
        if (!ok || full)
            return false;
        m_sharedStrings.squeeze();
    }
    if (!m_stylesPart.isEmpty() && m_zip.contains(m_stylesPart)) {
        QHash<int, QString> formats;
        const bool ok = parse(m_stylesPart, [&](QXmlStreamReader &xml) {
            bool inCellFormats = false;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                    inCellFormats = false;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("numFmt")) {
                    formats.insert(attribute(xml, QLatin1StringView("numFmtId")).toInt(),
                                   attribute(xml, QLatin1StringView("formatCode")));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellFormats = true;
                } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                    const int id = attribute(xml, QLatin1StringView("numFmtId")).toInt();
                    m_dateStyles.append(XlsxFormats::isDateFormat(id, formats.value(id)));
                }
            }
        });
        if (!ok)
            return false;
    }
    m_sharedLoaded = true;
    return true;
}

bool XlsxWorkbook::readSheet(int index, WorkbookSheet &sheet, QString *error)
{
    m_refusal.clear();
    auto fail = [&](const QString &why) {
        if (error)
            *error = why.isEmpty() ? damagedText() : why;
        return false;
    };
    if (index < 0 || index >= m_sheets.size())
        return fail(QString());
    const SheetEntry &entry = m_sheets.at(index);

    // What the sheet holds is counted before a row is built, or the shared
    // strings loaded: a sheet beyond the caps costs no more than this pass.
    XlsxParts::SheetMeasure counted;
    if (!measure(entry.part, counted)
        || !accept(entry.part, WorkbookLimits::sheetRefusal(entry.name, counted.dataRows(), counted.dataCells()))
        || !accept(entry.part, WorkbookLimits::textRefusal(entry.name, counted.textCharacters())))
        return fail(m_refusal);

    if (!loadSharedParts())
        return fail(m_refusal);
    WorkbookRows rows;
    rows.reserve(counted.rows(), counted.cells(), counted.textCharacters());
    if (!readSheetPart(entry.part, rows))
        return fail(m_refusal);
    sheet.name = entry.name;
    WorkbookText::finishSheet(sheet, std::move(rows));
    return true;
}

bool XlsxWorkbook::measure(const QString &part, XlsxParts::SheetMeasure &measure) const
{
    if (!mayUnpack(part))
        return false;
    // Past the declared size it is checked against, minizip stops on its
    // own; the count stops it here whatever the archive claims.
    qint64 unpacked = 0;
    const bool read = m_zip.read(part, [&](const char *bytes, int size) {
        unpacked += size;
        if (unpacked > WorkbookLimits::MaxPartBytes)
            return false;
        measure.feed(bytes, size);
        return true;
    });
    if (!read)
        return false;
    // Its entities would read as more than was counted; spreadsheet
    // programs write none.
    if (measure.hasDocumentType()) {
        qCInfo(lcXlsx) << part << "refused: it declares a document type";
        return false;
    }
    if (!accept(part, WorkbookLimits::pieceRefusal(measure.longestPiece()))
        || !accept(part, WorkbookLimits::cellRefusal(measure.longestItem())))
        return false;
    m_measured.insert(part);
    return true;
}

std::optional<bool> XlsxWorkbook::scan(const QString &part, XlsxParts::SheetScanner &scanner) const
{
    // The part unpacked within the cap when it was measured; the count
    // holds it here as well.
    qint64 unpacked = 0;
    bool decided = false;
    const bool read = m_zip.read(part, [&](const char *bytes, int size) {
        unpacked += size;
        if (unpacked > WorkbookLimits::MaxPartBytes)
            return false;
        decided = !scanner.feed(bytes, size);
        return !decided;
    });
    // An archive that fails now did not when it was measured; what was
    // read of it is not taken.
    if (!read && !decided)
        return false;
    return scanner.finish();
}

bool XlsxWorkbook::readSheetPart(const QString &part, WorkbookRows &rows) const
{
    rows.setSharedTexts(m_sharedStrings);
    // Most sheets are read by the quick scanner; what it does not take on
    // (other encodings, comments, prefixed elements, anything not well
    // formed) goes through the stream reader.
    {
        XlsxParts::SheetBuilder builder(m_dateStyles, m_date1904, rows);
        XlsxParts::SheetScanner scanner(builder);
        if (const std::optional<bool> result = scan(part, scanner))
            return *result;
        rows.clear();
    }

    XlsxParts::SheetBuilder builder(m_dateStyles, m_date1904, rows);
    bool damaged = false;
    const bool ok = parse(part, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd() && !damaged) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
                builder.rowEnds();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("row")) {
                if (!builder.rowStarts(attribute(xml.attributes(), QLatin1StringView("r"))))
                    damaged = true;
                continue;
            }
            if (xml.name() != QLatin1String("c") || !builder.inRow())
                continue;

            const QXmlStreamAttributes attributes = xml.attributes();
            QString value;
            bool hasValue = false;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                const auto t = xml.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        value = readRichText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (t == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            if (!builder.cell(attribute(attributes, QLatin1StringView("r")), attribute(attributes, QLatin1StringView("t")),
                              attribute(attributes, QLatin1StringView("s")), value, hasValue))
                damaged = true;
        }
    });
    return ok && !damaged;
}
