#pragma once

#include <algorithm>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <QVector>

#include "masterdata/workbook.h"

// The cells of the worksheet parts of an .xlsx workbook: what its <row> and
// <c> elements mean, whichever parser reads them, and a quick scanner of
// the parts as they unpack beside XlsxWorkbook's stream reader.
namespace XlsxParts {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
// What the quick scanner takes at once: it holds about this much of a
// part, or twice when a piece of the part between two '>' is longer.
constexpr qsizetype ScanBytes = qsizetype(1) << 20;

// "_x000D_" and the like stand for characters XML cannot carry.
QString decodeEscapes(QString text);
// Column (from 0) and row (from 1) of a reference such as "AB12"; the row
// is 0 when the reference has none.
bool parseReference(QStringView ref, int &column, int &row);

// Builds the rows of a worksheet from its <row> and <c> elements, whichever
// parser reads them.
class SheetBuilder
{
public:
    // The cells go to 'rows', whose shared texts are the workbook's.
    SheetBuilder(const QVector<bool> &dateStyles, bool date1904, WorkbookRows &rows)
        : m_dateStyles(dateStyles)
        , m_date1904(date1904)
        , m_rows(rows)
    {
    }

    bool rowStarts(QStringView r)
    {
        m_rowNumber = r.isEmpty() ? m_rowNumber + 1 : r.toInt();
        if (m_rowNumber < 1 || m_rowNumber > MaxRows)
            return false;
        m_rows.startRow(m_rowNumber);
        m_nextColumn = 0;
        return true;
    }
    // Cells between a row's end and the next row's start belong to no row
    // the file numbers; they are kept under row 0.
    void rowEnds() { m_rows.startRow(0); }
    // Cells count only inside a row.
    bool inRow() const { return m_rowNumber != 0; }

    // One <c> element; false when it is damaged.
    bool cell(QStringView ref, QStringView type, QStringView style, const QString &value, bool hasValue);

private:
    const QVector<bool> &m_dateStyles;
    const bool m_date1904;
    WorkbookRows &m_rows;
    int m_rowNumber = 0;
    int m_nextColumn = 0;
};

// Counts what a worksheet part holds without building anything: the rows
// with a cell of content and those cells (or the items of the shared
// strings part), the characters of their values, and the longest piece of
// the part a parser would hold at once; fed as the part unpacks. This is
// what reading the sheet would cost, known before it is read. A cell
// written as an empty element ("<c r="B2" s="1"/>", a formatted blank)
// holds nothing and is not counted; prefixes, comments, CDATA and a quoted
// '>' are told apart. On a part that is not well formed the counts mean
// little, and the parsers refuse it anyway.
class SheetMeasure
{
public:
    // 'item' is the element counted as a cell: "c" in a sheet, "si" (a
    // string, no rows) in the shared strings part.
    explicit SheetMeasure(QByteArrayView item = "c")
        : m_item(item)
    {
    }

    void feed(const char *data, qsizetype size);

    qint64 rows() const { return m_rows; }
    qint64 cells() const { return m_cells; }
    // The rows after the first, which names the columns, and their cells.
    qint64 dataRows() const { return std::max<qint64>(0, m_rows - 1); }
    qint64 dataCells() const { return m_cells - m_firstRowCells; }
    // Characters of the values (<v> and <t> elements) once read: an entity
    // or an escape such as "_x000D_" is one, a character beyond the basic
    // plane two, as a QString holds them.
    qint64 textCharacters() const { return m_text; }
    // Characters of the values of the item that has the most.
    qint64 longestItem() const { return m_longestItem; }
    // Bytes of the longest piece as written: a tag, a comment, a CDATA
    // section, or a run of text between two of them.
    qint64 longestPiece() const { return m_longestPiece; }
    // The part declares a document type, and so may declare entities.
    bool hasDocumentType() const { return m_documentType; }

private:
    enum class State : quint8 { Text, Open, Bang, Name, Tag, Quote, Comment, CData, Instruction };

    void nameEnds();
    void tagEnds();
    void countText(const char *p, const char *end);
    void addText(qint64 characters)
    {
        m_text += characters;
        m_itemText += characters;
        m_longestItem = std::max(m_longestItem, m_itemText);
    }

    QByteArrayView m_item;
    State m_state = State::Text;
    char m_quote = 0;
    char m_last = 0;         // the last character that was no blank, inside a tag
    char m_previous[2] = {}; // the two characters before, for "-->", "]]>" and "?>"
    char m_name[4] = {};     // the local name so far, when it is short enough to matter
    int m_nameLength = 0;
    bool m_endTag = false;
    bool m_cellTag = false;
    bool m_valueTag = false; // the tag being read starts a value
    bool m_inValue = false;
    bool m_entity = false;   // inside "&...;"
    bool m_documentType = false;
    quint8 m_escape = 0;     // how much of "_xHHHH_" was seen
    bool m_rowHasCell = false;
    qint64 m_rows = 0;
    qint64 m_cells = 0;
    qint64 m_firstRowCells = 0;
    qint64 m_text = 0;
    qint64 m_itemText = 0;
    qint64 m_longestItem = 0;
    qint64 m_piece = 0;
    qint64 m_longestPiece = 0;
};

// Reads a worksheet part in UTF-8 as it unpacks, several times quicker
// than QXmlStreamReader: the same <row> and <c> elements with the same
// meaning (or, given the texts, the <si> items of the shared strings part).
// It takes on the well-formed parts the usual writers produce and answers
// nothing for anything else (comments, CDATA, other encodings, prefixed
// elements, an entity in an attribute, anything not well formed), which the
// stream reader then decides. Only a megabyte or two of the part is held at
// a time.
class SheetScanner
{
public:
    explicit SheetScanner(SheetBuilder &builder)
        : m_builder(&builder)
    {
    }
    explicit SheetScanner(WorkbookTexts &sharedStrings)
        : m_strings(&sharedStrings)
    {
    }

    // The next bytes of the part; false once the outcome is decided and the
    // rest need not come.
    bool feed(const char *data, qsizetype size);
    // The outcome as the stream reader gives it, once the part has come
    // whole; nothing when not decided.
    std::optional<bool> finish();

private:
    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };
    struct Tag
    {
        QByteArrayView name;
        QVarLengthArray<Attribute, 8> attributes;
        bool end = false;
        bool empty = false; // <name/>

        // By local name, as the stream reader matches them; namespace
        // declarations are no attributes.
        QByteArrayView value(const char *localName) const
        {
            for (const Attribute &a : attributes) {
                const qsizetype colon = a.name.indexOf(':');
                if (a.name.sliced(colon + 1) == localName && !(colon >= 0 && a.name.first(colon) == "xmlns"))
                    return a.value;
            }
            return {};
        }
    };
    enum class Mode { Outside, Cell, Skip, Value, Rich, RichText, RichSkip };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool cleanBytes(const char *p, const char *end);
    bool declaration();
    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool name(QByteArrayView &out);
    bool tag(Tag &tag);
    bool text(QString *out, bool blankOnly);
    bool start(const Tag &tag, int depth);
    bool end(QByteArrayView name, int depth);
    enum class Outcome { Reading, Read, Damaged, Undecided };
    // Scans the bytes from 'begin' to 'end', which ends after a '>' (or
    // where the part does).
    Outcome scan(const char *begin, const char *end);
    // The elements open: their names one after another, and their lengths.
    QByteArrayView lastOpen() const { return QByteArrayView(m_openNames).last(m_openLengths.last()); }
    void pushOpen(QByteArrayView name)
    {
        m_openNames.append(name.data(), name.size());
        m_openLengths.append(name.size());
    }
    void popOpen()
    {
        m_openNames.chop(m_openLengths.last());
        m_openLengths.removeLast();
    }

    const char *m_p = nullptr;
    const char *m_end = nullptr;
    SheetBuilder *m_builder = nullptr;
    WorkbookTexts *m_strings = nullptr;
    QByteArray m_pending; // come and not yet scanned
    Outcome m_outcome = Outcome::Reading;
    bool m_started = false; // the part's beginning has been scanned
    bool m_rootSeen = false;
    QByteArray m_openNames;
    QVarLengthArray<qsizetype, 32> m_openLengths;
    QList<QByteArray> m_prefixes; // declared on the root
    Mode m_mode = Mode::Outside;
    int m_cellDepth = 0;
    int m_childDepth = 0;
    int m_innerDepth = 0;
    QString m_ref, m_type, m_style, m_value, m_rich;
    bool m_hasValue = false;
};

} // namespace XlsxParts
