#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Read access to the members of a zip file (an .xlsx workbook) through the
// system's minizip. Member names are matched without regard to case, as the
// workbook format allows.
class ZipArchive
{
public:
    explicit ZipArchive(const QString &path);
    ~ZipArchive();

    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool contains(const QString &member) const;

    // A member's sizes as the archive's directory declares them, before
    // anything is unpacked; nothing when the member is missing.
    struct MemberSize
    {
        qint64 packed = 0;
        qint64 unpacked = 0;
    };
    std::optional<MemberSize> size(const QString &member) const;

    // Hands the member's uncompressed bytes to 'sink' piece by piece, so a
    // large member is never held whole. False when the member is missing or
    // damaged, or when the sink returned false.
    bool read(const QString &member, const std::function<bool(const char *data, int size)> &sink) const;

    // The member as a sequential device that inflates as it is read, for
    // parsers that pull their input; nullptr when the member is missing. One
    // member can be open at a time. The device reports an error (read()
    // returns -1) when the stream is damaged or longer than 'limit' bytes.
    std::unique_ptr<QIODevice> openMember(const QString &member, qint64 limit) const;

    // The whole member; empty when missing or damaged ('ok' tells which).
    QByteArray readAll(const QString &member, bool *ok = nullptr) const;

    // One member of the zip file at 'zipPath'; empty when either is missing.
    static QByteArray readMember(const QString &zipPath, const char *member);

private:
    void *m_zip = nullptr;
};
