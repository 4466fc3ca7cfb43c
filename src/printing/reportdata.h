#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "common/money.h"
#include "data/fieldcatalogue.h"
#include "printing/reporttable.h"

// How a column's values are shown; chosen by the column name through the
// field catalogue.
using ColumnKind = DisplayKind;
ColumnKind columnKind(const QString &column);
inline bool isTotalled(ColumnKind kind)
{
    return kind == ColumnKind::Quantity || kind == ColumnKind::Amount;
}

// The display masks of section FloatSet.
struct ReportMasks
{
    QString price = QStringLiteral("0.00");
    QString count = QStringLiteral("0.00");
    QString money = QStringLiteral("0.00");

    // The mask of a kind of number; empty for a column that is no number.
    QString of(ColumnKind kind) const;

    static ReportMasks fromProgramVars();
};

// The report variables: the fixed ones every template may use, the company
// data and the period and in/out choice of the window that prints.
struct ReportVariables
{
    int SumRow = 10;
    QDateTime vtBeginDate; // invalid: the caller set no period
    QDateTime vtEndDate;
    QString vtInOutType;

    QString CompanyName;
    QString CompanyPhone;
    QString CompanyFax;
    QString CompanyMan;
    QString CompanyEmail;
    QString CompanyAddress;

    QString operatorName; // the operator who prints
    QDate printDate = QDate::currentDate();

    static ReportVariables fromProgramVars();
};

// Everything a template is filled from.
struct ReportData
{
    ReportTable master; // "主表": one row (or none)
    ReportTable detail; // "从表": every row
    ReportVariables variables;
    ReportMasks masks;
};

namespace ReportValues {

// A price, quantity or amount as printed: with the mask's decimals when they
// show it exactly, otherwise with its own (see Money::formatExact).
QString number(Money value, ColumnKind kind, const ReportMasks &masks);

// The text a template shows for a value of the given column.
QString display(const QVariant &value, const QString &column, const ReportMasks &masks);
// The exact value: numbers with four decimals, dates as yyyy-MM-dd, flags as 1/0.
QString raw(const QVariant &value, const QString &column);

} // namespace ReportValues
