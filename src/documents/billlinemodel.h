#pragma once

#include <optional>

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include "common/money.h"
#include "documents/billdocument.h"
#include "documents/billkind.h"

// A product as a bill line takes it: what the picker, the code search and
// the barcode scan deliver.
struct LineProduct
{
    QString code;
    QString name;
    QString kg;
    QString dw;
    QString note;
    Money price;     // the proposed unit price (in- or out-price by the settings)
    Money stock;     // SpCount, the system stock a count line records
};

// The 50 numbered rows of a bill window's grid, holding exact values. Column
// 0 is the line number (SH), which travels with its line; a row is a line
// when its code is not blank. Amounts (stock-out, stock-in) and differences
// (stock count) are never typed: they are computed from the values on every
// read, so the grid can never show a figure the save would not store.
//
// A code typed over another clears the line's name, model and unit: the
// line no longer describes the product it names until it is filled again.
//
// A quantity or price shows as the clerk typed it: a display mask would show
// 2.6 as 3 beside the 2.6 the save stores. Loaded and filled values show with
// the masks, and so do amounts and totals. A count's system stock and
// difference show with the quantity mask only where it shows them exactly,
// else with their own decimals. A typed text that is not a number
// is kept, shown, and reported by invalidCell(): the save refuses it instead
// of storing 0.
class BillLineModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColSh, ColCode, ColName, ColKg, ColDw, ColQty, ColPrice, ColAmount, ColNote, ColumnCount };
    static constexpr int RowCount = BillDocument::MaxLines;

    explicit BillLineModel(BillKind kind, QObject *parent = nullptr);

    BillKind kind() const { return m_kind; }

    void setTitles(const QStringList &titles);
    QString title(int column) const { return m_titles.value(column); }
    // Display masks of quantities, prices and amounts ("0.00"); empty shows
    // the value without trailing zeros.
    void setMasks(const QString &count, const QString &price, const QString &money);

    // Nothing can be typed while read-only (a stored or viewed bill).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    bool isEditableColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const BillLine &line(int row) const { return m_lines.at(row); }
    // The text a cell shows.
    QString cellText(int row, int column) const;

    // Empties every row and numbers them 1..50.
    void clearAll();
    // Stored lines into rows 1..n in their order; the free rows are numbered
    // on above the largest stored number.
    void loadLines(const QList<BillLine> &lines);
    // Removes a row: the rows below move up with their numbers and a fresh
    // empty row, numbered above every number in use, takes the last place,
    // so the grid keeps its 50 rows.
    void removeRow(int row);

    // Puts a product on a row: code, name, model, unit, note; the
    // quantity (1 or 'qty' for a count) and the price or system stock.
    void fillRow(int row, const LineProduct &product, std::optional<Money> qty = std::nullopt);
    // Adds 'delta' to a row's quantity (blank counts as 0).
    void addQuantity(int row, Money delta);

    // -1 when none.
    int firstEmptyRow() const;
    int rowOfCode(const QString &code, int exceptRow = -1) const;

    // The first quantity or price cell whose text is not a number, as
    // (row, column); nothing when all are numbers or blank.
    std::optional<std::pair<int, int>> invalidCell() const;

    // The lines with a code, in grid order.
    QList<BillLine> filledLines() const;
    // Sums of the quantity and the amount of complete lines.
    Money totalQty() const;
    Money totalAmount() const;

    // Titles and then each line with a code: columns 1..8 trimmed, each
    // followed by a tab; lines separated by a line break.
    QString clipboardText() const;

signals:
    void totalsChanged();

private:
    std::optional<Money> *valueOf(BillLine &line, int column) const;
    const std::optional<Money> *valueOf(const BillLine &line, int column) const;
    std::optional<Money> computed(const BillLine &line) const;
    int largestNumber() const;
    void rowsChanged(int first, int last);

    BillKind m_kind;
    QStringList m_titles;
    QString m_countMask;
    QString m_priceMask;
    QString m_moneyMask;
    bool m_readOnly = false;
    QList<BillLine> m_lines;
    // Text typed into a value cell, by (row, column), shown instead of the
    // masked value; the value is blank where the text is no number.
    QHash<std::pair<int, int>, QString> m_typedText;
};
