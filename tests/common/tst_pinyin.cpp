/*
 * Tests GetIMCode, which turns text into a code of pinyin letters, through tables of input, flags,
 * maximum length and expected result. A second table fixes the reading of single characters and
 * checks whole syllable and initial against each other. The last test uses iconv to walk through a
 * range of GBK and requires one capital letter for each character in it. The tests share no state.
 */
#include <iconv.h>

#include <QTest>

#include "common/pinyin.h"

class TestPinyin : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void readings_data();
    void readings();
    void everyCommonCharacterHasAReading();
};

// The rows show the flags working as bits: 1 gives whole syllables instead of initials, 2 writes
// "?" for a character that has no code, and 4 keeps blanks and punctuation. So 6 keeps "-" and
// also marks unknown characters, while 0 drops both.
void TestPinyin::codes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("initials") << "可口可乐500ml" << 2 << 255 << "KKKL500ML";
    QTest::newRow("whole syllables") << "可口可乐500ml" << 3 << 255 << "KEKOUKELE500ML";
    QTest::newRow("others dropped") << "联想 ThinkPad-X1" << 2 << 255 << "LXTHINKPADX1";
    QTest::newRow("others kept") << "联想 ThinkPad-X1" << 6 << 255 << "LX THINKPAD-X1";
    QTest::newRow("polyphones") << "行重" << 2 << 255 << "HZ";
    QTest::newRow("u umlaut initials") << "绿女" << 2 << 255 << "LN";
    QTest::newRow("u umlaut as v") << "绿女" << 3 << 255 << "LVNV";
    // The umlaut is written V in LV and NV, but LUE keeps its U.
    QTest::newRow("lue keeps u") << "略" << 3 << 255 << "LUE";

    QTest::newRow("greek lower") << "α粒子" << 2 << 255 << "ALZ";
    // A Greek letter can give two letters even where Chinese characters give just their initial.
    // In the row with two letters below, PS and O join to PSO.
    QTest::newRow("greek theta") << "Θ" << 2 << 255 << "TH";
    QTest::newRow("greek theta lower") << "θ" << 0 << 255 << "TH";
    QTest::newRow("greek psi, omega") << "Ψω" << 2 << 255 << "PSO";
    QTest::newRow("greek whole") << "Φχ" << 3 << 255 << "PHKH";
    QTest::newRow("other greek row sign") << "︵" << 2 << 255 << "?";
    QTest::newRow("other greek row sign dropped") << "︵" << 0 << 255 << "";

    QTest::newRow("circled numeral") << "①号" << 2 << 255 << "1H";
    // Numerals are written out as digits one after another: 1 and 10 give "110".
    QTest::newRow("small roman") << "ⅰⅹ" << 2 << 255 << "110";
    QTest::newRow("dotted 20") << "⒛" << 2 << 255 << "20";
    QTest::newRow("bracketed 20") << "⒇" << 2 << 255 << "20";
    QTest::newRow("circled 10") << "⑩" << 2 << 255 << "10";
    QTest::newRow("bracketed hanzi 10") << "㈩" << 2 << 255 << "10";
    QTest::newRow("roman 12") << "Ⅻ" << 2 << 255 << "12";

    QTest::newRow("full-width brackets dropped") << "（Ａ）" << 2 << 255 << "A";
    QTest::newRow("full-width brackets kept") << "（Ａ）" << 6 << 255 << "(A)";
    // Unlike half-width letters, which become capitals, full-width lower case is only narrowed.
    QTest::newRow("full-width lower case kept") << "ａｂ" << 2 << 255 << "ab";
    QTest::newRow("full-width digits") << "０９" << 2 << 255 << "09";

    QTest::newRow("symbol without reading") << "※你" << 2 << 255 << "?N";
    QTest::newRow("symbol dropped") << "※你" << 0 << 255 << "N";
    QTest::newRow("gei has a reading") << "给你" << 2 << 255 << "GN";
    QTest::newRow("fo has a reading") << "佛山" << 2 << 255 << "FS";
    // The emoji takes two UTF-16 units but must give a single "?".
    QTest::newRow("emoji outside GBK") << "苹果😀" << 2 << 255 << "PG?";
    QTest::newRow("emoji dropped") << "苹果😀" << 0 << 255 << "PG";
    QTest::newRow("emoji not kept as other") << "😀" << 4 << 255 << "";
    QTest::newRow("extension B outside GBK") << "𠀀a" << 2 << 255 << "?A";
    QTest::newRow("latin outside GBK") << "Ωą" << 2 << 255 << "O?";

    // The euro sign follows the rule for punctuation: flag 2 doesn't turn it into "?", and flag 4
    // keeps it.
    QTest::newRow("one-byte euro dropped") << "€1" << 2 << 255 << "1";
    QTest::newRow("one-byte euro kept") << "€1" << 4 << 255 << "€1";

    QTest::newRow("max length") << "ABCDE" << 2 << 3 << "ABC";
    // The limit counts letters of the result, not characters of the input: KEKOU is cut to KEK in
    // the middle of a syllable.
    QTest::newRow("max length inside syllable") << "可口" << 3 << 3 << "KEK";
    QTest::newRow("max length 0") << "ABC" << 2 << 0 << "";
    // All bits are set in -1, yet the result is empty, so a negative value must not be read as
    // every option at once.
    QTest::newRow("negative flags") << "可口可乐" << -1 << 255 << "";
    QTest::newRow("empty") << "" << 2 << 255 << "";
}

void TestPinyin::codes()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, maxLen);
    QFETCH(QString, expected);
    QCOMPARE(GetIMCode(text, flags, maxLen), expected);
}

void TestPinyin::readings_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("syllable");
    const char *rows[][2] = {
        {"啊", "A"},   {"阿", "A"},   {"的", "DE"},   {"行", "HANG"}, {"重", "ZHONG"}, {"乐", "LE"},
        {"了", "LE"},  {"着", "ZHE"}, {"调", "TIAO"}, {"朝", "CHAO"}, {"曾", "CENG"},  {"绿", "LV"},
        {"吕", "LV"},  {"女", "NV"},  {"略", "LUE"},  {"嗯", "EN"},   {"哟", "YO"},    {"银", "YIN"},
        {"给", "GEI"}, {"佛", "FO"},  {"髟", "BIAO"}, {"双", "SHUANG"}, {"庄", "ZHUANG"},
    };
    // The character itself serves as the row name, so a failure report shows which one is wrong.
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
}

void TestPinyin::readings()
{
    QFETCH(QString, character);
    QFETCH(QString, syllable);
    QCOMPARE(GetIMCode(character, 3, 255), syllable);
    // The initial is one letter even for a two-letter consonant: ZHONG gives Z, not ZH.
    QCOMPARE(GetIMCode(character, 2, 255), syllable.left(1));
}

// Every character of the two common levels (GBK B0A1..F7FE) must get a letter.
void TestPinyin::everyCommonCharacterHasAReading()
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    QVERIFY(cd != iconv_t(-1));
    QStringList missing;
    int checked = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA)
                continue; // unassigned end of level 1
            char in[2] = {char(lead), char(trail)};
            char out[8];
            char *inPtr = in;
            char *outPtr = out;
            // iconv advances the pointers and reduces the counts it is given, so they are set up
            // anew for each character. The distance from out to outPtr is then the length of the
            // result, which has no end mark.
            size_t inLeft = 2;
            size_t outLeft = sizeof out;
            // Puts the converter back in its initial state, so that a failed conversion can't
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
                continue;
            const QString character = QString::fromUtf8(out, outPtr - out);
            ++checked;
            const QString code = GetIMCode(character, 2, 255);
            if (code.size() != 1 || code[0] < u'A' || code[0] > u'Z')
                missing << character;
        }
    }
    // Closed before the checks, since a failing check leaves the function at once.
    iconv_close(cd);
    // 72 lead bytes times 94 trail bytes make 6768, less the 5 skipped positions. The count also
    // reveals characters that iconv failed to convert, which the loop passes over silently.
    QCOMPARE(checked, 6763);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QString())));
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
