// The spreadsheet import of employees, partners and products on both back
// ends: values as each column takes them, all or nothing, and the rows and
// fields that a refusal names.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "common/dates.h"
#include "common/money.h"
#include "data/dberror.h"
#include "masterdata/masterimport.h"
#include "masterdata/workbook.h"
#include "support/testdb.h"
#include "xlsfixture.h"
#include "xlsxfixture.h"

using Status = MasterImport::Status;

// Opens the back end the row of the test names; PostgreSQL rows skip (or
// fail under REQUIRE_POSTGRES=1) without the test cluster.
#define OPEN_BACKEND()                \
    QFETCH(bool, postgres);           \
    if (postgres)                     \
        VANTREL_REQUIRE_PG();         \
    openDb(postgres)

// Each test opens a database of its own with openDb, builds a sheet by writing a workbook file and
// reading it back, ties the import's boxes to column titles with setBox, runs the import and then
// reads the tables with plain SQL. Qt Test calls init and cleanup around each data row, so m_db
// and m_pgName belong to one row of one test, while m_dir and m_files last for the whole run.
class TestMasterImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void employeesWritten_data();
    void employeesWritten();
    void partnersWritten_data();
    void partnersWritten();
    void productsWritten_data();
    void productsWritten();
    void refusedRowsWriteNothing_data();
    void refusedRowsWriteNothing();
    void existingCodeRollsBack_data();
    void existingCodeRollsBack();
    void onlyWhollyEmptyRowsAreSkipped();
    void zeroRowsSaySo();
    void boxesCheckedInOrder_data();
    void boxesCheckedInOrder();
    void missingSheetColumnIsNamed();
    void tenThousandRows_data();
    void tenThousandRows();
    void failedWriteNamesItsRow_data();
    void failedWriteNamesItsRow();
    void formulasAndLongNumbersStored_data();
    void formulasAndLongNumbersStored();
    void nulCharacterIsNamed_data();
    void nulCharacterIsNamed();

private:
    void addBackends();
    void openDb(bool postgres);
    WorkbookSheet sheet(const QList<XlsxFixture::Row> &rows);
    QSqlRecord row(const QString &sql, const QVariantList &values = {});
    int count(const QString &table);
    MasterImport::Outcome run(MasterImport &import, const WorkbookSheet &s);

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Set only while a PostgreSQL database exists for the current row; cleanup takes a non-empty
    // name as the order to drop it.
    QString m_pgName;
    // Numbers the workbook files and is not reset between tests, because they all share m_dir and
    // a repeated number would reuse a file name.
    int m_files = 0;
    // Text of the first product class as the class box offers it: the class id, then “)”. openDb
    // refreshes it for each database.
    QString m_classEntry;
    // A fixed moment handed to the import as the current time, so that InputDate and the default
    // entry date can be compared exactly.
    const QDateTime m_now{QDate(2024, 6, 3), QTime(9, 15, 0)};
};

// Adds the column but no rows, so that a test can add further columns before its first row, as
// formulasAndLongNumbersStored_data does.
void TestMasterImport::addBackends()
{
    QTest::addColumn<bool>("postgres");
}

void TestMasterImport::init()
{
    m_db = QSqlDatabase();
}

// Also runs when a test was skipped before openDb; the connection name and m_pgName are then empty
// and nothing is removed or dropped.
void TestMasterImport::cleanup()
{
    // Read before the handle is replaced below, since the empty handle no longer knows the name.
    const QString name = m_db.connectionName();
    m_db.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, otherwise it warns that the
    // connection is still in use. The member is such a copy and must let go first.
    m_db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    // Comes after the connection is closed, because PostgreSQL by default refuses to drop a
    // database that still has sessions.
    if (!m_pgName.isEmpty()) {
        TestDb::dropPostgres(m_pgName);
        m_pgName.clear();
    }
}

void TestMasterImport::openDb(bool postgres)
{
    // Counts over the whole run: the first call gives connection “import1” and, on SQLite, the
    // file import1.db. Each call thus starts from a new database file.
    static int n = 0;
    const QString connection = QStringLiteral("import%1").arg(++n);
    if (postgres) {
        // The name is kept in the member before the database is created, so cleanup can drop it
        // however the test ends.
        m_pgName = TestDb::uniqueName(QStringLiteral("import"));
        m_db = TestDb::createPostgres(connection, m_pgName);
    } else {
        m_db = TestDb::createSqlite(connection, m_dir.filePath(connection + QStringLiteral(".db")));
    }
    // Product imports must name a class, so one is put into each new database. It has to be there
    // before the next line, which takes the first entry of the list and would fail on an empty
    // one.
    Sql::exec(m_db, QStringLiteral("INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '五金')"));
    m_classEntry = MasterImport::productClassEntries(m_db).first();
}

// Passes the rows through a real .xlsx file, so the tests see cells as the reader delivers them
// and not as they were typed here. The first row becomes the column titles. The sheet name “导入”
// turns up again in some expected messages.
WorkbookSheet TestMasterImport::sheet(const QList<XlsxFixture::Row> &rows)
{
    const QString path = m_dir.filePath(QStringLiteral("sheet%1.xlsx").arg(++m_files));
    WorkbookSheet s;
    // QVERIFY leaves by a plain return, which does not fit a function with a result, so a broken
    // fixture ends the whole run through qFatal.
    if (!XlsxFixture::write(path, {{QStringLiteral("导入"), rows}}))
        qFatal("cannot write %s", qPrintable(path));
    std::unique_ptr<Workbook> book = Workbook::open(path, nullptr);
    if (!book || !book->readSheet(0, s, nullptr))
        qFatal("cannot read %s", qPrintable(path));
    return s;
}

QSqlRecord TestMasterImport::row(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = Sql::exec(m_db, sql, values);
    // No match gives an empty record, whose values are invalid and also count as null. A test for
    // null therefore proves something only beside another check that the row was found.
    return q.next() ? q.record() : QSqlRecord();
}

int TestMasterImport::count(const QString &table)
{
    return Sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// The operator name has spaces around it on purpose; employeesWritten expects OperMan to hold it
// without them.
MasterImport::Outcome TestMasterImport::run(MasterImport &import, const WorkbookSheet &s)
{
    return import.run(s, QStringLiteral(" 管理员 "), m_now);
}

// Also serves as the data table of the other tests that need nothing but the choice of back end.
void TestMasterImport::employeesWritten_data()
{
    addBackends();
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
}

void TestMasterImport::employeesWritten()
{
    OPEN_BACKEND();
    // The three rows give the entry date as a date cell, as a moment with a time, and as text.
    // Code and phone come once as text with spaces and once as numbers. The address column is
    // filled but gets no box, so “广州” must not arrive.
    const WorkbookSheet s = sheet({{"工号", "姓名", "电话", "地址", "入职", "备注"},
                                   {" E001 ", " 张三 ", " 13800138000 ", "广州", QDate(2021, 3, 15), "仓库"},
                                   {1002, "李四", 88886666, QVariant(), QDateTime(QDate(2022, 11, 1), QTime(8, 30)), QVariant()},
                                   {"E003", "王五", QVariant(), QVariant(), "2020/7/9", QVariant()}});
    // The first five boxes name sheet columns, while cbbSex holds the value to store itself. The
    // employment state is left alone, and the row checked below must still read “在职”.
    MasterImport import(m_db, ImportTarget::Employees);
    import.setBox("cbbCode", "工号");
    import.setBox("cbbName", "姓名");
    import.setBox("cbbPhone", "电话");
    import.setBox("cbbDate", "入职");
    import.setBox("cbbNote", "备注");
    import.setBox("cbbSex", "女性");
    const MasterImport::Outcome out = run(import, s);
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.rows, 3);
    QCOMPARE(out.message, QString("导入职员信息成功。共导入3条记录。"));

    // Finding the row by 'E001' already shows that the code lost its spaces. The name loses them
    // too, but the phone keeps them.
    QSqlRecord r = row("SELECT * FROM ZlEmployee WHERE EmpCode = 'E001'");
    QCOMPARE(r.value("EmpName").toString(), QString("张三"));
    QCOMPARE(r.value("EmpPhone").toString(), QString(" 13800138000 ")); // as read
    QCOMPARE(r.value("EmpAddr").toString(), QString());                  // not mapped: empty text
    // toString() makes an empty string of null as well, so only this check tells empty text from
    // null.
    QVERIFY(!r.value("EmpAddr").isNull());
    QCOMPARE(Dates::toDate(r.value("EmpInDate")), QDate(2021, 3, 15));
    QCOMPARE(r.value("EmpSex").toString(), QString("女性"));
    QCOMPARE(r.value("EmpState").toString(), QString("在职"));
    QCOMPARE(r.value("OperMan").toString(), QString("管理员"));
    QCOMPARE(Dates::toDateTime(r.value("InputDate")), m_now);
    // SQLite has no date type and hands back the text as stored, so the written form itself can be
    // checked here.
    if (!postgres) // a date alone, not a moment
        QCOMPARE(r.value("EmpInDate").toString(), QString("2021-03-15"));

    // Number cells must become plain digits, 1002 as “1002”, with no decimals or exponent. The
    // time 8:30 of the second row is dropped and the day stays.
    r = row("SELECT * FROM ZlEmployee WHERE EmpCode = '1002'");
    QCOMPARE(r.value("EmpPhone").toString(), QString("88886666"));
    QCOMPARE(Dates::toDate(r.value("EmpInDate")), QDate(2022, 11, 1));
    QVERIFY(r.value("EmpNote").isNull()); // mapped, empty cell: null
    QCOMPARE(Dates::toDate(row("SELECT EmpInDate FROM ZlEmployee WHERE EmpCode = 'E003'").value(0)), QDate(2020, 7, 9));

    // Without a date column every employee starts on the day of the import.
    const WorkbookSheet more = sheet({{"工号", "姓名"}, {"E010", "赵六"}});
    // Runs on the same database with only code and name mapped, so the entry date must fall back
    // to the day of m_now, 2024-06-03.
    MasterImport second(m_db, ImportTarget::Employees);
    second.setBox("cbbCode", "工号");
    second.setBox("cbbName", "姓名");
    QCOMPARE(run(second, more).status, Status::Written);
    QCOMPARE(Dates::toDate(row("SELECT EmpInDate FROM ZlEmployee WHERE EmpCode = 'E010'").value(0)), m_now.date());
}

void TestMasterImport::partnersWritten_data()
{
    employeesWritten_data();
}

void TestMasterImport::partnersWritten()
{
    OPEN_BACKEND();
    // The type column has no box. Its “供应商” is ignored and the partner is stored as “我的客户”.
    const WorkbookSheet s = sheet({{"编码", "名称", "联系人", "开户行", "类型"},
                                   {"K001", "华南五金批发部", " 陈经理 ", " 工商银行 ", "供应商"}});
    MasterImport import(m_db, ImportTarget::Partners);
    import.setBox("cbbCode", "编码");
    import.setBox("cbbName", "名称");
    import.setBox("cbbMan", "联系人");
    import.setBox("cbbBank", "开户行");
    import.setBox("cbbState", "停用");
    const MasterImport::Outcome out = run(import, s);
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.message, QString("导入资料成功。共导入1条记录。"));
    const QSqlRecord r = row("SELECT * FROM ZlCustom WHERE CusCode = 'K001'");
    // Within one row the contact keeps its spaces while the bank name is trimmed; the rule belongs
    // to the field, not to the sheet.
    QCOMPARE(r.value("CusMan").toString(), QString(" 陈经理 "));
    QCOMPARE(r.value("CusBank").toString(), QString("工商银行"));
    QCOMPARE(r.value("CusType").toString(), QString("我的客户"));
    QCOMPARE(r.value("CusState").toString(), QString("停用"));
    QCOMPARE(Money::fromVariant(r.value("YsMoney")), Money());
    QCOMPARE(Money::fromVariant(r.value("YfMoney")), Money());
    QCOMPARE(r.value("CusEmail").toString(), QString());
}

void TestMasterImport::productsWritten_data()
{
    employeesWritten_data();
}

void TestMasterImport::productsWritten()
{
    OPEN_BACKEND();
    // The barcode is a number cell of 13 digits that must be stored in full. The price comes as a
    // number, as an empty cell and as text with spaces, which must read as 12.5, 0 and 3.25.
    const WorkbookSheet s = sheet({{"编码", "条码", "名称", "规格", "单位", "单价", "备注"},
                                   {"SP001", 6901234567890.0, "不锈钢螺丝", "M6*20", "盒", 12.5, " 常用 "},
                                   {"SP002", "", "塑料水桶", QVariant(), "个", QVariant(), QVariant()},
                                   {"SP003", QVariant(), "胶水", QVariant(), "瓶", " 3.25 ", QVariant()}});
    MasterImport import(m_db, ImportTarget::Products);
    // Listed in the order of the sheet's columns, because the loop pairs box i with title i. A
    // change to one order needs the same change to the other.
    const QStringList boxes{"cbbSpCode", "cbbSpSn", "cbbSpName", "cbbSpKg", "cbbSpDw", "cbbSpOutPrice", "cbbSpNote"};
    for (int i = 0; i < boxes.size(); ++i)
        import.setBox(boxes.at(i), s.columns.at(i));
    import.setBox("cbbSpClass", m_classEntry);
    const MasterImport::Outcome out = run(import, s);
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.rows, 3);

    // Takes the text before the first “)”, so an entry that starts with “1)” gives class id 1.
    const int classId = m_classEntry.section(u')', 0, 0).toInt();
    QSqlRecord r = row("SELECT * FROM ZlSpInfo WHERE SpCode = 'SP001'");
    QCOMPARE(r.value("SpSn").toString(), QString("6901234567890"));
    QCOMPARE(r.value("SpClass").toInt(), classId);
    QCOMPARE(r.value("SpState").toString(), QString("启用"));
    QCOMPARE(Money::fromVariant(r.value("SpOutPrice")), Money::fromDouble(12.5));
    QCOMPARE(r.value("SpNote").toString(), QString("常用"));
    // pinyin codes come from the list's regeneration, not from the import
    QVERIFY(r.value("IMCode").toString().isEmpty());
    QCOMPARE(Money::fromVariant(r.value("SpCount")), Money());
    r = row("SELECT * FROM ZlSpInfo WHERE SpCode = 'SP002'");
    QCOMPARE(Money::fromVariant(r.value("SpOutPrice")), Money()); // empty price: 0
    QVERIFY(r.value("SpKg").isNull());
    QCOMPARE(Money::fromVariant(row("SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode = 'SP003'").value(0)),
             Money::fromDouble(3.25));
    QCOMPARE(count("ZlKg"), 0); // the lookup lists are not extended
}

void TestMasterImport::refusedRowsWriteNothing_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<XlsxFixture::Row>>("rows");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // The title is sheet row 1 and the good record row 2, so the faulty record is mostly row 3.
    // The good record stands first so that an empty table afterwards shows it was not kept either.
    const XlsxFixture::Row title{"编码", "名称", "日期", "单价"};
    const XlsxFixture::Row good{"A1", "甲", QDate(2020, 1, 1), 1};
    auto e = int(ImportTarget::Employees);
    auto p = int(ImportTarget::Partners);
    auto s = int(ImportTarget::Products);
    const int blank = int(Status::BlankCell);
    const int refused = int(Status::Refused);

    // A cell of spaces counts as blank. The row is still not skipped, because its name is filled.
    QTest::newRow("blank code") << e << QList<XlsxFixture::Row>{title, good, {"  ", "乙"}} << blank
                                << "EXCEL第3行：EXCEL文件中的工号字段为空，不能导入。请填好EXCEL列。";
    // The message uses the import's own name for the field, “商品名称”, and not the sheet's title
    // “名称”.
    QTest::newRow("blank name, first column filled")
        << s << QList<XlsxFixture::Row>{title, good, {"A2", QVariant(), QVariant(), 2}} << blank
        << "EXCEL第3行：EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。";
    // Codes are compared without regard to case, so “a1” in row 4 clashes with “A1” in row 2. The
    // row between them shows that the message names the earlier holder of the code, not merely the
    // row above.
    QTest::newRow("code twice in the sheet")
        << e << QList<XlsxFixture::Row>{title, good, {"B1", "乙"}, {"a1", "丙"}} << refused
        << "导入职员信息失败：EXCEL第4行的工号“a1”与第2行重复。";
    // 51 characters, one more than the limit of 50 that the message states.
    QTest::newRow("name too long")
        << p << QList<XlsxFixture::Row>{title, good, {"B1", QString(51, u'名')}} << refused
        << "导入资料失败：EXCEL第3行的名称“" + QString(51, u'名') + "”超过50个字符，不能导入。";
    QTest::newRow("price not a number")
        << s << QList<XlsxFixture::Row>{title, good, {"B1", "乙", QVariant(), "十元"}} << refused
        << "导入商品资料失败：EXCEL第3行的送货单价“十元”不是数字。";
    QTest::newRow("date not a date")
        << e << QList<XlsxFixture::Row>{title, good, {"B1", "乙", "下周一"}} << refused
        << "导入职员信息失败：EXCEL第3行的入职日期“下周一”不是日期。";
    // A number cell without a date format is refused and not converted into a day.
    QTest::newRow("date as a bare number")
        << e << QList<XlsxFixture::Row>{title, good, {"B1", "乙", 45000}} << refused
        << "导入职员信息失败：EXCEL第3行的入职日期“45000”不是日期。";
    QTest::newRow("partner code with a bracket")
        << p << QList<XlsxFixture::Row>{title, good, {"K)1", "乙"}} << refused
        << "导入资料失败：EXCEL第3行的编码“K)1”含有字符“)”，编码中不能有“)”。";
}

void TestMasterImport::refusedRowsWriteNothing()
{
    QFETCH(int, target);
    QFETCH(QList<XlsxFixture::Row>, rows);
    QFETCH(int, status);
    QFETCH(QString, message);
    openDb(false);
    MasterImport import(m_db, ImportTarget(target));
    // The boxes are filled from the import's definition, so one test body serves all three
    // targets. It relies on the first field being the code.
    const ImportDefinition &def = import.definition();
    import.setBox(def.fields.at(0).box, "编码");
    // Picks the column by the field's rule, so that each kind of check meets the cell meant for
    // it. Fields without a special rule get the code column, whose short text does not disturb the
    // case under test.
    for (const ImportField &f : def.fields) {
        if (f.rule == ImportRule::Name)
            import.setBox(f.box, "名称");
        else if (f.rule == ImportRule::Date || f.rule == ImportRule::Number)
            import.setBox(f.box, f.rule == ImportRule::Date ? "日期" : "单价");
        else if (f.rule == ImportRule::ProductClass)
            import.setBox(f.box, m_classEntry);
        else if (f.takesSheetColumn() && f.rule != ImportRule::Code)
            import.setBox(f.box, "编码"); // every product box must be filled
    }
    const MasterImport::Outcome out = run(import, sheet(rows));
    QCOMPARE(int(out.status), status);
    QCOMPARE(out.message, message);
    QCOMPARE(count(def.table), 0);
}

void TestMasterImport::existingCodeRollsBack_data()
{
    employeesWritten_data();
}

void TestMasterImport::existingCodeRollsBack()
{
    OPEN_BACKEND();
    Sql::exec(m_db, "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E002', '旧人')");
    MasterImport import(m_db, ImportTarget::Employees);
    import.setBox("cbbCode", "工号");
    import.setBox("cbbName", "姓名");
    // “e002” meets the stored “E002” although the case differs. E001 is valid and comes first, so
    // the count of 1 below, the old employee alone, shows that it was not kept.
    const MasterImport::Outcome out = run(import, sheet({{"工号", "姓名"}, {"E001", "甲"}, {"e002", "乙"}}));
    QCOMPARE(out.status, Status::Refused);
    QCOMPARE(out.message, QString("导入职员信息失败：EXCEL第3行的工号“e002”在系统中已存在。"));
    // Sheet rows count from 1 with the title included, so the second record is row 3.
    QCOMPARE(out.sheetRow, 3);
    QCOMPARE(count("ZlEmployee"), 1);
}

void TestMasterImport::onlyWhollyEmptyRowsAreSkipped()
{
    // The first column may be empty in a row that has its code and name.
    openDb(false);
    MasterImport import(m_db, ImportTarget::Employees);
    import.setBox("cbbCode", "工号");
    import.setBox("cbbName", "姓名");
    // The empty row and the row of spaces are passed over and not reported as a blank code. Sheet
    // rows 2, 3 and 6 are left, which makes three records.
    const MasterImport::Outcome out = run(import, sheet({{"序号", "工号", "姓名"},
                                                         {1, "E001", "甲"},
                                                         {QVariant(), "E002", "乙"},
                                                         {},
                                                         {" ", QVariant(), " "},
                                                         {3, "E003", "丙"}}));
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.rows, 3);
    QCOMPARE(count("ZlEmployee"), 3);
}

void TestMasterImport::zeroRowsSaySo()
{
    openDb(false);
    MasterImport import(m_db, ImportTarget::Partners);
    import.setBox("cbbCode", "编码");
    import.setBox("cbbName", "名称");
    // With nothing but empty rows the outcome has its own status and names the sheet, so it cannot
    // be taken for a successful import of 0 records.
    const MasterImport::Outcome out = run(import, sheet({{"编码", "名称"}, {}, {"  "}}));
    QCOMPARE(out.status, Status::NothingToDo);
    QCOMPARE(out.message, QString("工作表“导入”中没有可导入的数据行，没有导入任何数据。"));
    QCOMPARE(count("ZlCustom"), 0);
}

void TestMasterImport::boxesCheckedInOrder_data()
{
    QTest::addColumn<int>("target");
    // The messages stand in the order in which the boxes are checked. Each list must hold every
    // box that has to be filled, because the test ends by asking that none is left.
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("employees") << int(ImportTarget::Employees)
                               << QStringList{"请选择工号对应的EXCEL列。", "请选择姓名对应的EXCEL列。",
                                              "请选择性别对应的EXCEL列。", "请选择职员的在职状态。"};
    // Only code, name and state are required for partners; the other boxes may stay empty.
    QTest::newRow("partners") << int(ImportTarget::Partners)
                              << QStringList{"请选择编码对应的EXCEL列。", "请选择名称对应的EXCEL列。", "请选择使用状态。"};
    QTest::newRow("products") << int(ImportTarget::Products)
                              << QStringList{"请选择商品编码对应的EXCEL列。", "请选择商品条码对应的EXCEL列。",
                                             "请选择商品名称对应的EXCEL列。", "请选择商品规格对应的EXCEL列。",
                                             "请选择商品类别，如果没有商品类别请在商品资料中新增。",
                                             "请选择商品单位对应的EXCEL列。", "请选择商品送货单价对应的EXCEL列。",
                                             "请选择商品备注对应的EXCEL列。", "请选择商品的使用状态。"};
}

void TestMasterImport::boxesCheckedInOrder()
{
    QFETCH(int, target);
    QFETCH(QStringList, messages);
    openDb(false);
    MasterImport import(m_db, ImportTarget(target));
    // Boxes are emptied one by one because some may start with a value: employeesWritten gets “在职”
    // without setting a state.
    for (const ImportField &f : import.definition().fields)
        import.setBox(f.box, QString());
    const WorkbookSheet s = sheet({{"x"}, {"1"}});
    // Each pass fills just the box named by the last refusal, so the next run must complain about
    // the following one. A box reported twice or out of turn fails the comparison of messages.
    for (const QString &expected : messages) {
        const MasterImport::Outcome out = run(import, s);
        QCOMPARE(out.status, Status::Unfilled);
        QCOMPARE(out.message, expected);
        import.setBox(out.box, "x");
    }
    QVERIFY(!import.firstUnfilled());
}

void TestMasterImport::missingSheetColumnIsNamed()
{
    openDb(false);
    MasterImport import(m_db, ImportTarget::Employees);
    import.setBox("cbbCode", "工号");
    import.setBox("cbbName", "名字");
    // The box is filled, but with a title the sheet lacks (“名字” for “姓名”), so the result is
    // Refused and not Unfilled.
    const MasterImport::Outcome out = run(import, sheet({{"工号", "姓名"}, {"E1", "甲"}}));
    QCOMPARE(out.status, Status::Refused);
    QCOMPARE(out.message, QString("导入职员信息失败：工作表“导入”中没有“名字”列。"));
}

void TestMasterImport::tenThousandRows_data()
{
    employeesWritten_data();
}

void TestMasterImport::tenThousandRows()
{
    OPEN_BACKEND();
    QList<XlsxFixture::Row> rows{{"货品编码", "条码", "货品名称", "规格型号", "计量单位", "送货单价", "备注"}};
    // Codes are padded to five digits, SP00000 to SP09999. The last price is 1.5 + 9999 = 10000.5,
    // which is looked up at the end.
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("SP%1").arg(i, 5, 10, QChar(u'0')), 6900000000000.0 + i, QStringLiteral("商品%1").arg(i),
                     "标准", "件", 1.5 + i, QVariant()});
    const WorkbookSheet s = sheet(rows);
    MasterImport import(m_db, ImportTarget::Products);
    const QStringList boxes{"cbbSpCode", "cbbSpSn", "cbbSpName", "cbbSpKg", "cbbSpDw", "cbbSpOutPrice", "cbbSpNote"};
    for (int i = 0; i < boxes.size(); ++i)
        import.setBox(boxes.at(i), s.columns.at(i));
    import.setBox("cbbSpClass", m_classEntry);
    int calls = 0;
    int last = 0;
    // A failed QCOMPARE in here leaves only the lambda: the failure is recorded, but the import
    // runs on to its end.
    const MasterImport::Outcome out = import.run(s, "管理员", m_now, [&](int done, int total) {
        ++calls;
        QCOMPARE(total, 10000);
        last = done;
    });
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.rows, 10000);
    QCOMPARE(last, 10000);
    // Progress has to be reported along the way and not just once at the end.
    QVERIFY(calls > 10);
    QCOMPARE(count("ZlSpInfo"), 10000);
    QCOMPARE(Money::fromVariant(row("SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode = 'SP09999'").value(0)),
             Money::fromDouble(10000.5));
}

void TestMasterImport::failedWriteNamesItsRow_data()
{
    employeesWritten_data();
}

// Rows are written many to a statement; a row the database refuses is still
// named, and nothing is written. Without the refusal the last, shorter group
// is written too.
void TestMasterImport::failedWriteNamesItsRow()
{
    OPEN_BACKEND();
    // Statements PostgreSQL cannot prepare, run as they are.
    auto ddl = [this](const char *sql) {
        QSqlQuery q(m_db);
        // A failed statement only warns. If the trigger is missing, the import succeeds and the
        // check for Refused fails.
        if (!q.exec(QString::fromUtf8(sql)))
            qWarning() << q.lastError().text();
    };
    if (postgres) {
        // RETURN NEW lets the other rows through; a BEFORE trigger that returns null would make
        // PostgreSQL drop them silently.
        ddl("CREATE FUNCTION refuse_e150() RETURNS trigger AS $$ BEGIN "
            "IF NEW.EmpCode = 'E150' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        ddl("CREATE TRIGGER refuse BEFORE INSERT ON ZlEmployee FOR EACH ROW EXECUTE FUNCTION refuse_e150()");
    } else {
        // ABORT undoes the failing statement but leaves the transaction open, so removing the rows
        // of earlier statements is up to the import.
        ddl("CREATE TRIGGER refuse BEFORE INSERT ON ZlEmployee WHEN NEW.EmpCode = 'E150' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    QList<XlsxFixture::Row> rows{{"工号", "姓名"}};
    // Code E001 stands in sheet row 2, so E150 stands in row 151, well inside the 250 records.
    for (int i = 1; i <= 250; ++i)
        rows.append({QStringLiteral("E%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("职员%1").arg(i)});
    const WorkbookSheet s = sheet(rows);
    MasterImport import(m_db, ImportTarget::Employees);
    import.setBox("cbbCode", "工号");
    import.setBox("cbbName", "姓名");

    MasterImport::Outcome out = run(import, s);
    QCOMPARE(out.status, Status::Refused);
    QCOMPARE(out.sheetRow, 151);
    // Only the start is compared, because the rest of the text depends on the database.
    QVERIFY2(out.message.startsWith(QString("导入职员信息失败：EXCEL第151行：")), qPrintable(out.message));
    QCOMPARE(count("ZlEmployee"), 0);

    // PostgreSQL needs the table name to drop a trigger, while SQLite does not accept one.
    ddl(postgres ? "DROP TRIGGER refuse ON ZlEmployee" : "DROP TRIGGER refuse");
    // The same import object and sheet are used again, which also shows that the refused run left
    // no rows or open transaction in the way.
    out = run(import, s);
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.rows, 250);
    QCOMPARE(count("ZlEmployee"), 250);
    QCOMPARE(row("SELECT EmpName FROM ZlEmployee WHERE EmpCode = 'E250'").value(0).toString(), QString("职员250"));
}

void TestMasterImport::formulasAndLongNumbersStored_data()
{
    addBackends();
    QTest::addColumn<bool>("xls");
    // Gives four rows, each back end with each file format.
    for (const bool postgres : {false, true})
        for (const bool xls : {false, true})
            QTest::addRow("%s %s", postgres ? "postgres" : "sqlite", xls ? ".xls" : ".xlsx") << postgres << xls;
}

// A partner's account number typed as a number keeps all 16 digits, and
// formula cells import their cached results, from both formats: a code
// made by =TEXT(8002,"00000"), a price =H2*1.2 and a note =C2&"-备注".
void TestMasterImport::formulasAndLongNumbersStored()
{
    OPEN_BACKEND();
    QFETCH(bool, xls);
    const QString path = m_dir.filePath(QStringLiteral("values%1.%2").arg(++m_files).arg(xls ? "xls" : "xlsx"));
    using Formula = XlsxFixture::Formula;
    if (xls) {
        using namespace XlsFixture;
        // Cells are placed by row and column counted from 0, so (1, 2) is C2. The formula cells
        // are given just their cached results.
        QVERIFY(XlsFixture::write(path, {{QStringLiteral("往来单位"),
                                          {text(0, 0, "编码"), text(0, 1, "名称"), text(0, 2, "帐号"), text(1, 0, "K001"),
                                           text(1, 1, "华南五金"), number(1, 2, 6222021234567891.0)}},
                                         {QStringLiteral("商品"),
                                          {text(0, 0, "编码"), text(0, 1, "名称"), text(0, 2, "进价"), text(0, 3, "备注"),
                                           formula(1, 0, QStringLiteral("08002")), text(1, 1, "公式价"),
                                           formula(1, 2, 12.0), formula(1, 3, QStringLiteral("公式价-备注"))}}}));
    } else {
        // This sheet has nothing in H2, so working out =H2*1.2 would give 0. The price of 12 can
        // only come from the cached result.
        QVERIFY(XlsxFixture::write(
            path, {{QStringLiteral("往来单位"), {{"编码", "名称", "帐号"}, {"K001", "华南五金", 6222021234567891.0}}},
                   {QStringLiteral("商品"),
                    {{"编码", "名称", "进价", "备注"},
                     {QVariant::fromValue(Formula{"=TEXT(8002,\"00000\")", QStringLiteral("08002")}), "公式价",
                      QVariant::fromValue(Formula{"=H2*1.2", 12.0}),
                      QVariant::fromValue(Formula{"=B2&\"-备注\"", QStringLiteral("公式价-备注")})}}}}));
    }
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    QVERIFY2(book, qPrintable(error));
    WorkbookSheet partners, products;
    QVERIFY2(book->readSheet(0, partners, &error), qPrintable(error));
    QVERIFY2(book->readSheet(1, products, &error), qPrintable(error));

    MasterImport partnerImport(m_db, ImportTarget::Partners);
    partnerImport.setBox("cbbCode", "编码");
    partnerImport.setBox("cbbName", "名称");
    partnerImport.setBox("cbbBankNo", "帐号");
    QCOMPARE(run(partnerImport, partners).status, Status::Written);
    // The number lies below 2^53, about 9.007e15, so a double holds it exactly. Formatting with 15
    // significant digits would still lose the last one.
    QCOMPARE(row("SELECT CusAccNo FROM ZlCustom WHERE CusCode = 'K001'").value(0).toString(), QString("6222021234567891"));

    MasterImport productImport(m_db, ImportTarget::Products);
    const QStringList boxes{"cbbSpCode", "cbbSpName", "cbbSpOutPrice", "cbbSpNote"};
    for (int i = 0; i < boxes.size(); ++i)
        productImport.setBox(boxes.at(i), products.columns.at(i));
    // A product import refuses to start while these boxes are empty, and the sheet has no columns
    // for them, so the name column stands in.
    for (const char *box : {"cbbSpSn", "cbbSpKg", "cbbSpDw"})
        productImport.setBox(box, "名称");
    productImport.setBox("cbbSpClass", m_classEntry);
    const MasterImport::Outcome out = run(productImport, products);
    QCOMPARE(out.status, Status::Written);
    QCOMPARE(out.message, QString("导入商品资料成功。共导入1条记录。"));
    // The lookup by '08002' fails if the code was turned into a number and lost its leading zero.
    const QSqlRecord r = row("SELECT * FROM ZlSpInfo WHERE SpCode = '08002'");
    QCOMPARE(Money::fromVariant(r.value("SpOutPrice")), Money::fromDouble(12));
    QCOMPARE(r.value("SpNote").toString(), QString("公式价-备注"));
}

void TestMasterImport::nulCharacterIsNamed_data()
{
    employeesWritten_data();
}

// A workbook writes U+0000 as "_x0000_"; read back, no back end may receive
// it, and the operator learns which cell holds what he cannot see.
void TestMasterImport::nulCharacterIsNamed()
{
    OPEN_BACKEND();
    MasterImport import(m_db, ImportTarget::Partners);
    import.setBox("cbbCode", "编码");
    import.setBox("cbbName", "名称");
    import.setBox("cbbAddr", "地址");
    const WorkbookSheet s = sheet({{"编码", "名称", "电话", "地址"},
                                   {"K001", "华联超市", "0755", "南山区"},
                                   {"K002", "物美超市", "0756", "福田区_x0000_八卦路"}});
    // Makes sure the reader really turned “_x0000_” into the character U+0000; without it the
    // refusal below would not be put to the test. The rows leave out the title, so index 1 is
    // sheet row 3, and cell 3 is column D, as the message says.
    QCOMPARE(s.rows.at(1).cell(3)->text(), QString("福田区") + QChar(0) + QString("八卦路"));
    const MasterImport::Outcome out = run(import, s);
    QCOMPARE(out.status, Status::Refused);
    QCOMPARE(out.message,
             QString("导入资料失败：EXCEL第3行D列（“地址”）含有不可见的空字符（U+0000），不能导入。请在EXCEL中删除后再导入。"));
    QCOMPARE(out.sheetRow, 3);
    // K001 in row 2 has no fault, yet it must not be written either.
    QCOMPARE(count("ZlCustom"), 0);
}

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestMasterImport)
#include "tst_masterimport.moc"
