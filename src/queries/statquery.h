#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "common/dates.h"
#include "data/sqlbuilder.h"

class SqlDialect;

// The statements of the statistics windows (per day, month or year; per
// partner, handler or product) and of the bill line windows, built from the
// window's parameters. Every value is bound; the period expressions come
// from the dialect, so both back ends return the same rows.
namespace StatQueries {

// SXCH.BillType of the bills these windows count.
constexpr int StockOut = 1;
constexpr int StockIn = 2;

// The kind selector of the windows ("出入库报表").
inline const QString OutKindText = QStringLiteral("统计出库报表");
inline const QString InKindText = QStringLiteral("统计入库报表");
QStringList kindItems();
// Stock-out bills for "统计出库报表", stock-in bills for anything else.
int billTypeOfKind(const QString &kindText);

enum class AuditFilter { All, Audited, Unaudited };

// What the operator chose on the left page. An unset filter adds no
// condition; a set one compares its text without regard to ASCII case.
struct Filter
{
    DayRange range;
    int billType = StockOut;
    std::optional<QString> unitCode;  // a.UnitCode
    std::optional<QString> handler;   // a.SXMan
    std::optional<QString> inOutType; // a.InOutType
    std::optional<QString> spCode;    // b.SpCode
    std::optional<QString> spName;    // b.SpName
    std::optional<QString> spKg;      // b.SpKg
    std::optional<int> spClass;       // c.SpClass; only the line queries join the products
    AuditFilter audit = AuditFilter::All;
};

// The partner code of a partner box ("K00001)张三"): the text before the
// first ")"; empty when there is none, which then matches only bills with an
// empty partner code.
QString partnerCodeOf(const QString &boxText);
// The class key of a class box ("12)文具"): the number before the first ")".
std::optional<int> classKeyOf(const QString &boxText);

enum class Period { Day, Month, Year };
// The caption of the period column: "日期", "月份", "年份".
QString periodColumn(Period period);

// One row per period ("yyyy-MM-dd", "yyyy-MM" or "yyyy") and product
// (code, name, model, unit) with "总金额" and "总数量".
SelectBuilder periodSale(const SqlDialect &dialect, Period period, const Filter &filter);

// One row per partner code, name and in/out type with SpQty and SpMoney.
SelectBuilder partnerSum(const SqlDialect &dialect, const Filter &filter);
// One row per handler and in/out type.
SelectBuilder handlerSum(const SqlDialect &dialect, const Filter &filter);
// One row per product code, name, model and unit.
SelectBuilder productSum(const SqlDialect &dialect, const Filter &filter);

// One row per bill line with its header and its product's class; a line
// whose product is gone is not listed.
SelectBuilder lineDetail(const SqlDialect &dialect, const Filter &filter);

} // namespace StatQueries
