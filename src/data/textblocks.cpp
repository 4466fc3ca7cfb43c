#include "data/textblocks.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype FirstBlock = 4 * 1024;
constexpr qsizetype LargestBlock = 512 * 1024;

// A reference: block (the high 24 bits), byte offset, length.
constexpr int LengthBits = 20;
constexpr int OffsetBits = 20;
constexpr quint64 OffsetMask = (quint64(1) << OffsetBits) - 1;
constexpr size_t MostBlocks = size_t(1) << (64 - OffsetBits - LengthBits);

static_assert(TextBlocks::LongestText <= LargestBlock);
// An offset is at most the size of its block, which is at most the largest.
static_assert(LargestBlock <= OffsetMask);
static_assert(TextBlocks::LongestText <= TextBlocks::LengthMask);
static_assert(TextBlocks::LengthMask == (quint64(1) << LengthBits) - 1);

} // namespace

// Every text byte is handed out here. The block in use takes the text when
// it has room; otherwise a new block does, of the next growth step or of the
// text's own size when that is larger, so the text always fits.
char *TextBlocks::allocate(qsizetype bytes, bool aligned, qsizetype length, quint64 *reference)
{
    Q_ASSERT(bytes >= 0 && bytes <= LongestText && length >= 0 && length <= bytes);
    qsizetype offset = aligned ? (m_used + 1) & ~qsizetype(1) : m_used;
    if (m_blocks.empty() || bytes > m_blockSize - offset) {
        if (m_blocks.size() == MostBlocks)
            return nullptr;
        const qsizetype growth = m_blocks.empty() ? FirstBlock : std::min(m_blockSize * 2, LargestBlock);
        m_blockSize = std::max(bytes, growth);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(m_blockSize)));
        offset = 0;
    }
    m_used = offset + bytes;
    *reference = (quint64(m_blocks.size() - 1) << (OffsetBits + LengthBits)) | (quint64(offset) << LengthBits)
        | quint64(length);
    return m_blocks.back().get() + offset;
}

std::optional<quint64> TextBlocks::addBytes(const char *bytes, qsizetype size)
{
    if (size < 0 || size > LongestText)
        return std::nullopt;
    quint64 reference = 0;
    char *to = allocate(size, false, size, &reference);
    if (!to)
        return std::nullopt;
    if (size > 0)
        std::memcpy(to, bytes, size_t(size));
    return reference;
}

std::optional<quint64> TextBlocks::addLatin1(QStringView text)
{
    const qsizetype size = text.size();
    if (size > LongestText)
        return std::nullopt;
    quint64 reference = 0;
    char *to = allocate(size, false, size, &reference);
    if (!to)
        return std::nullopt;
    const char16_t *from = text.utf16();
    for (qsizetype i = 0; i < size; ++i)
        to[i] = char(from[i]);
    return reference;
}

std::optional<quint64> TextBlocks::addUtf16(QStringView text)
{
    if (text.size() > LongestText / 2)
        return std::nullopt;
    const qsizetype size = text.size() * 2;
    quint64 reference = 0;
    char *to = allocate(size, true, text.size(), &reference);
    if (!to)
        return std::nullopt;
    if (size > 0)
        std::memcpy(to, text.utf16(), size_t(size));
    return reference;
}

const char *TextBlocks::bytes(quint64 reference) const
{
    return m_blocks[size_t(reference >> (OffsetBits + LengthBits))].get() + ((reference >> LengthBits) & OffsetMask);
}
