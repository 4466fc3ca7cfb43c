#pragma once

#include <iterator>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A worksheet as the import keeps it. A sheet at the readers' caps holds
// millions of cells, most of them a short number or text: each is kept in
// 16 bytes, its text (if it has one of its own) in one buffer of the
// sheet's texts, and what a reader asks of a cell is made when asked.

// Texts one after another in one buffer: a text costs its characters and
// four bytes.
class WorkbookTexts
{
public:
    // What the four bytes can reach; the readers' caps stay far below.
    static constexpr qsizetype MaxCharacters = qsizetype(0xFFFFFFFF);

    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    // The text at 'index', valid until a text is appended; empty when there
    // is no such text.
    QStringView view(qsizetype index) const;
    QString at(qsizetype index) const { return view(index).toString(); }
    // False, adding nothing, when the texts would hold more than
    // MaxCharacters.
    bool append(QStringView text);
    void reserve(qsizetype texts, qsizetype characters);
    void squeeze();
    void clear();

private:
    QString m_characters;
    QList<quint32> m_ends; // where each text ends in m_characters
};

class WorkbookRows;

// One cell of a worksheet, typed as the workbook stores it: a view of the
// sheet it was taken from, valid as long as that sheet is neither changed
// nor moved.
class WorkbookCell
{
public:
    enum class Kind : quint8 { Empty, Text, Number, Date };

    int column() const; // from 0
    Kind kind() const;
    // The cell as text: texts as written, numbers as WorkbookText::numberText
    // gives them (1001, not 1001.0), dates "yyyy-MM-dd" or
    // "yyyy-MM-dd HH:mm:ss".
    QString text() const;
    double number() const;      // numbers; 0 for the others
    QDateTime dateTime() const; // dates (UTC), the time 00:00:00 for a date alone; invalid for the others
    bool hasTime() const;       // dates
    bool isBlank() const;

private:
    friend class WorkbookRow;
    friend class WorkbookRows;
    WorkbookCell(const WorkbookRows *rows, qsizetype index)
        : m_rows(rows)
        , m_index(index)
    {
    }

    const WorkbookRows *m_rows;
    qsizetype m_index;
};

// A row of a worksheet: only its cells that hold something, by column. A
// view of its sheet, as a cell is.
class WorkbookRow
{
public:
    int number() const; // the row number the spreadsheet program shows
    qsizetype cellCount() const;
    // The cells in the order of their columns, from 0 to cellCount() - 1.
    WorkbookCell cellAt(qsizetype index) const;
    // The cell in 'column', or nothing when that cell is empty.
    std::optional<WorkbookCell> cell(int column) const;
    bool isBlank() const;

private:
    friend class WorkbookRows;
    WorkbookRow(const WorkbookRows *rows, qsizetype index)
        : m_rows(rows)
        , m_index(index)
    {
    }

    const WorkbookRows *m_rows;
    qsizetype m_index;
};

// The rows of a worksheet and their cells. The readers add the cells row by
// row as the file gives them; WorkbookText::finishSheet puts them in order.
class WorkbookRows
{
public:
    // A view's cell of 16 bytes holds its column in two.
    static constexpr int MaxColumns = 65536;

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    WorkbookRow at(qsizetype index) const;
    WorkbookRow operator[](qsizetype index) const { return at(index); }
    WorkbookRow first() const { return at(0); }
    WorkbookRow last() const { return at(size() - 1); }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = WorkbookRow;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = WorkbookRow;

        const_iterator() = default;
        WorkbookRow operator*() const { return m_rows->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator &other) const { return m_index != other.m_index; }

    private:
        friend class WorkbookRows;
        const_iterator(const WorkbookRows *rows, qsizetype index)
            : m_rows(rows)
            , m_index(index)
        {
        }
        const WorkbookRows *m_rows = nullptr;
        qsizetype m_index = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Building, for the readers. Room for what a counted part holds: rows,
    // cells, and the characters of their texts.
    void reserve(qsizetype rows, qsizetype cells, qsizetype characters = 0);
    // The shared texts the cells added by addSharedText() name; kept
    // shared, not copied.
    void setSharedTexts(const WorkbookTexts &texts) { m_shared = texts; }
    // The cells added next belong to the row numbered 'number'. A row
    // that gets none is not kept.
    void startRow(int number);
    // Each adds a cell to the row started last; false, adding nothing, when
    // no row was started, the column is outside 0 .. MaxColumns - 1 or the
    // sheet's texts are full.
    bool addText(int column, QStringView text);
    bool addSharedText(int column, qsizetype index);
    bool addNumber(int column, double value);
    bool addDate(int column, const QDateTime &moment, bool hasTime);

    // The rows in the order of their numbers, each row's cells in the order
    // of their columns, a cell given twice (only a damaged file does) once,
    // as given last; rows without cells dropped.
    void arrange();
    // Drops the first 'count' rows.
    void removeFirst(qsizetype count);
    // Drops every row, cell and text of the sheet's own; the shared texts
    // stay.
    void clear();

private:
    friend class WorkbookCell;
    friend class WorkbookRow;

    // NullText: an empty text its reader gave as null.
    enum Flag : quint8 { HasTime = 1, SharedText = 2, NullText = 4 };
    struct Cell
    {
        quint16 column;
        WorkbookCell::Kind kind;
        quint8 flags;
        quint32 text; // texts: the index in m_texts, or in m_shared
        double value; // numbers; dates as milliseconds since 1970 (UTC)
    };
    static_assert(sizeof(Cell) == 16);
    struct Row
    {
        int number;
        quint32 first; // in m_cells
        quint32 count;
    };

    bool mayAdd(int column) const;
    bool add(int column, WorkbookCell::Kind kind, quint8 flags, quint32 text, double value);
    const Cell &cell(qsizetype index) const { return m_cells.at(index); }
    const Row &row(qsizetype index) const { return m_rows.at(index); }
    QStringView textOf(const Cell &cell) const;

    QList<Cell> m_cells;
    QList<Row> m_rows;
    WorkbookTexts m_texts;
    WorkbookTexts m_shared;
};

// A worksheet read whole: its first row that holds anything names the
// columns (an unnamed column is called "F" and its number, a repeated name
// gets a number appended), every later row is a data row.
struct WorkbookSheet
{
    QString name;
    QStringList columns;
    WorkbookRows rows;

    // The column with this name (compared exactly), or -1.
    int columnIndex(const QString &name) const;
};
