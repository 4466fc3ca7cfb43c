// Writes src/common/pinyintable.cpp: the Mandarin syllable of every two-byte
// GBK position, for the pinyin short codes of names.
//
// Each position is decoded with glibc iconv (the converter the program itself
// uses), and every Han character outside the symbol rows A1..A9 is read with
// ICU's Han-Latin transliterator: tone marks are dropped and ü is written v
// (lv, nv; lue, nue keep u). A short list of fixed readings below overrides
// ICU where our codes must give a particular reading.
//
// Build with -DVANTREL_PINYIN_GENERATOR=ON (needs libicu-dev), then
//   build/tools/pinyin/vantrel-pinyingen > src/common/pinyintable.cpp

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <iconv.h>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include "common/pinyintable.h"

namespace {

using PinyinTable::FirstLead;
using PinyinTable::FirstTrail;
using PinyinTable::LastLead;
using PinyinTable::LastTrail;
using PinyinTable::PositionCount;
using PinyinTable::TrailCount;

// Readings our codes depend on, by GBK code. Where a character has several
// readings these fix the one its code uses.
const std::map<unsigned, std::string> FixedReadings = {
    {0xB0A1, "a"},     // 啊
    {0xB0A2, "a"},     // 阿
    {0xB5C4, "de"},    // 的
    {0xD0D0, "hang"},  // 行
    {0xD6D8, "zhong"}, // 重
    {0xC0D6, "le"},    // 乐
    {0xC1CB, "le"},    // 了
    {0xD7C5, "zhe"},   // 着
    {0xB5F7, "tiao"},  // 调
    {0xB3AF, "chao"},  // 朝
    {0xD4F8, "ceng"},  // 曾
    {0xC2CC, "lv"},    // 绿
    {0xC2C0, "lv"},    // 吕
    {0xC5AE, "nv"},    // 女
    {0xC2D4, "lue"},   // 略
    {0xE0C5, "en"},    // 嗯
    {0xD3B4, "yo"},    // 哟
    {0xD2F8, "yin"},   // 银
    {0xB7F0, "fo"},    // 佛
    {0xB8F8, "gei"},   // 给
    {0xF7D4, "biao"},  // 髟
};

// The character at a GBK position, or 0 when the position holds none.
UChar32 decodeGbk(iconv_t cd, unsigned char lead, unsigned char trail)
{
    char in[2] = {char(lead), char(trail)};
    char out[8] = {};
    char *inPtr = in;
    char *outPtr = out;
    size_t inLeft = 2;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return 0;
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(out, int(outPtr - out)));
    return s.countChar32() == 1 ? s.char32At(0) : 0;
}

// The toneless syllable of an ICU reading, or empty when it is not one.
std::string syllableOf(const icu::UnicodeString &latin, const icu::Normalizer2 &nfd)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd.normalize(latin, status);
    if (U_FAILURE(status))
        return {};
    std::string syllable;
    for (int i = 0; i < decomposed.length(); ++i) {
        const char16_t c = decomposed.charAt(i);
        if (c == u' ')
            break; // a character read as two syllables keeps the first
        if (c >= u'A' && c <= u'Z')
            syllable += char(c - u'A' + 'a');
        else if (c >= u'a' && c <= u'z')
            syllable += char(c);
        else if (c == 0x0308 && !syllable.empty() && syllable.back() == 'u')
            syllable.back() = 'v';
        else if (c >= 0x0300 && c <= 0x036F)
            continue; // tone marks
        else
            return {};
    }
    if (syllable == "lve" || syllable == "nve")
        syllable[1] = 'u';
    if (syllable.size() > 6)
        return {};
    return syllable;
}

} // namespace

int main()
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == iconv_t(-1)) {
        std::perror("iconv_open");
        return 1;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> hanLatin(
        icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !hanLatin || !nfd) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
        return 1;
    }

    std::vector<std::string> readings(PositionCount);
    for (int lead = FirstLead; lead <= LastLead; ++lead) {
        if (lead >= 0xA1 && lead <= 0xA9)
            continue; // symbol rows: no character there has a reading
        for (int trail = FirstTrail; trail <= LastTrail; ++trail) {
            const int position = (lead - FirstLead) * TrailCount + (trail - FirstTrail);
            const unsigned code = unsigned(lead) << 8 | unsigned(trail);
            if (const auto fixed = FixedReadings.find(code); fixed != FixedReadings.end()) {
                readings[position] = fixed->second;
                continue;
            }
            const UChar32 c = decodeGbk(cd, lead, trail);
            UErrorCode scriptStatus = U_ZERO_ERROR;
            if (c == 0 || uscript_getScript(c, &scriptStatus) != USCRIPT_HAN)
                continue;
            icu::UnicodeString text(c);
            hanLatin->transliterate(text);
            if (text == icu::UnicodeString(c))
                continue; // ICU knows no reading
            readings[position] = syllableOf(text, *nfd);
        }
    }
    iconv_close(cd);

    std::set<std::string> distinct;
    for (const std::string &r : readings)
        if (!r.empty())
            distinct.insert(r);
    std::map<std::string, int> number;
    for (const std::string &s : distinct)
        number.emplace(s, int(number.size()) + 1);

    int withReading = 0;
    std::printf("// Generated by tools/pinyin/pinyingen.cpp; do not edit by hand.\n"
                "// The Mandarin syllable of every two-byte GBK position.\n\n"
                "#include \"common/pinyintable.h\"\n\n"
                "namespace PinyinTable {\n\n"
                "const int SyllableCount = %zu;\n\n"
                "// Index 0 is \"no reading\".\n"
                "const char *const Syllables[%zu] = {\n    \"\",",
                distinct.size(), distinct.size() + 1);
    int column = 0;
    for (const std::string &s : distinct) {
        if (column++ % 12 == 0)
            std::printf("\n   ");
        std::printf(" \"%s\",", s.c_str());
    }
    std::printf("\n};\n\n"
                "// By (lead - 0x81) * 191 + (trail - 0x40).\n"
                "const std::uint16_t ReadingIndex[PositionCount] = {\n");
    for (int lead = FirstLead; lead <= LastLead; ++lead) {
        std::printf("    // %02X\n", lead);
        for (int trail = FirstTrail; trail <= LastTrail; ++trail) {
            const std::string &r = readings[(lead - FirstLead) * TrailCount + (trail - FirstTrail)];
            const int n = r.empty() ? 0 : number.at(r);
            withReading += n != 0;
            const int i = trail - FirstTrail;
            if (i % 24 == 0)
                std::printf("   ");
            std::printf(" %d,", n);
            if (i % 24 == 23 || trail == LastTrail)
                std::printf("\n");
        }
    }
    std::printf("};\n\n} // namespace PinyinTable\n");
    std::fprintf(stderr, "%zu syllables, %d positions with a reading\n", distinct.size(), withReading);
    return 0;
}
