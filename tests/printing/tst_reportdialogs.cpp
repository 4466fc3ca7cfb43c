// The bill-template dialog, the report window, the printer box, the
// template editor and the preview, on a throwaway program folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>

#include "common/inifile.h"
#include "common/money.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/tdm.h"
#include "printing/frmbillreport.h"
#include "printing/frmreport.h"
#include "printing/printerbox.h"
#include "printing/reportdesigner.h"
#include "printing/reportdocument.h"
#include "printing/reportpreview.h"
#include "printing/reporttemplate.h"
#include "support/hugepicture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

namespace {

const QString Bill = QStringLiteral("CK.20240601-00001");

// A failed open records the failure but returns from this helper alone. The content is flushed
// when the file object goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Gives an empty text when the file cannot be opened, so comparing with expected content fails
// instead of needing a check of its own.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Does nothing unless VANTREL_REPORT_OUT names a folder. The picture is for a person to look at
// and decides no test.
void keepScreenshot(QWidget &w, const QString &name)
{
    const QString keep = qEnvironmentVariable("VANTREL_REPORT_OUT");
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    w.grab().save(QDir(keep).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The tests share one program folder, one SQLite set and the global dm, and several expect 出库单 to
// be the sole template in ZlReport. A test that changes rows or shipped files therefore puts them
// back, mostly through a scope guard, which also runs when a failed check leaves the function
// early.
class TestReportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void billDialogListsTemplates();
    void billDialogRefusals_data();
    void billDialogRefusals();
    void billDialogRename();
    void billDialogPrintsTheCurrentBill();
    void brokenTemplateReportsTheError();
    void reportWindowMissingTemplate();
    void reportWindowOtherDatasetsNeedABillKind();
    void reportWindowFieldsAndPrinter();
    void printerBoxRemembersTheChoice();
    void designerChecksPreviewsAndSaves();
    void designerNamesPicturesItLeavesOut();
    void previewExports();

private:
    // Relies on the folder's path ending in a slash, as the database path in initTestCase() does.
    QString reports() const { return m_folder->path() + QStringLiteral("Reports/"); }

    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestReportDialogs::initTestCase()
{
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    QDir().mkpath(reports());
    const QDir shipped(qEnvironmentVariable("VANTREL_SOURCE_DIR") + QStringLiteral("/resources/Reports"));
    // The templates are copied so that tests can rename or hide them without touching the source
    // tree.
    for (const QString &f : shipped.entryList({QStringLiteral("*.html")}, QDir::Files))
        QVERIFY(QFile::copy(shipped.filePath(f), reports() + f));

    QSqlDatabase db = TestDb::createSqlite(QStringLiteral("dm"), m_folder->path() + QStringLiteral("data/set.db"));
    const SqlDialect &d = SqlDialect::sqlite();
    // The customer's name holds the characters HTML must escape, which later tests look for in the
    // filled bill. The amount of 30 is the sum of the two lines below, 20 and 10.
    Sql::exec(db, "INSERT INTO SXCH (BillCode, dDate, TheUnit, BillMoney, BillType) VALUES (?, ?, ?, ?, 1)",
              {Bill, d.date(QDate(2024, 6, 1)), QStringLiteral("A&B<'x'>"), d.money(Money::fromInt(30))});
    for (int sh : {2, 1})
        Sql::exec(db, "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpMoney) VALUES (?, ?, ?, ?, 1, ?)",
                  {Bill, sh, QStringLiteral("S0000%1").arg(sh), QStringLiteral("商品%1").arg(sh),
                   d.money(Money::fromInt(10 * sh))});
    dm = new Tdm;
    // Uses the connection opened above under the same name, so createSqlite() has to come first.
    dm->useConnection(QStringLiteral("dm"));
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestReportDialogs::cleanupTestCase()
{
    // Taken down in the reverse order of creation: the folder goes last because the database file
    // in use by dm lies inside it.
    m_prompter.reset();
    delete dm;
    m_folder.reset();
}

// Unused answers and recorded messages from one test would otherwise be taken for those of the
// next, since the prompter lives for the whole run.
void TestReportDialogs::init()
{
    m_prompter->clear();
    m_prompter->textAnswers.clear();
    m_prompter->fileAnswers.clear();
    m_prompter->yesNoAnswers.clear();
}

void TestReportDialogs::billDialogListsTemplates()
{
    // The spaces around the name are deliberate: the dialog is expected to list it trimmed.
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlReport (ReportName) VALUES ('  备用模板 ')");
    // Declared before the dialog, so the row is removed after the dialog is gone. 出库单 stays, as
    // the other tests count on it.
    auto restore = qScopeGuard([] { Sql::exec(dm->ADOCon(), "DELETE FROM ZlReport WHERE ReportName <> '出库单'"); });
    TfrmBillReport dialog;
    QCOMPARE(dialog.templateNames(), (QStringList{QStringLiteral("出库单"), QStringLiteral("备用模板")}));
    QCOMPARE(dialog.ltvReport->currentItem()->text(0), QStringLiteral("出库单"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("送货单报表管理"));
    dialog.show();
    keepScreenshot(dialog, QStringLiteral("dlg-送货单报表管理"));
}

void TestReportDialogs::billDialogRefusals_data()
{
    QTest::addColumn<QString>("row"); // the only ZlReport row; empty: none
    // The object name by which the test finds the button to click.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("warning");

    const QString choose = QStringLiteral("请选择列表中的报表。");
    const QString missing = QStringLiteral("报表文件不存在，请联系软件开发商。");
    QTest::newRow("no templates: preview") << "" << "btnYes" << choose;
    QTest::newRow("no templates: print") << "" << "btnPrint" << choose;
    QTest::newRow("no templates: design") << "" << "btnDes" << choose;
    QTest::newRow("no templates: rename") << "" << "BitBtn1" << choose;
    QTest::newRow("missing file") << "没有文件的模板" << "btnYes" << missing;
    // A name that climbs out of the report folder gets the same warning as a file that does not
    // exist.
    QTest::newRow("name leaving the folder") << "../出库单" << "btnDes" << missing;
}

void TestReportDialogs::billDialogRefusals()
{
    QFETCH(QString, row);
    QFETCH(QString, button);
    QFETCH(QString, warning);
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlReport");
    if (!row.isEmpty())
        Sql::exec(dm->ADOCon(), "INSERT INTO ZlReport (ReportName) VALUES (?)", {row});
    // Brings back the single row the other tests start from, whatever this data row left in the
    // table.
    auto restore = qScopeGuard([] {
        Sql::exec(dm->ADOCon(), "DELETE FROM ZlReport");
        Sql::exec(dm->ADOCon(), "INSERT INTO ZlReport (ReportName) VALUES ('出库单')");
    });
    TfrmBillReport dialog;
    dialog.findChild<QPushButton *>(button)->click();
    QCOMPARE(m_prompter->shown.size(), 1);
    QCOMPARE(m_prompter->lastText(), warning);
    QCOMPARE(m_prompter->shown.last().caption, QStringLiteral("系统警告"));
    // No input was asked for, so a rename without a selected template stops at the warning.
    QVERIFY(m_prompter->inputs.isEmpty());
    // 0 is the result of a dialog that has not been accepted: a refusal must not close it as a
    // success.
    QCOMPARE(dialog.result(), 0);
}

void TestReportDialogs::billDialogRename()
{
    // The file goes back only if the test got as far as renaming it. The update needs no condition
    // because the table holds a single row here.
    auto restore = qScopeGuard([this] {
        if (QFile::exists(reports() + QStringLiteral("送货单.html")))
            QFile::rename(reports() + QStringLiteral("送货单.html"), reports() + QStringLiteral("出库单.html"));
        Sql::exec(dm->ADOCon(), "UPDATE ZlReport SET ReportName = '出库单'");
    });
    TfrmBillReport dialog;
    // One answer for each of the three clicks below, in order: no value for a cancelled prompt, a
    // name with a separator, and a usable name.
    m_prompter->textAnswers << std::nullopt << QStringLiteral("a/b") << QStringLiteral("送货单");

    dialog.BitBtn1->click(); // cancelled
    QCOMPARE(m_prompter->inputs.last(), QStringLiteral("旧名：出库单。请输入新的报表名称："));
    QVERIFY(m_prompter->shown.isEmpty());
    QCOMPARE(dialog.templateNames(), QStringList{QStringLiteral("出库单")});

    dialog.BitBtn1->click(); // a separator
    QCOMPARE(m_prompter->shown.size(), 1);
    // The warning quotes the character that was refused, and the list keeps the old name.
    QVERIFY(m_prompter->lastText().contains(QStringLiteral("“/”")));
    QCOMPARE(dialog.templateNames(), QStringList{QStringLiteral("出库单")});

    dialog.BitBtn1->click();
    // Still the one message from the refused name: a successful rename says nothing.
    QCOMPARE(m_prompter->shown.size(), 1);
    QCOMPARE(dialog.templateNames(), QStringList{QStringLiteral("送货单")});
    QCOMPARE(dialog.ltvReport->currentItem()->text(0), QStringLiteral("送货单"));
    QVERIFY(QFile::exists(reports() + QStringLiteral("送货单.html")));
    // The old file must be gone, which tells a rename from a copy.
    QVERIFY(!QFile::exists(reports() + QStringLiteral("出库单.html")));
}

void TestReportDialogs::billDialogPrintsTheCurrentBill()
{
    // The dialog takes the bill from the current row of this list, so the list is opened before
    // the dialog is made.
    dm->dsQrySXCH1->open();
    QCOMPARE(dm->dsQrySXCH1->rowCount(), 1);
    TfrmBillReport dialog;
    const ReportData data = dialog.billData();
    QCOMPARE(data.master.value(0, QStringLiteral("BillCode")).toString(), Bill);
    QCOMPARE(data.detail.rowCount(), 2);
    QCOMPARE(data.detail.value(0, QStringLiteral("商品名称")).toString(), QStringLiteral("商品1"));

    // Filled into the default template, the bill reads as printed.
    const FilledReport filled = fillReport(*ReportTemplate::load(reports() + QStringLiteral("出库单.html")), data);
    QVERIFY(filled.bodyHtml.contains(QStringLiteral("A&amp;B&lt;&#39;x&#39;&gt;")));
    // The amount of 30 in words: three tens, zero yuan, zero jiao and zero fen.
    QVERIFY(filled.bodyHtml.contains(QStringLiteral("叁拾零元零角零分")));

    // With the list closed, the data below cannot come from its rows and must be found by bill
    // code.
    dm->dsQrySXCH1->close();
    dialog.setBillCode(Bill); // a bill the list does not show
    QCOMPARE(dialog.billData().detail.rowCount(), 2);
    QCOMPARE(dialog.billData().master.value(0, QStringLiteral("TheUnit")).toString(), QStringLiteral("A&B<'x'>"));
}

void TestReportDialogs::brokenTemplateReportsTheError()
{
    // The section is opened and not closed, which the test expects to be reported as a syntax
    // error.
    writeFile(reports() + QStringLiteral("坏模板.html"), "<p>{{#从表}}</p>");
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlReport (ReportName) VALUES ('坏模板')");
    auto restore = qScopeGuard([] { Sql::exec(dm->ADOCon(), "DELETE FROM ZlReport WHERE ReportName = '坏模板'"); });
    TfrmBillReport dialog;
    dialog.setBillCode(Bill);
    // The dialog starts on another template, so the broken one has to be selected first.
    dialog.ltvReport->setCurrentItem(dialog.ltvReport->findItems(QStringLiteral("坏模板"), Qt::MatchExactly).first());
    dialog.btnYes->click();
    QCOMPARE(m_prompter->shown.size(), 1);
    QVERIFY2(m_prompter->lastText().startsWith(QStringLiteral("打印失败，调用打印进程出错，错误信息：模板语法错误")),
             qPrintable(m_prompter->lastText()));
    QCOMPARE(m_prompter->shown.last().caption, QStringLiteral("错误提示"));
    QCOMPARE(dialog.result(), 0);
}

void TestReportDialogs::reportWindowMissingTemplate()
{
    // Hides the template of this kind by renaming it; the guard gives it back even if a check
    // fails.
    const QString file = reports() + QStringLiteral("库存报表.html");
    QVERIFY(QFile::rename(file, file + QStringLiteral(".bak")));
    auto restore = qScopeGuard([file] { QFile::rename(file + QStringLiteral(".bak"), file); });
    TfrmReport report;
    QVERIFY(!report.ShowReport(btViewStock, QString()));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("报表文件不存在，请联系软件开发商。"));
    QCOMPARE(m_prompter->shown.last().caption, QStringLiteral("错误提示"));
    QVERIFY(!report.isVisible());
}

void TestReportDialogs::reportWindowOtherDatasetsNeedABillKind()
{
    QStandardItemModel rows(1, 1);
    TfrmReport report;
    // The call with the caller's own models is refused for a list kind although its template
    // exists, and the warning is the one for a missing file. The same models are accepted for
    // btKCPD.
    QVERIFY(!report.PrepareReport(btViewStock, &rows, 0, &rows));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("报表文件不存在，请联系软件开发商。"));
    // Cleared so that the last check sees messages from the second call alone.
    m_prompter->clear();
    QVERIFY(report.PrepareReport(btKCPD, &rows, 0, &rows));
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestReportDialogs::reportWindowFieldsAndPrinter()
{
    TfrmReport report;
    QVERIFY(report.PrepareReport(btSXCH, Bill));
    QCOMPARE(report.ltvReport->currentItem()->text(0), QStringLiteral("报表模版"));
    // The begin date is set and the end date is not, so the report data must carry one valid and
    // one invalid date. The quotes in the text below must arrive unchanged.
    report.FBeginDate = QDateTime(QDate(2024, 6, 1), QTime(0, 0));
    report.FInOutType = QStringLiteral("统计'出库'报表");
    const ReportData data = report.reportData();
    QCOMPARE(data.variables.vtBeginDate.date(), QDate(2024, 6, 1));
    QVERIFY(!data.variables.vtEndDate.isValid());
    QCOMPARE(data.variables.vtInOutType, QStringLiteral("统计'出库'报表"));
    QCOMPARE(data.detail.rowCount(), 2);
    report.show();
    keepScreenshot(report, QStringLiteral("dlg-报表输出"));

    // A blank printer name is refused before anything is printed.
    report.ComboBox1->setEditText(QStringLiteral("  "));
    report.btnPrint->click();
    // Closes the printer list in case the refused print opened it.
    report.ComboBox1->hidePopup();
    QCOMPARE(m_prompter->lastText(), QStringLiteral("请选择打印机。"));
    QCOMPARE(m_prompter->shown.last().caption, QStringLiteral("系统警告"));

    // The template vanished after the window opened.
    const QString file = report.FstrReportFileName();
    QVERIFY(QFile::rename(file, file + QStringLiteral(".bak")));
    // The window found the template when it was prepared, so it has to look again when the button
    // is pressed. This later warning is worded differently from the one given at preparation.
    report.btnYes->click();
    // Restored before the comparisons, because a failed one returns at once and would leave the
    // template missing for later tests.
    QFile::rename(file + QStringLiteral(".bak"), file);
    QCOMPARE(m_prompter->lastText(), QStringLiteral("报表文件不存在，请与软件开发商联系。"));
    QCOMPARE(report.result(), 0);
}

void TestReportDialogs::printerBoxRemembersTheChoice()
{
    const QString ini = AppPaths::settingsFile();
    // Without the settings file the box has no stored printer and must show its default text.
    QFile::remove(ini);
    {
        PrinterBox box;
        QCOMPARE(box.currentText(), QStringLiteral("请选择打印机"));
        QCOMPARE(box.objectName(), QStringLiteral("ComboBox1"));
        // Typed characters must leave the text alone.
        QTest::keyClicks(&box, QStringLiteral("typed"));
        QCOMPARE(box.currentText(), QStringLiteral("请选择打印机"));
        box.addItem(QStringLiteral("仓库针式打印机"));
        // Stands for the user picking the entry: adding an item does not send this signal, and the
        // choice is saved in answer to it.
        emit box.textActivated(QStringLiteral("仓库针式打印机"));
    }
    QCOMPARE(IniFile(ini).readString(QStringLiteral("SysSet"), QStringLiteral("Printer")), QStringLiteral("仓库针式打印机"));
    // A second box, made after the first is destroyed, can know the printer from the settings file
    // alone.
    PrinterBox again;
    QCOMPARE(again.printerName(), QStringLiteral("仓库针式打印机"));

    // The default text and a printer that is gone match no installed printer.
    const QStringList installed{QStringLiteral("HP LaserJet"), QStringLiteral("仓库针式打印机")};
    QVERIFY(ReportPrinting::isInstalled(QStringLiteral("仓库针式打印机"), installed));
    QVERIFY(!ReportPrinting::isInstalled(PrinterBox::DefaultText, installed));
    // Names must match in case as well.
    QVERIFY(!ReportPrinting::isInstalled(QStringLiteral("hp laserjet"), installed));
    QVERIFY(!ReportPrinting::isInstalled(QString(), installed));
}

void TestReportDialogs::designerChecksPreviewsAndSaves()
{
    const QString path = reports() + QStringLiteral("设计测试.html");
    // QFile::copy() does not overwrite, so a leftover file would make the copy below fail.
    QFile::remove(path);
    QVERIFY(QFile::copy(reports() + QStringLiteral("出库单.html"), path));
    TfrmBillReport bills;
    bills.setBillCode(Bill);
    const ReportData data = bills.billData();
    const ReportKindInfo &kind = ReportKinds::info(btSXCH);
    ReportDesignerDialog designer(path, data, kind.masterColumns, kind.detailColumns);
    QVERIFY2(designer.problems().isEmpty(), qPrintable(designer.problems().join(u'\n')));
    QCOMPARE(designer.previewPageCount(), 1);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    keepScreenshot(designer, QStringLiteral("dlg-设计单据"));

    QPlainTextEdit *editor = designer.editor();
    editor->appendPlainText(QStringLiteral("<p>{{主表.没有的字段}}</p>"));
    QVERIFY(designer.isModified());
    // The preview follows the text after a pause in typing.
    QTRY_VERIFY(designer.problems().size() == 1);
    QVERIFY(designer.problems().first().contains(QStringLiteral("主表.没有的字段")));

    editor->setPlainText(QStringLiteral("<p>{{#从表}}</p>"));
    designer.refreshNow();
    QVERIFY(!designer.problems().isEmpty());
    // A template that cannot be parsed leaves the preview without pages, whereas the unknown field
    // above is merely listed as a problem.
    QCOMPARE(designer.previewPageCount(), 0);

    editor->setPlainText(QStringLiteral("<!-- page: size=A5 -->\n<p>{{主表.BillCode}}</p>"));
    designer.refreshNow();
    QVERIFY(designer.problems().isEmpty());
    QVERIFY(designer.save());
    // The file must hold the editor's text as typed, including the page comment and the line
    // break.
    QCOMPARE(readFile(path), QStringLiteral("<!-- page: size=A5 -->\n<p>{{主表.BillCode}}</p>"));
    QVERIFY(!designer.isModified());

    // Closing with changes asks, and saves on yes.
    editor->setPlainText(QStringLiteral("<p>改过</p>"));
    // The answer is queued before reject(), which asks its question during the call and saves
    // before the dialog closes.
    m_prompter->yesNoAnswers << true;
    designer.reject();
    QCOMPARE(m_prompter->questions.last(), QStringLiteral("模板已修改，是否保存？"));
    QCOMPARE(readFile(path), QStringLiteral("<p>改过</p>"));
    QVERIFY(!designer.isVisible());
}

// The designer lists the pictures a print leaves out: those the check finds
// in the text and those only the filled report shows (too many pixels).
void TestReportDialogs::designerNamesPicturesItLeavesOut()
{
    const QString path = reports() + QStringLiteral("图片测试.html");
    writeFile(path, "<!-- page: size=A5 -->\n<p>{{主表.BillCode}}</p>\n<img src=\"/dev/zero\">\n"
                    "<img src=\"huge.bmp\">\n<img src=\"logo.png\">");
    QVERIFY(QFile::copy(QStringLiteral(":/test/logo.png"), reports() + QStringLiteral("logo.png")));
    QVERIFY(writeHugePicture(reports() + QStringLiteral("huge.bmp")));
    auto cleanup = qScopeGuard([this, path] {
        for (const QString &file : {path, reports() + QStringLiteral("logo.png"), reports() + QStringLiteral("huge.bmp")})
            QFile::remove(file);
    });
    TfrmBillReport bills;
    bills.setBillCode(Bill);
    const ReportKindInfo &kind = ReportKinds::info(btSXCH);
    ReportDesignerDialog designer(path, bills.billData(), kind.masterColumns, kind.detailColumns);
    QCOMPARE(designer.previewPageCount(), 1);
    // The first message comes from the text and has a line number; the second has none, as it is
    // found in the filled report. 8000 × 8000 is 64 million pixels, above the limit of 36 million.
    // The logo is not listed.
    QCOMPARE(designer.problems(),
             (QStringList{QStringLiteral("第 3 行：不会载入“/dev/zero”：只能使用报表文件夹中的文件，请写相对路径（如 logo.png）"),
                          QStringLiteral("不会载入“huge.bmp”：图片有 8000×8000 像素，超过 3600 万像素")}));
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto *list = designer.findChild<QListWidget *>(QStringLiteral("lstProblems"));
    QVERIFY(list);
    // The list on screen must agree with problems(), not just the value the dialog returns.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), designer.problems().first());
    keepScreenshot(designer, QStringLiteral("dlg-设计单据-图片"));
}

void TestReportDialogs::previewExports()
{
    TfrmBillReport bills;
    bills.setBillCode(Bill);
    const ReportData data = bills.billData();
    // The preview takes over the document, so it is moved in below and must not be used here
    // afterwards.
    auto document = std::make_unique<ReportDocument>(
        fillReport(*ReportTemplate::load(reports() + QStringLiteral("出库单.html")), data));
    ReportPreviewDialog preview(std::move(document), QStringLiteral("出库单"), data.masks);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.previewWidget()->pageCount(), 1);
    keepScreenshot(preview, QStringLiteral("dlg-打印预览"));

    const QString out = m_folder->path() + QStringLiteral("导出/");
    QDir().mkpath(out);
    // One answer for each export below, in the same order. The first and third lack a suffix, and
    // the export must add .pdf and .png; the empty last one stands for a cancelled file dialog.
    m_prompter->fileAnswers << out + QStringLiteral("单据") << out + QStringLiteral("单据.html")
                            << out + QStringLiteral("单据") << out + QStringLiteral("单据.xlsx") << QString();
    preview.exportPdf();
    preview.exportHtml();
    preview.exportPng();
    preview.exportXlsx();
    preview.exportPdf(); // cancelled: nothing more
    // Five calls but four messages, because the cancelled one reports nothing.
    QCOMPARE(m_prompter->shown.size(), 4);
    for (const auto &shown : std::as_const(m_prompter->shown))
        QVERIFY2(shown.text.startsWith(QStringLiteral("已导出")), qPrintable(shown.text));
    QVERIFY(QFile::exists(out + QStringLiteral("单据.pdf")));
    QVERIFY(readFile(out + QStringLiteral("单据.html")).contains(QStringLiteral("A&amp;B&lt;&#39;x&#39;&gt;")));
    QVERIFY(QFile::exists(out + QStringLiteral("单据.png")));
    QVERIFY(QFile::exists(out + QStringLiteral("单据.xlsx")));

    // A folder that cannot be written gives the error, no success.
    m_prompter->clear();
    // The folder in this path is not created, so the file cannot be opened for writing.
    m_prompter->fileAnswers << m_folder->path() + QStringLiteral("没有的目录/单据.pdf");
    preview.exportPdf();
    QCOMPARE(m_prompter->shown.size(), 1);
    QVERIFY(m_prompter->lastText().startsWith(QStringLiteral("导出失败")));
}

// Starts a full widget application, which the dialogs need. The moc file is included because the
// test class is declared in this source file.
QTEST_MAIN(TestReportDialogs)
#include "tst_reportdialogs.moc"
