/*
 * Feeds the bill grid a fixed number of rows, each a BillLine, and keeps beside them the text
 * typed into quantity and price cells. setData() stores the parsed value and the typed text;
 * cellText() prefers the text, so a cell reads as typed even when it is no number, and
 * invalidCell() finds such cells later. The text is keyed by row and column, so code that replaces
 * or moves a line must also drop or shift its keys. Changes to lines end in rowsChanged(), which
 * announces new totals too.
 */
#include "documents/billlinemodel.h"

#include <algorithm>

#include <QRegularExpression>

namespace {

QString shown(const std::optional<Money> &value, const QString &mask)
{
    if (!value)
        return {};
    // Without a mask, trailing zeros go: 2.5000 reads 2.5 and 10.0000 reads 10. The pattern relies
    // on decimals being written; a bare 100 would shrink to 1.
    return mask.isEmpty() ? value->toString(Money::Decimals).remove(QRegularExpression(QStringLiteral("\\.?0+$")))
                          : value->format(mask);
}

// A count's system stock or difference with the quantity pattern where that
// shows it exactly, else with its own decimals: a stock of 1.1 under a
// whole-number pattern reads 1.1, and a shortfall of 0.1 does not read 0.
QString shownExactly(const std::optional<Money> &value, const QString &mask)
{
    // The test is a round trip: the masked text is parsed back and compared, so a mask whose
    // output does not parse also falls back to plain decimals.
    const QString masked = shown(value, mask);
    if (!value || Money::parse(masked) == *value)
        return masked;
    return shown(value, QString());
}

} // namespace

BillLineModel::BillLineModel(BillKind kind, QObject *parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
{
    m_titles = QStringList(ColumnCount, QString());
    m_lines.resize(RowCount);
    for (int r = 0; r < RowCount; ++r)
        m_lines[r].sh = r + 1;
}

void BillLineModel::setTitles(const QStringList &titles)
{
    m_titles = titles;
    // Padded so that the copied heading row has as many cells as the lines below it.
    while (m_titles.size() < ColumnCount)
        m_titles.append(QString());
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void BillLineModel::setMasks(const QString &count, const QString &price, const QString &money)
{
    m_countMask = count;
    m_priceMask = price;
    m_moneyMask = money;
    rowsChanged(0, RowCount - 1);
}

void BillLineModel::setReadOnly(bool readOnly)
{
    // Stops typing through flags() and setData(); fillRow(), addQuantity(), removeRow() and the
    // loading methods do not consult it.
    m_readOnly = readOnly;
}

bool BillLineModel::isEditableColumn(int column) const
{
    if (m_readOnly)
        return false;
    // The price column of a count holds the system stock, which fillRow() takes from the product
    // and nobody types.
    if (m_kind == BillKind::StockCount)
        return column == ColCode || column == ColQty || column == ColNote;
    return column == ColCode || column == ColQty || column == ColPrice || column == ColNote;
}

int BillLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount;
}

int BillLineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Maps the two numeric columns to the fields the bill kind uses, null for other columns. The
// pointer leads into the line itself, so it must not be kept across changes to m_lines.
std::optional<Money> *BillLineModel::valueOf(BillLine &line, int column) const
{
    const bool count = m_kind == BillKind::StockCount;
    if (column == ColQty)
        return count ? &line.countedQty : &line.qty;
    if (column == ColPrice)
        return count ? &line.systemQty : &line.price;
    return nullptr;
}

const std::optional<Money> *BillLineModel::valueOf(const BillLine &line, int column) const
{
    // Just an address is taken through the cast, and the result is const again.
    return valueOf(const_cast<BillLine &>(line), column);
}

std::optional<Money> BillLineModel::computed(const BillLine &line) const
{
    return m_kind == BillKind::StockCount ? line.difference() : line.amount();
}

QString BillLineModel::cellText(int row, int column) const
{
    const BillLine &l = m_lines.at(row);
    switch (column) {
    case ColSh:
        return QString::number(l.sh);
    case ColCode:
        return l.spCode;
    case ColName:
        return l.spName;
    case ColKg:
        return l.spKg;
    case ColDw:
        return l.spDw;
    case ColQty:
    case ColPrice: {
        const auto typed = m_typedText.constFind({row, column});
        if (typed != m_typedText.constEnd())
            return *typed;
        if (m_kind == BillKind::StockCount && column == ColPrice)
            return shownExactly(*valueOf(l, column), m_countMask);
        const bool count = m_kind == BillKind::StockCount;
        return shown(*valueOf(l, column), column == ColQty || count ? m_countMask : m_priceMask);
    }
    case ColAmount:
        // A row without a code shows no amount even if quantity and price are set, in line with
        // the totals, which skip it.
        if (l.isEmpty())
            return {};
        if (m_kind == BillKind::StockCount)
            return shownExactly(computed(l), m_countMask);
        return shown(computed(l), m_moneyMask);
    case ColNote:
        return l.spNote;
    default:
        return {};
    }
}

QVariant BillLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::EditRole: {
        // The editor starts from the exact value, not the rounded display.
        const BillLine &l = m_lines.at(index.row());
        // A cell with typed text skips this branch, so editing resumes from what was typed,
        // including text that is no number.
        if (const std::optional<Money> *v = valueOf(l, index.column());
            v && *v && !m_typedText.contains({index.row(), index.column()}))
            return shown(*v, QString());
        return cellText(index.row(), index.column());
    }
    case Qt::TextAlignmentRole:
        // The range test needs the numeric columns to stand side by side in the column order.
        if (index.column() >= ColQty && index.column() <= ColAmount)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool BillLineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !isEditableColumn(index.column()))
        return false;
    const int row = index.row();
    BillLine &l = m_lines[row];
    const QString text = value.toString();
    switch (index.column()) {
    case ColCode: {
        const QString code = text.trimmed();
        // Another code names another product: what the line says of the old
        // one goes at once, and the line stays incomplete until it is filled
        // again (code search, picker, scan).
        if (code != l.spCode) {
            l.spName.clear();
            l.spKg.clear();
            l.spDw.clear();
        }
        // Quantities, price and note survive a change of code; fillRow() is what resets them.
        l.spCode = code;
        break;
    }
    case ColNote:
        l.spNote = text;
        break;
    case ColQty:
    case ColPrice: {
        std::optional<Money> *v = valueOf(l, index.column());
        // Removed first, so an emptied cell keeps no text. Typed text without a value therefore
        // means bad input: "abc" leaves the value blank and the text in place, while a cleared
        // cell has neither.
        m_typedText.remove({row, index.column()});
        if (text.trimmed().isEmpty()) {
            v->reset();
        } else {
            // Blank when it is no number; invalidCell() reports it.
            *v = Money::parse(text);
            m_typedText.insert({row, index.column()}, text.trimmed());
        }
        break;
    }
    default:
        return false;
    }
    rowsChanged(row, row);
    return true;
}

QVariant BillLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return m_titles.value(section);
    return QVariant();
}

Qt::ItemFlags BillLineModel::flags(const QModelIndex &index) const
{
    // The line number is no input: the grid's cursor passes over it.
    if (!index.isValid() || index.column() == ColSh)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditableColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void BillLineModel::rowsChanged(int first, int last)
{
    // The full width is announced because one edit can alter other cells of the row, such as the
    // amount after a new quantity.
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    emit totalsChanged();
}

void BillLineModel::clearAll()
{
    m_typedText.clear();
    for (int r = 0; r < RowCount; ++r) {
        m_lines[r] = BillLine();
        m_lines[r].sh = r + 1;
    }
    rowsChanged(0, RowCount - 1);
}

int BillLineModel::largestNumber() const
{
    // Blank rows count here, unlike in BillDocument::nextLineNumber(), because they already carry
    // numbers in the grid.
    int largest = 0;
    for (const BillLine &l : m_lines)
        largest = std::max(largest, l.sh);
    return largest;
}

void BillLineModel::loadLines(const QList<BillLine> &lines)
{
    m_typedText.clear();
    int next = 1;
    for (int r = 0; r < RowCount; ++r) {
        if (r < lines.size()) {
            m_lines[r] = lines.at(r);
            next = std::max(next, m_lines[r].sh + 1);
        } else {
            m_lines[r] = BillLine();
            m_lines[r].sh = next++;
        }
    }
    rowsChanged(0, RowCount - 1);
}

void BillLineModel::removeRow(int row)
{
    if (row < 0 || row >= RowCount)
        return;
    // Taken before the removal, so the number of the removed row is not given out again: if it was
    // the largest, 50, the fresh row gets 51. Reuse would give a new line the identity of a stored
    // one.
    const int next = largestNumber() + 1;
    m_lines.removeAt(row);
    BillLine fresh;
    fresh.sh = next;
    m_lines.append(fresh);
    // Typed text moves up with its line: after row 2 is removed, text of row 5 belongs to row 4,
    // and that of row 2 is dropped. Otherwise it would show against another product.
    QHash<std::pair<int, int>, QString> moved;
    for (auto it = m_typedText.cbegin(); it != m_typedText.cend(); ++it) {
        if (it.key().first < row)
            moved.insert(it.key(), it.value());
        else if (it.key().first > row)
            moved.insert({it.key().first - 1, it.key().second}, it.value());
    }
    m_typedText = moved;
    rowsChanged(row, RowCount - 1);
}

void BillLineModel::fillRow(int row, const LineProduct &p, std::optional<Money> qty)
{
    BillLine &l = m_lines[row];
    // The number outlives the refill, since it identifies the line; everything else, the old note
    // included, is replaced. The row must be in range, as it is not checked here.
    const int sh = l.sh;
    l = BillLine();
    l.sh = sh;
    l.spCode = p.code.trimmed();
    l.spName = p.name;
    l.spKg = p.kg;
    l.spDw = p.dw;
    l.spNote = p.note;
    if (m_kind == BillKind::StockCount) {
        // Without a given quantity a count stays blank until someone counts, while the other kinds
        // start at 1.
        l.countedQty = qty;
        l.systemQty = p.stock;
    } else {
        l.qty = qty.value_or(Money::fromInt(1));
        l.price = p.price;
    }
    // cellText() prefers typed text, so leftovers would hide the values just filled in.
    m_typedText.remove({row, ColQty});
    m_typedText.remove({row, ColPrice});
    rowsChanged(row, row);
}

void BillLineModel::addQuantity(int row, Money delta)
{
    BillLine &l = m_lines[row];
    std::optional<Money> *v = valueOf(l, ColQty);
    // Must be read before the value changes. Text that is no number does not qualify: its value is
    // blank, so the sum starts from zero and the text is dropped.
    const bool wasTyped = *v && m_typedText.contains({row, ColQty});
    *v = v->value_or(Money()) + delta;
    // A typed quantity stays unrounded once added to: the clerk typed 2.6,
    // the line holds 3.6, and a mask must not show 4.
    if (wasTyped)
        m_typedText.insert({row, ColQty}, shown(*v, QString()));
    else
        m_typedText.remove({row, ColQty});
    rowsChanged(row, row);
}

int BillLineModel::firstEmptyRow() const
{
    for (int r = 0; r < RowCount; ++r) {
        if (m_lines.at(r).isEmpty())
            return r;
    }
    // No blank row is left, so the caller must handle -1 before using the result as a row.
    return -1;
}

int BillLineModel::rowOfCode(const QString &code, int exceptRow) const
{
    const QString wanted = code.trimmed();
    // A blank code would otherwise match the first blank row.
    if (wanted.isEmpty())
        return -1;
    for (int r = 0; r < RowCount; ++r) {
        if (r != exceptRow && m_lines.at(r).spCode.trimmed() == wanted)
            return r;
    }
    return -1;
}

std::optional<std::pair<int, int>> BillLineModel::invalidCell() const
{
    for (int r = 0; r < RowCount; ++r) {
        // Bad input on a row without a code is ignored, because filledLines() leaves that row out.
        if (m_lines.at(r).isEmpty())
            continue;
        for (int c : {int(ColQty), int(ColPrice)}) {
            if (m_typedText.contains({r, c}) && !valueOf(m_lines.at(r), c)->has_value())
                return std::pair{r, c};
        }
    }
    return std::nullopt;
}

QList<BillLine> BillLineModel::filledLines() const
{
    // Goes through a BillDocument so that both classes share one rule for what counts as a line.
    BillDocument doc(m_kind);
    doc.lines = m_lines;
    return doc.filledLines();
}

Money BillLineModel::totalQty() const
{
    Money total;
    for (const BillLine &l : m_lines) {
        // A line counts once both its values are present: a stock-out quantity of 5 without a
        // price adds nothing here, though BillDocument::totalQty() would add it. The check also
        // makes the dereferences valid.
        if (!l.isEmpty() && computed(l))
            total += m_kind == BillKind::StockCount ? *l.difference() : *l.qty;
    }
    return total;
}

Money BillLineModel::totalAmount() const
{
    Money total;
    for (const BillLine &l : m_lines) {
        // A count has no money amount, so its total stays at the starting value.
        if (!l.isEmpty() && m_kind != BillKind::StockCount && l.amount())
            total += *l.amount();
    }
    return total;
}

QString BillLineModel::clipboardText() const
{
    QStringList rows;
    const auto rowText = [](const QStringList &cells) {
        QString text;
        // A tab follows the last cell as well, in the heading and in the lines alike, so the
        // columns match when pasted.
        for (const QString &c : cells)
            text += c.trimmed() + QLatin1Char('\t');
        return text;
    };
    // The line number column is left out by starting at ColCode, here and in the loop below.
    rows << rowText(m_titles.mid(ColCode, ColumnCount - 1));
    for (int r = 0; r < RowCount; ++r) {
        if (m_lines.at(r).isEmpty())
            continue;
        QStringList cells;
        // Cells are copied as displayed, so masked values go out rounded, not exact.
        for (int c = ColCode; c < ColumnCount; ++c)
            cells << cellText(r, c);
        rows << rowText(cells);
    }
    return rows.join(QLatin1Char('\n'));
}
