#pragma once

#include <memory>
#include <vector>

#include <QMetaType>
#include <QSqlRecord>
#include <QVariant>

#include "common/money.h"
#include "data/textblocks.h"

class QSqlQuery;

// The rows of a result, read to the end and held compactly: each cell is
// eight bytes and a type tag, texts are kept apart in blocks (ASCII and
// Latin-1 one byte a character, others as UTF-8 or UTF-16, as they came),
// and a cell becomes a QVariant only when someone asks for it. A list of a
// year's lines then costs about what its data weighs, not a QVariant and a
// QString per cell.
//
// Every value comes back as the Qt driver delivers it: its type, a null with
// the driver's type, PostgreSQL NUMERIC as its exact text. SQLite rows are
// read through the statement handle the driver exposes (SqliteRowReader,
// where the driver runs on the program's SQLite library), PostgreSQL rows
// from the result the driver holds (PostgresRowReader); other rows through
// QSqlQuery. The bytes of texts are kept by TextBlocks.
class RowStore
{
public:
    RowStore();
    ~RowStore();
    RowStore(RowStore &&other) noexcept;
    RowStore &operator=(RowStore &&other) noexcept;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Reads every row the query delivers; call it right after a successful
    // exec(), before next(). The fields are those of its record. Throws
    // DbError when the reading fails.
    static RowStore read(QSqlQuery &query);

    const QSqlRecord &fields() const { return m_fields; }
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }

    QVariant value(int row, int column) const;

    // The exact sum of each column over every row, in one pass: numbers and
    // numeric text as four-decimal values, anything else counting 0.
    QList<Money> sums(const QList<int> &columns) const;

    // Orders two rows by one column as CellValues::compare does for the
    // kind, without making QVariants of numbers and texts.
    int compare(int rowA, int rowB, int column, int cellKind) const;
    // The rows in that order, blank cells first and equal values in row
    // order, from a key made once per row; and each row's place in it, equal
    // values sharing the place of the first of them. Both empty when the
    // column holds values the keys cannot order (a date column with text
    // that is no date).
    struct Order
    {
        std::vector<int> rows;
        std::vector<int> ranks;
    };
    Order sortOrder(int column, int cellKind) const;

private:
    // The readers of the engines' own handles fill the store directly.
    friend class SqliteRowReader;
    friend class PostgresRowReader;

    enum Tag : quint8 {
        Null,     // a null of the column's null type
        Int,      // int32, as PostgreSQL integers come
        LongLong, // SQLite integers and bigint
        Double,
        Bool,
        Date,     // julian day
        DateTime, // local date and time: julian day and milliseconds of the day
        Latin1,   // one byte a character
        Utf8,
        Utf16,
        PgDate,      // PostgreSQL's text of a date
        PgTimestamp, // PostgreSQL's text of a timestamp
        Other,       // index into m_others
    };
    struct Chunk;
    struct Cell
    {
        quint64 *payload;
        Tag *tag;
    };

    void readRows(QSqlQuery &query);
    void addRow();
    Cell cell(int row, int column);
    void setNull(int row, int column, QMetaType type);
    void setValue(int row, int column, const QVariant &value);
    // A text as the engine sent it (UTF-8), or the text of a PostgreSQL date
    // or timestamp ('tag'); false when it is too long for the text blocks,
    // and the caller keeps the value otherwise.
    bool setUtf8(int row, int column, const char *bytes, qsizetype size);
    bool setText(int row, int column, const char *bytes, qsizetype size, Tag tag);
    void setOther(int row, int column, const QVariant &value);

    Tag tagAt(int row, int column) const;
    quint64 payloadAt(int row, int column) const;
    const char *textBytes(quint64 payload) const;
    QString textAt(quint64 payload, Tag tag) const;
    Money moneyAt(int row, int column) const;
    Money moneyOf(Tag tag, quint64 payload, int row, int column) const;
    bool isBlank(int row, int column) const;

    QSqlRecord m_fields;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<QMetaType> m_nullTypes; // per column, the type of its nulls
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    TextBlocks m_texts;
    QList<QVariant> m_others; // cells of rarer types, as delivered
};
