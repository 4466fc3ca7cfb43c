/*
 * Stores a worksheet compactly and gives views into it. Readers call startRow and then the add
 * functions, which append to one list of cells while each row keeps only its first index and
 * count; arrange then sorts and trims, and lookups by column rely on that order. WorkbookRow and
 * WorkbookCell hold just a pointer and an index, and fetch or format a value when asked. Texts lie
 * end to end in a buffer, the sheet's own or the shared one, with a flag on the cell choosing
 * between them.
 */
#include "masterdata/workbooksheet.h"

#include <algorithm>

#include "masterdata/workbook.h"

QStringView WorkbookTexts::view(qsizetype index) const
{
    if (index < 0 || index >= m_ends.size())
        return {};
    // A text begins where the one before it ends: with ends 3 and 5, text 1 starts at 3 and is 2
    // long.
    const qsizetype begin = index == 0 ? 0 : m_ends.at(index - 1);
    return QStringView(m_characters).sliced(begin, m_ends.at(index) - begin);
}

bool WorkbookTexts::append(QStringView text)
{
    // Compared with the room left rather than by adding the sizes, so the sum cannot overflow;
    // past this test the new end fits in quint32.
    if (text.size() > MaxCharacters - m_characters.size())
        return false;
    m_characters.append(text);
    m_ends.append(quint32(m_characters.size()));
    return true;
}

void WorkbookTexts::reserve(qsizetype texts, qsizetype characters)
{
    m_ends.reserve(texts);
    m_characters.reserve(characters);
}

void WorkbookTexts::squeeze()
{
    m_ends.squeeze();
    m_characters.squeeze();
}

void WorkbookTexts::clear()
{
    m_ends.clear();
    m_characters.clear();
}

int WorkbookCell::column() const
{
    return m_rows->cell(m_index).column;
}

WorkbookCell::Kind WorkbookCell::kind() const
{
    return m_rows->cell(m_index).kind;
}

QString WorkbookCell::text() const
{
    const WorkbookRows::Cell &c = m_rows->cell(m_index);
    switch (c.kind) {
    case Kind::Text: {
        const QStringView text = m_rows->textOf(c);
        // An empty text stays as null or as empty as its reader gave it:
        // the import stores the one as NULL, the other as ''.
        if (text.isEmpty())
            return c.flags & WorkbookRows::NullText ? QString() : QStringLiteral("");
        // toString copies the characters, so the result outlives the sheet.
        return text.toString();
    }
    case Kind::Number:
        return WorkbookText::numberText(c.value);
    case Kind::Date:
        return dateTime().toString(c.flags & WorkbookRows::HasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                   : QStringLiteral("yyyy-MM-dd"));
    case Kind::Empty:
        break;
    }
    return QString();
}

double WorkbookCell::number() const
{
    const WorkbookRows::Cell &c = m_rows->cell(m_index);
    return c.kind == Kind::Number ? c.value : 0;
}

QDateTime WorkbookCell::dateTime() const
{
    const WorkbookRows::Cell &c = m_rows->cell(m_index);
    // UTC is named because the milliseconds count from 1970 in UTC; local time would shift the
    // date shown.
    return c.kind == Kind::Date ? QDateTime::fromMSecsSinceEpoch(qint64(c.value), Qt::UTC) : QDateTime();
}

bool WorkbookCell::hasTime() const
{
    return m_rows->cell(m_index).flags & WorkbookRows::HasTime;
}

bool WorkbookCell::isBlank() const
{
    // Numbers and dates always show something.
    const WorkbookRows::Cell &c = m_rows->cell(m_index);
    return c.kind == Kind::Empty || (c.kind == Kind::Text && m_rows->textOf(c).trimmed().isEmpty());
}

int WorkbookRow::number() const
{
    return m_rows->row(m_index).number;
}

qsizetype WorkbookRow::cellCount() const
{
    return m_rows->row(m_index).count;
}

WorkbookCell WorkbookRow::cellAt(qsizetype index) const
{
    const WorkbookRows::Row &r = m_rows->row(m_index);
    Q_ASSERT(index >= 0 && index < qsizetype(r.count));
    return WorkbookCell(m_rows, r.first + index);
}

std::optional<WorkbookCell> WorkbookRow::cell(int column) const
{
    const WorkbookRows::Row &r = m_rows->row(m_index);
    const auto begin = m_rows->m_cells.cbegin() + r.first;
    const auto end = begin + r.count;
    // A binary search, right only once the row's cells are in ascending column order, as arrange
    // leaves them.
    const auto it = std::lower_bound(begin, end, column,
                                     [](const WorkbookRows::Cell &c, int col) { return c.column < col; });
    if (it == end || it->column != column)
        return std::nullopt;
    // The view wants the index among all cells of the sheet, not the position within the row.
    return WorkbookCell(m_rows, it - m_rows->m_cells.cbegin());
}

bool WorkbookRow::isBlank() const
{
    for (qsizetype i = 0; i < cellCount(); ++i)
        if (!cellAt(i).isBlank())
            return false;
    return true;
}

WorkbookRow WorkbookRows::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_rows.size());
    return WorkbookRow(this, index);
}

void WorkbookRows::reserve(qsizetype rows, qsizetype cells, qsizetype characters)
{
    m_rows.reserve(rows);
    m_cells.reserve(cells);
    if (characters > 0)
        m_texts.reserve(cells, characters);
}

void WorkbookRows::startRow(int number)
{
    // A row still without cells is renumbered in place: startRow(3), startRow(4) and one cell
    // leave only row 4. Its first index is still right, as no cell was added in between.
    if (!m_rows.isEmpty() && m_rows.last().count == 0)
        m_rows.last().number = number;
    else
        m_rows.append(Row{number, quint32(m_cells.size()), 0});
}

bool WorkbookRows::mayAdd(int column) const
{
    // A row's cells follow one another from its first, counted in four bytes.
    return !m_rows.isEmpty() && column >= 0 && column < MaxColumns && m_cells.size() < qsizetype(0xFFFFFFFF);
}

bool WorkbookRows::add(int column, WorkbookCell::Kind kind, quint8 flags, quint32 text, double value)
{
    if (!mayAdd(column))
        return false;
    m_cells.append(Cell{quint16(column), kind, flags, text, value});
    ++m_rows.last().count;
    return true;
}

bool WorkbookRows::addText(int column, QStringView text)
{
    // The column is tested before the text is stored, so a refused cell leaves no stray text
    // behind.
    if (!mayAdd(column) || !m_texts.append(text))
        return false;
    // The cell refers to the text just appended, hence size() - 1.
    return add(column, WorkbookCell::Kind::Text, text.isNull() ? NullText : 0, quint32(m_texts.size() - 1), 0);
}

bool WorkbookRows::addSharedText(int column, qsizetype index)
{
    // The shared texts must have been set before, or every index is refused here.
    if (index < 0 || index >= m_shared.size())
        return false;
    // The shared texts come from the part as its parsers give them: an
    // empty one as null.
    return add(column, WorkbookCell::Kind::Text, SharedText | NullText, quint32(index), 0);
}

bool WorkbookRows::addNumber(int column, double value)
{
    return add(column, WorkbookCell::Kind::Number, 0, 0, value);
}

bool WorkbookRows::addDate(int column, const QDateTime &moment, bool hasTime)
{
    // Milliseconds of the years 1 to 9999 are exact in a double.
    return moment.isValid()
        && add(column, WorkbookCell::Kind::Date, hasTime ? HasTime : 0, 0, double(moment.toMSecsSinceEpoch()));
}

QStringView WorkbookRows::textOf(const Cell &cell) const
{
    // The flag decides which store the index counts in; the same number means different texts in
    // the two.
    return (cell.flags & SharedText ? m_shared : m_texts).view(cell.text);
}

void WorkbookRows::arrange()
{
    m_rows.removeIf([](const Row &r) { return r.count == 0; });
    // Only the row entries move; their first indexes still point at the right cells. Rows bearing
    // the same number are both kept, in the order given.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) { return a.number < b.number; });
    const auto byColumn = [](const Cell &a, const Cell &b) { return a.column < b.column; };
    for (Row &row : m_rows) {
        // The readers give the cells of a row in order, each once; only a
        // damaged file needs more.
        Cell *const begin = m_cells.data() + row.first;
        Cell *const end = begin + row.count;
        // Testing for >= finds both a cell out of order and a repeated column, so an untroubled
        // row costs one pass and no sort.
        if (std::adjacent_find(begin, end, [](const Cell &a, const Cell &b) { return a.column >= b.column; }) == end)
            continue;
        // The sort must be stable: equal columns keep the order they were given in, which is what
        // lets the later one win below.
        std::stable_sort(begin, end, byColumn);
        // A damaged file may give one cell twice: the later one stands.
        Cell *kept = begin;
        // Columns 2, 0, 2 sort to 0, 2, 2; the second 2 overwrites the first and two cells are
        // kept. The leftover slot stays in m_cells, outside any row's count, so the other rows'
        // first indexes need no change.
        for (const Cell *c = begin; c != end; ++c) {
            if (kept != begin && (kept - 1)->column == c->column)
                *(kept - 1) = *c;
            else
                *kept++ = *c;
        }
        row.count = quint32(kept - begin);
    }
    m_rows.squeeze();
    m_cells.squeeze();
    m_texts.squeeze();
}

void WorkbookRows::removeFirst(qsizetype count)
{
    // Only row entries go. Their cells and texts stay in memory, because removing them would shift
    // the indexes the remaining rows and cells hold.
    m_rows.remove(0, std::clamp<qsizetype>(count, 0, m_rows.size()));
}

void WorkbookRows::clear()
{
    m_rows.clear();
    m_cells.clear();
    m_texts.clear();
}

int WorkbookSheet::columnIndex(const QString &name) const
{
    // If a name occurred twice, the first column would be found.
    return int(columns.indexOf(name));
}
