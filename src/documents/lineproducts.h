#pragma once

#include <optional>

#include <QSqlDatabase>
#include <QStringList>

#include "documents/billkind.h"
#include "documents/billlinemodel.h"

// Reads the products a bill line is filled from: by code, by barcode, and
// by the text typed into a code cell. Prices follow the settings: the
// average cost instead of the list price when the flag for that side is set.
// Throws DbError.
class LineProducts
{
public:
    struct PriceRule
    {
        bool inPriceIsCost = false;  // IfCosPrice
        bool outPriceIsCost = false; // OutPrice
    };

    LineProducts(QSqlDatabase db, PriceRule rule);

    // The product as a line of 'kind' takes it; nothing when unknown.
    std::optional<LineProduct> find(const QString &code, BillKind kind) const;
    // Codes of the products carrying the barcode.
    QStringList codesOfBarcode(const QString &barcode) const;
    // Codes of the products whose pinyin code, name or model contains
    // the text or whose code equals it, products of every state.
    QStringList codesMatching(const QString &text) const;

private:
    QSqlDatabase m_db;
    PriceRule m_rule;
};
