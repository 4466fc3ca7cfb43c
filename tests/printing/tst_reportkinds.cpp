// Every report kind laid out from fixture rows through its shipped template,
// checked on the text of the PDF as a reader would copy it out.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "common/money.h"
#include "common/smalltobig.h"
#include "printing/reportdocument.h"
#include "printing/reportresources.h"
#include "printing/reportkinds.h"
#include "printing/reportsource.h"
#include "printing/reporttemplate.h"
#include "support/hugepicture.h"

namespace {

// Holds characters that HTML reads as markup. The tests look for it unchanged in the page text,
// which can only succeed when values are escaped on their way into the template. It has no blanks,
// so squeezed() leaves it whole.
const QString Nasty = QStringLiteral("A&B<'x'>");
const QString Company = QStringLiteral("华南示例商贸有限公司");

// The value depends only on the column name and the row, so a test can work out what must be on a
// page without reading the model back. The column's kind decides first; names are compared in
// lower case.
QVariant sampleValue(const QString &column, int row)
{
    const QString c = column.toLower();
    // Each kind but Text returns from the switch, so the name tests below apply to text columns
    // alone.
    switch (columnKind(column)) {
    case ColumnKind::Price:
        return 12.5 + row;
    case ColumnKind::Quantity:
        // Rows 0, 1, 2 give 2, 3, 4. In the 库存变动 column the odd rows turn negative, so row 1 gives
        // -3 there.
        return c == u"库存变动" && row % 2 ? -(row + 2) : row + 2;
    case ColumnKind::Amount:
        // Grows evenly with the row: 123.45, 246.90, 370.35. The sum of n rows is therefore 123.45
        // * n * (n + 1) / 2, which multiPageBill relies on; changing the step breaks the totals
        // expected there and in billTotalInWords.
        return (row + 1) * 123.45;
    case ColumnKind::Date:
        // The day wraps after 28, so row 27 gives 28 and row 28 gives 01 again, and no row number
        // can produce an invalid date.
        return QStringLiteral("2024-05-%1").arg(row % 28 + 1, 2, 10, QLatin1Char('0'));
    case ColumnKind::DateTime:
        return QStringLiteral("2024-05-01 09:30:00");
    case ColumnKind::Flag:
        return row % 2 == 0 ? 1 : 0;
    case ColumnKind::Text:
        break;
    }
    // The first two names look alike but are different strings: one has a Cyrillic letter in place
    // of the Latin e. Row 0 gets the markup characters, and later rows a number padded to four
    // digits, so that searching for row 2 cannot be satisfied by row 20.
    if (c == u"thეunit" || c == u"theunit" || c == u"spname" || c == u"商品名称" || c == u"货品名称" || c == u"sxman")
        return row == 0 ? Nasty : QStringLiteral("示例名称%1").arg(row + 1, 4, 10, QLatin1Char('0'));
    if (c == u"billcode" || c == u"单据编号")
        return QStringLiteral("CK.20240501-%1").arg(row + 1, 5, 10, QLatin1Char('0'));
    if (c == u"unitcode" || c == u"spcode" || c == u"商品编码" || c == u"货品编码")
        return QStringLiteral("S%1").arg(row + 1, 5, 10, QLatin1Char('0'));
    if (c == u"inouttype" || c == u"出入类型")
        return QStringLiteral("销售出库");
    if (c == u"单据类型")
        return QStringLiteral("出库单");
    if (c == u"审核状态")
        return QStringLiteral("已审核");
    if (c == u"spkg" || c == u"规格型号")
        return QStringLiteral("500ml");
    if (c == u"spdw" || c == u"单位")
        return QStringLiteral("个");
    if (c == u"月份")
        return QStringLiteral("2024-05");
    if (c == u"年份")
        return QStringLiteral("2024");
    // An int counted from 1, so untouched fixture lines are numbered 1, 2, 3 without a gap.
    if (c == u"序号" || c == u"billtype" || c == u"spclass" || c == u"折扣")
        return row + 1;
    // Any other text column gets the first four characters of its own name and the row number:
    // SxNote would give SxNo1 in row 0.
    return QStringLiteral("%1%2").arg(column.left(4)).arg(row + 1);
}

// The horizontal headers carry the column names. With rows at 0 the model still has its columns.
std::unique_ptr<QStandardItemModel> model(const QStringList &columns, int rows)
{
    auto m = std::make_unique<QStandardItemModel>(0, int(columns.size()));
    m->setHorizontalHeaderLabels(columns);
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem *> items;
        for (const QString &c : columns) {
            auto *item = new QStandardItem;
            // Stored as a variant and not as text, so amounts and quantities stay numbers until
            // the report formats them.
            item->setData(sampleValue(c, r), Qt::EditRole);
            items << item;
        }
        // The model takes ownership of the items here, which is why they are created with a bare
        // new.
        m->appendRow(items);
    }
    return m;
}

// The fixture data of a kind: bills have a header model and a line model,
// list reports one model for both, as the data module binds them.
ReportData fixture(TBillType kind, int rows)
{
    const ReportKindInfo &info = ReportKinds::info(kind);
    const auto detail = model(info.detailColumns, rows);
    // A kind whose details come straight from a dataset has no header model; the line below then
    // passes the detail model in both places, with row 0 as the header row.
    const auto master = info.detailSource == DetailSource::Dataset ? nullptr : model(info.masterColumns, 1);
    // Both models are destroyed when this function returns, so the data handed out must not refer
    // back to them. Tests also change its rows afterwards.
    ReportData data = ReportSource::forModels(kind, master ? master.get() : detail.get(), 0, detail.get());
    data.variables.CompanyName = Company;
    data.variables.CompanyAddress = QStringLiteral("广州市天河区示例路88号");
    data.variables.CompanyPhone = QStringLiteral("020-88886666");
    data.variables.operatorName = QStringLiteral("系统管理员");
    data.variables.vtBeginDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    data.variables.vtEndDate = QDateTime(QDate(2024, 5, 31), QTime(0, 0));
    data.variables.vtInOutType = QStringLiteral("统计出库报表");
    return data;
}

// Reads the templates from the source tree. If the variable is unset the path starts at
// /resources, so the test run has to set it.
QString templateFile(const QString &name)
{
    return qEnvironmentVariable("VANTREL_SOURCE_DIR") + QStringLiteral("/resources/Reports/") + name
        + QStringLiteral(".html");
}

// Null means that the template did not load. Callers must check the result before using it, as
// each test does with QVERIFY(document).
std::unique_ptr<ReportDocument> layout(const QString &templateName, const ReportData &data)
{
    const auto tpl = ReportTemplate::load(templateFile(templateName));
    if (!tpl)
        return nullptr;
    return std::make_unique<ReportDocument>(fillReport(*tpl, data));
}

// Removes line breaks and wide or non-breaking spaces too, not just plain blanks. Text searched
// for in a squeezed page must itself be free of blanks, or be squeezed first as eachKind does with
// the title.
QString squeezed(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

} // namespace

// Tests that compare page text skip themselves when pdftotext is not installed. The picture, PNG
// and row number tests do their checks on images, on the laid out document or on the refusals, and
// run without it.
class TestReportKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachKind_data();
    void eachKind();
    void billTotalInWords();
    void multiPageBill();
    void multiPageList();
    void pngPages();
    void blankRowsAfterDeletedLine_data();
    void blankRowsAfterDeletedLine();
    void picturesOnlyFromAllowedPlaces_data();
    void picturesOnlyFromAllowedPlaces();
    void hostileTemplatePrints();

private:
    // A template folder with a red picture, links out of it, a pipe and
    // pictures that are too large.
    QString pictureFolder();

    // The PDF's pages as pdftotext reads them, blanks removed.
    QStringList pdfPages(ReportDocument &document, const QString &name);

    // Shared by all tests and removed with the test object. Files written here need a name of
    // their own per test, and pictureFolder() counts on the folder lasting from one data row to
    // the next.
    QTemporaryDir m_dir;
    // Empty when the program was not found; this is the condition for skipping, and pdfPages()
    // must not be called then.
    QString m_pdftotext;
};

void TestReportKinds::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// Exports the document, lets pdftotext write its text to standard output and cuts that at the form
// feeds. A failed export or conversion gives an empty list, which the callers' page count
// comparison turns into a test failure.
QStringList TestReportKinds::pdfPages(ReportDocument &document, const QString &name)
{
    const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
    QString error;
    if (!document.exportPdf(pdf, &error)) {
        qWarning() << error;
        return {};
    }
    // Kept for a look when asked for.
    const QString keep = qEnvironmentVariable("VANTREL_REPORT_OUT");
    // QFile::copy does not overwrite, so a copy left by an earlier run is removed first; otherwise
    // the old PDF would stay in place.
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(QDir(keep).filePath(name + QStringLiteral(".pdf")));
        QFile::copy(pdf, QDir(keep).filePath(name + QStringLiteral(".pdf")));
    }
    QProcess process;
    // With -layout the cells of one table row come out side by side, which lets the tests look for
    // a whole header row as one string. The last argument sends the text to standard output.
    process.start(m_pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Waiting also fails when the program could not be started or takes longer than a minute.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // A form feed ends each page, so two pages arrive as "a\fb\f" and split into "a", "b" and an
    // empty rest. Just that one rest is dropped: a blank last page would still be counted.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages)
        p = squeezed(p);
    return pages;
}

// One row per report kind with the template and title registered for it, so a newly registered
// kind is tested without a change here. The kind travels as an int and is cast back in the test.
void TestReportKinds::eachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("title");
    for (TBillType kind : ReportKinds::all()) {
        const ReportKindInfo &info = ReportKinds::info(kind);
        QTest::newRow(qPrintable(info.enumName)) << int(kind) << info.templateName << info.title;
    }
    // The default bill template is filled with the same stock-out data, as a further template for
    // that kind.
    QTest::newRow("出库单 (bill template)") << int(btSXCH) << ReportFiles::DefaultBillTemplate << QStringLiteral("出库单");
}

void TestReportKinds::eachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, templateName);
    QFETCH(QString, title);
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");

    // Four rows must fit on one page in each template.
    const ReportData data = fixture(TBillType(kind), 4);
    auto document = layout(templateName, data);
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 1);
    const QStringList pages = pdfPages(*document, templateName);
    // Compares the pages in the PDF with what the document reported; a trailing blank page would
    // show up here.
    QCOMPARE(pages.size(), 1);
    const QString &page = pages.first();
    QVERIFY2(page.contains(squeezed(title)), qPrintable(page));
    QVERIFY2(page.contains(Company), qPrintable(page));
    // The text sits in row 0 of the name columns, so each template has to print at least one
    // column to which sampleValue() gives it.
    QVERIFY2(page.contains(Nasty), qPrintable(page));
    QVERIFY2(page.contains(QStringLiteral("第1页/共1页")), qPrintable(page));
}

void TestReportKinds::billTotalInWords()
{
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The same bill goes through three templates, so each of them has to print the total both in
    // words and in figures.
    for (const QString &name : {ReportFiles::DefaultBillTemplate, QStringLiteral("销售出货"), QStringLiteral("退货单")}) {
        const ReportData data = fixture(btSXCH, 3);
        // Adds the amounts up from the data the report is filled with; the literal below then
        // guards the sum itself.
        Money total;
        for (int r = 0; r < data.detail.rowCount(); ++r)
            total += Money::fromVariant(data.detail.value(r, QStringLiteral("金额")));
        auto document = layout(name, data);
        QVERIFY(document);
        const QStringList pages = pdfPages(*document, name + QStringLiteral("-words"));
        QCOMPARE(pages.size(), 1);
        // 123.45 + 246.90 + 370.35
        QCOMPARE(total, *Money::parse("740.70"));
        // Checks that the words reach the page. The wording comes from SmallToBig itself, so it is
        // not tested here.
        QVERIFY2(pages.first().contains(*SmallToBig(total)), qPrintable(pages.first()));
        QVERIFY2(pages.first().contains(QStringLiteral("740.70")), qPrintable(pages.first()));
    }
}

void TestReportKinds::multiPageBill()
{
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Enough lines for more than five pages, so that first, middle and last pages are all covered.
    const int lines = 320;
    const ReportData data = fixture(btSXCH, lines);
    auto document = layout(ReportFiles::DefaultBillTemplate, data);
    QVERIFY(document);
    const int count = document->pageCount();
    QVERIFY2(count > 5, qPrintable(QString::number(count)));
    const QStringList pages = pdfPages(*document, QStringLiteral("出库单-多页"));
    QCOMPARE(pages.size(), count);
    for (int i = 0; i < count; ++i) {
        const QString &page = pages[i];
        QVERIFY2(page.contains(QStringLiteral("第%1页/共%2页").arg(i + 1).arg(count)), qPrintable(page));
        QVERIFY2(page.contains(Company), qPrintable(QString::number(i + 1)));
        // The table header row repeats on every page.
        QVERIFY2(page.contains(QStringLiteral("序号商品编码商品名称规格型号单位数量单价金额备注")), qPrintable(page));
    }
    const QString all = pages.join(QString());
    QVERIFY(all.contains(Nasty));
    // Starts at 1 because row 0 carries the markup text instead of a numbered name. The pages are
    // joined first, since a line may be on any of them; a line lost at a page break fails here.
    for (int r = 1; r < lines; ++r)
        QVERIFY2(all.contains(QStringLiteral("示例名称%1").arg(r + 1, 4, 10, QLatin1Char('0'))), qPrintable(QString::number(r)));
    // The sum of the evenly growing amounts: 123.45 * 320 * 321 / 2 = 6340392.00. The product
    // starts with a double, so the whole expression is computed in floating point. The words have
    // to be on the last page.
    QVERIFY(pages.last().contains(*SmallToBig(Money::fromVariant(123.45 * lines * (lines + 1) / 2))));
}

void TestReportKinds::multiPageList()
{
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // A list report takes the same rows as header and detail, and here too each page must repeat
    // the page number and the column titles.
    const int rows = 305;
    auto document = layout(ReportKinds::info(btViewStock).templateName, fixture(btViewStock, rows));
    QVERIFY(document);
    const int count = document->pageCount();
    QVERIFY(count > 3);
    const QStringList pages = pdfPages(*document, QStringLiteral("库存报表-多页"));
    QCOMPARE(pages.size(), count);
    for (int i = 0; i < count; ++i) {
        QVERIFY2(pages[i].contains(QStringLiteral("第%1页/共%2页").arg(i + 1).arg(count)), qPrintable(pages[i]));
        QVERIFY2(pages[i].contains(QStringLiteral("序号货品编码货品名称规格型号")), qPrintable(pages[i]));
    }
    const QString all = pages.join(QString());
    for (int r = 1; r < rows; ++r)
        QVERIFY2(all.contains(QStringLiteral("示例名称%1").arg(r + 1, 4, 10, QLatin1Char('0'))), qPrintable(QString::number(r)));
}

void TestReportKinds::pngPages()
{
    // Forty count lines are enough for a second page, so that the export has to write more than
    // one file.
    auto document = layout(ReportKinds::info(btKCPD).templateName, fixture(btKCPD, 40));
    QVERIFY(document);
    QVERIFY(document->pageCount() >= 2);
    QStringList written;
    QVERIFY(document->exportPng(m_dir.filePath(QStringLiteral("盘点.png")), 50, &written));
    QCOMPARE(written.size(), document->pageCount());
    // Read back from the disk, so the file is tested and not an image in memory. 210 mm are 413.4
    // dots at 50 dpi and 297 mm are 584.6, hence 413 by 585.
    const QImage first(written.first());
    // A4 at 50 dpi.
    QCOMPARE(first.size(), QSize(413, 585));
    // The form is on the page: dark pixels of text and rules in the upper half.
    int dark = 0;
    // The upper half has 413 * 292 = 120596 pixels, so the limit of 2000 asks for a little under
    // two percent of them to be dark; an empty page has none.
    for (int y = 0; y < first.height() / 2; ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, y)) < 128;
    QVERIFY2(dark > 2000, qPrintable(QString::number(dark)));
}

void TestReportKinds::blankRowsAfterDeletedLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("templateName");
    QTest::newRow("出库单") << int(btSXCH) << ReportFiles::DefaultBillTemplate;
    // The three kinds that print a bill or a count form, each with its own template, next to the
    // default bill template above.
    for (TBillType kind : {btSXCH, btSXTH, btKCPD}) {
        const ReportKindInfo &info = ReportKinds::info(kind);
        QTest::newRow(qPrintable(info.templateName)) << int(kind) << info.templateName;
    }
}

// A bill whose line 2 was deleted prints its lines as 1, 3, 4, 5; the blank
// rows that fill the form go on from 6, as many as before.
void TestReportKinds::blankRowsAfterDeletedLine()
{
    QFETCH(int, kind);
    QFETCH(QString, templateName);
    ReportData data = fixture(TBillType(kind), 4);
    const int sh = data.detail.columnIndex(QStringLiteral("序号"));
    QVERIFY(sh >= 0);
    const QList<int> stored{1, 3, 4, 5};
    // Replaces the fixture's numbers 1 to 4. The rows themselves stay four, so a number taken from
    // the row count would go on with 5 and print that twice.
    for (int r = 0; r < stored.size(); ++r)
        data.detail.rows[r][sh] = stored[r];
    auto document = layout(templateName, data);
    QVERIFY(document);

    // The first column of the lines table as laid out, below its title.
    QTextDocument laidOut;
    // Lays out the filled body once more in a plain text document, where the cells can be read one
    // by one without a PDF.
    laidOut.setHtml(document->report().bodyHtml);
    QStringList numbers;
    for (QTextFrame *frame : laidOut.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        // The lines table is recognised by its first title cell; other tables and plain frames are
        // passed over.
        if (!table || table->cellAt(0, 0).firstCursorPosition().block().text() != u"序号")
            continue;
        for (int row = 1; row < table->rows(); ++row) {
            const QString text = table->cellAt(row, 0).firstCursorPosition().block().text();
            bool number = false;
            text.toInt(&number);
            // Rows whose first cell is not a number, such as a total, are left out of the
            // comparison.
            if (number)
                numbers << text;
        }
    }
    // Four stored lines and six blank rows, ten numbers in all.
    QCOMPARE(numbers, (QStringList{"1", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    // The returned pages are not needed; the call writes the PDF and, when asked for, the copy to
    // look at.
    if (!m_pdftotext.isEmpty())
        pdfPages(*document, templateName + QStringLiteral("-删行"));
}

QString TestReportKinds::pictureFolder()
{
    const QDir root(m_dir.path());
    const QString folder = root.filePath(QStringLiteral("Reports"));
    // Runs again for each data row, so the folder is built once and then reused.
    if (QFileInfo(folder).isDir())
        return folder;
    root.mkpath(QStringLiteral("Reports"));
    QFile::copy(QStringLiteral(":/test/logo.png"), root.filePath(QStringLiteral("Reports/logo.png")));
    QFile::copy(QStringLiteral(":/test/logo.png"), root.filePath(QStringLiteral("outside.png")));
    // The link has an innocent name inside the folder but leads to an endless device. The pipe
    // below blocks whoever opens it for reading until a writer comes, so it has to be refused
    // before it is opened or the test hangs.
    QFile::link(QStringLiteral("/dev/zero"), root.filePath(QStringLiteral("Reports/zero.png")));
    ::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("Reports/fifo.png"))).constData(), 0600);
    writeHugePicture(root.filePath(QStringLiteral("Reports/huge.bmp")));
    return folder;
}

void TestReportKinds::picturesOnlyFromAllowedPlaces_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("loaded");

    // Four ways to name a picture in a template. %1 takes the address, and each form asks for an
    // area of 96 by 96.
    const QList<std::pair<const char *, QString>> forms{
        {"picture", QStringLiteral("<img src=\"%1\" width=\"96\" height=\"96\">")},
        {"cell background", QStringLiteral("<table cellspacing=\"0\"><tr><td background=\"%1\" width=\"96\" "
                                           "height=\"96\">&nbsp;</td></tr></table>")},
        {"style attribute", QStringLiteral("<table cellspacing=\"0\"><tr><td style=\"background-image: url(%1)\" "
                                           "width=\"96\" height=\"96\">&nbsp;</td></tr></table>")},
        {"style sheet", QStringLiteral("<style>td.pic { background-image: url('%1') }</style><table cellspacing=\"0\">"
                                       "<tr><td class=\"pic\" width=\"96\" height=\"96\">&nbsp;</td></tr></table>")},
    };
    // Each address with whether it may load. Relative ones are looked up from the template's
    // folder, so zero.png, fifo.png and huge.bmp lie in the right place and must be refused for
    // what they are.
    const QList<std::pair<QString, bool>> sources{
        {QStringLiteral("logo.png"), true},        {QStringLiteral(":/test/logo.png"), true},
        {QStringLiteral("/dev/zero"), false},      {QStringLiteral("zero.png"), false},
        {QStringLiteral("../outside.png"), false}, {QStringLiteral("fifo.png"), false},
        {QStringLiteral("huge.bmp"), false},       {QStringLiteral("http://127.0.0.1:9/logo.png"), false},
    };
    for (const auto &[form, markup] : forms)
        for (const auto &[source, loaded] : sources)
            QTest::addRow("%s %s", form, qPrintable(source)) << markup << source << loaded;
}

// Whatever form the address takes, a picture shows only when it comes from
// the template's folder or the program, and a refused one is named.
void TestReportKinds::picturesOnlyFromAllowedPlaces()
{
    QFETCH(QString, markup);
    QFETCH(QString, source);
    QFETCH(bool, loaded);
    const QString folder = pictureFolder();
    // The folder given here is what relative addresses start from.
    const ReportTemplate tpl = ReportTemplate::fromText(markup.arg(source), folder);
    ReportDocument document(fillReport(tpl, fixture(btViewStock, 1)));

    const QImage page = document.pageImage(0, 96);
    int red = 0;
    // Searches the top third, where the body's only content is. An area of 96 by 96 is 9216
    // pixels, so the limit of 1000 below is about a ninth of it.
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    // Asked for after the page was drawn, so that refusals met while drawing are in the list as
    // well.
    const QList<ReportDocument::Refusal> refused = document.refusedResources();
    if (loaded) {
        QVERIFY2(red > 1000, qPrintable(QString::number(red))); // at least a band of it
        QVERIFY(refused.isEmpty());
    } else {
        QCOMPARE(red, 0);
        QCOMPARE(refused.size(), 1);
        // The refusal must give the address as the template wrote it, not a resolved path.
        QCOMPARE(refused.first().source, source);
        QVERIFY(!refused.first().problem.isEmpty());
    }
}

// A template that names devices, a pipe and an address made from data is
// filled, laid out and printed, with each of them left out and named.
void TestReportKinds::hostileTemplatePrints()
{
    const QString folder = pictureFolder();
    ReportData data = fixture(btSXCH, 2);
    const int note = data.master.columnIndex(QStringLiteral("SxNote"));
    QVERIFY(note >= 0);
    // This address is not in the template text; it appears once the placeholder is filled, so
    // checking the template beforehand would not catch it.
    data.master.rows[0][note] = QStringLiteral("/dev/urandom");
    const QString text = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">"
        "<style>@import \"fifo.png\"; p { background-image: url(/dev/random) }</style></head><body>"
        "<!-- page-header --><img src=\"/dev/zero\"><!-- /page-header -->"
        "<table><tr><td background=\"zero.png\">{{主表.BillCode}}</td></tr></table>"
        "<p><img src=\"{{主表.SxNote}}\"><img src=\"fifo.png\"><img src=\"/proc/self/mem\"></p></body></html>");
    ReportDocument document(fillReport(ReportTemplate::fromText(text, folder), data));
    QCOMPARE(document.pageCount(), 1);
    // Printing has to finish as well, and it comes before the refusals are read so that its own
    // are included.
    QVERIFY(document.exportPdf(m_dir.filePath(QStringLiteral("hostile.pdf"))));

    QStringList refused;
    for (const ReportDocument::Refusal &r : document.refusedResources())
        refused << r.source;
    refused.sort();
    // One entry per place of use, not per address: /dev/zero is both style sheet and header
    // picture, fifo.png both import and picture. Sorting makes the comparison independent of the
    // loading order.
    QCOMPARE(refused, (QStringList{"/dev/random", "/dev/urandom", "/dev/zero", "/dev/zero", "/proc/self/mem",
                                   "fifo.png", "fifo.png", "zero.png"}));
}

// Laying out text needs fonts and so a GUI application. The .moc include that follows is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestReportKinds)
#include "tst_reportkinds.moc"
