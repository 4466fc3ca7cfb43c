// The workbook readers: typed cells of both formats, the title row and row
// numbers, the format told by the file's first bytes, and clear refusals of
// damaged, encrypted and foreign files.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include "masterdata/workbook.h"
#include "masterdata/xlsxworkbook.h"
#include "xlsxfixture.h"

using Kind = WorkbookCell::Kind;

class TestWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void xlsxTypedCells_data();
    void xlsxTypedCells();
    void xlsxTitlesAndRowNumbers();
    void xlsReadsFixture();
    void formatFollowsSignature();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void dateFormats_data();
    void dateFormats();
    void serialDates_data();
    void serialDates();
    void numberTexts_data();
    void numberTexts();

private:
    static QString fixture(const QString &name);
    WorkbookSheet readFirst(const QString &path);
    QTemporaryDir m_dir;
};

QString TestWorkbook::fixture(const QString &name)
{
    return QStringLiteral(VANTREL_FIXTURE_DIR "/") + name;
}

WorkbookSheet TestWorkbook::readFirst(const QString &path)
{
    WorkbookSheet sheet;
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(path, &error);
    if (!book) {
        qWarning() << error;
        return sheet;
    }
    if (!book->readSheet(0, sheet, &error))
        qWarning() << error;
    return sheet;
}

void TestWorkbook::xlsxTypedCells_data()
{
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestWorkbook::xlsxTypedCells()
{
    QFETCH(bool, inlineStrings);
    const QString path = m_dir.filePath(QStringLiteral("typed%1.xlsx").arg(inlineStrings));
    QVERIFY(XlsxFixture::write(path, {{QStringLiteral("数据"),
                                       {{"编码", "名称", "单价", "日期", "时间"},
                                        {1001, " 螺丝 ", 12.5, QDate(2023, 5, 1), QDateTime(QDate(2023, 5, 1), QTime(8, 30))},
                                        {"A-02", "螺母", 6901234567890.0, "2023/5/2", QVariant()}}}},
                               inlineStrings));
    const WorkbookSheet sheet = readFirst(path);
    QCOMPARE(sheet.name, QString("数据"));
    QCOMPARE(sheet.columns, QStringList({"编码", "名称", "单价", "日期", "时间"}));
    QCOMPARE(sheet.rows.size(), 2);

    const WorkbookRow &first = sheet.rows.at(0);
    QCOMPARE(first.number, 2);
    QCOMPARE(first.cell(0)->kind, Kind::Number);
    QCOMPARE(first.cell(0)->text, QString("1001"));
    QCOMPARE(first.cell(1)->kind, Kind::Text);
    QCOMPARE(first.cell(1)->text, QString(" 螺丝 "));
    QCOMPARE(first.cell(2)->number, 12.5);
    QCOMPARE(first.cell(2)->text, QString("12.5"));
    QCOMPARE(first.cell(3)->kind, Kind::Date);
    QCOMPARE(first.cell(3)->dateTime.date(), QDate(2023, 5, 1));
    QVERIFY(!first.cell(3)->hasTime);
    QCOMPARE(first.cell(3)->text, QString("2023-05-01"));
    QCOMPARE(first.cell(4)->kind, Kind::Date);
    QCOMPARE(first.cell(4)->text, QString("2023-05-01 08:30:00"));

    const WorkbookRow &second = sheet.rows.at(1);
    QCOMPARE(second.cell(2)->text, QString("6901234567890"));
    QCOMPARE(second.cell(3)->kind, Kind::Text);
    QCOMPARE(second.cell(4), nullptr);
}

void TestWorkbook::xlsxTitlesAndRowNumbers()
{
    // Rows above the titles and empty rows between data rows keep the row
    // numbers the operator sees; unnamed and repeated titles get names.
    const QString path = m_dir.filePath(QStringLiteral("titles.xlsx"));
    QVERIFY(XlsxFixture::write(path, {{QStringLiteral("Sheet1"),
                                       {{},
                                        {"编码", QVariant(), "编码", "编码"},
                                        {"A", "x", "y", "z"},
                                        {},
                                        {"   ", QVariant(), QVariant(), QVariant(), "extra"}}},
                                      {QStringLiteral("空表"), {}}}));
    std::unique_ptr<Workbook> book = Workbook::open(path, nullptr);
    QVERIFY(book);
    QCOMPARE(book->sheetNames(), QStringList({"Sheet1", "空表"}));
    WorkbookSheet sheet;
    QVERIFY(book->readSheet(0, sheet, nullptr));
    QCOMPARE(sheet.columns, QStringList({"编码", "F2", "编码1", "编码2", "F5"}));
    QCOMPARE(sheet.rows.size(), 2);
    QCOMPARE(sheet.rows.at(0).number, 3);
    QCOMPARE(sheet.rows.at(1).number, 5);
    QVERIFY(!sheet.rows.at(1).isBlank());
    QCOMPARE(sheet.columnIndex("编码1"), 2);

    WorkbookSheet empty;
    QVERIFY(book->readSheet(1, empty, nullptr));
    QVERIFY(empty.columns.isEmpty());
    QVERIFY(empty.rows.isEmpty());
}

void TestWorkbook::xlsReadsFixture()
{
    std::unique_ptr<Workbook> book = Workbook::open(fixture("master.xls"), nullptr);
    QVERIFY(book);
    QCOMPARE(book->sheetNames(), QStringList({"职员", "往来单位", "商品"}));
    WorkbookSheet sheet;
    QVERIFY(book->readSheet(0, sheet, nullptr));
    QCOMPARE(sheet.columns, QStringList({"工号", "姓名", "联系电话", "联系地址", "入职日期", "备注"}));
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.rows.at(0).cell(1)->text, QString("  张三 "));
    QCOMPARE(sheet.rows.at(0).cell(4)->kind, Kind::Date);
    QCOMPARE(sheet.rows.at(0).cell(4)->text, QString("2021-03-15"));
    QCOMPARE(sheet.rows.at(1).cell(0)->kind, Kind::Number);
    QCOMPARE(sheet.rows.at(1).cell(0)->text, QString("1002"));
    QCOMPARE(sheet.rows.at(1).cell(2)->text, QString("88886666"));
    QCOMPARE(sheet.rows.at(1).cell(4)->text, QString("2022-11-01 08:30:00"));
    QCOMPARE(sheet.rows.at(2).number, 5);
    QCOMPARE(sheet.rows.at(2).cell(4)->kind, Kind::Text);

    WorkbookSheet products;
    QVERIFY(book->readSheet(2, products, nullptr));
    QCOMPARE(products.rows.at(0).cell(5)->text, QString("12.5"));
    QCOMPARE(products.rows.at(1).cell(1)->text, QString("6901234567891"));
}

void TestWorkbook::formatFollowsSignature()
{
    const QString xlsx = m_dir.filePath(QStringLiteral("named-as-xls.xls"));
    QVERIFY(XlsxFixture::write(xlsx, {{QStringLiteral("S"), {{"编码"}, {"A1"}}}}));
    QCOMPARE(readFirst(xlsx).rows.at(0).cell(0)->text, QString("A1"));

    const QString xls = m_dir.filePath(QStringLiteral("named-as-xlsx.xlsx"));
    QFile::remove(xls);
    QVERIFY(QFile::copy(fixture("master.xls"), xls));
    QCOMPARE(readFirst(xls).columns.first(), QString("工号"));
}

void TestWorkbook::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QFile xls(fixture("master.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray xlsBytes = xls.readAll();
    const QString xlsxPath = m_dir.filePath(QStringLiteral("whole.xlsx"));
    QVERIFY(XlsxFixture::write(xlsxPath, {{QStringLiteral("S"), {{"编码"}, {"A1"}}}}));
    QFile xlsx(xlsxPath);
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    const QByteArray xlsxBytes = xlsx.readAll();

    const QString encrypted = QStringLiteral("EncryptedPackage");
    QByteArray ole = xlsBytes.left(512);
    ole.append(QByteArray(reinterpret_cast<const char *>(encrypted.utf16()), encrypted.size() * 2));
    ole.append(QByteArray(1024, '\0'));

    // A zip that holds no workbook, as an OpenDocument file is.
    const QString foreignPath = m_dir.filePath(QStringLiteral("foreign.zip"));
    zipFile zip = zipOpen64(QFile::encodeName(foreignPath).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    QVERIFY(zipOpenNewFileInZip64(zip, "mimetype", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK);
    const QByteArray mime("application/vnd.oasis.opendocument.spreadsheet");
    zipWriteInFileInZip(zip, mime.constData(), unsigned(mime.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    QFile foreign(foreignPath);
    QVERIFY(foreign.open(QIODevice::ReadOnly));

    QTest::newRow("empty file") << QByteArray() << Workbook::unsupportedText();
    QTest::newRow("text file") << QByteArray("编码,名称\nA1,螺丝\n") << Workbook::unsupportedText();
    QTest::newRow("truncated xlsx") << xlsxBytes.left(xlsxBytes.size() / 2) << Workbook::damagedText();
    QTest::newRow("truncated xls") << xlsBytes.left(1536) << Workbook::damagedText();
    QTest::newRow("encrypted workbook") << ole << Workbook::encryptedText();
    QTest::newRow("zip without workbook") << foreign.readAll() << Workbook::unsupportedText();
}

void TestWorkbook::refusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(QStringLiteral("bad-%1").arg(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QString error;
    QVERIFY(!Workbook::open(path, &error));
    QCOMPARE(error, message);
}

void TestWorkbook::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isDate");
    QTest::newRow("built-in date") << 14 << QString() << true;
    QTest::newRow("built-in East Asian date") << 57 << QString() << true;
    QTest::newRow("built-in number") << 2 << QString() << false;
    QTest::newRow("custom date") << 164 << "yyyy/m/d" << true;
    QTest::newRow("Chinese date") << 165 << "yyyy\"年\"m\"月\"d\"日\"" << true;
    QTest::newRow("elapsed hours") << 166 << "[h]:mm" << true;
    QTest::newRow("coloured number") << 167 << "#,##0.00_);[Red](#,##0.00)" << false;
    QTest::newRow("quoted letters") << 168 << "0\" pcs\"" << false;
    QTest::newRow("general") << 169 << "General" << false;
}

void TestWorkbook::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, isDate);
    QCOMPARE(XlsxFormats::isDateFormat(id, code), isDate);
}

void TestWorkbook::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("first day") << 1.0 << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("before the false leap day") << 59.0 << false << QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC);
    QTest::newRow("after it") << 61.0 << false << QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("recent") << 44197.5 << false << QDateTime(QDate(2021, 1, 1), QTime(12, 0), Qt::UTC);
    QTest::newRow("1904 system") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
}

void TestWorkbook::serialDates()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QDateTime, expected);
    bool hasTime = false;
    const std::optional<QDateTime> moment = XlsxFormats::fromSerial(serial, date1904, &hasTime);
    QVERIFY(moment);
    QCOMPARE(*moment, expected);
    QCOMPARE(hasTime, expected.time() != QTime(0, 0));
    QVERIFY(!XlsxFormats::fromSerial(-1, false, &hasTime));
}

void TestWorkbook::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("code") << 1001.0 << "1001";
    QTest::newRow("bar code") << 6901234567890.0 << "6901234567890";
    QTest::newRow("decimal") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -12.25 << "-12.25";
}

void TestWorkbook::numberTexts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(WorkbookText::numberText(value), text);
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
