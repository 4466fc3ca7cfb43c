// Spreadsheet export, column fitting and the form helpers.
#include <csignal>

#include <sys/resource.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "common/formhelpers.h"
#include "common/xlsxexport.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "support/testdb.h"
#include "support/xlsxreader.h"

// Qt Test runs initTestCase first, then the slots in the order declared here, then
// cleanupTestCase. The lazy model test is the one that reads the shared database; the others build
// their own models or windows, so they don't depend on each other's results.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fileNameRule_data();
    void fileNameRule();
    void writesEveryRowOfALazyModel();
    void visibleColumnsInDisplayOrder();
    void failureIsReportedNotThrown();
    void failedExportKeepsTheOldFile();
    void autoFitCountsChineseTwice();
    void clearInputs();
    void setReadOnly();

private:
    // Members are destroyed in reverse order, so the database handle below goes before the folder
    // that holds its file.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

void TestExport::initTestCase()
{
    m_db = TestDb::createSqlite("export", m_dir.filePath("export.db"), false);
    QSqlQuery q(m_db);
    // One transaction around the inserts spares SQLite a separate commit, with its disk sync, for
    // each of the 320 rows.
    m_db.transaction();
    // Row i gets a zero-padded code, so sorting the codes as text gives the order of insertion: i
    // = 320 becomes S00320, comes last and has the quantity 320 * 0.5 = 160.
    for (int i = 1; i <= 320; ++i)
        Sql::exec(m_db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpPrice, InputDate) VALUES (?, ?, ?, ?, ?)",
                  {QString("S%1").arg(i, 5, 10, QChar('0')), QString("货品%1").arg(i), i * 0.5, 1.25,
                   "2024-03-01 10:00:00"});
    m_db.commit();
}

void TestExport::cleanupTestCase()
{
    // The member is a handle on the connection. It is emptied first, because Qt warns when a
    // connection is removed while a handle still uses it.
    m_db = QSqlDatabase();
    Connections::remove("export");
}

// The rule these rows fix: ".xlsx" is appended unless the name already contains exactly that
// lower-case text, at the end or elsewhere. "report.xls" lacks the final x and so gets a second
// extension.
void TestExport::fileNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain name") << "list" << "list.xlsx";
    QTest::newRow("with the extension") << "list.xlsx" << "list.xlsx";
    QTest::newRow("upper case is another text") << "list.XLSX" << "list.XLSX.xlsx";
    QTest::newRow("contained anywhere") << "a.xlsx.old" << "a.xlsx.old";
    QTest::newRow("old extension") << "report.xls" << "report.xls.xlsx";
}

void TestExport::fileNameRule()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(XlsxExport::fileNameFor(name), file);
}

// Counts opening row tags, the heading row included. The blank after "row" keeps longer tag names
// out, but it also means that a row tag without attributes is not counted.
static int countRows(const QByteArray &sheet)
{
    return int(sheet.count("<row "));
}

void TestExport::writesEveryRowOfALazyModel()
{
    QSqlQueryModel model;
    QSqlQuery q(m_db);
    q.exec("SELECT SpCode, SpName, SpCount FROM ZlSpInfo ORDER BY SpCode");
    model.setQuery(std::move(q));
    // QSqlQueryModel loads 255 rows at first when the driver can't report a result size, as with
    // SQLite. Without this check the test could pass on a fully loaded model and prove nothing
    // about fetching the rest.
    QVERIFY2(model.rowCount() < 320, "the model must start with a partial fetch");

    const QString file = m_dir.filePath("all.xlsx");
    // Each entry gives the model column, the heading, the kind of cell and a number format, which
    // is left empty for text.
    const QList<XlsxExport::Column> columns = {
        {0, "货品编码", CellKind::Text, {}}, {1, "货品名称", CellKind::Text, {}}, {2, "数量", CellKind::Number, "0.00"}};
    QString error;
    QVERIFY2(XlsxExport::write(file, &model, columns, "货品", &error), qPrintable(error));

    const QByteArray sheet = readZipMember(file, "xl/worksheets/sheet1.xml");
    // 320 data rows and one heading row.
    QCOMPARE(countRows(sheet), 321);
    // Quantities are numbers: the last row's cell C321 carries 160 as a value.
    const QRegularExpression lastQty("<c r=\"C321\"[^>]*><v>160</v>");
    QVERIFY(lastQty.match(QString::fromUtf8(sheet)).hasMatch());
    // Texts are looked up in the shared strings, since text cells refer to that table by index.
    // The name of row 320 can be there only if the export went past the first fetch.
    const QByteArray strings = readZipMember(file, "xl/sharedStrings.xml");
    QVERIFY(QString::fromUtf8(strings).contains("货品编码"));
    QVERIFY(QString::fromUtf8(strings).contains("货品320"));
}

void TestExport::visibleColumnsInDisplayOrder()
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"编码", "隐藏", "金额"});
    for (int r = 0; r < 3; ++r) {
        model.setItem(r, 0, new QStandardItem(QString("K%1").arg(r)));
        model.setItem(r, 1, new QStandardItem("secret"));
        auto *amount = new QStandardItem;
        // The amount is stored as a double, not as text, so that it can be exported as a number. A
        // text cell would hold an index into the shared strings instead of 10.5.
        amount->setData(10.5 * (r + 1), Qt::EditRole);
        model.setItem(r, 2, amount);
    }
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    // Moves logical column 2 to visual position 0. The visible order is then 2, 0, and the export
    // has to follow it rather than the order in the model.
    view.horizontalHeader()->moveSection(2, 0); // amount first

    // Passed without an extension, so the file is expected under this name with ".xlsx" added.
    const QString name = m_dir.filePath("order");
    QVERIFY(ExportGridToXls(&view, &model, "列表", name));
    const QString file = name + ".xlsx";
    const QString sheet = QString::fromUtf8(readZipMember(file, "xl/worksheets/sheet1.xml"));
    const QString strings = QString::fromUtf8(readZipMember(file, "xl/sharedStrings.xml"));
    QCOMPARE(countRows(sheet.toUtf8()), 4);
    QVERIFY(!strings.contains("隐藏"));
    QVERIFY(!strings.contains("secret"));
    // A2 is the first data row under the heading, in the column moved to the front: 10.5 * (0 + 1)
    // = 10.5.
    QVERIFY(QRegularExpression("<c r=\"A2\"[^>]*><v>10.5</v>").match(sheet).hasMatch());
    QVERIFY(strings.indexOf("金额") < strings.indexOf("编码")); // shared strings in order of first use
}

// Both a target in a folder that doesn't exist and a null view with a null model must give false,
// with no exception reaching the caller.
void TestExport::failureIsReportedNotThrown()
{
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    QVERIFY(!ExportGridToXls(&view, &model, "x", m_dir.filePath("no/such/folder/file")));
    QVERIFY(!ExportGridToXls(nullptr, nullptr, "x", m_dir.filePath("none")));
}

void TestExport::failedExportKeepsTheOldFile()
{
    const QString target = m_dir.filePath("kept.xlsx");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the workbook exported last week");
    old.close();

    // 600 different texts, so that the workbook stays well above the size limit set below even
    // when compressed.
    QStandardItemModel model(200, 3);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, new QStandardItem(QString("第%1行第%2列的内容").arg(r).arg(c)));
    QList<XlsxExport::Column> columns;
    for (int c = 0; c < 3; ++c)
        columns.append({c, QString("列%1").arg(c), CellKind::Text, QString()});

    // A disk that fills up half-way: writes beyond a small size fail.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call fails with an error that the export can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 2048;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    // The result is kept and checked later, because a failing QVERIFY returns at once and would
    // leave the limit in force for the tests that follow.
    const bool written = XlsxExport::write(target, &model, columns);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    // Opens the path afresh, so it reads whatever file stands under the target name after the
    // failed export.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the workbook exported last week"));
    QVERIFY(!QFile::exists(target + ".writing"));
}

void TestExport::autoFitCountsChineseTwice()
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"Code", "名称"});
    model.setItem(0, 0, new QStandardItem("AB"));
    model.setItem(0, 1, new QStandardItem("  中文名称很长  "));
    model.setItem(1, 0, new QStandardItem("ABCDEFGHIJKL"));
    model.setItem(1, 1, new QStandardItem("x"));
    QTableView view;
    view.setModel(&model);
    view.setCurrentIndex(model.index(0, 0));
    AutoFitColumns(&view);
    // A column is as wide as its longest text plus 2, in units of the digit 0. Column 0 has 12
    // letters. Column 1 has six Chinese characters counted twice, also 12; its four outer blanks
    // would make 16 if they weren't trimmed.
    const int unit = view.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    QCOMPARE(view.columnWidth(0), (12 + 2) * unit); // the longest text, 12 bytes
    QCOMPARE(view.columnWidth(1), (12 + 2) * unit); // six Chinese characters, trimmed
}

// A small entry window: inputs, a date, a memo, labels and buttons, one of
// them inside a frame.
static QDialog *makeEntryWindow()
{
    // The window has no parent, so the caller owns it; its child widgets are deleted with it. The
    // object names are what the tests search for.
    auto *w = new QDialog;
    auto *layout = new QVBoxLayout(w);
    auto *code = new QLineEdit("S00001", w);
    code->setObjectName("edtCode");
    auto *memo = new QPlainTextEdit("note", w);
    memo->setObjectName("mmNote");
    // A fixed date in the past, so that a reset to today can be told from no change.
    auto *date = new QDateEdit(QDate(2001, 1, 1), w);
    date->setObjectName("dDate");
    auto *check = new QCheckBox("停用", w);
    check->setObjectName("cbxState");
    check->setChecked(true);
    auto *label = new QLabel("编码", w);
    label->setObjectName("Label1");
    auto *box = new QGroupBox("按钮", w);
    auto *boxLayout = new QVBoxLayout(box);
    // These buttons have the group box as parent, which makes them grandchildren of the window: a
    // helper that looked at direct children alone would miss them.
    auto *close = new QPushButton("关闭", box);
    close->setObjectName("btnClose");
    auto *print = new QPushButton("打印", box);
    print->setObjectName("BtnPrint");
    auto *save = new QPushButton("保存", box);
    save->setObjectName("btnSave");
    boxLayout->addWidget(close);
    boxLayout->addWidget(print);
    boxLayout->addWidget(save);
    for (QWidget *c : {static_cast<QWidget *>(code), static_cast<QWidget *>(memo), static_cast<QWidget *>(date),
                       static_cast<QWidget *>(check), static_cast<QWidget *>(label), static_cast<QWidget *>(box)})
        layout->addWidget(c);
    return w;
}

void TestExport::clearInputs()
{
    std::unique_ptr<QDialog> w(makeEntryWindow());
    ClearInputs(w.get());
    QVERIFY(w->findChild<QLineEdit *>("edtCode")->text().isEmpty());
    QVERIFY(w->findChild<QPlainTextEdit *>("mmNote")->toPlainText().isEmpty());
    QCOMPARE(w->findChild<QDateEdit *>("dDate")->date(), QDate::currentDate());
    // Clearing covers the texts and the date; a check box keeps its tick.
    QVERIFY(w->findChild<QCheckBox *>("cbxState")->isChecked());
    // A null window must be accepted without a crash.
    ClearInputs(nullptr);
}

void TestExport::setReadOnly()
{
    std::unique_ptr<QDialog> w(makeEntryWindow());
    SetReadOnly(w.get());
    QVERIFY(!w->findChild<QLineEdit *>("edtCode")->isEnabled());
    QVERIFY(!w->findChild<QPlainTextEdit *>("mmNote")->isEnabled());
    QVERIFY(!w->findChild<QDateEdit *>("dDate")->isEnabled());
    QVERIFY(!w->findChild<QCheckBox *>("cbxState")->isEnabled());
    QVERIFY(!w->findChild<QLabel *>("Label1")->isEnabled());
    // Qt treats children of a disabled widget as disabled. This button therefore has to be
    // switched off by itself, with the group box left enabled, or the two buttons below would be
    // lost as well.
    QVERIFY(!w->findChild<QPushButton *>("btnSave")->isEnabled());
    // The close and print buttons stay usable, also inside a frame.
    QVERIFY(w->findChild<QPushButton *>("btnClose")->isEnabled());
    QVERIFY(w->findChild<QPushButton *>("BtnPrint")->isEnabled());
}

// The tests create widgets, so they need the full QApplication that this macro sets up.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
