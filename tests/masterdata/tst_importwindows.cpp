// The three import windows end to end on a small SQLite account set: open a
// workbook (.xls and .xlsx), map the columns, import; the checks of the
// boxes, the template button, and a window that cannot be left while its
// import runs. With VANTREL_GRAB_DIR set, each window is saved as a PNG.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "masterdata/frmexceltocustom.h"
#include "masterdata/frmexceltoemp.h"
#include "masterdata/frmexceltosp.h"
#include "masterdata/workbook.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "xlsfixture.h"
#include "xlsxbombs.h"
#include "xlsxfixture.h"

// Receives the files the windows hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls the handler by its method name, so this must remain a slot named open
    // that takes one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around each test and each data row, so every case starts with a new database, data module and
// prompter. The _data slots only supply rows to the test of the same name. The plain private
// methods are helpers and are not run as tests.
class TestImportWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void employeesFromXls();
    void partnersFromXlsx();
    void productsCheckBoxesThenImport();
    void refusalKeepsWindowOpen();
    void badFileIsNamed();
    void bombIsRefusedWithItsLimit_data();
    void bombIsRefusedWithItsLimit();
    void xlsFormulasShownAndImported();
    void xlsFormulaWithoutValueIsNamed();
    void templatesOpenAndMatchTheBoxes_data();
    void templatesOpenAndMatchTheBoxes();
    void windowStaysWhileImporting();

private:
    void grab(QWidget *window, const QString &name);
    void choose(TfrmExcelImport &form, const QString &box, const QString &text);
    // Shows the window and opens 'path' with its button.
    void openFile(TfrmExcelImport &form, const QString &path);
    // The table name is joined into the statement, so pass only literal names.
    int count(const QString &table) { return Sql::scalar(dm->ADOCon(), "SELECT COUNT(*) FROM " + table).toInt(); }

    // Shared by all the tests of a run, so file names inside it must not clash.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Numbers the database files w1.db, w2.db and so on, which gives every init() a fresh file in
    // the shared directory.
    int m_files = 0;
};

void TestImportWindows::initTestCase()
{
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    // The templates the build wrote.
    QDir().mkpath(m_folder->path() + "Excel");
    const QDir built(qEnvironmentVariable("VANTREL_PROGRAM_DIR") + "/Excel");
    for (const QString &name : built.entryList({"*.xlsx"}))
        QFile::copy(built.filePath(name), m_folder->path() + "Excel/" + name);
}

void TestImportWindows::init()
{
    // Replaces the whole structure, so nothing a previous test set carries over. The user name
    // given here is what employeesFromXls() expects to find in OperMan.
    vars() = ProgramVars();
    vars().AppPath = m_folder->path();
    vars().LoginUserCode = QStringLiteral("admin");
    vars().LoginUserName = QStringLiteral("超级管理员");
    dm = new Tdm;
    // The database is registered under the connection name first; useConnection() then attaches
    // the new data module to it. The SQL below goes through dm->ADOCon() and so needs both steps
    // done.
    TestDb::createSqlite(Tdm::ConnectionName, m_dir.filePath(QStringLiteral("w%1.db").arg(++m_files)));
    dm->useConnection(Tdm::ConnectionName);
    // These two classes are the starting point for the product tests:
    // productsCheckBoxesThenImport() counts exactly two entries and picks the second one.
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '五金工具')");
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '日用百货')");
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestImportWindows::cleanup()
{
    m_prompter.reset();
    // init() makes a new data module each time, so the old one is deleted here; the null keeps the
    // global from pointing at a deleted object between tests.
    delete dm;
    dm = nullptr;
}

void TestImportWindows::grab(QWidget *window, const QString &name)
{
    // Without the variable no picture is taken and the tests run the same.
    const QString dir = qEnvironmentVariable("VANTREL_GRAB_DIR");
    if (dir.isEmpty())
        return;
    // Lets pending layout and paint events finish, so that the picture shows the choices just
    // made.
    QApplication::processEvents();
    window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Picks an entry by its exact text. A failed check here returns only from this helper: Qt Test
// records the failure, but the calling test goes on with the box unchanged, so later failures in
// the same test may stem from this one.
void TestImportWindows::choose(TfrmExcelImport &form, const QString &box, const QString &text)
{
    ChoiceComboBox *b = form.box(box);
    QVERIFY2(b, qPrintable(box));
    const int index = b->findText(text);
    QVERIFY2(index >= 0, qPrintable(box + ": " + text));
    b->setCurrentIndex(index);
}

void TestImportWindows::openFile(TfrmExcelImport &form, const QString &path)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The answer must be queued before the click, because the click runs the file question and the
    // loading before it returns. Callers can therefore check the grid and the messages straight
    // after this helper.
    m_prompter->fileAnswers << path;
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
}

void TestImportWindows::employeesFromXls()
{
    TfrmExceltoEmp form;
    QCOMPARE(form.objectName(), QString("frmExceltoEmp"));
    QCOMPARE(form.windowTitle(), QString("职员信息EXCEL文件导入"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.box("cbbSex")->currentText(), QString("男性"));
    QCOMPARE(form.box("cbbState")->currentText(), QString("在职"));
    // Typed characters pick nothing; values come from the list.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("离"));
    // Sent straight to the box, as the key code is 0 and only the text carries the character.
    QApplication::sendEvent(form.box("cbbState"), &typed);
    QCOMPARE(form.box("cbbState")->currentText(), QString("在职"));
    // Input methods deliver Chinese text as a committed string and not as key presses, so this
    // path needs its own check.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("离职"));
    QApplication::sendEvent(form.box("cbbState"), &committed);
    QCOMPARE(form.box("cbbState")->currentText(), QString("在职"));
    QTest::keyClick(form.box("cbbState"), Qt::Key_Down);
    QCOMPARE(form.box("cbbState")->currentText(), QString("离职"));
    // Puts the state back to the first entry, undoing the Down key, before the import.
    form.box("cbbState")->setCurrentIndex(0);

    m_prompter->fileAnswers << QStringLiteral(VANTREL_FIXTURE_DIR "/master.xls");
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
    // The workbook has three sheets and the first is shown without being chosen. Its title row is
    // not counted: the grid has three data rows and the titles become the column headers.
    QCOMPARE(form.cbbSheet->count(), 3);
    QCOMPARE(form.cbbSheet->currentText(), QString("职员"));
    QCOMPARE(form.DBGrid->model()->rowCount(), 3);
    QCOMPARE(form.DBGrid->model()->headerData(1, Qt::Horizontal).toString(), QString("姓名"));

    choose(form, "cbbCode", "工号");
    choose(form, "cbbName", "姓名");
    choose(form, "cbbPhone", "联系电话");
    choose(form, "cbbAddr", "联系地址");
    choose(form, "cbbDate", "入职日期");
    choose(form, "cbbNote", "备注");
    grab(&form, "frmExceltoEmp");

    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("导入职员信息成功。共导入3条记录。"));
    QCOMPARE(m_prompter->shown.last().caption, QString("友情提示"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    QCOMPARE(form.importedRows(), 3);
    QCOMPARE(count("ZlEmployee"), 3);
    // The code must arrive as the plain text 1002, or this query finds no row.
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT EmpName FROM ZlEmployee WHERE EmpCode = '1002'").toString(), QString("李四"));
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT OperMan FROM ZlEmployee WHERE EmpCode = 'E001'").toString(),
             QString("超级管理员"));
}

void TestImportWindows::partnersFromXlsx()
{
    const QString path = m_dir.filePath("partners.xlsx");
    // The first sheet holds just a line of text, so the data can only come from choosing the
    // second. An empty QVariant leaves its cell out: K002 has no account and K003 has no phone,
    // bank or account, and both must still be imported.
    QVERIFY(XlsxFixture::write(path, {{"说明", {{"本工作簿的第二张表是往来单位"}}},
                                      {"往来单位", {{"单位编码", "单位名称", "联系人", "电话", "地址", "开户银行", "账号"},
                                                    {"K001", "华南五金批发部", "陈经理", "020-88886666", "广州市越秀区解放北路", "工商银行", "6222020200011234567"},
                                                    {"K002", "东莞塑料制品厂", "刘小姐", "0769-22334455", "东莞市长安镇", "农业银行", QVariant()},
                                                    {"K003", "佛山陶瓷经营部", "黄先生", QVariant(), "佛山市禅城区", QVariant(), QVariant()}}}}));
    TfrmExcelToCustom form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    m_prompter->fileAnswers << path;
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
    QCOMPARE(form.cbbSheet->currentText(), QString("说明"));
    // Choosing the sheet shows it; the mapping boxes offer its titles.
    form.cbbSheet->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the test emits it by hand. Without it the window would go on showing the first sheet.
    emit form.cbbSheet->activated(1);
    QCOMPARE(form.DBGrid->model()->rowCount(), 3);
    choose(form, "cbbCode", "单位编码");
    choose(form, "cbbName", "单位名称");
    choose(form, "cbbMan", "联系人");
    choose(form, "cbbPhone", "电话");
    choose(form, "cbbAddr", "地址");
    choose(form, "cbbBank", "开户银行");
    choose(form, "cbbBankNo", "账号");
    grab(&form, "frmExcelToCustom");

    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("导入资料成功。共导入3条记录。"));
    QCOMPARE(count("ZlCustom"), 3);
    // No box was set for the type in this test, so all three rows must get the window's own
    // default.
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT COUNT(*) FROM ZlCustom WHERE CusType = '我的客户'").toInt(), 3);
}

void TestImportWindows::productsCheckBoxesThenImport()
{
    TfrmExcelToSp form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.grpFields->title(), QString("请选择与系统商品表对应的字段"));

    // Before any workbook the first box's message comes, and its list opens.
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("请选择商品编码对应的EXCEL列。"));
    QCOMPARE(m_prompter->shown.last().caption, QString("系统警告"));
    // The refusal leaves the list dropped down; it is closed before the test clicks elsewhere.
    form.box("cbbSpCode")->hidePopup();

    m_prompter->fileAnswers << QStringLiteral(VANTREL_FIXTURE_DIR "/master.xls");
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
    form.cbbSheet->setCurrentIndex(2);
    emit form.cbbSheet->activated(2);
    QCOMPARE(form.DBGrid->model()->rowCount(), 2);
    choose(form, "cbbSpCode", "货品编码");
    choose(form, "cbbSpSn", "条码");
    choose(form, "cbbSpName", "货品名称");
    choose(form, "cbbSpKg", "规格");
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    // Four columns are mapped by now. Unit, price and note are still open as well, yet the message
    // must be about the class.
    QCOMPARE(m_prompter->lastText(), QString("请选择商品类别，如果没有商品类别请在商品资料中新增。"));

    // The class list is read each time it drops down (the message above
    // dropped it down once).
    ChoiceComboBox *classes = form.box("cbbSpClass");
    classes->hidePopup();
    QCOMPARE(classes->count(), 2);
    // A class added while the window is open has to appear at the next drop-down: two entries from
    // init() become three.
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '办公用品')");
    classes->showPopup();
    classes->hidePopup();
    QCOMPARE(classes->count(), 3);
    // The entry's text carries a prefix that ends in a bracket, so only its end is compared with
    // the class name.
    QVERIFY(classes->itemText(1).endsWith(")日用百货"));
    classes->setCurrentIndex(1);
    choose(form, "cbbSpDw", "单位");
    choose(form, "cbbSpOutPrice", "单价");
    choose(form, "cbbSpNote", "备注");
    grab(&form, "frmExcelToSp");

    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("导入商品资料成功。共导入2条记录。"));
    QCOMPARE(count("ZlSpInfo"), 2);
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT SpSn FROM ZlSpInfo WHERE SpCode = 'SP002'").toString(),
             QString("6901234567891"));
    // The product stores the class's MainID, not its name, so the join shows that the entry picked
    // at index 1 was turned into the right id.
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT c.ClsName FROM ZlSpInfo s JOIN ZlSpClass c ON c.MainID = s.SpClass "
                                       "WHERE s.SpCode = 'SP001'").toString(),
             QString("日用百货"));
}

void TestImportWindows::refusalKeepsWindowOpen()
{
    // Clashes with the last of the three employees in master.xls, so the import meets rows it
    // could accept before the one it must refuse.
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E003', '已有')");
    TfrmExceltoEmp form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    m_prompter->fileAnswers << QStringLiteral(VANTREL_FIXTURE_DIR "/master.xls");
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
    choose(form, "cbbCode", "工号");
    choose(form, "cbbName", "姓名");
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    // The message gives the row number of the sheet, not the position in the grid: the grid has
    // only three data rows, yet the refused one is row 5.
    QCOMPARE(m_prompter->lastText(), QString("导入职员信息失败：EXCEL第5行的工号“E003”在系统中已存在。"));
    QCOMPARE(m_prompter->shown.last().caption, QString("错误提示"));
    QVERIFY(form.isVisible());
    // Only the row inserted above remains. The import is all or nothing, so the acceptable rows
    // before E003 must not stay in the table.
    QCOMPARE(count("ZlEmployee"), 1);
    QCOMPARE(form.box("cbbCode")->currentText(), QString("工号")); // the mapping stays

    // Another sheet keeps the mapping, and the import names the column it lacks.
    form.cbbSheet->setCurrentIndex(1);
    emit form.cbbSheet->activated(1);
    QCOMPARE(form.box("cbbCode")->currentText(), QString("工号"));
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("导入职员信息失败：工作表“往来单位”中没有“工号”列。"));
}

void TestImportWindows::badFileIsNamed()
{
    const QString path = m_dir.filePath("notes.xls");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Tab-separated text under an .xls name: the file has to be judged by its content, not by its
    // extension.
    file.write("工号\t姓名\n");
    file.close();
    TfrmExceltoEmp form;
    m_prompter->fileAnswers << path;
    // Calls the handler directly, so the window need not be shown for this check.
    form.btnExcelClick();
    QCOMPARE(m_prompter->lastText(), "打开EXCEL文件失败：" + Workbook::unsupportedText());
    QCOMPARE(form.cbbSheet->count(), 0);
    QCOMPARE(form.DBGrid->model()->columnCount(), 0);
}

// Files that would cost far more to read than any import needs: the
// operator picks one as any file and is told at once which limit it passes;
// nothing is shown, and the window goes on to import a sound workbook.
void TestImportWindows::bombIsRefusedWithItsLimit_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("message");
    const QString damaged = "不能导入。文件可能已损坏，或不是电子表格程序保存的文件。";
    // The 1025 belongs to the 1 << 30 passed to writeBlanks(), which is 1024 MB by itself. Whoever
    // changes that size must change this text too.
    QTest::newRow("a megabyte unpacking to a gigabyte of blanks")
        << "blanks" << "读取工作表“Sheet1”失败：文件解压后有1025 MB，超过了导入的上限256 MB，" + damaged;
    // The test writes WorkbookLimits::MaxStrings + 1 texts, one more than the import takes. The
    // numbers are spelled out here, so a new limit has to be entered in this message as well.
    QTest::newRow("a million and one shared texts")
        << "strings" << QString("读取工作表“Sheet1”失败：文件中有1000001个不同的文字，超过了导入的上限1000000个，"
                                "不能导入。请把数据分成几个文件分批导入。");
    QTest::newRow("a cell longer than any spreadsheet program writes")
        << "cell" << "读取工作表“Sheet1”失败：文件中有一个单元格的文字有40000个字符，超过了电子表格程序允许的上限32767个，" + damaged;
    // This one fails while the file is being opened, before any sheet is known, so its message
    // starts differently from the three above, which fail while a sheet is read.
    QTest::newRow(".xls whose chain runs in a circle") << "chain" << "打开EXCEL文件失败：" + Workbook::damagedText();
}

void TestImportWindows::bombIsRefusedWithItsLimit()
{
    QFETCH(QString, shape);
    QFETCH(QString, message);
    QString path = m_dir.filePath(shape + ".xlsx");
    // The cell of type "s" holds an index into the shared texts, here 0. One cell is enough,
    // because the size lies in the table of texts and not in the sheet.
    const QByteArray oneCell = R"(<row><c t="s"><v>0</v></c></row>)";
    if (shape == "blanks") {
        QVERIFY(XlsxBombs::writeBlanks(path, qint64(1) << 30));
        // Checks the fixture itself: the file must stay under 2 MB (2 << 20 bytes) on disk, so
        // that only its unpacked size can be the reason for the refusal.
        QVERIFY(QFileInfo(path).size() < 2 << 20);
    } else if (shape == "strings") {
        QVERIFY(XlsxBombs::write(path, XlsxBombs::sheet(oneCell, 1),
                                 XlsxBombs::strings("<si><t>a</t></si>", WorkbookLimits::MaxStrings + 1, 50)));
    } else if (shape == "cell") {
        QVERIFY(XlsxBombs::write(path, XlsxBombs::sheet(oneCell, 1),
                                 XlsxBombs::strings("<si><t>" + QByteArray(40000, 'a') + "</t></si>", 1)));
    } else {
        // The allocation table's first sector lists the directory's as the
        // next of itself.
        QByteArray file = XlsFixture::compoundFile(XlsFixture::workbookStream(
            {{QStringLiteral("职员"), {XlsFixture::text(0, 0, "工号"), XlsFixture::text(1, 0, "E001")}}}));
        // The header at 0x4C gives the number of the first allocation table sector and at 0x30
        // that of the first directory sector.
        const quint32 fat = qFromLittleEndian<quint32>(file.constData() + 0x4C);
        const quint32 directory = qFromLittleEndian<quint32>(file.constData() + 0x30);
        // Sectors have 512 bytes and follow a header of the same size, so sector n starts at (n +
        // 1) * 512, and each table entry takes 4 bytes. With the table in sector 0 and the
        // directory in sector 1, the entry lies at 512 + 4 = 516. The directory's number must be
        // below 128 to fall within this one sector.
        qToLittleEndian(directory, file.data() + (qsizetype(fat) + 1) * 512 + 4 * directory);
        path = m_dir.filePath("chain.xls");
        QVERIFY(XlsFixture::writeFile(path, file));
    }
    TfrmExceltoEmp form;
    openFile(form, path);
    // Exactly one message may come. The prompter is new for each data row, so nothing from an
    // earlier row is counted.
    QCOMPARE(m_prompter->shown.size(), 1);
    QCOMPARE(m_prompter->lastText(), message);
    QCOMPARE(m_prompter->shown.last().caption, Captions::Error);
    QCOMPARE(form.DBGrid->model()->columnCount(), 0);
    QCOMPARE(form.box("cbbCode")->count(), 0);
    QCOMPARE(count("ZlEmployee"), 0);

    // The same window reads and imports a sound workbook afterwards.
    m_prompter->fileAnswers << QStringLiteral(VANTREL_FIXTURE_DIR "/master.xls");
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
    QCOMPARE(form.DBGrid->model()->rowCount(), 3);
    choose(form, "cbbCode", "工号");
    choose(form, "cbbName", "姓名");
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("导入职员信息成功。共导入3条记录。"));
    QCOMPARE(count("ZlEmployee"), 3);
}

namespace {

// A products sheet as another spreadsheet program saves it in the binary
// format: its purchase price is a formula on the cost (=H2*1.2), its note
// joins the name to a word (=C2&"-备注"), and one code is made by
// =TEXT(8002,"00000"). Each formula cell holds the result cached when the
// file was saved. 'lost' drops the cached text of the second note.
QString productsWithFormulas(const QString &path, bool lost)
{
    using XlsFixture::formula;
    using XlsFixture::number;
    using XlsFixture::text;
    // Counted from 0, the purchase price is column 5, the note column 6 and the cost column 7,
    // which are F, G and H in the sheet.
    const QStringList titles{"货品编码", "条码", "货品名称", "规格", "单位", "进价", "备注", "成本"};
    QList<XlsFixture::Cell> cells;
    for (int c = 0; c < titles.size(); ++c)
        cells.append(text(0, c, titles.at(c)));
    // The cached price agrees with its formula: a cost of 10 times 1.2 gives 12.
    cells << text(1, 0, "SP001") << text(1, 1, "6901234567890") << text(1, 2, "公式价") << text(1, 3, "M6")
          << text(1, 4, "盒") << formula(1, 5, 12.0) << formula(1, 6, QStringLiteral("公式价-备注")) << number(1, 7, 10);
    // Here a cost of 20.5 times 1.2 gives 24.6. The code is cached as text, so its leading zero
    // must survive.
    cells << formula(2, 0, QStringLiteral("08002")) << text(2, 1, "6901234567891") << text(2, 2, "水桶")
          << text(2, 3, "10L") << text(2, 4, "个") << formula(2, 5, 24.6)
          << (lost ? formula(XlsFixture::Cell::Kind::FormulaLostText, 2, 6) : formula(2, 6, QStringLiteral("水桶-备注")))
          << number(2, 7, 20.5);
    // An empty result tells the caller that the file could not be written.
    return XlsFixture::write(path, {{QStringLiteral("商品"), cells}}) ? path : QString();
}

} // namespace

// Formula cells show and import the value the file holds for them, as
// they do from an .xlsx.
void TestImportWindows::xlsFormulasShownAndImported()
{
    const QString path = productsWithFormulas(m_dir.filePath("formulas.xls"), false);
    QVERIFY(!path.isEmpty());
    TfrmExcelToSp form;
    openFile(form, path);
    QAbstractItemModel *model = form.DBGrid->model();
    QCOMPARE(model->rowCount(), 2);
    // The number is shown without a decimal part, "12" and not "12.0".
    QCOMPARE(model->index(0, 5).data().toString(), QString("12"));
    QCOMPARE(model->index(0, 6).data().toString(), QString("公式价-备注"));
    QCOMPARE(model->index(1, 0).data().toString(), QString("08002"));
    QCOMPARE(model->index(1, 5).data().toString(), QString("24.6"));
    // The first pair is written out in full so that the list's type can be deduced; the others
    // follow it. The purchase price is mapped to the outgoing price box, which is why SpOutPrice
    // is checked below, and the cost column stays unmapped.
    for (const auto &[box, column] : {std::pair{"cbbSpCode", "货品编码"}, {"cbbSpSn", "条码"}, {"cbbSpName", "货品名称"},
                                      {"cbbSpKg", "规格"}, {"cbbSpDw", "单位"}, {"cbbSpOutPrice", "进价"}, {"cbbSpNote", "备注"}})
        choose(form, box, column);
    // The class list is filled when it drops down, so it is opened once before an entry is chosen.
    form.box("cbbSpClass")->showPopup();
    form.box("cbbSpClass")->hidePopup();
    form.box("cbbSpClass")->setCurrentIndex(0);
    grab(&form, "frmExcelToSp-formulas");

    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("导入商品资料成功。共导入2条记录。"));
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode = 'SP001'").toDouble(), 12.0);
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT SpNote FROM ZlSpInfo WHERE SpCode = 'SP001'").toString(),
             QString("公式价-备注"));
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode = '08002'").toDouble(), 24.6);
    QCOMPARE(Sql::scalar(dm->ADOCon(), "SELECT SpName FROM ZlSpInfo WHERE SpCode = '08002'").toString(), QString("水桶"));
}

// A formula cell whose value the file lacks is named when the sheet is
// opened; nothing is shown or imported, and the window stays usable.
void TestImportWindows::xlsFormulaWithoutValueIsNamed()
{
    const QString path = productsWithFormulas(m_dir.filePath("lost.xls"), true);
    QVERIFY(!path.isEmpty());
    TfrmExcelToSp form;
    openFile(form, path);
    // G3 is the cell at row 2, column 6 in the zero-based numbers of productsWithFormulas().
    QCOMPARE(m_prompter->lastText(), "读取工作表“商品”失败：" + Workbook::unreadableCellText("商品", "G3"));
    QCOMPARE(m_prompter->shown.last().caption, Captions::Error);
    QCOMPARE(form.DBGrid->model()->rowCount(), 0);
    // With no sheet read there are no titles to choose, so the import must stop at the first box,
    // just as it does before any workbook is opened.
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), QString("请选择商品编码对应的EXCEL列。"));
    form.box("cbbSpCode")->hidePopup();
    QCOMPARE(count("ZlSpInfo"), 0);

    // The sound file opens in the same window.
    m_prompter->fileAnswers << productsWithFormulas(m_dir.filePath("sound.xls"), false);
    QTest::mouseClick(form.btnExcel, Qt::LeftButton);
    QCOMPARE(form.DBGrid->model()->rowCount(), 2);
    QCOMPARE(form.DBGrid->model()->index(1, 6).data().toString(), QString("水桶-备注"));
}

void TestImportWindows::templatesOpenAndMatchTheBoxes_data()
{
    QTest::addColumn<int>("target");
    // The enum travels as an int, which QFETCH can read without registering a type, and is cast
    // back in the test.
    QTest::newRow("employees") << int(ImportTarget::Employees);
    QTest::newRow("partners") << int(ImportTarget::Partners);
    QTest::newRow("products") << int(ImportTarget::Products);
}

void TestImportWindows::templatesOpenAndMatchTheBoxes()
{
    QFETCH(int, target);
    std::unique_ptr<TfrmExcelImport> form;
    if (ImportTarget(target) == ImportTarget::Employees)
        form = std::make_unique<TfrmExceltoEmp>();
    else if (ImportTarget(target) == ImportTarget::Partners)
        form = std::make_unique<TfrmExcelToCustom>();
    else
        form = std::make_unique<TfrmExcelToSp>();

    UrlCatcher catcher;
    // While the handler is set, file links go to the catcher and no desktop program starts. It is
    // removed right after the click and before the checks, since a failing check leaves the
    // function at once and the catcher is a local object.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTest::mouseClick(form->btnMoudle, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    const QString file = catcher.urls.first().toLocalFile();
    QVERIFY(file.endsWith("Excel/" + QFileInfo(form->definition().templateFile).fileName()));

    // A filled-in template imports without choosing a column twice.
    std::unique_ptr<Workbook> book = Workbook::open(file, nullptr);
    QVERIFY(book);
    WorkbookSheet sheet;
    QVERIFY(book->readSheet(0, sheet, nullptr));
    // Compares the titles in the file with those of the window's definition, in text and in order,
    // so changing one side alone fails here.
    QCOMPARE(sheet.columns, form->definition().templateColumns());

    QTest::mouseClick(form->btnHelp, Qt::LeftButton);
    QCOMPARE(m_prompter->lastText(), form->definition().helpText);
    QCOMPARE(m_prompter->shown.last().caption, QString("友情提示"));
}

void TestImportWindows::windowStaysWhileImporting()
{
    QList<XlsxFixture::Row> rows{{"工号", "姓名"}};
    // Codes run from E0000 to E0999, all different, so no row is refused as a duplicate.
    for (int i = 0; i < 1000; ++i)
        rows.append({QStringLiteral("E%1").arg(i, 4, 10, QChar(u'0')), QStringLiteral("职员%1").arg(i)});
    const QString path = m_dir.filePath("many.xlsx");
    QVERIFY(XlsxFixture::write(path, {{"职员", rows}}));

    TfrmExceltoEmp form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Opens the file and the sheet by direct calls, so no file answer is queued.
    QVERIFY(form.OpenExcelFile(path));
    QVERIFY(form.OpenExcelSheet("职员"));
    choose(form, "cbbCode", "工号");
    choose(form, "cbbName", "姓名");

    bool checked = false;
    // The timer fires only once events are processed. The click below runs the whole import before
    // it returns, so the checks run only if the import lets events through while it works. Start
    // the timer right before the click: if it fired earlier, isImporting() would still be false.
    QTimer::singleShot(0, &form, [&] {
        // Runs while the rows are written.
        QVERIFY(form.isImporting());
        QVERIFY(!form.btnYes->isEnabled());
        QVERIFY(!form.btnClose->isEnabled());
        // close() returns false when the window refuses to close; Escape, which normally rejects a
        // dialog, is tried separately.
        QVERIFY(!form.close());
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        // Reached only if every check above held, because a failing QVERIFY leaves just the
        // lambda.
        checked = true;
    });
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    // Fails both when the timer never ran during the import and when one of its checks stopped it.
    QVERIFY(checked);
    QCOMPARE(count("ZlEmployee"), 1000);
    // The refusal ends with the import: once all the rows are in, the window closes by itself.
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestImportWindows)
#include "tst_importwindows.moc"
