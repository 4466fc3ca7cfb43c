#include "masterdata/xlsxworkbook.h"

#include <cmath>

#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcXlsx, "vantrel.import.xlsx")

namespace {

// Beyond this an inflating part is taken for a damaged or hostile file.
constexpr qint64 MaxPartBytes = qint64(1) << 30;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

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

// "_x000D_" and the like stand for characters XML cannot carry.
QString decodeEscapes(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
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
    return decodeEscapes(text);
}

// Column (from 0) and row (from 1) of a reference such as "AB12"; the row
// is 0 when the reference has none.
bool parseReference(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (column > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    --column;
    row = 0;
    if (i == ref.size())
        return true;
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    return ok && row >= 1 && row <= MaxRows;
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
            *error = why;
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

bool XlsxWorkbook::parse(const QString &part, const std::function<void(QXmlStreamReader &)> &reader) const
{
    std::unique_ptr<QIODevice> device = m_zip.openMember(part, MaxPartBytes);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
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
        const bool ok = parse(m_sharedStringsPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                    m_sharedStrings.append(readRichText(xml));
            }
        });
        if (!ok)
            return false;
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
    QList<WorkbookRow> rows;
    if (index < 0 || index >= m_sheets.size() || !loadSharedParts() || !readSheetPart(m_sheets.at(index).part, rows)) {
        if (error)
            *error = damagedText();
        return false;
    }
    sheet.name = m_sheets.at(index).name;
    WorkbookText::finishSheet(sheet, std::move(rows));
    return true;
}

bool XlsxWorkbook::readSheetPart(const QString &part, QList<WorkbookRow> &rows) const
{
    bool damaged = false;
    const bool ok = parse(part, [&](QXmlStreamReader &xml) {
        WorkbookRow row;
        int rowNumber = 0;
        int nextColumn = 0;
        auto flush = [&] {
            if (!row.cells.isEmpty())
                rows.append(std::move(row));
            row = WorkbookRow();
        };
        while (!xml.atEnd() && !damaged) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
                flush();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("row")) {
                flush();
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView r = attribute(attributes, QLatin1StringView("r"));
                rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
                if (rowNumber < 1 || rowNumber > MaxRows) {
                    damaged = true;
                    break;
                }
                row.number = rowNumber;
                nextColumn = 0;
                continue;
            }
            if (xml.name() != QLatin1String("c") || rowNumber == 0)
                continue;

            int column = nextColumn;
            int refRow = 0;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView ref = attribute(attributes, QLatin1StringView("r"));
            if (!ref.isEmpty() && !parseReference(ref, column, refRow)) {
                damaged = true;
                break;
            }
            if (column >= MaxColumns) {
                damaged = true;
                break;
            }
            nextColumn = column + 1;
            const QString type = attribute(attributes, QLatin1StringView("t")).toString();
            const int style = attribute(attributes, QLatin1StringView("s")).toInt();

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
            if (!hasValue)
                continue;

            WorkbookCell cell;
            cell.column = column;
            if (type == QLatin1String("s")) {
                bool isIndex = false;
                const int i = value.trimmed().toInt(&isIndex);
                if (!isIndex || i < 0 || i >= m_sharedStrings.size()) {
                    damaged = true;
                    break;
                }
                cell.kind = WorkbookCell::Kind::Text;
                cell.text = m_sharedStrings.at(i);
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("e")) {
                cell.kind = WorkbookCell::Kind::Text;
                cell.text = value;
            } else if (type == QLatin1String("str")) {
                cell.kind = WorkbookCell::Kind::Text;
                cell.text = decodeEscapes(value);
            } else if (type == QLatin1String("b")) {
                cell.kind = WorkbookCell::Kind::Text;
                cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("d")) {
                QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                if (!moment.isValid())
                    moment = QDateTime(QDate::fromString(value.trimmed(), Qt::ISODate), QTime(0, 0));
                if (moment.isValid()) {
                    cell.kind = WorkbookCell::Kind::Date;
                    cell.dateTime = QDateTime(moment.date(), moment.time(), Qt::UTC);
                    cell.hasTime = moment.time() != QTime(0, 0);
                } else {
                    cell.kind = WorkbookCell::Kind::Text;
                    cell.text = value;
                }
            } else {
                bool isNumber = false;
                const double number = value.trimmed().toDouble(&isNumber);
                if (!isNumber) {
                    if (value.trimmed().isEmpty())
                        continue;
                    damaged = true;
                    break;
                }
                std::optional<QDateTime> moment;
                if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
                    moment = XlsxFormats::fromSerial(number, m_date1904, &cell.hasTime);
                if (moment) {
                    cell.kind = WorkbookCell::Kind::Date;
                    cell.dateTime = *moment;
                } else {
                    cell.kind = WorkbookCell::Kind::Number;
                    cell.number = number;
                    cell.text = WorkbookText::numberText(number);
                }
            }
            if (cell.kind == WorkbookCell::Kind::Date)
                cell.text = cell.dateTime.toString(cell.hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                : QStringLiteral("yyyy-MM-dd"));
            row.cells.append(std::move(cell));
        }
        flush();
    });
    return ok && !damaged;
}
