#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "common/money.h"
#include "documents/billdocument.h"
#include "documents/billkind.h"

class Tdm;

// What a bill operation came to. The windows turn it into their messages;
// 'message' is a ready text for the operator (the database's own text for a
// DatabaseError), to show alone or after the window's own words.
struct BillResult
{
    enum class Status {
        Ok,
        Invalid,        // refused before anything was written; line and field name the fault
        NotFound,       // no bill of this kind under that number (deleted meanwhile, never saved)
        AlreadyAudited, // audit, edit or delete of a bill that is audited (maybe by another client)
        ChangedElsewhere, // the stored bill is no longer what the document was read from
        NotAudited,     // un-audit of a bill that is not audited
        AlreadySettled, // settle of a settled bill
        NotSettled,     // unsettle of an unsettled bill
        MissingProduct, // a line's product is no longer in the product list; productCode names it
        DatabaseError,
    };

    Status status = Status::Ok;
    QString billCode;    // the bill; for a new bill the number it was stored under
    QString message;     // empty when Ok
    int line = 0;        // Invalid: the line number (SH) of the faulty line, 0 for the header
    QString field;       // Invalid: the column at fault (SXMan, SpQty, ...)
    QString productCode; // MissingProduct

    bool ok() const { return status == Status::Ok; }
};

// A stock-out line whose quantity exceeds the product's stock at the time of
// the question.
struct StockShortage
{
    int sh = 0;
    QString spCode;
    Money qty;
};

// Saving, numbering, auditing, un-auditing, deleting and settling bills of one
// kind on one account-set connection. No operation shows anything; each runs
// in one transaction (nested into the caller's when one is open) and either
// does all it says or nothing.
//
// Audit and un-audit change the header's state only from the expected state
// and take the effects from the stored lines, never from a window, as
// relative updates of each product (see stockEffect()). Editing and deleting
// are refused once a bill is audited, also when another workstation audited
// it after this one read it. An edit is stored only while the bill is still
// what the document was read from (or last stored as): another workstation's
// change, delete or audit in between refuses it instead of being undone.
class BillService
{
public:
    BillService(QSqlDatabase db, BillKind kind, const QString &operatorName);

    // The service of the windows: the data module's connection, the logged-in
    // operator, and the data module's day for new numbers.
    static BillService forDataModule(const Tdm &dm, BillKind kind);

    BillKind kind() const { return m_kind; }

    // The moment written into InputDate and LastDate; its date numbers new
    // bills. Tests and the benchmarks install a fixed clock.
    void setClock(std::function<QDateTime()> clock);

    // The checks of a save, without touching the database: required header
    // fields (in the order the entry window asks for them), at least one
    // line, complete lines, quantities > 0 on stock-out and stock-in lines,
    // prices >= 0, counted quantities >= 0, values within range, distinct
    // line numbers, texts within their column widths.
    BillResult validate(const BillDocument &doc) const;

    // The stock question before a stock-out is saved: every line whose
    // quantity exceeds its product's current stock, each line on its own
    // (unaudited bills reserve nothing). An unknown product is not short.
    BillResult findShortages(const BillDocument &doc, QList<StockShortage> *shortages) const;

    // Stores a new bill unaudited under a number drawn inside the
    // transaction (a number taken meanwhile is skipped); the document's own
    // number is only a proposal. On success the document carries the stored
    // number, its lines their numbers, and it counts as stored.
    BillResult saveNew(BillDocument &doc);

    // Stores the edited bill under its number: the header, the lines removed
    // or erased in the window deleted, then the changed lines updated and the
    // new ones inserted. Refused, with nothing written, when the stored bill
    // is no longer the document's baseline (ChangedElsewhere), is audited
    // (AlreadyAudited) or gone (NotFound). On success the document's
    // baseline is what this save stored.
    BillResult saveEdit(BillDocument &doc);

    // Deletes an unaudited bill with its lines.
    BillResult remove(const QString &billCode);

    BillResult audit(const QString &billCode) { return changeAuditState(billCode, true, nullptr); }
    BillResult unaudit(const QString &billCode) { return changeAuditState(billCode, false, nullptr); }
    // Audits the document's bill only while it is still what the document
    // was read from or last stored as: the window audits what its clerk saw.
    BillResult audit(const BillDocument &doc);

    // IsOver of stock-out and stock-in bills; independent of the audit.
    BillResult settle(const QString &billCode) { return changeSettledState(billCode, true); }
    BillResult unsettle(const QString &billCode) { return changeSettledState(billCode, false); }

    // Reads a bill with its lines in line-number order.
    BillResult load(const QString &billCode, BillDocument *doc) const;

private:
    BillResult changeAuditState(const QString &billCode, bool audit, const BillDocument *expected);
    BillResult changeSettledState(const QString &billCode, bool settle);

    QSqlDatabase m_db;
    BillKind m_kind;
    QString m_operator;
    std::function<QDateTime()> m_clock;
};
