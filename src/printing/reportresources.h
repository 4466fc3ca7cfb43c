#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The pictures and style sheets a report may load. A template is written by
// any operator who may print, and one that names a device, a pipe or a file
// elsewhere on the machine must not stall or exhaust every print of its
// kind; so a report loads only what the program carries in itself (Qt
// resources), what the template carries (data: pictures) and regular files
// in the template's own folder, each of bounded size.
namespace ReportResources {

// A logo, a seal or a signature is tens of kilobytes; even a scanned page
// stays below a few megabytes. The cap bounds what a print holds per
// picture.
inline constexpr qint64 MaxBytes = 4 * 1024 * 1024;
// A decoded picture: an A4 page at 600 dpi is 35 million pixels.
inline constexpr qint64 MaxPixels = 36'000'000;

struct Located
{
    enum Kind { Refused, File, QtResource, Embedded };
    Kind kind = Refused;
    QString path;       // the file to read (File: canonical, QtResource: ":/...")
    QByteArray data;    // Embedded: the decoded data: URL
    QString problem;    // Refused: why, for the operator

    bool allowed() const { return kind != Refused; }
};

// Decides from the address alone, and for a file from its metadata, never
// opening anything. 'folder' is the template's folder; empty when it has
// none, and then no file is allowed.
Located locate(const QUrl &url, const QString &folder);
Located locate(const QString &source, const QString &folder);

// The bytes of what locate() allows; nothing, with 'problem' set, otherwise
// or when the file turns out not to be a regular file of allowed size when
// it is opened.
std::optional<QByteArray> load(const QUrl &url, const QString &folder, QString *problem = nullptr);

struct Reference
{
    QString source;   // as the document will ask for it (entities decoded)
    qsizetype offset; // in the template text
};

// The addresses a template makes a document load: src and background
// attributes, <link href>, and url() and @import in style sheets and style
// attributes. Comments are skipped.
QList<Reference> references(const QString &html);

// "不会载入“x”：reason", the words the template check and the designer use;
// a long address (a data: picture) is shortened as shown().
QString refusal(const QString &source, const QString &problem);
QString shown(const QString &source);

} // namespace ReportResources
