/*
 * Looks up and unpacks members of a zip file through one minizip handle. minizip keeps a single
 * current member per handle, so each method locates its member first and then works on it. read()
 * pushes the bytes to a callback and readAll() gathers them through it, while openMember() lets
 * the caller pull them. The device from openMember() borrows the handle: the archive must outlive
 * it, and no other member may be opened while it is being read.
 */
#include "common/ziparchive.h"

#include <algorithm>
#include <limits>

#include <QFile>

#include <unzip.h>

namespace {
// minizip's third argument of unzLocateFile: 2 compares without case.
constexpr int CaseInsensitive = 2;

// Reads the current member of an open archive; closing it checks the CRC.
class ZipMemberDevice final : public QIODevice
{
public:
    ZipMemberDevice(unzFile zip, qint64 limit)
        : m_zip(zip)
        , m_limit(limit)
    {
    }
    // Releases the member when the reader stops early; after a full read this does nothing.
    ~ZipMemberDevice() override { finish(); }

    bool isSequential() const override { return true; }
    // QIODevice may report the end of a sequential device when merely nothing is buffered, so
    // readData() must have met the end as well.
    bool atEnd() const override { return m_done && QIODevice::atEnd(); }

protected:
    // Asks for at most 1 MiB a call, which also keeps the casts to int and unsigned in range. A
    // count of 0 marks the end of the member. Only then can the CRC be judged, so a mismatch
    // becomes an error after the data has already gone out. Once failed, each further call returns
    // -1.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_failed)
            return -1;
        if (m_done)
            return 0;
        const int want = int(std::min<qint64>(maxSize, 1 << 20));
        const int n = unzReadCurrentFile(m_zip, data, unsigned(want));
        if (n < 0)
            return fail();
        m_total += n;
        // Counts what really came out, not the declared size; exactly 'limit' bytes still pass.
        if (m_total > m_limit)
            return fail();
        if (n == 0) {
            m_done = true;
            if (!finish())
                return fail();
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 fail()
    {
        m_failed = true;
        m_done = true;
        finish();
        setErrorString(QStringLiteral("damaged zip member"));
        return -1;
    }
    // Closes the member once and forgets the handle, so later calls just return true. The archive
    // handle itself stays open, as it belongs to ZipArchive.
    bool finish()
    {
        if (!m_zip)
            return true;
        const bool ok = unzCloseCurrentFile(m_zip) == UNZ_OK;
        m_zip = nullptr;
        return ok;
    }

    unzFile m_zip;
    qint64 m_limit;
    qint64 m_total = 0;
    bool m_done = false;
    bool m_failed = false;
};
}

ZipArchive::ZipArchive(const QString &path)
{
    // Null when the file cannot be opened; the other methods then answer as for a missing member.
    m_zip = unzOpen64(QFile::encodeName(path).constData());
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(static_cast<unzFile>(m_zip));
}

bool ZipArchive::contains(const QString &member) const
{
    return m_zip && unzLocateFile(static_cast<unzFile>(m_zip), member.toUtf8().constData(), CaseInsensitive) == UNZ_OK;
}

std::optional<ZipArchive::MemberSize> ZipArchive::size(const QString &member) const
{
    if (!m_zip)
        return std::nullopt;
    auto *zip = static_cast<unzFile>(m_zip);
    unz_file_info64 info{};
    // The info call describes the current member, so the lookup must come first.
    if (unzLocateFile(zip, member.toUtf8().constData(), CaseInsensitive) != UNZ_OK
        || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    // Sizes beyond the signed range are only ever lies; they stay huge.
    const auto clamp = [](ZPOS64_T n) { return qint64(std::min<ZPOS64_T>(n, ZPOS64_T(std::numeric_limits<qint64>::max()))); };
    return MemberSize{clamp(info.compressed_size), clamp(info.uncompressed_size)};
}

bool ZipArchive::read(const QString &member, const std::function<bool(const char *, int)> &sink) const
{
    if (!m_zip)
        return false;
    auto *zip = static_cast<unzFile>(m_zip);
    if (unzLocateFile(zip, member.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buffer[65536];
    int n = 0;
    bool ok = true;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        if (!sink(buffer, n)) {
            ok = false;
            break;
        }
    }
    // A negative count is a damaged stream; the close checks the CRC.
    const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
    // Success needs a sink that took every piece, a stream that ended with 0 and a matching CRC.
    // The sink may hold bytes by the time this fails, so they count only when the result is true.
    return ok && n == 0 && crcOk;
}

std::unique_ptr<QIODevice> ZipArchive::openMember(const QString &member, qint64 limit) const
{
    if (!m_zip)
        return nullptr;
    auto *zip = static_cast<unzFile>(m_zip);
    if (unzLocateFile(zip, member.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
        return nullptr;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return nullptr;
    // From here on the device closes the member, also when it is destroyed half read.
    auto device = std::make_unique<ZipMemberDevice>(zip, limit);
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

QByteArray ZipArchive::readAll(const QString &member, bool *ok) const
{
    QByteArray out;
    // This sink accepts every piece, so a failure comes from the archive or the member; what was
    // gathered before it is dropped.
    const bool done = read(member, [&out](const char *data, int size) {
        out.append(data, size);
        return true;
    });
    if (ok)
        *ok = done;
    return done ? out : QByteArray();
}

QByteArray ZipArchive::readMember(const QString &zipPath, const char *member)
{
    // The temporary archive is closed at the end of this statement; the returned bytes do not
    // depend on it.
    return ZipArchive(zipPath).readAll(QString::fromUtf8(member));
}
