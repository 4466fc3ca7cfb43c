#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QStringView>
#include <QtGlobal>

// The texts of a row store, copied into blocks that grow from small (most
// results are short) to 512 KB. A block is never smaller than the text that
// opens it: a long text gets a block of its own size.
//
// Each text is known by a reference of 64 bits: its block, its byte offset
// in the block and its length (bytes, or UTF-16 code units for a text kept
// as UTF-16). Texts of more than LongestText bytes are not kept here.
class TextBlocks
{
public:
    static constexpr qsizetype LongestText = 64 * 1024;
    static constexpr quint64 LengthMask = (quint64(1) << 20) - 1;

    // A copy of 'size' bytes (UTF-8 or Latin-1, as the caller records).
    std::optional<quint64> addBytes(const char *bytes, qsizetype size);
    // A text whose every character is below U+0100, one byte a character.
    std::optional<quint64> addLatin1(QStringView text);
    // A text as its UTF-16 code units, at an even offset.
    std::optional<quint64> addUtf16(QStringView text);

    const char *bytes(quint64 reference) const;
    static qsizetype length(quint64 reference) { return qsizetype(reference & LengthMask); }

private:
    char *allocate(qsizetype bytes, bool aligned, qsizetype length, quint64 *reference);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockSize = 0;
    qsizetype m_used = 0;
};
