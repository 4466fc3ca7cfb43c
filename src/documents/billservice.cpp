/*
 * Checks bills of one kind and stores, loads, deletes, audits and settles them. A save passes
 * validate() first, then numbers its lines on a copy, writes header and lines in one transaction
 * and, before committing, reads the stored rows back as the document's new baseline. A later edit
 * or audit compares that baseline with the stored bill under a row lock, so a window acts only on
 * the bill it shows. Changes of state are conditional statements whose count of affected rows
 * decides the outcome. The column lists at the top drive checking, writing, reading and the
 * baseline alike, and a DbError in a database operation becomes a BillResult.
 */
#include "documents/billservice.h"

#include <map>
#include <optional>

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include "common/dates.h"
#include "data/billnumberdrawer.h"
#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "documents/stocklock.h"

namespace {

using Status = BillResult::Status;

// Largest quantity, price or amount a line may hold: SQLite keeps values as
// REAL, which holds fifteen significant digits, four of them decimals.
constexpr Money MaxValue = Money::fromUnits(99'999'999'999'9999LL);

// A header text column and the document field it stores.
struct HeaderText
{
    const char *column;
    // A pointer to member lets one list serve validate(), headerColumns() and read(): `h.*t.field`
    // reads or fills the field that belongs to the column. An entry added to a list is therefore
    // checked, stored, loaded and compared without further code.
    QString BillHeader::*field;
    // Chinese text for messages, so it is read with QString::fromUtf8; the column names are ASCII
    // and go through QLatin1String.
    const char *label;
};

// Used for both stock-out and stock-in. The order decides which fault validate() reports first and
// the order of the text columns in the SQL and in the baseline.
constexpr HeaderText SxchTexts[] = {
    {"SXMan", &BillHeader::handler, "经手人"},
    {"UnitCode", &BillHeader::unitCode, "往来单位编码"},
    {"TheUnit", &BillHeader::unitName, "往来单位名称"},
    {"UnitAddr", &BillHeader::unitAddr, "联系地址"},
    {"UnitPhone", &BillHeader::unitPhone, "联系电话"},
    {"UnitMan", &BillHeader::unitMan, "联系人"},
    {"SxNote", &BillHeader::note, "摘要说明"},
    {"InOutType", &BillHeader::inOutType, "出入库类型"},
};

constexpr HeaderText KcpdTexts[] = {
    {"PDMan", &BillHeader::handler, "经手人"},
    {"PDNote", &BillHeader::note, "盘点说明"},
    {"PDRemark", &BillHeader::remark, "盘点备注"},
};

// A header field the entry window requires, in the order it asks.
struct Required
{
    // Handed back as BillResult::field when the check fails, so the caller learns which input is
    // missing.
    const char *column;
    bool (*missing)(const BillHeader &);
    const char *message;
};

bool noHandler(const BillHeader &h) { return h.handler.trimmed().isEmpty(); }
bool noType(const BillHeader &h) { return h.inOutType.trimmed().isEmpty(); }
// Either half is enough: a partner with a name and no code passes, and so does one with only a
// code.
bool noPartner(const BillHeader &h) { return h.unitCode.trimmed().isEmpty() && h.unitName.trimmed().isEmpty(); }

constexpr Required StockOutRequired[] = {
    {"SXMan", noHandler, "请选择经手人。"},
    {"InOutType", noType, "请选择出库类型。"},
    {"UnitCode", noPartner, "请选择提货方。"},
};
// The same three checks as for stock-out, but the partner is asked for before the type. validate()
// stops at the first one missing, so with both blank a stock-in reports UnitCode and a stock-out
// InOutType.
constexpr Required StockInRequired[] = {
    {"SXMan", noHandler, "请选择经手人。"},
    {"UnitCode", noPartner, "请选择供货方。"},
    {"InOutType", noType, "请选择入库类型。"},
};
constexpr Required StockCountRequired[] = {
    {"PDMan", noHandler, "请选择经手人。"},
};

// A line text column.
struct LineText
{
    const char *column;
    QString BillLine::*field;
    const char *label;
};

constexpr LineText SxchLineTexts[] = {
    {"SpCode", &BillLine::spCode, "货品编码"}, {"SpName", &BillLine::spName, "货品名称"},
    {"SpKg", &BillLine::spKg, "规格型号"},     {"SpDW", &BillLine::spDw, "单位"},
    {"SpNote", &BillLine::spNote, "备注"},
};
// The unit column is spelled SpDw here and SpDW in the list above. The spelling goes into the SQL
// text and into the FieldCatalogue lookups, so each list has to keep its own.
constexpr LineText KcpdLineTexts[] = {
    {"SpCode", &BillLine::spCode, "货品编码"}, {"SpName", &BillLine::spName, "货品名称"},
    {"SpKg", &BillLine::spKg, "规格型号"},     {"SpDw", &BillLine::spDw, "单位"},
    {"SpNote", &BillLine::spNote, "备注"},
};

// A line value the window enters (the computed one is derived from these).
struct LineValue
{
    const char *column;
    // Optional, so that a blank cell stays apart from a typed 0: validate() reports the first as
    // not filled in and tests the second against the minimum.
    std::optional<Money> BillLine::*field;
    const char *label;
    Money minimum;      // smallest allowed value
    bool minimumIsOpen; // value must be above 'minimum', not equal to it
};

// A quantity of 0 is refused because the open minimum tests 0 <= 0, while a price of 0 passes
// because 0 < 0 is false, so goods may be entered free of charge.
constexpr LineValue SxchLineValues[] = {
    {"SpQty", &BillLine::qty, "数量", Money(), true},
    {"SpPrice", &BillLine::price, "单价", Money(), false},
};
// The system stock may be negative: the audits let stock go below zero.
constexpr LineValue KcpdLineValues[] = {
    {"SpPdQty", &BillLine::countedQty, "实际库存", Money(), false},
    {"SpSysQty", &BillLine::systemQty, "系统库存", -MaxValue, false},
};

// Arrays of different lengths are different types. Copying them into a QList gives the functions
// below one return type whichever list they choose.
template <typename T, std::size_t N>
QList<T> listOf(const T (&items)[N])
{
    return QList<T>(std::begin(items), std::end(items));
}

QList<HeaderText> headerTexts(BillKind kind)
{
    return kind == BillKind::StockCount ? listOf(KcpdTexts) : listOf(SxchTexts);
}

QList<Required> requiredFields(BillKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later; without a case of its own, such a kind would get the stock count's list.
    switch (kind) {
    case BillKind::StockOut:
        return listOf(StockOutRequired);
    case BillKind::StockIn:
        return listOf(StockInRequired);
    case BillKind::StockCount:
        break;
    }
    return listOf(StockCountRequired);
}

QList<LineText> lineTexts(BillKind kind)
{
    return kind == BillKind::StockCount ? listOf(KcpdLineTexts) : listOf(SxchLineTexts);
}

QList<LineValue> lineValues(BillKind kind)
{
    return kind == BillKind::StockCount ? listOf(KcpdLineValues) : listOf(SxchLineValues);
}

QString incompleteLinesText(BillKind kind)
{
    return kind == BillKind::StockCount ? QStringLiteral("表格中的商品资料填写不完整。如：数量等信息")
                                        : QStringLiteral("表格中的货品资料填写不完整。如：数量、单价等货品信息");
}

// The name the line table gives the computed value, and the document's.
const char *computedColumn(BillKind kind)
{
    // In a stock count's line table SpQty holds the difference, while the counted quantity is in
    // SpPdQty. That is why movements() can read SpQty for every kind: for a count it finds the
    // correction to the stock.
    return kind == BillKind::StockCount ? "SpQty" : "SpMoney";
}

// Callers treat a missing result differently: validate() refuses the line as too large, and
// lineColumns() falls back to zero.
std::optional<Money> computedValue(BillKind kind, const BillLine &line)
{
    return kind == BillKind::StockCount ? line.difference() : line.amount();
}

BillResult failure(Status status, const QString &message, const QString &billCode = {})
{
    BillResult r;
    r.status = status;
    r.message = message;
    r.billCode = billCode;
    return r;
}

// 'line' is the line's stored number, or 0 for a fault in the header or in a line that has no
// number yet. In that last case only the message text tells the place.
BillResult invalid(const QString &message, int line, const char *field)
{
    BillResult r = failure(Status::Invalid, message);
    r.line = line;
    r.field = QLatin1String(field);
    return r;
}

// Leaves the status at the default of BillResult, which stands for success.
BillResult success(const QString &billCode)
{
    BillResult r;
    r.billCode = billCode;
    return r;
}

// For the value list of an INSERT: 3 gives "?, ?, ?" and 0 gives an empty text.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A stored value as text that tells every two values apart: a REAL with all
// its digits, a time with its milliseconds, NULL apart from any text.
QString exactText(const QVariant &value)
{
    // Tested before the type, because a NULL may still carry its column's type and would then turn
    // into 0 or an empty text, the same as a real value.
    if (value.isNull())
        return QStringLiteral("null");
    QString text;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to tell any two doubles apart; with the usual
        // six, 1234567.1 and 1234567.2 would both read 1.23457e+06 and a change between them would
        // go unnoticed.
        text = QString::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(Qt::ISODateWithMs);
        break;
    case QMetaType::QDate:
        text = value.toDate().toString(Qt::ISODate);
        break;
    default:
        text = value.toString();
        break;
    }
    // The prefix keeps a stored text "null" ("=null") different from a NULL ("null"), and an empty
    // text ("=") different from both.
    return QLatin1Char('=') + text;
}

// The number a message gives a line: its own, or its place while it has none.
int lineLabel(const BillLine &line, int position)
{
    return line.sh > 0 ? line.sh : position + 1;
}

} // namespace

BillService::BillService(QSqlDatabase db, BillKind kind, const QString &operatorName)
    : m_db(std::move(db))
    , m_kind(kind)
    , m_operator(operatorName.trimmed())
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

BillService BillService::forDataModule(const Tdm &dm, BillKind kind)
{
    BillService service(dm.ADOCon(), kind, vars().LoginUserName);
    // Takes the day from the data module and only the time from this computer, so the dates of a
    // save follow dm.today(). The lambda keeps a reference to 'dm', which must therefore outlive
    // the returned service and its copies.
    service.setClock([&dm] { return QDateTime(dm.today(), QTime::currentTime()); });
    return service;
}

void BillService::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

// Stops at the first fault, in the order kind, date, required fields, header texts, lines, totals.
// An empty bill number is no fault here, because a new bill has none yet; saveEdit() tests for it
// separately.
BillResult BillService::validate(const BillDocument &doc) const
{
    const BillKindInfo &info = billKindInfo(m_kind);
    const QString headerTable = QLatin1String(info.headerTable);
    const QString lineTable = QLatin1String(info.lineTable);
    // Must come first: the lists used below are chosen by m_kind, so a document of another kind
    // would be checked against columns that are not its own.
    if (doc.kind() != m_kind)
        return failure(Status::Invalid, QStringLiteral("单据种类与保存方式不符。"));

    const BillHeader &h = doc.header;
    if (!h.date.isValid())
        return invalid(QStringLiteral("请输入业务日期。"), 0, "dDate");
    for (const Required &r : requiredFields(m_kind)) {
        if (r.missing(h))
            return invalid(QString::fromUtf8(r.message), 0, r.column);
    }
    for (const HeaderText &t : headerTexts(m_kind)) {
        // Measured as headerColumns() will store it: blanks around a text do not count against the
        // column's width.
        const QString value = (h.*t.field).trimmed();
        if (FieldCatalogue::holdsNul(value))
            return invalid(FieldCatalogue::nulText(QString::fromUtf8(t.label)), 0, t.column);
        if (!FieldCatalogue::fits(headerTable, QLatin1String(t.column), value))
            return invalid(QStringLiteral("%1不能超过 %2 个字符。")
                               .arg(QString::fromUtf8(t.label))
                               .arg(FieldCatalogue::width(headerTable, QLatin1String(t.column))),
                           0, t.column);
    }

    // The same selection that numberedLines() later saves, so rows left out here are not written
    // either.
    const QList<BillLine> lines = doc.filledLines();
    if (lines.isEmpty())
        return invalid(incompleteLinesText(m_kind), 0, "SpCode");

    QSet<int> numbers;
    for (int i = 0; i < lines.size(); ++i) {
        const BillLine &line = lines[i];
        const int label = lineLabel(line, i);
        // The message names the label, which is never 0, while the result carries line.sh, which
        // is 0 for a line without a number.
        const auto lineFault = [&](const QString &what, const char *column) {
            return invalid(QStringLiteral("第 %1 行：%2").arg(label).arg(what), line.sh, column);
        };
        const auto incomplete = [&](const char *what, const char *column) {
            return invalid(incompleteLinesText(m_kind)
                               + QStringLiteral("（第 %1 行“%2”未填写）").arg(label).arg(QString::fromUtf8(what)),
                           line.sh, column);
        };

        // updateLine() and deleteLine() find a line by bill code and SH, so a number may occur
        // only once. 0 means not numbered yet and may repeat: with 3, 0, 0, 3 only the last line
        // is refused.
        if (line.sh < 0 || (line.sh > 0 && numbers.contains(line.sh)))
            return lineFault(QStringLiteral("序号重复或无效。"), "SH");
        if (line.sh > 0)
            numbers.insert(line.sh);

        if (line.spName.trimmed().isEmpty())
            return incomplete("货品名称", "SpName");
        // A value is tested for presence before its limits, since the comparisons need a number.
        // The order of the list decides which of two faults is reported.
        for (const LineValue &v : lineValues(m_kind)) {
            const std::optional<Money> value = line.*v.field;
            if (!value)
                return incomplete(v.label, v.column);
            const bool tooSmall = v.minimumIsOpen ? *value <= v.minimum : *value < v.minimum;
            if (tooSmall)
                return lineFault(v.minimumIsOpen ? QStringLiteral("%1必须大于 0。").arg(QString::fromUtf8(v.label))
                                                 : QStringLiteral("%1不能为负数。").arg(QString::fromUtf8(v.label)),
                                 v.column);
            // The limit itself is allowed: 99,999,999,999.9999 passes. A lower bound is not needed
            // here, because the minimum has just been tested.
            if (*value > MaxValue)
                return lineFault(QStringLiteral("%1过大。").arg(QString::fromUtf8(v.label)), v.column);
        }
        // Inputs within the limit can still give a result beyond it. A quantity of 1,000,000 at a
        // price of 1,000,000 makes 1,000,000,000,000, and a count of MaxValue against a system
        // stock of -MaxValue differs by twice the limit. A difference may be negative, hence the
        // test on both sides.
        const std::optional<Money> computed = computedValue(m_kind, line);
        if (!computed || *computed > MaxValue || *computed < -MaxValue)
            return lineFault(QStringLiteral("%1过大。").arg(m_kind == BillKind::StockCount ? QStringLiteral("损溢数量")
                                                                                          : QStringLiteral("金额")),
                             computedColumn(m_kind));

        for (const LineText &t : lineTexts(m_kind)) {
            const QString value = (line.*t.field).trimmed();
            if (FieldCatalogue::holdsNul(value))
                return lineFault(FieldCatalogue::nulText(QString::fromUtf8(t.label)), t.column);
            if (!FieldCatalogue::fits(lineTable, QLatin1String(t.column), value))
                return lineFault(QStringLiteral("%1不能超过 %2 个字符。")
                                     .arg(QString::fromUtf8(t.label))
                                     .arg(FieldCatalogue::width(lineTable, QLatin1String(t.column))),
                                 t.column);
        }
    }
    // Only header tables with a BillType column store the totals. Lines that pass one by one can
    // still add up too far: two amounts of 60,000,000,000 make 120,000,000,000, above the limit.
    if (info.hasBillTypeColumn() && (doc.totalAmount() > MaxValue || doc.totalQty() > MaxValue))
        return invalid(QStringLiteral("单据合计过大。"), 0, "BillMoney");
    return success(h.billCode.trimmed());
}

namespace {

// The statements of one bill kind on one connection. Only table and column
// names of the fixed lists above go into SQL text; values are bound.
class BillTables
{
public:
    BillTables(const QSqlDatabase &db, BillKind kind)
        : m_db(db)
        , m_dialect(SqlDialect::forDriver(db.driverName()))
        , m_kind(kind)
        , m_info(billKindInfo(kind))
        , m_header(QLatin1String(m_info.headerTable))
        , m_lines(QLatin1String(m_info.lineTable))
    {
    }

    const SqlDialect &dialect() const { return m_dialect; }

    // "BillCode = ?" plus the bill type where the table holds two kinds;
    // 'alias' names the header table in a join.
    QString billCondition(const QString &alias = {}) const
    {
        // For the alias "h" this gives "h.BillCode = ? AND h.BillType = ?". The order of the marks
        // has to match billValues().
        const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
        return m_info.hasBillTypeColumn() ? QStringLiteral("%1BillCode = ? AND %1BillType = ?").arg(p)
                                          : QStringLiteral("%1BillCode = ?").arg(p);
    }
    QVariantList billValues(const QString &billCode) const
    {
        // The bill type keeps a stock-in service from finding or changing a stock-out bill in the
        // shared header table: such a bill counts as not existing.
        QVariantList values{billCode};
        if (m_info.hasBillTypeColumn())
            values << m_info.billType;
        return values;
    }

    // The header's state flags, or nothing when there is no such bill.
    struct State
    {
        bool audited = false;
        bool settled = false;
    };
    std::optional<State> state(const QString &billCode) const
    {
        // A kind without settlement selects the constant NULL instead of a column, so the row
        // still has two columns, and toBool() turns the NULL into false.
        const QString settled = m_info.canSettle ? QStringLiteral("IsOver") : QStringLiteral("NULL");
        QSqlQuery q = Sql::exec(m_db,
                                QStringLiteral("SELECT IsSH, %1 FROM %2 WHERE %3").arg(settled, m_header, billCondition()),
                                billValues(billCode));
        if (!q.next())
            return std::nullopt;
        return State{q.value(0).toBool(), q.value(1).toBool()};
    }

    // Changes a flag of the header only from the expected value; the number
    // of rows tells whether it did (exactly one) or the bill was elsewhere.
    int switchFlag(const QString &billCode, const char *flag, bool from, const QVariantList &setValues,
                   const QString &setColumns) const
    {
        // COALESCE: an empty flag counts as not set.
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND COALESCE(%4, FALSE) = ?")
                                .arg(m_header, setColumns, billCondition(), QLatin1String(flag));
        // Values are bound by position and so follow the SQL text: first those of SET, then bill
        // code and type, then the expected flag. Auditing binds true, the operator, the code, the
        // type where there is one, and false.
        return Sql::execAffected(m_db, sql, setValues + billValues(billCode) + QVariantList{m_dialect.boolean(from)});
    }

    // Header columns a save writes, with their values. 'isNew' adds those
    // only a new bill gets.
    QList<QPair<QString, QVariant>> headerColumns(const BillDocument &doc, const QString &operatorName, const QDateTime &now,
                                                  bool isNew) const
    {
        QList<QPair<QString, QVariant>> columns;
        columns.append({QStringLiteral("dDate"), m_dialect.date(doc.header.date)});
        for (const HeaderText &t : headerTexts(m_kind))
            columns.append({QLatin1String(t.column), (doc.header.*t.field).trimmed()});
        if (m_info.hasBillTypeColumn()) {
            // Both totals are calculated from the lines at the moment of saving; the storedMoney
            // and storedQty loaded with the document play no part.
            columns.append({QStringLiteral("BillMoney"), m_dialect.money(doc.totalAmount())});
            columns.append({QStringLiteral("BillQty"), m_dialect.money(doc.totalQty())});
            columns.append({QStringLiteral("BillType"), m_info.billType});
        }
        columns.append({QStringLiteral("OperMan"), operatorName});
        columns.append({QStringLiteral("LastDate"), m_dialect.dateTime(now)});
        // An edit leaves these columns out, so the time of first entry and the settled flag
        // survive it, and saving cannot alter the audit state.
        if (isNew) {
            columns.append({QStringLiteral("InputDate"), m_dialect.dateTime(now)});
            columns.append({QStringLiteral("IsSH"), m_dialect.boolean(false)});
            if (m_info.canSettle)
                columns.append({QStringLiteral("IsOver"), m_dialect.boolean(false)});
        }
        return columns;
    }

    void insertHeader(const QString &billCode, const QList<QPair<QString, QVariant>> &columns) const
    {
        // The bill code goes in front of the given columns, and the number of marks is taken from
        // this list, so names, marks and values stay equally long.
        QStringList names{QStringLiteral("BillCode")};
        QVariantList values{billCode};
        for (const auto &[name, value] : columns) {
            names << name;
            values << value;
        }
        Sql::exec(m_db,
                  QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_header, names.join(QStringLiteral(", ")), placeholders(names.size())),
                  values);
    }

    // Appends to 'values' in the order of the marks it writes. The caller must add the values of
    // its WHERE clause afterwards, not before.
    QString setList(const QList<QPair<QString, QVariant>> &columns, QVariantList *values) const
    {
        QStringList sets;
        for (const auto &[name, value] : columns) {
            sets << name + QStringLiteral(" = ?");
            *values << value;
        }
        return sets.join(QStringLiteral(", "));
    }

    // Shared by insertLine() and updateLine(). Bill code and SH are left out because they identify
    // the line: one sets them as new columns, the other searches by them.
    QList<QPair<QString, QVariant>> lineColumns(const BillLine &line) const
    {
        QList<QPair<QString, QVariant>> columns;
        for (const LineText &t : lineTexts(m_kind))
            columns.append({QLatin1String(t.column), (line.*t.field).trimmed()});
        // Saves reach this point only after validate() has refused blank values, so the zero is a
        // fallback for the optional and not a way to store an empty cell.
        for (const LineValue &v : lineValues(m_kind))
            columns.append({QLatin1String(v.column), m_dialect.money((line.*v.field).value_or(Money()))});
        columns.append({QLatin1String(computedColumn(m_kind)),
                        m_dialect.money(computedValue(m_kind, line).value_or(Money()))});
        return columns;
    }

    void insertLine(const QString &billCode, const BillLine &line) const
    {
        QStringList names{QStringLiteral("BillCode"), QStringLiteral("SH")};
        QVariantList values{billCode, line.sh};
        for (const auto &[name, value] : lineColumns(line)) {
            names << name;
            values << value;
        }
        Sql::exec(m_db,
                  QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_lines, names.join(QStringLiteral(", ")), placeholders(names.size())),
                  values);
    }

    void updateLine(const QString &billCode, const BillLine &line) const
    {
        QVariantList values;
        const QString sets = setList(lineColumns(line), &values);
        // Bound after the SET values, as the WHERE clause follows them. Lines carry no bill type,
        // so where two kinds share a line table a code has to belong to one bill only.
        values << billCode << line.sh;
        Sql::exec(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE BillCode = ? AND SH = ?").arg(m_lines, sets), values);
    }

    void deleteLine(const QString &billCode, int sh) const
    {
        Sql::exec(m_db, QStringLiteral("DELETE FROM %1 WHERE BillCode = ? AND SH = ?").arg(m_lines), {billCode, sh});
    }

    // A product whose stored lines move it, with the sum of their effects.
    struct Movement
    {
        QString spCode; // as the first line stores it
        int sh = 0;     // that line
        StockEffect effect;
    };

    // The stored lines' effects per product, in one fixed order (codes
    // compared without regard to case, as products are found) so that
    // concurrent audits lock shared products in the same order and cannot
    // deadlock. An empty code is kept as its own entry and fails the audit.
    std::map<QString, Movement> movements(const QString &billCode) const
    {
        // Kinds that do not move cost select the constant 0, which keeps the amount at column 3
        // for every kind.
        const QString money = m_info.movesCost ? QStringLiteral("SpMoney") : QStringLiteral("0");
        QSqlQuery q = Sql::exec(m_db,
                                QStringLiteral("SELECT SH, SpCode, SpQty, %1 FROM %2 WHERE BillCode = ? ORDER BY SH")
                                    .arg(money, m_lines),
                                {billCode});
        std::map<QString, Movement> result;
        while (q.next()) {
            const QString code = q.value(1).toString().trimmed();
            Movement &m = result[SqlDialect::foldCase(code)];
            // A number of 0 marks an entry just created. The rows come ordered by SH, so the
            // lowest line number is the one kept for the error message.
            if (m.sh == 0) {
                m.spCode = code;
                m.sh = q.value(0).toInt();
            }
            // Works on stored values, not on those of a window, so taking an audit back starts
            // from the same figures that the audit applied.
            m.effect += stockEffect(m_kind, Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)));
        }
        return result;
    }

    // Adds 'effect' to the product's figures; false when there is no such
    // product. Relative, so audits of other bills running at the same time
    // add up instead of overwriting each other. Prepared once for all the
    // products of a bill: on a server each preparation is a round trip.
    bool moveProduct(const QString &spCode, const StockEffect &effect) const
    {
        // The statement depends only on m_info and the dialect, neither of which changes during
        // the object's life, so it can be reused with new values.
        if (!m_moveProduct) {
            const auto add = [this](const char *column) {
                // An empty figure counts as 0, since NULL + ? would stay NULL and lose the
                // movement: an empty stock with an effect of -3 becomes -3. Rounding the sum keeps
                // binary remainders out of REAL columns, where 0.1 + 0.2 would give
                // 0.30000000000000004.
                return QStringLiteral("%1 = %2").arg(QLatin1String(column),
                                                     m_dialect.round4(QStringLiteral("COALESCE(%1, 0) + ?").arg(QLatin1String(column))));
            };
            QStringList sets{add("SpCount")};
            if (m_info.movesCost)
                sets << add("SpCosPrice") << add("SpCosQty");
            m_moveProduct.emplace(m_db);
            m_moveProduct->prepare(QStringLiteral("UPDATE ZlSpInfo SET %1 WHERE %2")
                                       .arg(sets.join(QStringLiteral(", ")),
                                            m_dialect.equalsIgnoreCase(QStringLiteral("SpCode"))));
        }
        QSqlQuery &q = *m_moveProduct;
        // The values follow the order of the SET list above: count, then cost price and cost
        // quantity where they were added, and the product code last for the WHERE clause. Both
        // places have to be changed together.
        int i = 0;
        q.bindValue(i++, m_dialect.money(effect.count));
        if (m_info.movesCost) {
            q.bindValue(i++, m_dialect.money(effect.cosPrice));
            q.bindValue(i++, m_dialect.money(effect.cosQty));
        }
        q.bindValue(i, spCode);
        Sql::exec(q);
        return q.numRowsAffected() > 0;
    }

    // The header columns an edit writes, in the order of a baseline.
    QStringList editedHeaderColumns() const
    {
        // Has to cover what headerColumns() writes for an existing bill, or a change to the column
        // left out would go unnoticed. BillType is the exception: every statement on the header
        // already requires it to be this kind's.
        QStringList names{QStringLiteral("dDate")};
        for (const HeaderText &t : headerTexts(m_kind))
            names << QLatin1String(t.column);
        if (m_info.hasBillTypeColumn())
            names << QStringLiteral("BillMoney") << QStringLiteral("BillQty");
        names << QStringLiteral("OperMan") << QStringLiteral("LastDate");
        return names;
    }

    // The stored bill with its baseline, or nothing when there is none.
    // Header and lines come in one statement, so they are of one moment and
    // the document never stands on rows other than those it shows. 'lock'
    // keeps the header row from other writers until the transaction ends;
    // every writer of a bill's lines takes that row first.
    std::optional<BillDocument> read(const QString &billCode, bool lock) const
    {
        // One list is used to build the SELECT, to find columns by name and to fill the baseline,
        // so the three cannot drift apart.
        const QStringList edited = editedHeaderColumns();
        QStringList header{QStringLiteral("BillCode"), QStringLiteral("IsSH"), QStringLiteral("SHMan"),
                           QStringLiteral("InputDate")};
        if (m_info.canSettle)
            header << QStringLiteral("IsOver");
        header += edited;
        // The line's BillCode tells a bill without lines (the outer join's NULLs) apart.
        QStringList line{QStringLiteral("BillCode"), QStringLiteral("SH")};
        const QList<LineText> texts = lineTexts(m_kind);
        const QList<LineValue> values = lineValues(m_kind);
        for (const LineText &t : texts)
            line << QLatin1String(t.column);
        for (const LineValue &v : values)
            line << QLatin1String(v.column);
        line << QLatin1String(computedColumn(m_kind));

        // The alias is necessary because BillCode exists in both tables.
        QStringList selected;
        for (const QString &column : header)
            selected << QStringLiteral("h.") + column;
        for (const QString &column : line)
            selected << QStringLiteral("l.") + column;
        QSqlQuery q = Sql::exec(m_db,
                                QStringLiteral("SELECT %1 FROM %2 h LEFT JOIN %3 l ON l.BillCode = h.BillCode "
                                               "WHERE %4 ORDER BY l.SH%5")
                                    .arg(selected.join(QStringLiteral(", ")), m_header, m_lines,
                                         billCondition(QStringLiteral("h")),
                                         lock ? m_dialect.lockRowsSuffix(QStringLiteral("h")) : QString()),
                                billValues(billCode));
        // A bill without lines still yields one row through the outer join, so no row at all means
        // that the header is missing.
        if (!q.next())
            return std::nullopt;

        BillDocument doc(m_kind);
        BillBaseline baseline;
        BillHeader &h = doc.header;
        // A name's position in 'header' is its column in the result, because the SELECT starts
        // with that list in the same order. A name that is not in the list would give index -1.
        const auto value = [&](const char *column) { return q.value(header.indexOf(QLatin1String(column))); };
        h.billCode = value("BillCode").toString();
        h.audited = value("IsSH").toBool();
        h.shMan = value("SHMan").toString();
        h.inputDate = Dates::toDateTime(value("InputDate"));
        // canSettle is tested first, because IsOver is not among the selected columns of other
        // kinds.
        h.settled = m_info.canSettle && value("IsOver").toBool();
        h.date = Dates::toDate(value("dDate"));
        h.operMan = value("OperMan").toString();
        h.lastDate = Dates::toDateTime(value("LastDate"));
        for (const HeaderText &t : headerTexts(m_kind))
            h.*t.field = value(t.column).toString().trimmed();
        if (m_info.hasBillTypeColumn()) {
            h.storedMoney = Money::fromVariant(value("BillMoney"));
            h.storedQty = Money::fromVariant(value("BillQty"));
        }
        // The baseline takes the values untrimmed and with all their digits, unlike the document's
        // fields, so even a changed trailing blank counts as a change.
        for (const QString &column : edited)
            baseline.header << exactText(q.value(header.indexOf(column)));

        // The line columns start where the header columns end. With neither IsOver nor totals
        // selected, a stock count has 4 fixed and 6 edited header columns, so the line's BillCode
        // is column 10, its SH 11 and its texts start at 12.
        const int first = header.size();
        // The query already stands on the first row, which holds the first line as well as the
        // header; a plain while (q.next()) would skip that line.
        do {
            if (q.value(first).isNull())
                break;
            BillLine l;
            l.sh = q.value(first + 1).toInt();
            // Runs through texts and values in the order they were added to 'line'. The computed
            // value after them is not loaded into the line, which calculates it again.
            int column = first + 2;
            for (const LineText &t : texts)
                l.*t.field = q.value(column++).toString().trimmed();
            for (const LineValue &v : values)
                l.*v.field = Money::fromVariant(q.value(column++));
            doc.lines.append(l);
            QStringList stored;
            // Starts at SH, as the bill code is the same in all rows, and goes on to the computed
            // column, so a stored amount changed by itself is noticed too.
            for (int i = first + 1; i < first + line.size(); ++i)
                stored << exactText(q.value(i));
            baseline.lines.append(stored);
        } while (q.next());
        doc.setStored(true);
        doc.setBaseline(baseline);
        return doc;
    }

    const QString &headerTable() const { return m_header; }
    const QString &lineTable() const { return m_lines; }

private:
    QSqlDatabase m_db;
    const SqlDialect &m_dialect;
    BillKind m_kind;
    // Declared before m_header and m_lines because these are initialised from it, and members are
    // initialised in the order of their declaration.
    const BillKindInfo &m_info;
    QString m_header;
    QString m_lines;
    // Filled by the first moveProduct() call; mutable because that method is const. It lives as
    // long as this object, which the service creates anew for each operation.
    mutable std::optional<QSqlQuery> m_moveProduct;
};

// Numbers the lines that have none, above every number in use.
QList<BillLine> numberedLines(const BillDocument &doc)
{
    QList<BillLine> lines = doc.filledLines();
    int next = doc.nextLineNumber();
    for (BillLine &line : lines) {
        if (line.sh <= 0)
            line.sh = next++;
    }
    return lines;
}

BillResult databaseError(const DbError &error, const QString &billCode)
{
    return failure(Status::DatabaseError, error.message(), billCode);
}

BillResult notFound(const QString &billCode)
{
    return failure(Status::NotFound, QStringLiteral("系统找不到单据“%1”，它可能已被其他用户删除。").arg(billCode),
                   billCode);
}

// A conditional change that touched no row: the bill is gone, or it is not in
// the state the change starts from.
BillResult unchanged(const BillTables &tables, const QString &billCode, Status status, const QString &message)
{
    // The change has already been refused by its own condition; this second read only chooses
    // between the two messages.
    if (!tables.state(billCode))
        return notFound(billCode);
    return failure(status, message, billCode);
}

// Ok when the stored bill is still what 'doc' was read from or last stored
// as. Called inside the transaction with the header row locked, so no other
// save, audit or delete can slip in between the comparison and the write.
BillResult unchangedSince(const BillDocument &doc, const BillDocument &stored)
{
    const QString code = stored.header.billCode.trimmed();
    // A document without a baseline was neither loaded nor saved before, so there is nothing to
    // compare. The stored one has its baseline from read().
    if (!doc.baseline())
        return failure(Status::Invalid, QStringLiteral("单据未从账套中读取，不能保存修改。"), code);
    // LastDate is part of the comparison, so a save elsewhere that left all other values the same
    // still counts if its time differs. IsSH, SHMan and IsOver are not: a bill that was audited
    // and un-audited, or settled, in the meantime still matches.
    if (*doc.baseline() != *stored.baseline())
        return failure(Status::ChangedElsewhere, QStringLiteral("该单据已被其他操作员修改，请关闭后重新打开。"), code);
    return success(code);
}

} // namespace

BillResult BillService::saveNew(BillDocument &doc)
{
    // Comes before the transaction and the number drawer, so a refused bill uses up no number.
    BillResult checked = validate(doc);
    if (!checked.ok())
        return checked;
    const BillTables tables(m_db, m_kind);
    const BillKindInfo &info = billKindInfo(m_kind);
    // Read once, so that the day given to the number drawer, InputDate and LastDate cannot fall on
    // different sides of midnight.
    const QDateTime now = m_clock();
    const QList<BillLine> lines = numberedLines(doc);
    const auto header = tables.headerColumns(doc, m_operator, now, true);
    try {
        Transaction tx(m_db);
        BillNumberDrawer drawer(m_db, tables.headerTable(), QStringLiteral("BillCode"), QLatin1String(info.prefix),
                                now.date());
        // Header and lines are written under the code the drawer passes in; everything else was
        // prepared above, so a call with another code would write the same bill under that number.
        const QString code = drawer.insert([&](const QString &code) {
            tables.insertHeader(code, header);
            for (const BillLine &line : lines)
                tables.insertLine(code, line);
        });
        // Read back rather than built from 'doc', because the database may return a value in
        // another form than it was sent. It happens before the commit, so a change by someone else
        // cannot be taken for our own baseline.
        const std::optional<BillDocument> saved = tables.read(code, false);
        tx.commit();

        // The document changes only after the commit. If an error is thrown earlier, the window
        // keeps its unnumbered, unsaved bill and can try again.
        doc.header.billCode = code;
        doc.header.audited = false;
        doc.header.settled = false;
        doc.header.operMan = m_operator;
        doc.header.shMan.clear();
        doc.header.inputDate = now;
        doc.header.lastDate = now;
        doc.header.storedMoney = doc.totalAmount();
        doc.header.storedQty = doc.totalQty();
        doc.lines = lines;
        doc.setStored(true);
        doc.setBaseline(saved ? saved->baseline() : std::nullopt);
        return success(code);
    } catch (const DbError &e) {
        // The code is empty because the new bill has not been stored under any number.
        return databaseError(e, QString());
    }
}

BillResult BillService::saveEdit(BillDocument &doc)
{
    const QString code = doc.header.billCode.trimmed();
    // Needed in addition to validate(), which accepts a document without a number because new
    // bills have none.
    if (code.isEmpty())
        return invalid(QStringLiteral("单据编号不能为空。"), 0, "BillCode");
    BillResult checked = validate(doc);
    if (!checked.ok())
        return checked;
    const BillTables tables(m_db, m_kind);
    const QDateTime now = m_clock();
    const QList<BillLine> lines = numberedLines(doc);
    try {
        Transaction tx(m_db);
        // Locks the header row up to the end of the transaction; the comparison and all writes
        // below depend on the bill staying as it was read here.
        const std::optional<BillDocument> stored = tables.read(code, true);
        if (!stored)
            return failure(Status::NotFound, QStringLiteral("该单据已被其他操作员删除，本次修改未保存。"), code);
        // Once audited, its stored lines are what a later un-audit takes back.
        if (stored->header.audited)
            return failure(Status::AlreadyAudited,
                           doc.header.audited ? QStringLiteral("已审核的单据不能修改，请去审后再修改。")
                                              : QStringLiteral("该单据已被其他操作员审核，本次修改未保存。"),
                           code);
        // Comes after the audit test, so a bill that was both changed and audited elsewhere is
        // reported as audited.
        if (const BillResult changed = unchangedSince(doc, *stored); !changed.ok())
            return changed;

        const auto header = tables.headerColumns(doc, m_operator, now, false);
        QVariantList setValues;
        const QString sets = tables.setList(header, &setValues);
        // Writes the header and tests the audit state once more within the same statement.
        // Anything but one row ends the edit before a line is touched.
        if (tables.switchFlag(code, "IsSH", false, setValues, sets) != 1)
            return unchanged(tables, code, Status::AlreadyAudited, QStringLiteral("已审核的单据不能修改，请去审后再修改。"));

        // The stored lines are the baseline's, so those missing here are the
        // ones this window removed.
        QSet<int> storedNumbers;
        for (const BillLine &line : stored->lines)
            storedNumbers.insert(line.sh);
        QSet<int> kept;
        for (const BillLine &line : lines)
            kept.insert(line.sh);
        // Deletes first: a removed line's number may be in use again.
        for (const int sh : storedNumbers) {
            if (!kept.contains(sh))
                tables.deleteLine(code, sh);
        }
        for (const BillLine &line : lines) {
            if (storedNumbers.contains(line.sh))
                tables.updateLine(code, line);
            else
                tables.insertLine(code, line);
        }
        // What the next save or the audit of this window must find.
        const std::optional<BillDocument> saved = tables.read(code, false);
        tx.commit();

        // As in saveNew(), the document follows only after the commit, so after a database error
        // it still holds the clerk's edits and its old baseline.
        doc.header.billCode = code;
        doc.header.operMan = m_operator;
        doc.header.lastDate = now;
        doc.header.storedMoney = doc.totalAmount();
        doc.header.storedQty = doc.totalQty();
        doc.lines = lines;
        doc.setStored(true);
        doc.setBaseline(saved ? saved->baseline() : std::nullopt);
        return success(code);
    } catch (const DbError &e) {
        return databaseError(e, code);
    }
}

// Takes only a code and compares no baseline: the bill is deleted as it is stored now, provided
// that it is not audited.
BillResult BillService::remove(const QString &billCode)
{
    const QString code = billCode.trimmed();
    const BillTables tables(m_db, m_kind);
    try {
        Transaction tx(m_db);
        // Conditional, as the edit: an audited bill's lines must stay.
        const int removed = Sql::execAffected(m_db,
                                              QStringLiteral("DELETE FROM %1 WHERE %2 AND COALESCE(IsSH, FALSE) = ?")
                                                  .arg(tables.headerTable(), tables.billCondition()),
                                              tables.billValues(code) << tables.dialect().boolean(false));
        // Tested before the lines are deleted, since the statement for them has no condition on
        // the audit state and would empty an audited bill.
        if (removed != 1)
            return unchanged(tables, code, Status::AlreadyAudited, QStringLiteral("单据已审核不能删除，请去审后再删除。"));
        Sql::exec(m_db, QStringLiteral("DELETE FROM %1 WHERE BillCode = ?").arg(tables.lineTable()), {code});
        tx.commit();
        return success(code);
    } catch (const DbError &e) {
        return databaseError(e, code);
    }
}

BillResult BillService::audit(const BillDocument &doc)
{
    // Passing the document makes the audit compare its baseline; changeAuditState() skips that
    // comparison when it gets a null pointer.
    return changeAuditState(doc.header.billCode, true, &doc);
}

BillResult BillService::changeAuditState(const QString &billCode, bool audit, const BillDocument *expected)
{
    const QString code = billCode.trimmed();
    const BillTables tables(m_db, m_kind);
    try {
        Transaction tx(m_db);
        // Locks are taken in one order: stock first, then the bill's header row, then the products
        // in the order of movements(). Changing the order in one place could let two operations
        // wait for each other.
        lockStock(m_db, StockLockMode::Movement);
        if (expected) {
            // Only the bill its window shows: not one changed since it was saved there.
            const std::optional<BillDocument> stored = tables.read(code, true);
            // A missing or already audited bill is let through on purpose: switchFlag() then
            // changes no row, and the code after it reports the proper reason.
            if (stored && !stored->header.audited) {
                if (const BillResult changed = unchangedSince(*expected, *stored); !changed.ok())
                    return changed;
            }
        }
        // The state changes only from the expected one, so two clients (or
        // two windows) can never apply the same bill twice.
        const int switched = tables.switchFlag(code, "IsSH", !audit,
                                               {tables.dialect().boolean(audit), m_operator},
                                               QStringLiteral("IsSH = ?, SHMan = ?"));
        // SHMan is set in both directions, so after an un-audit it names the operator who took the
        // audit back.
        if (switched != 1)
            return audit ? unchanged(tables, code, Status::AlreadyAudited,
                                     QStringLiteral("单据已经处于审核状态，不需执行此操作。"))
                         : unchanged(tables, code, Status::NotAudited,
                                     QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));
        // Read only after the flag has been switched: from then on the header row is changed by
        // this transaction, and other edits of the bill find it in its new state.
        for (const auto &[key, movement] : tables.movements(code)) {
            // Taking an audit back applies the opposite of the same stored effects: a product
            // moved by -3 gets +3.
            const StockEffect effect = audit ? movement.effect : movement.effect.negated();
            // An empty code is refused without running the UPDATE. The return below comes before
            // commit(), and the switched flag and the products already moved rely on the
            // unfinished transaction being undone, so an audit applies to all products or to none.
            if (movement.spCode.isEmpty() || !tables.moveProduct(movement.spCode, effect)) {
                BillResult r = failure(Status::MissingProduct,
                                       QStringLiteral("第 %1 行的货品“%2”已不在货品资料中，单据不能%3。")
                                           .arg(movement.sh)
                                           .arg(movement.spCode, audit ? QStringLiteral("审核") : QStringLiteral("去审")),
                                       code);
                r.productCode = movement.spCode;
                r.line = movement.sh;
                return r;
            }
        }
        tx.commit();
        return success(code);
    } catch (const DbError &e) {
        return databaseError(e, code);
    }
}

BillResult BillService::changeSettledState(const QString &billCode, bool settle)
{
    const QString code = billCode.trimmed();
    // Tested before any SQL, because a header table without settlement may have no IsOver column
    // to update.
    if (!billKindInfo(m_kind).canSettle)
        return failure(Status::Invalid, QStringLiteral("库存盘点单没有结算状态。"), code);
    const BillTables tables(m_db, m_kind);
    try {
        // A single UPDATE takes effect completely or not at all, so no Transaction is opened. The
        // condition looks only at IsOver: settling does not depend on whether the bill is audited.
        if (tables.switchFlag(code, "IsOver", !settle, {tables.dialect().boolean(settle)}, QStringLiteral("IsOver = ?"))
            == 1)
            return success(code);
        return settle ? unchanged(tables, code, Status::AlreadySettled,
                                  QStringLiteral("单据已经处于结算状态，不需执行此操作。"))
                      : unchanged(tables, code, Status::NotSettled,
                                  QStringLiteral("单据已经处于反结算状态，不需执行此操作。"));
    } catch (const DbError &e) {
        return databaseError(e, code);
    }
}

// Only informs the caller: it changes nothing, and audit() does not call it, so a shortage by
// itself does not stop an audit.
BillResult BillService::findShortages(const BillDocument &doc, QList<StockShortage> *shortages) const
{
    shortages->clear();
    // Only a stock-out is tested; other kinds succeed with an empty list.
    if (m_kind != BillKind::StockOut)
        return success(doc.header.billCode);
    try {
        for (const BillLine &line : doc.filledLines()) {
            // A true result from CheckStock marks the line as short. Lines without a quantity are
            // passed over, since this method can be called on a bill that has not been validated.
            if (line.qty && DataServices::CheckStock(m_db, line.spCode.trimmed(), *line.qty))
                shortages->append({line.sh, line.spCode.trimmed(), *line.qty});
        }
        return success(doc.header.billCode);
    } catch (const DbError &e) {
        // Drops what was found before the error, so the caller does not take part of a list for
        // the whole.
        shortages->clear();
        return databaseError(e, doc.header.billCode);
    }
}

BillResult BillService::load(const QString &billCode, BillDocument *doc) const
{
    const QString code = billCode.trimmed();
    const BillTables tables(m_db, m_kind);
    try {
        std::optional<BillDocument> loaded = tables.read(code, false);
        // *doc is replaced only when the bill was read completely; after a failure it keeps its
        // former content.
        if (!loaded)
            return notFound(code);
        *doc = *loaded;
        return success(code);
    } catch (const DbError &e) {
        return databaseError(e, code);
    }
}
