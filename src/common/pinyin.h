#pragma once

#include <QString>

// Flags of GetIMCode; callers combine them.
namespace IMCode {
constexpr int WholeSyllables = 1; // "KEKOU" instead of "KK"
constexpr int MarkUnknown = 2;    // "?" for a character without a reading
constexpr int KeepOthers = 4;     // keep blanks, signs and the like
} // namespace IMCode

// The pinyin short code of a name: the upper-case initial of each Chinese
// character's reading, ASCII letters and digits upper-cased, full-width
// letters and digits, circled and Roman numerals and Greek letters written
// in ASCII; cut to 'maxLen' characters. A negative 'flags' gives the empty
// text. A character outside GBK counts as one without a reading.
QString GetIMCode(const QString &text, int flags = IMCode::MarkUnknown, int maxLen = 255);
