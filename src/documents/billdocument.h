#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/money.h"
#include "documents/billkind.h"

// One line of a bill as the entry window edits it. A line exists when its
// product code is not blank; a row whose code was erased is no line, and
// saving an edit removes its stored counterpart.
struct BillLine
{
    // The line number (SH), the line's identity within its bill. It travels
    // with the line and is never renumbered; 0 means "not numbered yet", and
    // the save then gives it a number above every number in use.
    int sh = 0;

    QString spCode;
    QString spName;
    QString spKg;
    QString spDw;
    QString spNote;

    // Stock-out and stock-in: quantity and unit price. Blank (not entered) is
    // nullopt, which is not the same as 0: a line needs both.
    std::optional<Money> qty;
    std::optional<Money> price;

    // Stock count: the counted quantity and the system stock of the moment
    // the product was put on the bill.
    std::optional<Money> countedQty;
    std::optional<Money> systemQty;

    bool isEmpty() const { return spCode.trimmed().isEmpty(); }

    // qty × price, four decimals with halves to the even digit; stored as
    // SpMoney. nullopt while either is blank.
    std::optional<Money> amount() const;
    // counted − system, stored as the count line's SpQty.
    std::optional<Money> difference() const;

    bool operator==(const BillLine &) const = default;
};

// The header of a bill. Which fields a kind uses: SXCH bills the partner
// (unit*), the in/out type and the note (SxNote); stock counts the note
// (PDNote) and the remark (PDRemark).
struct BillHeader
{
    // Empty or a proposal for a new bill: the save draws the number that is
    // stored. The stored number of a bill that was loaded or saved.
    QString billCode;
    QDate date;
    QString handler; // SXMan / PDMan: the employee's name
    QString note;    // SxNote / PDNote
    QString remark;  // PDRemark
    QString inOutType;
    QString unitCode; // the partner's code (before the first ")")
    QString unitName; // TheUnit
    QString unitAddr;
    QString unitPhone;
    QString unitMan;

    // As stored; the service writes them, the windows only show them.
    bool audited = false;
    bool settled = false;
    QString operMan;
    QString shMan;
    QDateTime inputDate;
    QDateTime lastDate;
    Money storedMoney; // BillMoney as stored
    Money storedQty;   // BillQty as stored

    bool operator==(const BillHeader &) const = default;
};

// The stored rows of a bill as a document last read or wrote them: every
// column an edit writes, each as the exact text of the value the database
// gave. Saving an edit or auditing from the window compares it with the rows
// it is about to act on, so that what another workstation did in between is
// never overwritten or audited unseen.
struct BillBaseline
{
    QStringList header;
    QList<QStringList> lines; // in line-number order

    bool operator==(const BillBaseline &) const = default;
};

// A bill: header and lines, held with exact values. The bill windows edit it
// through their line model and hand it to the BillService to be stored.
class BillDocument
{
public:
    // The window's grid has room for this many lines.
    static constexpr int MaxLines = 50;

    explicit BillDocument(BillKind kind = BillKind::StockOut)
        : m_kind(kind)
    {
    }

    BillKind kind() const { return m_kind; }

    BillHeader header;
    // In the order the window shows them; empty rows may stay in the list.
    QList<BillLine> lines;

    // True once the bill was loaded from or stored to the account set;
    // decides between saving a new bill and saving an edit.
    bool isStored() const { return m_stored; }
    void setStored(bool stored) { m_stored = stored; }

    // The stored rows this document stands on; none for a bill never read
    // from the account set. Set by the bill service when it reads or stores
    // the bill.
    const std::optional<BillBaseline> &baseline() const { return m_baseline; }
    void setBaseline(std::optional<BillBaseline> baseline) { m_baseline = std::move(baseline); }

    // The number a new line gets: one above the largest in use (1 for none).
    int nextLineNumber() const;

    // Header totals, summed from the values of the lines that have them:
    // BillQty and BillMoney of stock-out and stock-in bills.
    Money totalQty() const;
    Money totalAmount() const;

    // The lines that are lines (code not blank), in order.
    QList<BillLine> filledLines() const;

    // The quantity a stored line moves: SpQty, the difference for a count.
    std::optional<Money> storedQty(const BillLine &line) const;

private:
    BillKind m_kind;
    bool m_stored = false;
    std::optional<BillBaseline> m_baseline;
};
