/*
 * Tests IniFile by giving it text, either as raw bytes in a temporary file or directly through
 * fromText, and comparing what it reads back. Several tests then change a value, save and load the
 * file again, to show that comments, order and unknown keys survive. The last test makes loading
 * fail and checks that a later save leaves the file alone. Each test builds its own input, so no
 * state passes between them.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/inifile.h"

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void caseInsensitiveAndOrderKept();
    void integerReads_data();
    void integerReads();
    void legacyEncodingIsRead();
    void encodings_data();
    void encodings();
    void mixedEncodingSurvivesASave();
    void sectionsDifferingInCaseAreOne();
    void missingFileIsEmpty();
    void unreadableFileIsNotOverwritten();
};

void TestIniFile::caseInsensitiveAndOrderKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysSet.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The text mixes a comment line, CRLF line ends, blanks around a value and an empty line
    // between sections, all of which the reader has to cope with.
    f.write("; kept comment\r\n[SysSet]\r\nMultiDB=326\r\nUnknownKey= raw value \r\n\r\n[Servercfg]\r\nServerIP=10.0.0.1\r\n");
    f.close();

    IniFile ini(path);
    QCOMPARE(ini.readString("servercfg", "ServerIp"), QString("10.0.0.1"));
    QCOMPARE(ini.readInteger("SYSSET", "multidb", 0), 326);
    // Section and key differ in case from those in the file. The existing line must be changed,
    // not a second one added, and the spelling in the file stays, as the section list below shows.
    ini.writeString("SERVERCFG", "serverip", "127.0.0.1");
    // A line break inside a value would split the entry in two, so it is stored as a blank: "a\nb"
    // reads back as "a b".
    ini.writeString("SysSet", "NewKey", "a\nb");
    ini.writeString("FloatSet", "PriceSet", "0.00");
    QVERIFY(ini.save());

    IniFile again(path);
    QCOMPARE(again.sections(), QStringList({"SysSet", "Servercfg", "FloatSet"}));
    // NewKey follows the last key of its section, although an empty line stood after that key.
    QCOMPARE(again.keys("SysSet"), QStringList({"MultiDB", "UnknownKey", "NewKey"}));
    QCOMPARE(again.readString("SysSet", "UnknownKey"), QString("raw value"));
    QCOMPARE(again.readString("SysSet", "NewKey"), QString("a b"));
    QCOMPARE(again.readString("Servercfg", "ServerIP"), QString("127.0.0.1"));
    // The CRLF ends of the input have become plain LF.
    QVERIFY(again.toText().startsWith("; kept comment\n[SysSet]\nMultiDB=326\n"));
}

// The test passes 7 as the default. A value counts only if the whole text, apart from outer
// blanks, is a number, so "12abc" gives 7 and not 12.
void TestIniFile::integerReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "929" << 929;
    QTest::newRow("blanks") << " 12 " << 12;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("text") << "abc" << 7;
    QTest::newRow("number then text") << "12abc" << 7;
    QTest::newRow("empty") << "" << 7;
}

void TestIniFile::integerReads()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    IniFile ini;
    ini.fromText("[S]\nK=" + text + "\n");
    QCOMPARE(ini.readInteger("S", "K", 7), expected);
}

void TestIniFile::legacyEncodingIsRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // These bytes can't be UTF-8: D5 opens a two-byte sequence there, but C5 is not a valid second
    // byte.
    f.write("[SysSet]\nDefaultEmp=\xD5\xC5\xC8\xFD\n"); // "张三" in GB18030
    f.close();
    QCOMPARE(IniFile(path).readString("SysSet", "DefaultEmp"), QString("张三"));
}

void TestIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[SysSet]\r\nDefaultEmp=张三\r\nAutoDir=/备份\r\n");
    // utf16() yields units in the byte order of the machine, so these bytes are little-endian on a
    // little-endian host only. The size is doubled because each unit takes two bytes.
    QByteArray le(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray be;
    // Builds the big-endian form by hand, high byte first, whatever the host: "[" becomes 00 5B.
    for (QChar c : text)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-16LE with BOM") << QByteArray("\xFF\xFE") + le;
    QTest::newRow("UTF-16LE without BOM") << le;
    QTest::newRow("UTF-16BE with BOM") << QByteArray("\xFE\xFF") + be;
    QTest::newRow("GB18030") << QByteArray("[SysSet]\r\nDefaultEmp=\xD5\xC5\xC8\xFD\r\nAutoDir=/\xB1\xB8\xB7\xDD\r\n");
}

void TestIniFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("SysSet.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writes the array by its length, so the zero bytes in the UTF-16 rows don't cut it short.
    f.write(bytes);
    f.close();
    const IniFile ini(path);
    QCOMPARE(ini.readString("SysSet", "DefaultEmp"), QString("张三"));
    QCOMPARE(ini.readString("SysSet", "AutoDir"), QString("/备份"));
    // Exactly two keys: neither a byte order mark nor the CR characters may show up as extra
    // entries.
    QCOMPARE(ini.keys("SysSet").size(), 2);
}

// A file written by an older installation in GB18030 and edited since in
// UTF-8: each line keeps its own encoding, and saving writes both as UTF-8.
void TestIniFile::mixedEncodingSurvivesASave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysSet.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[SysSet]\nDefaultEmp=\xD5\xC5\xC8\xFD\n"); // GB18030
    f.write(QStringLiteral("AutoDir=/数据/备份\nLastLoginUser=李四\n").toUtf8());
    f.close();

    IniFile ini(path);
    QCOMPARE(ini.readString("SysSet", "DefaultEmp"), QString("张三"));
    QCOMPARE(ini.readString("SysSet", "AutoDir"), QString("/数据/备份"));
    QCOMPARE(ini.readString("SysSet", "LastLoginUser"), QString("李四"));
    ini.writeString("SysSet", "FontSize", "9");
    QVERIFY(ini.save());

    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    // Compares the whole file: the GB18030 line is now UTF-8, the other lines are unchanged and
    // the new key stands at the end.
    QCOMPARE(saved, QStringLiteral("[SysSet]\nDefaultEmp=张三\nAutoDir=/数据/备份\nLastLoginUser=李四\nFontSize=9\n").toUtf8());
    const IniFile again(path);
    QCOMPARE(again.readString("SysSet", "DefaultEmp"), QString("张三"));
    QCOMPARE(again.readString("SysSet", "AutoDir"), QString("/数据/备份"));
}

void TestIniFile::sectionsDifferingInCaseAreOne()
{
    IniFile ini;
    // SysSet occurs twice in different case and FontSize occurs in both parts, with 9 first and 12
    // later.
    ini.fromText("[SysSet]\nFontSize=9\n[FloatSet]\nPriceSet=0.00\n[SYSSET]\nAutoSpCode=0\nFontSize=12\n");
    QCOMPARE(ini.sections(), QStringList({"SysSet", "FloatSet"}));
    // The default 1 differs from the stored 0, so a failed lookup would be noticed.
    QCOMPARE(ini.readInteger("sysset", "AutoSpCode", 1), 0);
    // The first value of a key counts, as before the merge.
    QCOMPARE(ini.readInteger("SysSet", "FontSize", 8), 9);
    ini.writeString("SYSSET", "ShowZero", "1");
    // The lines of the second section move up behind those of the first, ahead of FloatSet. The
    // repeated FontSize stays in the text even though reads return the first one.
    QCOMPARE(ini.toText(), QString("[SysSet]\nFontSize=9\nAutoSpCode=0\nFontSize=12\nShowZero=1\n[FloatSet]\nPriceSet=0.00\n"));
}

void TestIniFile::missingFileIsEmpty()
{
    IniFile ini("/nonexistent/dir/SysSet.ini");
    QVERIFY(!ini.fileExists());
    QVERIFY(!ini.hasSection("SysSet"));
    QCOMPARE(ini.readString("SysSet", "X", "d"), QString("d"));
    // The folder doesn't exist, so saving has to report failure.
    QVERIFY(!ini.save());
}

void TestIniFile::unreadableFileIsNotOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysSet.ini");
    const QByteArray original = "[Servercfg]\nServerIP=10.0.0.1\nPWD=sealed\n[SysSet]\nMultiDB=929\n";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(original);
    f.close();

    // The file exists but cannot be opened: no descriptor is left (the
    // limit is set to the lowest free one), which also works for root.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit tight = old;
    // The limit is one more than the highest descriptor allowed, and open takes the lowest free
    // number. If 0 to 4 are in use, lowestFree is 5 and a limit of 5 leaves none to hand out.
    tight.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The constructor reads the file while the limit is in force. The limit is lifted right
    // afterwards, so the refusal to save further down comes from IniFile remembering the failed
    // read, not from a lack of descriptors.
    IniFile ini(path);
    ::setrlimit(RLIMIT_NOFILE, &old);

    QVERIFY(!ini.hasSection("Servercfg"));
    ini.writeString("SysSet", "FontSize", "9");
    QVERIFY(!ini.save());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
    f.close();

    // Read properly, the same change keeps the other keys.
    IniFile again(path);
    again.writeString("SysSet", "FontSize", "9");
    QVERIFY(again.save());
    QCOMPARE(IniFile(path).readString("Servercfg", "PWD"), QString("sealed"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
