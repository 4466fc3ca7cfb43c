/*
 * Fills an account database with invented classes, partners, employees, bills and products for
 * tests of speed and size. writeSqlite and writePostgres each prepare a database, call generate()
 * on its connection and then refresh the planner's statistics. generate() draws from one seeded
 * Random and sends its rows through BulkInsert buffers inside one transaction. The bills are made
 * in date order and move the stock held in the Product records in memory, so the products are
 * written last.
 */
#include "accountsetgenerator.h"

#include <array>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include "common/money.h"
#include "common/pinyin.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/sqlscript.h"
#include "data/transaction.h"
#include "documents/billkind.h"

namespace AccountSetGenerator {

namespace {

// SplitMix64: small, fast, and the same sequence on every platform (the
// standard distributions are not).
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    quint64 next()
    {
        // The state steps by an odd constant, so it takes all 2^64 values before it repeats; the
        // lines below only mix a copy of it and do not feed back into it.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= value < n
    int below(int n) { return int(next() % quint64(n)); }
    // percent(0) is false and percent(100) true whatever is drawn, but a number is used up in
    // either case, so the draws that follow stay the same.
    bool percent(int p) { return below(100) < p; }
    template<typename T, size_t N>
    const T &pick(const std::array<T, N> &items)
    {
        // All entries are equally likely, so an entry written several times in a table comes up
        // that many times as often.
        return items[size_t(below(int(N)))];
    }

private:
    quint64 m_state;
};

// Multi-row INSERT statements prepared once and filled value by value, so a
// million rows cost a few thousand statement executions.
class BulkInsert
{
public:
    // The full statement has columns times rowsPerStatement placeholders, a number that must stay
    // within what the engine can bind to one statement.
    BulkInsert(QSqlDatabase db, const QString &table, const QStringList &columns, int rowsPerStatement)
        : m_db(db)
        , m_table(table)
        , m_columns(columns)
        , m_rowsPerStatement(rowsPerStatement)
        , m_full(db)
    {
        m_full.prepare(statement(rowsPerStatement));
        m_values.reserve(columns.size() * rowsPerStatement);
    }

    // Buffers one row and runs the full statement once rowsPerStatement rows have gathered. Up to
    // one row less than that stays in memory until finish().
    void add(const QVariantList &row)
    {
        // The values are kept without row borders, so a row of another length would shift all
        // values after it into the wrong columns.
        Q_ASSERT(row.size() == m_columns.size());
        m_values += row;
        if (m_values.size() == m_columns.size() * m_rowsPerStatement) {
            run(m_full);
            m_values.clear();
        }
    }

    // Writes the rows that did not fill a statement; there is no destructor to do it, so without
    // this call they are lost. With 250 rows and 100 to a statement, add() has run two statements
    // and this one writes the last 50. An empty buffer runs nothing.
    void finish()
    {
        if (m_values.isEmpty())
            return;
        // m_full expects exactly rowsPerStatement rows, so the shorter rest needs a statement of
        // its own.
        QSqlQuery rest(m_db);
        rest.prepare(statement(int(m_values.size() / m_columns.size())));
        run(rest);
        m_values.clear();
    }

private:
    // For columns a and b and two rows this gives INSERT INTO t (a,b) VALUES (?,?),(?,?).
    QString statement(int rows) const
    {
        QString one = QStringLiteral("(") + QStringList(m_columns.size(), QStringLiteral("?")).join(u',')
                      + QStringLiteral(")");
        return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(u','))
               + QStringList(rows, one).join(u',');
    }

    // Binds by position: value i belongs to row i / columns and column i % columns, the order in
    // which add() appended them.
    void run(QSqlQuery &query)
    {
        for (int i = 0; i < m_values.size(); ++i)
            query.bindValue(i, m_values.at(i));
        Sql::exec(query);
    }

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_full;
    // The waiting rows end to end, a whole number of rows and less than a full statement between
    // calls.
    QVariantList m_values;
};

const std::array<const char *, 8> TopClasses = {"办公用品", "五金工具", "电子产品", "厨房用品",
                                                 "日用百货", "食品饮料", "服装鞋帽", "家居家纺"};
// Second-level classes per top class, and the goods each of them sells.
const std::array<std::array<const char *, 5>, 8> SubClasses = {{
    {"书写工具", "纸张本册", "文件管理", "桌面文具", "财务用品"},
    {"手动工具", "电动工具", "紧固件", "测量工具", "劳保用品"},
    {"电脑配件", "手机配件", "影音设备", "网络设备", "电池电源"},
    {"锅具", "刀具", "餐具", "厨房小电", "保鲜收纳"},
    {"清洁用品", "个人护理", "纸品湿巾", "雨具", "收纳整理"},
    {"饮用水", "茶叶", "休闲零食", "粮油调味", "冲调饮品"},
    {"男装", "女装", "童装", "运动鞋", "袜子内衣"},
    {"床上用品", "毛巾浴巾", "窗帘布艺", "靠垫抱枕", "地垫地毯"},
}};
// Goods[t][m] must fit SubClasses[t][m], since generate() finds both from one leaf class index;
// that arithmetic also relies on five subclasses and five grades.
const std::array<std::array<const char *, 5>, 8> Goods = {{
    {"中性笔", "笔记本", "文件夹", "订书机", "复印纸"},
    {"扳手", "电钻", "螺丝", "卷尺", "手套"},
    {"鼠标", "充电器", "耳机", "路由器", "电池"},
    {"炒锅", "菜刀", "饭碗", "电饭煲", "保鲜盒"},
    {"洗衣液", "牙膏", "抽纸", "雨伞", "收纳箱"},
    {"矿泉水", "绿茶", "薯片", "食用油", "咖啡"},
    {"衬衫", "连衣裙", "童装套装", "跑步鞋", "棉袜"},
    {"四件套", "毛巾", "窗帘", "抱枕", "地垫"},
}};
const std::array<const char *, 5> Grades = {"普通型", "经济型", "高档型", "进口", "国产"};
// All brands have two characters: the product rows take the brand back from the name with left(2).
const std::array<const char *, 12> Brands = {"华南", "金鹰", "长城", "东方", "天骄", "星光",
                                              "恒达", "瑞丰", "佳美", "宏远", "联创", "永信"};
const std::array<const char *, 10> Sizes = {"大号", "中号", "小号", "500ml", "A4",
                                             "10只装", "标准装", "加厚", "XL", "1kg"};
const std::array<const char *, 10> Units = {"个", "支", "盒", "箱", "包", "件", "台", "把", "瓶", "套"};
const std::array<const char *, 10> Cities = {"广州", "深圳", "上海", "北京", "杭州",
                                              "成都", "武汉", "南京", "厦门", "长沙"};
const std::array<const char *, 10> TradeNames = {"恒通", "新源", "金利", "宏达", "万家",
                                                  "鑫盛", "德隆", "嘉禾", "百川", "顺发"};
const std::array<const char *, 5> Firms = {"商贸有限公司", "贸易公司", "百货商店", "超市", "五金店"};
const std::array<const char *, 20> Surnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                                "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const std::array<const char *, 20> Given = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                             "勇", "艳", "杰", "娟", "涛", "明", "超", "秀英", "华", "平"};
// The repeats are weights: three stock-outs in five are sales, and below two stock-ins in four are
// purchases.
const std::array<const char *, 5> OutTypes = {"销售出库", "销售出库", "销售出库", "领用出库", "调拨出库"};
const std::array<const char *, 4> InTypes = {"采购入库", "采购入库", "退货入库", "生产入库"};

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Half the names get a second given name, so they have a surname and one or two picks from Given.
QString personName(Random &r)
{
    return s(r.pick(Surnames)) + s(r.pick(Given)) + (r.percent(50) ? s(r.pick(Given)) : QString());
}

// Eleven digits: a 1, a digit from 3 to 9, and nine digits padded with zeros on the left.
QString phone(Random &r)
{
    return QStringLiteral("1%1%2").arg(3 + r.below(7)).arg(r.below(1000000000), 9, 10, QLatin1Char('0'));
}

// Prices with two decimals, as a shop enters them.
Money cents(qint64 cents)
{
    // A Money unit is a ten-thousandth, so a cent is 100 units.
    return Money::fromUnits(cents * 100);
}

// Works in whole cents and cuts off the rest: 12.34 at 120 percent is 1234 * 120 / 100 = 1480
// cents, or 14.80. A result of zero or less becomes one cent, so no price is zero.
Money scaledToCents(Money value, int percent)
{
    const qint64 c = value.units() / 100 * percent / 100;
    return cents(c > 0 ? c : 1);
}

// A product as the bills need it, kept in memory for the whole run because its stock changes with
// each audited line.
struct Product
{
    QString code, name, kg, dw;
    // The MainID of a third-level class, not an index into leafClasses.
    int cls = 0;
    Money price, outPrice;
    StockEffect stock; // what the audits so far have left
};

// The partner's details, copied into each bill header that names the partner.
struct Partner
{
    QString code, name, man, addr, phone;
};


} // namespace

// The numbers are given by position and follow the member order of Counts. Medium and Large differ
// only in the last one.
Counts countsFor(Size size)
{
    switch (size) {
    case Size::Small:
        return {2000, 200, 20, 20000};
    case Size::Medium:
        return {20000, 2000, 60, 200000};
    case Size::Large:
        return {20000, 2000, 60, 1000000};
    }
    return {};
}

// Ignores case and surrounding blanks. On an unknown word it returns false and leaves *size as it
// was.
bool parseSize(const QString &text, Size *size)
{
    // The position in this list is cast to Size, so the order must match the enumerators.
    static const QStringList names = {QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")};
    const int i = names.indexOf(text.trimmed().toLower());
    if (i < 0)
        return false;
    *size = Size(i);
    return true;
}

// Expects the tables to exist and the class keys from 1 upwards to be free. The commit is the last
// step, so an exception on the way leaves it undone.
Result generate(QSqlDatabase db, const Options &options)
{
    const SqlDialect &dialect = SqlDialect::forDriver(db.driverName());
    // Rows per statement. SXCH has 24 columns, so a full statement binds 2,400 values on SQLite
    // and 12,000 on PostgreSQL.
    const int batch = dialect.isSQLite() ? 100 : 500;
    // Everything draws from this one sequence, so adding, dropping or moving a draw changes all
    // the data made after it.
    Random r(options.seed);
    Result result;
    Transaction transaction(db);

    // Three whole years including both ends: a last day of 2026-12-31 gives 2024-01-01.
    const QDate firstDay = options.lastDay.addYears(-3).addDays(1);
    const QVariant setUpDay = dialect.dateTime(firstDay.addDays(-10).startOfDay().addSecs(9 * 3600));
    const QString oper = QStringLiteral("系统管理员");
    auto money = [&](Money m) { return dialect.money(m); };
    auto flag = [&](bool b) { return dialect.boolean(b); };

    // Class tree: 8 top classes, 5 below each, 5 grades below those.
    std::vector<int> leafClasses;
    {
        BulkInsert classes(db, QStringLiteral("ZlSpClass"),
                           {"MainID", "ParentID", "ClsName", "OperMan", "InputDate", "LastModDate"}, batch);
        // Keys are given out parent first: the first top class is 1, its first subclass 2 with
        // grades 3 to 7, the next subclass 8. A top class takes 31 keys, 248 in all.
        int id = 0;
        for (size_t t = 0; t < TopClasses.size(); ++t) {
            const int top = ++id;
            classes.add({top, 0, s(TopClasses[t]), oper, setUpDay, setUpDay});
            for (size_t m = 0; m < SubClasses[t].size(); ++m) {
                const int mid = ++id;
                classes.add({mid, top, s(SubClasses[t][m]), oper, setUpDay, setUpDay});
                for (const char *grade : Grades) {
                    leafClasses.push_back(++id);
                    classes.add({id, mid, s(SubClasses[t][m]) + QStringLiteral("（") + s(grade) + QStringLiteral("）"),
                                 oper, setUpDay, setUpDay});
                }
            }
        }
        // Must come before the setval below: 248 rows do not fill a PostgreSQL batch of 500, so
        // until now MAX(MainID) would not see them.
        classes.finish();
        result.classes = id;
        if (!dialect.isSQLite()) {
            // The rows carry their keys; the next class the program adds must not collide.
            Sql::exec(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('zlspclass', 'mainid'), "
                                         "(SELECT MAX(MainID) FROM ZlSpClass))"));
        }
    }

    // Products (written at the end, with the stock their audits leave).
    std::vector<Product> products(size_t(options.counts.products));
    for (size_t i = 0; i < products.size(); ++i) {
        Product &p = products[i];
        const int leafIndex = r.below(int(leafClasses.size()));
        // Undoes the nesting of the class loops, 25 leaves to a top class and 5 to a subclass:
        // leaf 137 gives top 5 and mid 137 / 5 % 5 = 2.
        const int top = leafIndex / 25, mid = leafIndex / 5 % 5;
        p.cls = leafClasses[size_t(leafIndex)];
        p.code = QStringLiteral("S%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        p.kg = s(r.pick(Sizes));
        p.name = s(r.pick(Brands)) + s(Goods[size_t(top)][size_t(mid)]) + QLatin1Char(' ')
                 + QStringLiteral("%1型").arg(100 + r.below(900));
        p.dw = s(r.pick(Units));
        // From 1.00 to 500.99; the selling price below is 120 to 160 percent of it.
        p.price = cents(100 + r.below(50000));
        p.outPrice = scaledToCents(p.price, 120 + r.below(41));
    }

    std::vector<Partner> partners(size_t(options.counts.partners));
    {
        BulkInsert rows(db, QStringLiteral("ZlCustom"),
                        {"CusCode", "CusName", "CusMan", "CusAddr", "CusPhone", "CusType", "CusState",
                         "InputDate", "LastModDate", "OperMan", "IMCode"},
                        batch);
        for (size_t i = 0; i < partners.size(); ++i) {
            Partner &c = partners[i];
            const QString city = s(r.pick(Cities));
            c.code = QStringLiteral("K%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            c.name = city + s(r.pick(TradeNames)) + s(r.pick(Firms));
            // Cities, trade names and firms give just 500 combinations, so names recur. The number
            // sets apart equal names from different hundreds (partner index 250 gets a 2); within
            // a hundred they may still be equal, and the code is the key to rely on.
            if (i >= 100)
                c.name += QString::number(i / 100);
            c.man = personName(r);
            c.addr = city + QStringLiteral("市人民路%1号").arg(1 + r.below(300));
            c.phone = phone(r);
            rows.add({c.code, c.name, c.man, c.addr, c.phone, QStringLiteral("我的客户"), QStringLiteral("启用"),
                      setUpDay, setUpDay, oper, GetIMCode(c.name, IMCode::MarkUnknown, 20)});
        }
        rows.finish();
        result.partners = int(partners.size());
    }

    QStringList employees;
    {
        BulkInsert rows(db, QStringLiteral("ZlEmployee"),
                        {"EmpCode", "EmpName", "EmpSex", "EmpPhone", "EmpInDate", "EmpState", "OperMan",
                         "InputDate", "LastModDate", "IfDefault", "IMCode"},
                        batch);
        for (int i = 0; i < options.counts.employees; ++i) {
            const QString name = personName(r);
            employees << name;
            // The first employee alone is the default. The entry date is at most the first bill
            // day, so nobody handles a bill before joining.
            rows.add({QStringLiteral("E%1").arg(i + 1, 5, 10, QLatin1Char('0')), name,
                      r.percent(50) ? QStringLiteral("男") : QStringLiteral("女"), phone(r),
                      dialect.date(firstDay.addDays(-r.below(1000))), QStringLiteral("在职"), oper, setUpDay, setUpDay,
                      flag(i == 0), GetIMCode(name, IMCode::MarkUnknown, 20)});
        }
        rows.finish();
        result.employees = employees.size();
    }

    // Bills in date order, so that each stock count sees the stock that the
    // audits before it left, and a stock-out seldom takes more than is there.
    BulkInsert sxch(db, QStringLiteral("SXCH"),
                    {"BillCode", "dDate", "SXMan", "UnitCode", "TheUnit", "UnitAddr", "UnitPhone", "UnitMan",
                     "DBillCode", "BillMoney", "YhMoney", "YsMoney", "GetedMoney", "SxNote", "IsOver", "IsSH",
                     "IsPrint", "OperMan", "InputDate", "LastDate", "SHMan", "BillType", "InOutType", "BillQty"},
                    batch);
    // Headers and lines fill separate buffers at their own pace, so lines can reach the database
    // before their header. A foreign key between them checked at once would refuse this.
    BulkInsert sxch2(db, QStringLiteral("SXCH_2"),
                     {"BillCode", "SpCode", "SpName", "SpKg", "SpDW", "SpPrice", "SpQty", "SpMoney", "SpNote", "SH"},
                     batch);
    BulkInsert kcpd(db, QStringLiteral("KCPD"),
                    {"BillCode", "dDate", "PDMan", "PDNote", "PDRemark", "IsSH", "IsPrint", "OperMan", "InputDate",
                     "LastDate", "SHMan"},
                    batch);
    BulkInsert kcpd2(db, QStringLiteral("KCPD_2"),
                     {"BillCode", "SH", "SpCode", "SpName", "SpKg", "SpDw", "SpPdQty", "SpSysQty", "SpQty", "SpNote"},
                     batch);

    const int days = int(firstDay.daysTo(options.lastDay)) + 1;
    // A bill has 1 to 9 lines, 5 on average. This is an estimate used to size the opening run of
    // stock-ins, not the end of the loop.
    const qint64 expectedBills = qMax<qint64>(1, options.counts.lines / 5);
    const int productCount = int(products.size());
    // Some products sell far more often than others.
    auto pickProduct = [&]() {
        // 53 random bits give u from 0 up to but not including 1. Squaring favours low indexes: u
        // below 0.5 gives u * u below 0.25, so half the draws fall on the first quarter of the
        // products.
        const double u = double(r.next() >> 11) / double(1ull << 53);
        return qMin(productCount - 1, int(u * u * productCount));
    };

    int linesLeft = options.counts.lines;
    int lastDayIndex = -1;
    // The last bill number of the day for each kind, indexed by int(kind), so the BillKind values
    // used here must be 0 to 2.
    std::array<int, 3> sequence = {0, 0, 0};
    std::vector<int> chosen;
    // Without products the loop is skipped, since below(0) would divide by zero.
    for (qint64 billIndex = 0; linesLeft > 0 && productCount > 0; ++billIndex) {
        // The day follows the share of lines written: 500,000 of 1,000,000 over 1,096 days is day
        // 548. It cannot go back, and as linesLeft is above zero it stays below days. The product
        // is taken in 64 bits.
        const int dayIndex = int(qint64(options.counts.lines - linesLeft) * days / options.counts.lines);
        if (dayIndex != lastDayIndex) {
            sequence = {0, 0, 0};
            lastDayIndex = dayIndex;
        }
        const QDate day = firstDay.addDays(dayIndex);
        BillKind kind = BillKind::StockIn;
        // The first fiftieth of the expected bills are all stock-ins, to fill the shelves: 4,000
        // bills for 1,000,000 lines. After that 35 percent are stock-ins, 57 stock-outs and 8
        // stock counts.
        if (billIndex >= expectedBills / 50) {
            const int k = r.below(100);
            kind = k < 35 ? BillKind::StockIn : k < 92 ? BillKind::StockOut : BillKind::StockCount;
        }
        // Bills of the last 60 days are left unaudited far more often than older ones.
        const bool audited = r.percent(day.daysTo(options.lastDay) > 60 ? 97 : 70);
        // Cut to what is left, so the lines add up to exactly the number asked for.
        const int lineCount = qMin(linesLeft, 1 + r.below(9));
        const int kindIndex = int(kind);
        const QString billCode = QLatin1String(billKindInfo(kind).prefix) + day.toString(QStringLiteral("yyyyMMdd"))
                                 + QStringLiteral("-%1").arg(++sequence[size_t(kindIndex)], 5, 10, QLatin1Char('0'));
        const QString man = employees.isEmpty() ? QString() : employees.at(r.below(int(employees.size())));
        // A time of entry from 08:00:00 to 17:59:59 on the bill's day.
        const QVariant stamp = dialect.dateTime(day.startOfDay().addSecs(8 * 3600 + r.below(10 * 3600)));
        const QVariant auditor = audited ? QVariant(oper) : QVariant(QMetaType(QMetaType::QString));

        chosen.clear();
        Money billMoney, billQty;
        for (int sh = 1; sh <= lineCount; ++sh) {
            // An audited stock-out draws again up to eight times for a product with at least one
            // in stock, and then takes what it has. Other bills keep the first draw.
            int index = pickProduct();
            // What is sold was mostly bought before.
            for (int tries = 0; kind == BillKind::StockOut && audited && tries < 8
                                && products[size_t(index)].stock.count < Money::fromInt(1);
                 ++tries)
                index = pickProduct();
            // A product already on the bill is replaced by an even draw, as the skewed one would
            // often hit the same favourites. The tries are limited because a small set may have
            // fewer products than the bill has lines; a repeat then stays.
            for (int tries = 0; tries < 8 && std::find(chosen.begin(), chosen.end(), index) != chosen.end(); ++tries)
                index = r.below(productCount);
            chosen.push_back(index);
            Product &p = products[size_t(index)];
            if (kind == BillKind::StockCount) {
                // Holds because the bills are made in date order: this is the stock after all
                // audits before this line.
                const Money system = p.stock.count;
                // The difference is -3 to 3 but not zero, and the counted stock not negative.
                // Stock 2 with -3 drawn becomes -2, counted 0; stock 0 with -3 drawn comes to zero
                // and is then set to 1.
                Money diff = Money::fromInt(r.below(7) - 3);
                if (diff.isZero())
                    diff = Money::fromInt(-1);
                if (system + diff < Money())
                    diff = -system;
                if (diff.isZero())
                    diff = Money::fromInt(1);
                kcpd2.add({billCode, sh, p.code, p.name, p.kg, p.dw, money(system + diff), money(system), money(diff),
                           QString()});
                if (audited)
                    p.stock += stockEffect(kind, diff, Money());
                continue;
            }
            Money qty;
            Money price;
            if (kind == BillKind::StockIn) {
                qty = Money::fromInt(5 + r.below(96));
                price = scaledToCents(p.price, 90 + r.below(21));
            } else {
                qty = Money::fromInt(1 + r.below(20));
                // Stock 7 and 12 drawn sells 7. With nothing in stock the drawn quantity stands,
                // so the stock can fall short.
                if (audited && p.stock.count > Money() && qty > p.stock.count)
                    qty = p.stock.count;
                price = p.outPrice;
            }
            const Money amount = qty.multipliedBy(price);
            billMoney += amount;
            billQty += qty;
            sxch2.add({billCode, p.code, p.name, p.kg, p.dw, money(price), money(qty), money(amount), QString(), sh});
            if (audited)
                p.stock += stockEffect(kind, qty, amount);
        }

        // The header comes after the lines because a stock bill's totals are known only now.
        if (kind == BillKind::StockCount) {
            kcpd.add({billCode, dialect.date(day), man, QStringLiteral("月度盘点"), QString(), flag(audited),
                      flag(audited && r.percent(50)), oper, stamp, stamp, auditor});
        } else {
            // With no partners the bill gets blank partner fields; the reference keeps the
            // temporary alive to the end of the block.
            const Partner &c = partners.empty() ? Partner() : partners[size_t(r.below(int(partners.size())))];
            // One bill in five is rounded down to whole tens, 100,000 units being 10.00: 1234.56
            // gets 4.56 off and 1230.00 is due. A bill under 10.00 is let off entirely.
            const Money discount = r.percent(20) ? Money::fromUnits(billMoney.units() % 100000) : Money();
            const Money receivable = billMoney - discount;
            Money received = receivable;
            // 75 percent are paid in full, 15 percent by half and 10 percent not at all. Half of
            // 1230.00 is 12,300,000 / 200 = 61,500 cents, or 615.00.
            const int paid = r.below(100);
            if (paid >= 90)
                received = Money();
            else if (paid >= 75)
                received = cents(receivable.units() / 200);
            // IsOver needs an audited bill whose received amount equals the amount due, which
            // includes a bill with nothing due.
            sxch.add({billCode, dialect.date(day), man, c.code, c.name, c.addr, c.phone, c.man, QString(),
                      money(billMoney), money(discount), money(receivable), money(received), QString(),
                      flag(audited && received == receivable), flag(audited), flag(audited && r.percent(60)), oper,
                      stamp, stamp, auditor, billKindInfo(kind).billType,
                      s(kind == BillKind::StockOut ? r.pick(OutTypes) : r.pick(InTypes)), money(billQty)});
        }
        ++result.bills;
        if (audited)
            ++result.auditedBills;
        result.lines += lineCount;
        linesLeft -= lineCount;
    }
    // All four buffers may still hold rows, which must be written before the commit.
    sxch.finish();
    sxch2.finish();
    kcpd.finish();
    kcpd2.finish();

    {
        BulkInsert rows(db, QStringLiteral("ZlSpInfo"),
                        {"SpCode", "SpName", "SpPinPai", "SpKg", "SpSn", "SpClass", "SpDw", "SpPrice", "SpOutPrice",
                         "SpNote", "SpCount", "InputDate", "LastModDate", "OperMan", "SpState", "SpCosPrice", "SpCosQty",
                         "SpLow", "SpHi", "IMCode"},
                        batch);
        for (size_t i = 0; i < products.size(); ++i) {
            const Product &p = products[i];
            // Every third product gets a low limit of 10 and a high one of 500; the rest have zero
            // for both.
            const bool limits = i % 3 == 0;
            // The long number is 69 and eleven digits counted up from the index, so it is unique.
            // One product in fifty is marked 停用, though the bills were drawn without regard to
            // that.
            rows.add({p.code, p.name, p.name.left(2), p.kg, QStringLiteral("69%1").arg(qulonglong(10000000000ull + i), 11, 10, QLatin1Char('0')),
                      p.cls, p.dw, money(p.price), money(p.outPrice), QString(), money(p.stock.count), setUpDay, setUpDay,
                      oper, i % 50 == 49 ? QStringLiteral("停用") : QStringLiteral("启用"), money(p.stock.cosPrice),
                      money(p.stock.cosQty), money(limits ? Money::fromInt(10) : Money()),
                      money(limits ? Money::fromInt(500) : Money()), GetIMCode(p.name, IMCode::MarkUnknown, 20)});
        }
        rows.finish();
        result.products = int(products.size());
    }

    transaction.commit();
    return result;
}

// Statements PostgreSQL refuses to prepare (database commands, VACUUM, ANALYZE).
static void command(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(sql, q.lastError());
}

// Builds the set in a .tmp file beside the target and swaps it in when complete, so a failed
// generation leaves an existing file at path untouched.
Result writeSqlite(const QString &path, const QString &templateFile, const Options &options)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString temp = target + QStringLiteral(".tmp");
    const QString connection = QStringLiteral("generator-sqlite");
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so a file left by an interrupted run must go first.
    QFile::remove(temp);
    if (!QFile::copy(templateFile, temp))
        throw DbError(QStringLiteral("cannot copy the template %1 to %2").arg(templateFile, temp));
    // The copy takes over the template's permissions, which may be read-only.
    QFile(temp).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Result result;
    try {
        QSqlDatabase db = Connections::openSqlite(connection, temp);
        result = generate(db, options);
        command(db, QStringLiteral("ANALYZE"));
    } catch (...) {
        // The connection is closed before its file is removed; db ended with the try block, so no
        // handle here still uses it.
        Connections::remove(connection);
        QFile::remove(temp);
        throw;
    }
    Connections::remove(connection);
    // QFile::rename refuses an existing target.
    QFile::remove(target);
    if (!QFile::rename(temp, target))
        throw DbError(QStringLiteral("cannot rename %1 to %2").arg(temp, target));
    return result;
}

// Works in two steps: a connection to the postgres database creates the new one, since a database
// cannot be dropped from within, and a second connection fills it. After a failure in the second
// step the new database remains, and the next run needs replace.
Result writePostgres(const Connections::ServerLogin &login, const QString &dbName, const QString &sqlDir,
                     const Options &options, bool replace)
{
    // The name goes into CREATE DATABASE as it stands.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // At most 63 characters, the length PostgreSQL keeps of a name. Lower case matters because an
    // unquoted name is folded to it, while the datname lookup compares exactly.
    if (!plainName.match(dbName).hasMatch())
        throw DbError(QStringLiteral("database name must be lower-case letters, digits and _: %1").arg(dbName));
    const QString admin = QStringLiteral("generator-admin");
    try {
        QSqlDatabase db = Connections::openPostgres(admin, login, QStringLiteral("postgres"));
        const bool exists =
            Sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {dbName}).isValid();
        if (exists && !replace)
            throw DbError(QStringLiteral("database %1 exists already").arg(dbName));
        // FORCE ends other sessions on the database, which would otherwise block the drop.
        if (exists)
            command(db, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(dbName));
        // PostgreSQL accepts an encoding that differs from the template's only with template0.
        command(db, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(dbName));
    } catch (...) {
        Connections::remove(admin);
        throw;
    }
    Connections::remove(admin);

    const QString connection = QStringLiteral("generator-pg");
    Result result;
    try {
        QSqlDatabase db = Connections::openPostgres(connection, login, dbName);
        // The order is fixed: the schema makes the tables that the seed and then generate() fill.
        SqlScript::runFile(db, sqlDir + QStringLiteral("/postgresql/schema.sql"));
        SqlScript::runFile(db, sqlDir + QStringLiteral("/seed.sql"));
        result = generate(db, options);
        // Vacuumed as well as analysed: index-only plans need the pages
        // marked all-visible, and must not wait for autovacuum to get there.
        command(db, QStringLiteral("VACUUM ANALYZE"));
    } catch (...) {
        Connections::remove(connection);
        throw;
    }
    Connections::remove(connection);
    return result;
}

} // namespace AccountSetGenerator
