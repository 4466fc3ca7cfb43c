#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "common/money.h"
#include "documents/billdocument.h"
#include "documents/billservice.h"

// Small helpers shared by the bill tests: products with stock and cost, bills
// built from short line lists, and the figures read back.
namespace BillFixture {

inline const QDate Day(2024, 1, 15);
inline const QString Operator = QStringLiteral("张会计");

inline Money money(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

// A product's stock and cost figures.
struct Figures
{
    Money count;
    Money cosPrice;
    Money cosQty;

    bool operator==(const Figures &) const = default;
};

QString describe(const Figures &f);

void addProduct(const QSqlDatabase &db, const QString &code, Money count = {}, Money cosPrice = {},
                Money cosQty = {});
Figures figures(const QSqlDatabase &db, const QString &code);

// A line: code, then quantity and price (stock-out, stock-in) or counted and
// system quantity (stock count).
struct Line
{
    QString code;
    const char *first;
    const char *second;
};

// A complete bill of 'kind' that passes the checks.
BillDocument bill(BillKind kind, const QList<Line> &lines);
BillLine line(BillKind kind, const Line &l);

// A service with the fixed clock of Day.
BillService service(const QSqlDatabase &db, BillKind kind);

bool isAudited(const QSqlDatabase &db, BillKind kind, const QString &billCode);
int lineCount(const QSqlDatabase &db, BillKind kind, const QString &billCode);

// Empties the bill and product tables.
void clear(const QSqlDatabase &db);

} // namespace BillFixture
