#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QVector>

#include "common/ziparchive.h"
#include "masterdata/workbook.h"

class QXmlStreamReader;
namespace XlsxParts {
class SheetMeasure;
class SheetScanner;
}

// The Office Open XML workbook format (.xlsx): a zip of XML parts, each
// parsed as a stream (minizip and QXmlStreamReader).
class XlsxWorkbook final : public Workbook
{
public:
    static std::unique_ptr<Workbook> open(const QString &fileName, QString *error);

    QStringList sheetNames() const override;
    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override;

private:
    explicit XlsxWorkbook(const QString &fileName);

    struct SheetEntry
    {
        QString name;
        QString part;
    };

    bool readWorkbookParts();
    bool loadSharedParts();
    // False, with the reason in m_refusal, when the part's declared sizes
    // are beyond what a part may unpack to.
    bool mayUnpack(const QString &part) const;
    // False, with 'why' in m_refusal, when 'why' is a refusal.
    bool accept(const QString &part, const QString &why) const;
    bool parse(const QString &part, const std::function<void(QXmlStreamReader &)> &reader) const;
    // Counts a part's rows and cells (or strings) into 'measure' in a pass
    // over the archive. False when the part is damaged, or holds a piece or
    // a cell beyond the caps.
    bool measure(const QString &part, XlsxParts::SheetMeasure &measure) const;
    // The quick scanner's outcome on a part measured already: nothing when
    // it leaves the part to the stream reader.
    std::optional<bool> scan(const QString &part, XlsxParts::SheetScanner &scanner) const;
    // The rows of a sheet part.
    bool readSheetPart(const QString &part, WorkbookRows &rows) const;

    ZipArchive m_zip;
    // Why the last part was not read, when a limit refused it.
    mutable QString m_refusal;
    // Parts measured already: their pieces are within the cap.
    mutable QSet<QString> m_measured;
    QList<SheetEntry> m_sheets;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    bool m_date1904 = false;
    bool m_sharedLoaded = false;
    WorkbookTexts m_sharedStrings;
    QVector<bool> m_dateStyles; // by cell format index
};

namespace XlsxFormats {
// True when a number format shows a date or a time: the built-in date
// formats (also those of the East Asian editions) and any format whose code,
// outside quoted text and brackets, uses a date or time letter.
bool isDateFormat(int id, const QString &code);
// The moment of a serial day number of the 1900 or the 1904 date system.
std::optional<QDateTime> fromSerial(double serial, bool date1904, bool *hasTime);
} // namespace XlsxFormats
