/*
 * Pins down the edge cases of the shared helpers for splitting text, cutting SQL, checking dates
 * and addresses, and reading file versions. Most tests are pairs: a _data slot lists inputs with
 * the expected results, and the slot of the same name runs once for each row. The file version
 * test has no table, because it works on the running program and on files it makes itself. The
 * helpers answer unusable input with an empty or false result, and the rows hold them to that.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "common/commonproc.h"

class TestCommonProc : public QObject
{
    Q_OBJECT

private slots:
    void leftAndRightOf_data();
    void leftAndRightOf();
    void stripWhere_data();
    void stripWhere();
    void isDate_data();
    void isDate();
    void lastDayOfMonth_data();
    void lastDayOfMonth();
    void fileVersion();
    void isValidIPv4_data();
    void isValidIPv4();
};

void TestCommonProc::leftAndRightOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("partner text") << "C0001)华东商贸" << ")" << "C0001" << "华东商贸";
    // The split is at the first separator, so later brackets stay in the name: the left part is
    // C0002 and the right part keeps both of its closing brackets.
    QTest::newRow("name with bracket") << "C0002)新华(北京))分店" << ")" << "C0002" << "新华(北京))分店";
    // Without a separator both sides are empty; neither of them returns the whole text.
    QTest::newRow("no separator") << "华东商贸" << ")" << "" << "";
    QTest::newRow("separator first") << ")名称" << ")" << "" << "名称";
    QTest::newRow("separator last") << "A01)" << ")" << "A01" << "";
    QTest::newRow("empty text") << "" << ")" << "" << "";
    // An empty separator would match at the very start of any text, so it has to be handled as not
    // found.
    QTest::newRow("empty separator") << "A)B" << "" << "" << "";
    // Two-character separators: the right part starts after the first character.
    QTest::newRow("long separator") << "abc--def" << "--" << "abc" << "-def";
}

void TestCommonProc::leftAndRightOf()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(LeftOf(text, separator), left);
    QCOMPARE(RightOf(text, separator), right);
}

void TestCommonProc::stripWhere_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // Everything from WHERE on is cut off and the rest comes back in upper case, with the blank
    // before WHERE kept.
    QTest::newRow("lower case with condition")
        << "select * from sxch where billtype = 1" << "SELECT * FROM SXCH ";
    // Without WHERE the text comes back untouched, so the case of the result depends on whether
    // something was cut.
    QTest::newRow("no condition keeps case") << "select * from ZlSpInfo order by SpCode"
                                             << "select * from ZlSpInfo order by SpCode";
    // The cut is at the first WHERE, so the condition with its subquery goes as a whole, inner
    // WHERE included.
    QTest::newRow("first where only") << "SELECT a FROM t WHERE x IN (SELECT y FROM u WHERE z)"
                                      << "SELECT A FROM T ";
    QTest::newRow("mixed case where") << "Select 名称 From t Where 1=1" << "SELECT 名称 FROM T ";
    QTest::newRow("where at start") << "where x" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCommonProc::stripWhere()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(StripWhere(sql), expected);
}

void TestCommonProc::isDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("date") << "2011-01-01" << true;
    // Blanks around the date are tolerated, but the date itself must have the full form with four,
    // two and two digits.
    QTest::newRow("blanks around") << "  2012-02-29 " << true;
    QTest::newRow("not a leap year") << "2011-02-29" << false;
    QTest::newRow("month 13") << "2011-13-01" << false;
    QTest::newRow("day 0") << "2011-01-00" << false;
    QTest::newRow("short parts") << "2011-1-1" << false;
    QTest::newRow("slashes") << "2011/01/01" << false;
    QTest::newRow("with time") << "2011-01-01 10:00:00" << false;
    QTest::newRow("trailing text") << "2011-01-01x" << false;
    // The length is right and the year would convert to a number, so the characters have to be
    // checked as well.
    QTest::newRow("sign") << "+011-01-01" << false;
    // Unicode counts full-width digits as digits too, so a check with QChar::isDigit alone would
    // let them through.
    QTest::newRow("full-width digits") << "２０１１-01-01" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCommonProc::isDate()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsDate(text), expected);
}

void TestCommonProc::lastDayOfMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("leap February, first") << QDate(2012, 2, 1) << QDate(2012, 2, 29);
    QTest::newRow("leap February, last") << QDate(2012, 2, 29) << QDate(2012, 2, 29);
    QTest::newRow("February") << QDate(2011, 2, 10) << QDate(2011, 2, 28);
    QTest::newRow("December") << QDate(2011, 12, 15) << QDate(2011, 12, 31);
    QTest::newRow("April") << QDate(2011, 4, 30) << QDate(2011, 4, 30);
    // An invalid date stays invalid and is not replaced by some default.
    QTest::newRow("invalid") << QDate() << QDate();
}

void TestCommonProc::lastDayOfMonth()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QCOMPARE(LastDayOfMonth(date), expected);
}

void TestCommonProc::fileVersion()
{
    const QString program = QCoreApplication::applicationFilePath();
    QCOMPARE(GetFileVersion(program), QString("1.0.0.0"));
    // The short form keeps the first two of the four numbers.
    QCOMPARE(GetShortFileVersion(program), QString("1.0"));

    QTemporaryDir dir;
    QFile other(dir.filePath("other"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // Opening and closing leaves an empty file, which exists but carries no version. It must give
    // the same empty answer as a missing file or an empty name.
    other.close();
    QCOMPARE(GetFileVersion(other.fileName()), QString());
    QCOMPARE(GetShortFileVersion(other.fileName()), QString());
    QCOMPARE(GetFileVersion(dir.filePath("missing")), QString());
    QCOMPARE(GetFileVersion(QString()), QString());
}

void TestCommonProc::isValidIPv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("private") << "192.168.1.10" << true;
    QTest::newRow("bounds") << "255.0.255.0" << true;
    QTest::newRow("single digits") << "1.2.3.4" << true;
    QTest::newRow("empty part") << "1..2.3.4" << false;
    QTest::newRow("leading dot") << ".1.2.3.4" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << false;
    QTest::newRow("first part 0") << "0.1.2.3" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("256") << "1.2.3.256" << false;
    QTest::newRow("letters") << "a.b.c.d" << false;
    // A plain number conversion accepts a sign, so each part has to be checked for digits only.
    QTest::newRow("sign") << "1.2.+3.4" << false;
    QTest::newRow("negative") << "1.2.-3.4" << false;
    QTest::newRow("blank") << "1.2. 3.4" << false;
    QTest::newRow("hex") << "1.2.0x3.4" << false;
    // Some address parsers read a leading zero as octal, which would turn 010 into 8; refusing it
    // leaves one meaning for each address.
    QTest::newRow("leading zero") << "10.0.010.1" << false;
    QTest::newRow("long part") << "1.2.0003.4" << false;
    QTest::newRow("full-width digit") << "1.2.３.4" << false;
    QTest::newRow("host name") << "db.example.com" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCommonProc::isValidIPv4()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsValidIPv4(text), expected);
}

// The version test asks for the path of the running program, which needs a QCoreApplication but no
// display.
QTEST_GUILESS_MAIN(TestCommonProc)
#include "tst_commonproc.moc"
