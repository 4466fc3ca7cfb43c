// Template filling, the template check, page setup and the values a
// template receives; no window, no layout.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "common/money.h"
#include "printing/reportdata.h"
#include "printing/reportresources.h"
#include "printing/reportkinds.h"
#include "printing/reportsource.h"
#include "printing/reporttemplate.h"
#include "printing/reportxlsx.h"
#include "support/xlsxreader.h"

namespace {

// One value with an ampersand, both angle brackets and single quotes, so a filled template that
// misses one of these shows up in a comparison. NastyEscaped is the exact text expected back, with
// the quote written as the numeric entity &#39;.
const QString Nasty = QStringLiteral("A&B<'x'>");
const QString NastyEscaped = QStringLiteral("A&amp;B&lt;&#39;x&#39;&gt;");

// Each row must list its values in the order of the columns, because nothing here ties a value to
// its column except the position.
ReportTable table(const QStringList &columns, const QList<QVariantList> &rows)
{
    ReportTable t;
    t.columns = columns;
    t.rows = rows;
    return t;
}

// Builds one master row and the given number of detail lines. Tests overwrite cells by index, so
// the column order is part of the contract: master 1 is TheUnit and 2 is BillMoney; detail 0 is
// 序号, 1 is 商品名称 and 4 is 金额. Moving a column here silently changes what those tests write to.
ReportData lineData(int lines)
{
    ReportData data;
    data.master = table({QStringLiteral("BillCode"), QStringLiteral("TheUnit"), QStringLiteral("BillMoney")},
                        {{QStringLiteral("CK.20240501-00001"), Nasty, 12.5}});
    QList<QVariantList> rows;
    // Numbers start at 1, and each line carries quantity 1.5, price 2 and amount 3, so the totals
    // of n lines are n × 1.5 and n × 3. With 0 lines the detail keeps its columns and has no rows.
    for (int i = 1; i <= lines; ++i)
        rows << QVariantList{i, QStringLiteral("商品%1").arg(i), QStringLiteral("1.5"), 2.0, 3.0};
    data.detail = table({QStringLiteral("序号"), QStringLiteral("商品名称"), QStringLiteral("数量"),
                         QStringLiteral("单价"), QStringLiteral("金额")},
                        rows);
    data.variables.CompanyName = QStringLiteral("示例商贸");
    return data;
}

// Parses and fills in one step and returns the body only; tests that look at page headers or
// footers call fillReport themselves. A ReportError from the filling passes through to the caller.
QString fill(const QString &templateText, const ReportData &data)
{
    return fillReport(ReportTemplate::fromText(templateText), data).bodyHtml;
}

// Takes the source tree from the environment, so the test run has to set VANTREL_SOURCE_DIR.
// Without it the path starts at /resources and the shipped templates are not looked up in the
// source tree.
QString sourceReports()
{
    return qEnvironmentVariable("VANTREL_SOURCE_DIR") + QStringLiteral("/resources/Reports/");
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, if there is one, for its rows. A helper must therefore stay out of the private slots
// section, or it would be run as a test.
class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void pageSetup_data();
    void pageSetup();
    void blocks();
    void check_data();
    void check();
    void shippedTemplatesCheckClean_data();
    void shippedTemplatesCheckClean();
    void escaping();
    void paddingRows_data();
    void paddingRows();
    void allRowsAndTotals();
    void displayMasks_data();
    void displayMasks();
    void smallToBigInTemplates_data();
    void smallToBigInTemplates();
    void period();
    void pageNumbersOnlyInBlocks();
    void brokenTemplateThrows();
    void modelRowsAndColumnSpelling();
    void xlsxOfDetailRows();
    void xlsxShowsEveryDecimal();
    void pictureSources_data();
    void pictureSources();

private:
    QString reportsFolder() const { return m_pictures.filePath(QStringLiteral("Reports")); }
    // Lives as long as the test object, so the files that pictureSources builds on its first row
    // serve all its later rows. The folder is removed together with the object.
    QTemporaryDir m_pictures;
};

void TestReportEngine::pageSetup_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QSizeF>("printedMm");
    QTest::addColumn<QMarginsF>("margins"); // left, top, right, bottom

    // The setting lists margins as top, right, bottom, left, while QMarginsF takes left first:
    // 10,12,14,16 becomes left 16, top 10, right 12, bottom 14. Four different values are used so
    // that a mixed-up order cannot pass.
    QTest::newRow("A4 portrait") << "size=A4 orientation=portrait margins=10,12,14,16" << true << QSizeF(210, 297)
                                 << QMarginsF(16, 10, 12, 14);
    // The paper name is matched without regard to case, landscape swaps 210 × 297 to 297 × 210,
    // and a single margin counts for all four sides.
    QTest::newRow("A4 landscape") << "size=a4 orientation=landscape margins=5" << true << QSizeF(297, 210)
                                  << QMarginsF(5, 5, 5, 5);
    // A custom size wider than it is high stays as written when no orientation is given; it is not
    // turned upright.
    QTest::newRow("custom mm") << "size=241x140mm margins=8,8,8,8" << true << QSizeF(241, 140)
                               << QMarginsF(8, 8, 8, 8);
    QTest::newRow("defaults") << "" << true << QSizeF(210, 297) << QMarginsF(10, 10, 10, 10);
    QTest::newRow("unknown paper") << "size=A9" << false << QSizeF() << QMarginsF();
    QTest::newRow("bad orientation") << "orientation=sideways" << false << QSizeF() << QMarginsF();
    QTest::newRow("three margins") << "margins=1,2,3" << false << QSizeF() << QMarginsF();
    // A5 is 148 mm wide, so 80 mm on the left and right would need 160 mm and leave nothing to
    // print on.
    QTest::newRow("margins fill the page") << "size=A5 margins=80" << false << QSizeF() << QMarginsF();
    QTest::newRow("unknown key") << "colour=red" << false << QSizeF() << QMarginsF();
}

void TestReportEngine::pageSetup()
{
    QFETCH(QString, settings);
    QFETCH(bool, ok);
    QString problem;
    const auto setup = PageSetup::parse(settings, &problem);
    QCOMPARE(setup.has_value(), ok);
    // A refused setting must come with a reason. The remaining columns of such a row are empty and
    // are not compared.
    if (!ok) {
        QVERIFY(!problem.isEmpty());
        return;
    }
    QFETCH(QSizeF, printedMm);
    QFETCH(QMarginsF, margins);
    QCOMPARE(setup->orientedPaperMm(), printedMm);
    QCOMPARE(setup->marginsMm, margins);
    // The comment written for a setup reads back as the same setup.
    const ReportTemplate again = ReportTemplate::fromText(setup->toComment());
    QVERIFY(again.structureProblems().isEmpty());
    QCOMPARE(again.page().orientedPaperMm(), printedMm);
    QCOMPARE(again.page().marginsMm, margins);
}

void TestReportEngine::blocks()
{
    // The markers are written once with spaces inside the comment and once without, and both
    // spellings must be recognised. Text before, between and after the two blocks belongs to the
    // body.
    const ReportTemplate t = ReportTemplate::fromText(QStringLiteral(
        "<!-- page: size=A5 -->\n<p>before</p>\n<!-- page-header -->H {{页码}}<!-- /page-header -->\n"
        "<p>middle</p>\n<!--page-footer-->F {{总页数}}<!--/page-footer-->\n<p>after</p>"));
    QVERIFY(t.structureProblems().isEmpty());
    QCOMPARE(t.page().sizeName, QStringLiteral("A5"));
    QCOMPARE(t.headerBlock(), QStringLiteral("H {{页码}}"));
    QCOMPARE(t.footerBlock(), QStringLiteral("F {{总页数}}"));
    QVERIFY(t.body().contains(QLatin1String("before")) && t.body().contains(QLatin1String("middle"))
            && t.body().contains(QLatin1String("after")));
    // The blocks are taken out of the body, not copied. Page number tags left behind would be
    // refused by the template check, which allows them only in a header or footer.
    QVERIFY(!t.body().contains(QStringLiteral("页码")) && !t.body().contains(QStringLiteral("总页数")));

    // Parsing does not fail on a block without an end marker; the problem is recorded in the
    // template for the caller to ask for.
    const ReportTemplate open = ReportTemplate::fromText(QStringLiteral("<!-- page-header -->H"));
    QCOMPARE(open.structureProblems().size(), 1);
}

// Each text holds at most one mistake, because check() expects exactly one problem for it. A new
// row with two mistakes would fail even if both were reported correctly.
void TestReportEngine::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // a part of the one expected problem; empty: none

    // 行号 is in neither column list that check() passes, yet it is accepted inside 从表 and 空行.
    // CompanyName is accepted inside a section as well, so the outer names stay visible there.
    QTest::newRow("fields, totals, raw values and words")
        << "{{主表.BillCode}} {{#从表}}{{行号}} {{商品名称}} {{原值.金额}} {{CompanyName}}{{/从表}}"
           "{{#空行}}{{行号}}{{/空行}} {{合计.金额}} {{#SmallToBig}}{{合计.原值.金额}}{{/SmallToBig}}"
           "{{#统计期间}}{{统计期间}}{{/统计期间}}{{! a comment }}"
        << "";
    QTest::newRow("unknown field") << "{{主表.NoSuchField}}" << "标签 {{主表.NoSuchField}} 不对应";
    // The column exists in the detail list, so it is the place of the tag that is wrong, not the
    // name.
    QTest::newRow("detail field outside its section") << "{{商品名称}}" << "标签 {{商品名称}} 不对应";
    QTest::newRow("text column has no total") << "{{合计.商品名称}}" << "不对应";
    // The check refuses both spellings that ask for unescaped output. Filling does not rely on
    // that: it escapes them anyway, as escaping() shows.
    QTest::newRow("triple stash") << "{{{主表.TheUnit}}}" << "不转义";
    QTest::newRow("ampersand") << "{{& 主表.TheUnit}}" << "不转义";
    QTest::newRow("partial") << "{{> other}}" << "子模板";
    QTest::newRow("delimiters") << "{{=<% %>=}}" << "定界符";
    QTest::newRow("unclosed section") << "{{#从表}}x" << "缺少结束标签";
    // Both closing tags are out of order here, but one mistake has to give one message, without a
    // second one for the tag that follows from it.
    QTest::newRow("crossed sections") << "{{#从表}}{{#空行}}{{/从表}}{{/空行}}" << "不匹配";
    QTest::newRow("stray closing") << "{{/从表}}" << "前面没有";
    QTest::newRow("page number in the body") << "{{页码}}" << "只能用在页眉或页脚";
    QTest::newRow("words as a variable") << "{{SmallToBig}}" << "须写成";
    QTest::newRow("list as a variable") << "{{从表}}" << "一组数据";
    QTest::newRow("bad page comment") << "<!-- page: size=Q7 -->" << "页面设置";
    QTest::newRow("tag without end") << "{{主表.BillCode" << "缺少结尾";

    // Pictures and style sheets a report will not load are named with their line.
    QTest::newRow("picture from a device") << "<img src=\"/dev/zero\">" << "不会载入“/dev/zero”：只能使用报表文件夹中的文件";
    QTest::newRow("unquoted, upper case") << "<IMG SRC=/dev/zero>" << "不会载入“/dev/zero”";
    // Both entities stand for a slash, one in decimal and one in hexadecimal. The address is
    // decoded before it is judged, and the message shows the decoded form.
    QTest::newRow("address in entities") << "<img src=\"&#47;dev&#x2F;zero\">" << "不会载入“/dev/zero”";
    QTest::newRow("file address") << "<img src='file:///dev/zero'>" << "不会载入“file:///dev/zero”";
    // BillCode is a known field, so the tag itself is fine. It is refused because an address made
    // from data is not known until the report is filled.
    QTest::newRow("address from data") << "<img src=\"{{主表.BillCode}}.png\">" << "数据标签";
    QTest::newRow("cell background") << "<table><tr><td background=\"/etc/passwd\">x</td></tr></table>"
                                     << "不会载入“/etc/passwd”";
    QTest::newRow("style attribute") << "<p style=\"background-image: url('http://example.com/a.png')\">x</p>"
                                     << "网络地址";
    QTest::newRow("style sheet") << "<style>td { background-image: url(/dev/zero) }</style>" << "不会载入“/dev/zero”";
    QTest::newRow("style sheet import") << "<style>@import \"/dev/zero\";</style>" << "不会载入“/dev/zero”";
    QTest::newRow("linked style sheet") << "<link rel=\"stylesheet\" href=\"/dev/zero\">" << "不会载入“/dev/zero”";
    QTest::newRow("embedded page") << "<img src=\"data:text/html,x\">" << "只能嵌入图片";
    QTest::newRow("embedded picture") << "<img src=\"data:image/png;base64,iVBORw0KGgo=\">" << "";
    // A picture inside an HTML comment is not loaded, so it must not be reported either.
    QTest::newRow("commented out") << "<!-- <img src=\"/dev/zero\"> -->" << "";
    // Compare the linked style sheet above: the same attribute with the same address is refused on
    // a link element, since that one would be loaded.
    QTest::newRow("a hyperlink loads nothing") << "<a href=\"/dev/zero\">x</a>" << "";
}

void TestReportEngine::check()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const QStringList master{QStringLiteral("BillCode"), QStringLiteral("TheUnit")};
    const QStringList detail{QStringLiteral("商品名称"), QStringLiteral("金额")};
    const QStringList problems = checkTemplate(ReportTemplate::fromText(QStringLiteral("<p>\n") + text), master, detail);
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    } else {
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
        // A bad page setting is the one problem here that may come without a line number in front.
        QVERIFY2(problems.first().startsWith(QStringLiteral("第 2 行")) || problem == u"页面设置",
                 qPrintable(problems.first()));
    }
}

// The rows come from the list of report kinds, so a kind added there is tested without a change
// here, and its template has to exist under the name the kind gives.
void TestReportEngine::shippedTemplatesCheckClean_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    for (TBillType kind : ReportKinds::all()) {
        const ReportKindInfo &info = ReportKinds::info(kind);
        QTest::newRow(qPrintable(info.enumName)) << info.templateName << int(kind);
    }
    // The default stock-out bill template of the bill-template dialog.
    QTest::newRow("出库单") << ReportFiles::DefaultBillTemplate << int(btSXCH);
}

void TestReportEngine::shippedTemplatesCheckClean()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QString error;
    const auto tpl = ReportTemplate::load(sourceReports() + file + QStringLiteral(".html"), &error);
    QVERIFY2(tpl, qPrintable(error));
    const ReportKindInfo &info = ReportKinds::info(TBillType(kind));
    // The columns are those the kind declares, so renaming one in the kind without changing its
    // template fails here.
    const QStringList problems = checkTemplate(*tpl, info.masterColumns, info.detailColumns);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // Beyond a clean check, each shipped template must have a page header and print both the page
    // number and the page count in its footer.
    QVERIFY(!tpl->headerBlock().isEmpty());
    QVERIFY(tpl->footerBlock().contains(QStringLiteral("{{页码}}")));
    QVERIFY(tpl->footerBlock().contains(QStringLiteral("{{总页数}}")));
}

// Puts the same special characters into a master field, a detail field and two variables, then
// prints them through every tag spelling that could skip the escaping.
void TestReportEngine::escaping()
{
    ReportData data = lineData(1);
    data.detail.rows[0][1] = Nasty;
    data.variables.vtInOutType = Nasty;
    data.variables.CompanyName = Nasty;
    // In plain Mustache the triple braces and the ampersand print a value unescaped; here they
    // must not. The last two tags put a space and a line break before the ampersand, so that a
    // simple search for the bare spelling would miss them.
    const QString html = fill(QStringLiteral("<p>{{主表.TheUnit}}|{{#从表}}{{商品名称}}{{/从表}}|{{vtInOutType}}|"
                                             "{{CompanyName}}|{{{主表.TheUnit}}}|{{& 主表.TheUnit}}|"
                                             "{{ &主表.TheUnit}}|{{\n& 主表.TheUnit }}</p>"),
                              data);
    // One call of arg replaces all eight places, so every tag has to print exactly the same
    // escaped text.
    QCOMPARE(html, QStringLiteral("<p>%1|%1|%1|%1|%1|%1|%1|%1</p>").arg(NastyEscaped));

    // Header and footer blocks are escaped the same way.
    const FilledReport filled = fillReport(
        ReportTemplate::fromText(QStringLiteral("<!-- page-header -->{{CompanyName}}<!-- /page-header -->")), data);
    QVERIFY(filled.headerHtml.contains(NastyEscaped));
    QVERIFY(!filled.headerHtml.contains(Nasty));

    // Other delimiters would let an unescaped tag through; such a template is refused.
    for (const QString &text : {QStringLiteral("<p>{{=<% %>=}}<%{主表.TheUnit}%>|<%& 主表.TheUnit%></p>"),
                                QStringLiteral("<!-- page-footer -->{{= [[ ]] =}}[[&CompanyName]]<!-- /page-footer -->")}) {
        // Either outcome passes: a report without the raw text, or a ReportError that names the
        // delimiters. Body and footer are searched together because the two templates put their
        // tags in different parts.
        try {
            const FilledReport report = fillReport(ReportTemplate::fromText(text), data);
            QVERIFY2(!(report.bodyHtml + report.footerHtml).contains(Nasty), qPrintable(report.bodyHtml + report.footerHtml));
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("定界符")), qPrintable(e.message()));
        }
    }
}

// In the expected text the numbers before the bar are the printed lines and those after it are the
// blank rows. The count of blank rows is SumRow less the lines, and none when the lines reach or
// pass SumRow.
void TestReportEngine::paddingRows_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("numbers"); // the lines' stored numbers; empty: 1, 2, ...
    QTest::addColumn<int>("sumRow");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three lines of ten") << 3 << QList<int>() << 10 << "1,2,3,|4,5,6,7,8,9,10,";
    QTest::newRow("no lines") << 0 << QList<int>() << 3 << "|1,2,3,";
    QTest::newRow("full") << 3 << QList<int>() << 3 << "1,2,3,|";
    QTest::newRow("more lines than SumRow") << 4 << QList<int>() << 3 << "1,2,3,4,|";
    // The blank rows stay as many; their numbers follow the largest printed.
    QTest::newRow("line 2 deleted") << 4 << QList<int>{1, 3, 4, 5} << 10 << "1,3,4,5,|6,7,8,9,10,11,";
    // The largest number counts, not the last: after 7, 2, 4 the two blank rows are 8 and 9, where
    // following the last line would repeat 5 and 6.
    QTest::newRow("lines out of order") << 3 << QList<int>{7, 2, 4} << 5 << "7,2,4,|8,9,";
    QTest::newRow("numbered beyond SumRow, full") << 2 << QList<int>{12, 15} << 2 << "12,15,|";
}

void TestReportEngine::paddingRows()
{
    QFETCH(int, lines);
    QFETCH(QList<int>, numbers);
    QFETCH(int, sumRow);
    QFETCH(QString, expected);
    ReportData data = lineData(lines);
    // An empty list leaves the numbers from lineData. A list must not be longer than the count of
    // lines, since it is used to index the rows.
    for (int r = 0; r < numbers.size(); ++r)
        data.detail.rows[r][0] = numbers[r]; // 序号
    data.variables.SumRow = sumRow;
    QCOMPARE(fill(QStringLiteral("{{#从表}}{{序号}},{{/从表}}|{{#空行}}{{行号}},{{/空行}}"), data), expected);
    // RecordCount is the number of real lines; the blank rows do not add to it.
    QCOMPARE(fill(QStringLiteral("{{SumRow}}/{{RecordCount}}"), data), QStringLiteral("%1/%2").arg(sumRow).arg(lines));
    // 行号 of a line is its position, whatever number it stores.
    QString positions;
    for (int r = 1; r <= lines; ++r)
        positions += QString::number(r) + u',';
    QCOMPARE(fill(QStringLiteral("{{#从表}}{{行号}},{{/从表}}"), data), positions);
}

void TestReportEngine::allRowsAndTotals()
{
    const ReportData data = lineData(321);
    // The same total is printed twice, once through the money mask with two decimals and once as
    // the raw value with four. The raw form is the one to hand on for further use, as the amount
    // in words does.
    const QString html = fill(QStringLiteral("{{#从表}}[{{商品名称}}]{{/从表}} {{合计.数量}} {{合计.金额}} "
                                             "{{合计.原值.金额}} {{RecordCount}}"),
                              data);
    for (int i = 1; i <= 321; ++i)
        QVERIFY2(html.contains(QStringLiteral("[商品%1]").arg(i)), qPrintable(QString::number(i)));
    // 321 × 1.5 and 321 × 3, summed as fixed-point values.
    QVERIFY2(html.endsWith(QStringLiteral(" 481.50 963.00 963.0000 321")), qPrintable(html.right(60)));
}

void TestReportEngine::displayMasks_data()
{
    // The raw text of a number has four decimals whatever the mask says, and that of a flag is 1
    // or 0.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("raw");

    // Numbers show the mask's decimals where these hold the value, and the
    // value's own where they would hide digits.
    QTest::newRow("price") << "SpPrice" << QVariant(2.345) << "2.345" << "2.3450";
    QTest::newRow("price, mask exact") << "单价" << QVariant(6.5) << "6.500" << "6.5000";
    // The mask allows three decimals and would print 6.123, so the value's own four are used
    // instead.
    QTest::newRow("price of four decimals") << "单价" << QVariant(6.1234) << "6.1234" << "6.1234";
    QTest::newRow("quantity") << "数量" << QVariant(QStringLiteral("7.5")) << "7.5" << "7.5000";
    QTest::newRow("whole quantity") << "数量" << QVariant(QStringLiteral("8.0000")) << "8" << "8.0000";
    // The double nearest to 1.005 is not exactly 1.005. The expected text needs the value brought
    // to a fixed number of decimals before its digits are counted, or stray binary digits would
    // appear.
    QTest::newRow("amount") << "BillMoney" << QVariant(1.005) << "1.005" << "1.0050";
    QTest::newRow("amount, mask exact") << "金额" << QVariant(23.5) << "23.50" << "23.5000";
    QTest::newRow("amount from exact text") << "金额" << QVariant(QStringLiteral("-0.125")) << "-0.125" << "-0.1250";
    // A missing amount prints as nothing, which keeps it apart from a real zero.
    QTest::newRow("null amount") << "SpMoney" << QVariant() << "" << "";
    QTest::newRow("date text") << "dDate" << QVariant(QStringLiteral("2024-05-01")) << "2024-05-01" << "2024-05-01";
    // The column decides the form, not the type of the value: this timestamp loses its time, while
    // the one in InputDate below keeps it to the second.
    QTest::newRow("date from timestamp") << "业务日期" << QVariant(QDateTime(QDate(2024, 5, 1), QTime(13, 5)))
                                    << "2024-05-01" << "2024-05-01";
    QTest::newRow("date-time") << "InputDate" << QVariant(QDateTime(QDate(2024, 5, 1), QTime(13, 5, 9)))
                               << "2024-05-01 13:05:09" << "2024-05-01 13:05:09";
    QTest::newRow("audited 1") << "IsSH" << QVariant(1) << "已审核" << "1";
    // The column name is matched whatever its case, and a bool is treated like the number 1 or 0
    // in the row above.
    QTest::newRow("audited bool") << "ISSH" << QVariant(false) << "未审核" << "0";
    QTest::newRow("settled") << "IsOver" << QVariant(true) << "已结算" << "1";
    // A flag without words of its own falls back to a plain yes or no, and the text t counts as
    // true.
    QTest::newRow("other flag") << "IsPrint" << QVariant(QStringLiteral("t")) << "是" << "1";
    // Digits in a column that is not numeric stay text, so leading zeros survive.
    QTest::newRow("text keeps its digits") << "SpCode" << QVariant(QStringLiteral("007")) << "007" << "007";
}

void TestReportEngine::displayMasks()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, display);
    QFETCH(QString, raw);
    // All three masks are set here, so the expected texts do not depend on the defaults. The count
    // mask "0." asks for no decimals, which is why 7.5 has to widen it.
    ReportMasks masks;
    masks.price = QStringLiteral("0.000");
    masks.count = QStringLiteral("0.");
    masks.money = QStringLiteral("0.00");
    QCOMPARE(ReportValues::display(value, column, masks), display);
    QCOMPARE(ReportValues::raw(value, column), raw);
}

void TestReportEngine::smallToBigInTemplates_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");

    QTest::newRow("bill total") << "1234.5" << "壹仟贰佰叁拾肆元伍角零分";
    // The half cent is rounded up, from 0.125 to 0.13, and the words then give one jiao and three
    // fen.
    QTest::newRow("half cent") << "0.125" << "零元壹角叁分";
    // This amount has 13 digits before the point and two more for jiao and fen, 15 in all and one
    // beyond the 14 positions the words can cover.
    QTest::newRow("beyond 14 positions") << "1000000000000" << "（金额超出大写范围）";
}

void TestReportEngine::smallToBigInTemplates()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    ReportData data = lineData(1);
    // The amounts are stored as text, so no double rounds them on the way in. With a single line
    // the detail total equals the master amount, and both halves must give the same words.
    data.detail.rows[0][4] = amount; // 金额
    data.master.rows[0][2] = amount; // BillMoney
    // The second section has spaces around its tag; they have to be dropped before the amount is
    // read and must not show up beside the words.
    QCOMPARE(fill(QStringLiteral("{{#SmallToBig}}{{合计.原值.金额}}{{/SmallToBig}}|"
                                 "{{#SmallToBig}} {{主表.原值.BillMoney}} {{/SmallToBig}}"),
                  data),
             words + u'|' + words);
    // Text that is no amount is named, never turned into words.
    QVERIFY(fill(QStringLiteral("{{#SmallToBig}}{{主表.TheUnit}}{{/SmallToBig}}"), data).startsWith(QStringLiteral("（金额无效")));
}

void TestReportEngine::period()
{
    ReportData data = lineData(0);
    // The section and the variable inside it share one name: the outer tag asks whether there is a
    // period, the inner one prints it.
    const QString tpl = QStringLiteral("{{#统计期间}}期间：{{统计期间}}{{/统计期间}}|{{vtBeginDate}}|{{vtEndDate}}");
    // Without dates the whole section goes, including its label, and both date variables print as
    // empty. Only the two bars remain.
    QCOMPARE(fill(tpl, data), QStringLiteral("||"));
    data.variables.vtBeginDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    data.variables.vtEndDate = QDateTime(QDate(2024, 5, 31), QTime(0, 0));
    QCOMPARE(fill(tpl, data), QStringLiteral("期间：2024-05-01 至 2024-05-31|2024-05-01|2024-05-31"));
}

void TestReportEngine::pageNumbersOnlyInBlocks()
{
    ReportData data = lineData(0);
    data.master.rows[0][1] = QStringLiteral("X\uE000Y"); // the page placeholder inside data is dropped
    // If the placeholder character came through from the data, pageBlock could not tell it from a
    // real page tag and would print a page number between X and Y.
    const FilledReport filled = fillReport(
        ReportTemplate::fromText(QStringLiteral("<!-- page-footer -->{{页码}}/{{总页数}} {{主表.TheUnit}}"
                                                "<!-- /page-footer -->")),
        data);
    // The filled footer is still the same for all pages. The numbers are put in afterwards for
    // each page, here page 2 of 7.
    QCOMPARE(FilledReport::pageBlock(filled.footerHtml, 2, 7), QStringLiteral("2/7 XY"));
}

void TestReportEngine::brokenTemplateThrows()
{
    // The unclosed section gives an exception and not a half-filled report. lineData supplies a
    // line, so the failure comes from the template and not from missing data.
    QVERIFY_THROWS_EXCEPTION(ReportError, fillReport(ReportTemplate::fromText(QStringLiteral("{{#从表}}")), lineData(1)));
}

void TestReportEngine::modelRowsAndColumnSpelling()
{
    // The headers are deliberately in mixed spelling, and their labels are what the column names
    // are taken from.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("billcode"), QStringLiteral("thEUnit"), QStringLiteral("金额")});
    for (int i = 0; i < 3; ++i)
        model.appendRow({new QStandardItem(QStringLiteral("B%1").arg(i)), new QStandardItem(QStringLiteral("U%1").arg(i)),
                         new QStandardItem(QString::number(i + 0.5))});
    // One model serves as both sources: row 1, counted from 0, becomes the single master row, and
    // all three rows become the detail.
    const ReportData data = ReportSource::forModels(btNotGet, &model, 1, &model);
    // Names arrive in the spelling the templates use, whatever the back end folded them to.
    QCOMPARE(data.master.columns.mid(0, 2), (QStringList{QStringLiteral("BillCode"), QStringLiteral("TheUnit")}));
    QCOMPARE(data.master.rowCount(), 1);
    QCOMPARE(data.master.value(0, QStringLiteral("BillCode")).toString(), QStringLiteral("B1"));
    QCOMPARE(data.detail.rowCount(), 3);
    // Inside the section BillCode is the value of the current line, so it prints B0, B1 and B2,
    // although the master has a column of the same name with B1.
    QCOMPARE(fill(QStringLiteral("{{主表.TheUnit}}:{{#从表}}{{BillCode}}{{/从表}}"), data), QStringLiteral("U1:B0B1B2"));
}

void TestReportEngine::xlsxOfDetailRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
    QString error;
    // The file name is not ASCII, so this also covers writing to such a path.
    QVERIFY2(writeReportXlsx(lineData(5).detail, ReportMasks(), path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, and those two letters are how one begins.
    QCOMPARE(file.read(2), QByteArray("PK"));

    // Missing folders are not created. The writer reports failure by its result and a message.
    QVERIFY(!writeReportXlsx(lineData(1).detail, ReportMasks(), dir.filePath(QStringLiteral("no/such/dir/x.xlsx")), &error));
    QVERIFY(!error.isEmpty());
}

// The number format of each column shows every value as printed: a count
// mask without decimals does not turn 1.5 into 2 in the sheet.
void TestReportEngine::xlsxShowsEveryDecimal()
{
    ReportData data;
    // The longest value of a column sets its format: 1.5 and 2.6 need one decimal, 6.125 needs
    // three and 9.1875 needs four. BillMoney holds whole amounts and keeps the two decimals of the
    // money mask.
    data.detail = table({QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("BillMoney")},
                        {{1.5, 6.125, 9.1875, 10}, {2.6, 6.5, 16.9, 20}, {1, 6.5, 6.5, 30}});
    ReportMasks masks;
    masks.count = QStringLiteral("0.");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
    QString error;
    QVERIFY2(writeReportXlsx(data.detail, masks, path, &error), qPrintable(error));
    const QString styles = QString::fromUtf8(readZipMember(path, "xl/styles.xml"));
    for (const char *format : {"0.0", "0.000", "0.0000", "0.00"})
        QVERIFY2(styles.contains(QStringLiteral("formatCode=\"%1\"").arg(QLatin1String(format))), qPrintable(styles));
    // With this format the stored 1.5 would still be right, but the sheet would show it as 2.
    QVERIFY2(!styles.contains(QStringLiteral("formatCode=\"0\"")), qPrintable(styles));
    // Still numbers.
    const QString sheet = QString::fromUtf8(readZipMember(path, "xl/worksheets/sheet1.xml"));
    // Row 1 holds the headings, so A2 and C2 are the first line's quantity and amount. A bare
    // value element means a number that formulas can use, where text would be stored in another
    // form.
    QVERIFY(QRegularExpression(QStringLiteral("<c r=\"A2\"[^>]*><v>1.5</v>")).match(sheet).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("<c r=\"C2\"[^>]*><v>9.1875</v>")).match(sheet).hasMatch());
}

void TestReportEngine::pictureSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("problem"); // a part of it, when not loaded

    QTest::newRow("picture in the folder") << "logo.png" << true << "";
    QTest::newRow("in a subfolder") << "pics/seal.png" << true << "";
    // Dot segments are allowed as long as the path ends up inside the folder; it is the result
    // that counts.
    QTest::newRow("dot segment inside") << "./pics/../logo.png" << true << "";
    QTest::newRow("link inside the folder") << "inside.png" << true << "";
    QTest::newRow("one byte under the cap") << "under.png" << true << "";
    // The cap is inclusive: a file of exactly MaxBytes loads, and one byte more is refused.
    QTest::newRow("largest allowed") << "edge.png" << true << "";
    QTest::newRow("program resource") << ":/test/logo.png" << true << "";
    QTest::newRow("program resource as qrc:") << "qrc:/test/logo.png" << true << "";
    QTest::newRow("embedded picture") << "data:image/png;base64,iVBORw0KGgo=" << true << "";

    QTest::newRow("device") << "/dev/zero" << false << "相对路径";
    QTest::newRow("device as file:") << "file:///dev/zero" << false << "相对路径";
    QTest::newRow("system file") << "/etc/passwd" << false << "相对路径";
    QTest::newRow("parent folder") << "../outside.png" << false << "不在报表文件夹中";
    // The encoded dots are decoded before the path is judged, so this is the same address as the
    // row above.
    QTest::newRow("parent folder, encoded") << "%2e%2e/outside.png" << false << "不在报表文件夹中";
    QTest::newRow("out through a subfolder") << "pics/../../outside.png" << false << "不在报表文件夹中";
    // The name lies inside the folder, but the link is followed and its target is what has to be
    // inside. The same rule covers the two links below.
    QTest::newRow("link out of the folder") << "out.png" << false << "报表文件夹以外";
    QTest::newRow("link to a device") << "zero.png" << false << "报表文件夹以外";
    QTest::newRow("link to a system file") << "passwd.png" << false << "报表文件夹以外";
    // A pipe has to be recognised without opening it, because opening one for reading normally
    // waits until somebody writes.
    QTest::newRow("pipe") << "fifo.png" << false << "不是普通文件";
    QTest::newRow("folder") << "dir.png" << false << "不是普通文件";
    QTest::newRow("one byte too large") << "big.png" << false << "超过 4 MB";
    QTest::newRow("missing") << "missing.png" << false << "文件不存在";
    QTest::newRow("web") << "http://example.com/logo.png" << false << "网络地址";
    QTest::newRow("secure web") << "https://example.com/logo.png" << false << "网络地址";
    QTest::newRow("host without scheme") << "//example.com/logo.png" << false << "网络地址";
    QTest::newRow("file on another host") << "file://example.com/logo.png" << false << "网络地址";
    QTest::newRow("other scheme") << "smb://example.com/logo.png" << false << "不支持";
    QTest::newRow("missing program resource") << ":/test/none.png" << false << "程序中没有";
    QTest::newRow("embedded page") << "data:text/html,x" << false << "只能嵌入图片";
    QTest::newRow("broken embedded data") << "data:image/png;base64,@@@" << false << "Base64";
}

// Takes each address through three steps that must agree: locating it, loading it, and checking a
// template that uses it.
void TestReportEngine::pictureSources()
{
    QFETCH(QString, source);
    QFETCH(bool, loaded);
    QFETCH(QString, problem);
    const QString folder = reportsFolder();
    // The existence of the folder is the only mark that the setup has run, so everything the rows
    // need must be made in this one block.
    if (!QFileInfo(folder).isDir()) {
        // Built once: files, links, a pipe and a folder beside the templates.
        const QDir root(m_pictures.path());
        QVERIFY(root.mkpath(QStringLiteral("Reports/pics")) && root.mkpath(QStringLiteral("Reports/dir.png")));
        // Needs the picture compiled into the test program as a resource; the rows for program
        // resources use the same one.
        QFile picture(QStringLiteral(":/test/logo.png"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const QByteArray logo = picture.readAll();
        for (const QString &name : {QStringLiteral("Reports/logo.png"), QStringLiteral("Reports/pics/seal.png"),
                                    QStringLiteral("outside.png")}) {
            QFile f(root.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(logo);
        }
        // Three sizes around the cap. Growing an empty file with resize gives it the length
        // without writing the bytes, and the loader judges size and place, not whether the content
        // is a picture.
        for (const auto &[name, size] : {std::pair{"under.png", ReportResources::MaxBytes - 1},
                                         std::pair{"edge.png", ReportResources::MaxBytes},
                                         std::pair{"big.png", ReportResources::MaxBytes + 1}}) {
            QFile f(root.filePath(QStringLiteral("Reports/") + QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size)); // sparse
        }
        // A relative link is resolved from the folder it lies in: inside.png leads to
        // Reports/logo.png, and out.png below leads to outside.png next to Reports.
        QVERIFY(QFile::link(QStringLiteral("logo.png"), root.filePath(QStringLiteral("Reports/inside.png"))));
        QVERIFY(QFile::link(QStringLiteral("../outside.png"), root.filePath(QStringLiteral("Reports/out.png"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), root.filePath(QStringLiteral("Reports/zero.png"))));
        QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), root.filePath(QStringLiteral("Reports/passwd.png"))));
        QVERIFY(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("Reports/fifo.png"))).constData(), 0600) == 0);
    }

    // Decided by the address and the file's metadata, before anything is opened.
    const ReportResources::Located located = ReportResources::locate(source, folder);
    // For these rows, the decision made without reading already matches the final result.
    QCOMPARE(located.allowed(), loaded);
    QString why;
    const std::optional<QByteArray> bytes = ReportResources::load(QUrl(source), folder, &why);
    QCOMPARE(bytes.has_value(), loaded);
    if (loaded) {
        // Also holds for the files made by resize, whose bytes read as zeros but still count.
        QVERIFY(!bytes->isEmpty());
        QVERIFY(bytes->size() <= ReportResources::MaxBytes);
    } else {
        QVERIFY2(why.contains(problem), qPrintable(why));
        // Both steps must give the same reason, so a user sees one wording wherever the address is
        // refused.
        QCOMPARE(located.problem, why);
    }

    // The template check names it on its line.
    const QStringList problems = checkTemplate(
        ReportTemplate::fromText(QStringLiteral("<p>\n<img src=\"%1\">").arg(source), folder), {}, {});
    if (loaded) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    } else {
        QCOMPARE(problems.size(), 1);
        // The whole message is compared here, not just a part: the line number followed by the
        // refusal text for this address and reason.
        QCOMPARE(problems.first(), QStringLiteral("第 2 行：") + ReportResources::refusal(source, why));
    }
}

// Starts the tests with a QCoreApplication, so they run on a machine without a display. A test
// added here must not need widgets or fonts.
QTEST_GUILESS_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
