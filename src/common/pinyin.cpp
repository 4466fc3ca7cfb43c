/*
 * Builds a short ASCII code for a name, one character at a time. ASCII goes straight to
 * CodeWriter; everything else is first converted to GBK, because the numeral, full-width, Greek
 * and pinyin lookups all work on the lead and trail byte of that encoding. CodeWriter collects the
 * output and applies the flags, and GetIMCode cuts the result to length at the end.
 */
#include "common/pinyin.h"

#include <cerrno>

#include <iconv.h>

#include <QByteArray>
#include <QDebug>

#include "common/pinyintable.h"

namespace {

// GBK row 0xA2: the numbers of the Roman, dotted, bracketed, circled and
// parenthesised numerals.
struct NumeralRun
{
    int firstTrail;
    int lastTrail;
};
constexpr NumeralRun NumeralRuns[] = {
    {0xA1, 0xAA}, // ⅰ..ⅹ
    {0xB1, 0xC4}, // ⒈..⒛
    {0xC5, 0xD8}, // ⑴..⒇
    {0xD9, 0xE2}, // ①..⑩
    {0xE5, 0xEE}, // ㈠..㈩
    {0xF1, 0xFC}, // Ⅰ..Ⅻ
};

// Each run starts at the value 1, so the offset gives the number: 0xB3 - 0xB1 + 1 writes "3". A
// trail between the runs gives empty text.
QString numeralText(int trail)
{
    for (const NumeralRun &run : NumeralRuns)
        if (trail >= run.firstTrail && trail <= run.lastTrail)
            return QString::number(trail - run.firstTrail + 1);
    return {};
}

// GBK row 0xA6: Α..Ω at A1..B8 and α..ω at C1..D8.
constexpr const char *GreekLetters[24] = {"A", "B",  "G",  "D",  "E", "Z", "E", "TH",
                                          "I", "K",  "L",  "M",  "N", "X", "O", "P",
                                          "R", "S",  "T",  "U",  "PH", "KH", "PS", "O"};

bool isAsciiLetterOrDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One converter per thread; iconv descriptors keep state and must not be shared.
class GbkEncoder
{
public:
    GbkEncoder()
        : m_cd(iconv_open("GBK", "UTF-8"))
    {
        if (m_cd == iconv_t(-1))
            qWarning("No GBK converter: Chinese characters get no pinyin code");
    }
    ~GbkEncoder()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    GbkEncoder(const GbkEncoder &) = delete;
    GbkEncoder &operator=(const GbkEncoder &) = delete;

    // The GBK bytes of one character; empty when GBK has no such character.
    QByteArray encode(char32_t c)
    {
        if (m_cd == iconv_t(-1))
            return {};
        QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        char out[8];
        char *in = utf8.data();
        size_t inLeft = size_t(utf8.size());
        char *outPtr = out;
        size_t outLeft = sizeof out;
        // Returns the converter to its initial state, so a character that failed before cannot
        // affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
            return {};
        // iconv has moved outPtr past the last byte written, so the distance is the length.
        return QByteArray(out, outPtr - out);
    }

private:
    iconv_t m_cd;
};

class CodeWriter
{
public:
    explicit CodeWriter(int flags)
        : m_flags(flags)
    {
    }

    QString result() const { return m_result; }

    // An ASCII (one-byte) character.
    void single(char32_t c)
    {
        if (isAsciiLetterOrDigit(c))
            m_result += QChar(c).toUpper();
        else if (m_flags & IMCode::KeepOthers)
            m_result += QString::fromUcs4(&c, 1);
    }

    // Without MarkUnknown the character leaves no trace in the code.
    void noReading()
    {
        if (m_flags & IMCode::MarkUnknown)
            m_result += u'?';
    }

    // A two-byte GBK character.
    void gbk(uchar lead, uchar trail)
    {
        switch (lead) {
        case 0xA2:
            if (trail > 0xA0)
                m_result += numeralText(trail);
            else
                noReading();
            return;
        case 0xA3: // full-width ASCII, kept in its case
            if (trail > 0xA0 && trail < 0xFF) {
                // The row mirrors printable ASCII shifted by 0x80: 0xE1 becomes 0x61, the letter
                // 'a'.
                const uint c = trail - 0x80u;
                if (isAsciiLetterOrDigit(c) || (m_flags & IMCode::KeepOthers))
                    m_result += QChar(c);
            } else {
                noReading();
            }
            return;
        case 0xA6:
            // Capitals and small letters share one table: 0xA3 and 0xC3 both give index 2, "G".
            if (trail >= 0xA1 && trail <= 0xB8)
                m_result += QLatin1String(GreekLetters[trail - 0xA1]);
            else if (trail >= 0xC1 && trail <= 0xD8)
                m_result += QLatin1String(GreekLetters[trail - 0xC1]);
            else
                noReading();
            return;
        default:
            reading(lead, trail);
        }
    }

private:
    void reading(uchar lead, uchar trail)
    {
        using namespace PinyinTable;
        if (lead < FirstLead || lead > LastLead || trail < FirstTrail || trail > LastTrail)
            return noReading();
        // The table is flat, with TrailCount entries per lead byte; without the range check above,
        // a stray trail would land in another lead's row.
        const int syllable = ReadingIndex[(lead - FirstLead) * TrailCount + (trail - FirstTrail)];
        if (syllable <= 0 || syllable > SyllableCount)
            return noReading();
        const QString text = QString::fromLatin1(Syllables[syllable]).toUpper();
        // Six letters are enough for the longest syllables, such as "ZHUANG".
        m_result += (m_flags & IMCode::WholeSyllables) ? text.left(6) : text.left(1);
    }

    const int m_flags;
    QString m_result;
};

} // namespace

QString GetIMCode(const QString &text, int flags, int maxLen)
{
    if (flags < 0 || maxLen <= 0)
        return {};
    // Opened on a thread's first call and kept for its later ones.
    thread_local GbkEncoder encoder;
    CodeWriter code(flags);
    // UCS-4 makes a surrogate pair one character, so it can add one '?' and not two.
    for (const char32_t c : text.toUcs4()) {
        // ASCII skips the encoder and so works even when no converter could be opened.
        if (c < 0x80) {
            code.single(c);
            continue;
        }
        const QByteArray bytes = encoder.encode(c);
        if (bytes.size() == 2)
            code.gbk(uchar(bytes[0]), uchar(bytes[1]));
        else if (bytes.size() == 1)
            code.single(c);
        else
            code.noReading(); // not in GBK
    }
    // The cut may fall inside a syllable: "KEKOU" with maxLen 3 gives "KEK".
    return code.result().left(maxLen);
}
