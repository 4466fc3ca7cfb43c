/*
 * Decides which pictures and style sheets a report may load, reads them, and finds the addresses a
 * template asks for. locate() sorts an address by its scheme into a built-in resource, embedded
 * data or a file in the report's folder, and otherwise returns a refusal with its reason. load()
 * runs locate() first and reads from the path or data it returns, so a caller gets bytes only for
 * an allowed address. references() works on the template text alone, and its results can be handed
 * to locate() one by one.
 */
#include "printing/reportresources.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

namespace ReportResources {

namespace {

Located refused(const QString &problem)
{
    Located l;
    l.problem = problem;
    return l;
}

QString tooLarge()
{
    return QStringLiteral("文件超过 %1 MB").arg(MaxBytes / (1024 * 1024));
}

// A regular file of allowed size, read later from 'info''s path.
Located regularFile(Located::Kind kind, const QFileInfo &info, const QString &missing)
{
    if (!info.exists())
        return refused(missing);
    if (!info.isFile())
        return refused(QStringLiteral("不是普通文件"));
    // The limit is inclusive, here and in the later size checks: exactly MaxBytes bytes pass.
    if (info.size() > MaxBytes)
        return refused(tooLarge());
    Located l;
    l.kind = kind;
    l.path = info.filePath();
    return l;
}

Located qtResource(const QString &path)
{
    return regularFile(Located::QtResource, QFileInfo(path), QStringLiteral("程序中没有这个文件"));
}

// data:[<type>][;base64],<data>; only pictures, as a template embeds a logo.
Located embedded(const QUrl &url)
{
    // The path is taken still percent-encoded, so an encoded comma (%2C) in the header is not
    // mistaken for the separator and payload bytes are not read as text before they are decoded
    // below.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return refused(QStringLiteral("data: 地址无法识别"));
    const QByteArray header = QByteArray::fromPercentEncoding(encoded.left(comma)).trimmed().toLower();
    const QByteArray type = header.split(';').first().trimmed();
    if (!type.startsWith("image/"))
        return refused(QStringLiteral("data: 地址只能嵌入图片"));
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    // Base64 needs 4 characters for 3 bytes, so a payload above 4194304 * 4 / 3 + 4 = 5592409
    // characters cannot fit and is refused before decoding. A payload that is not Base64 may pass
    // here and is caught by the check on the final size.
    if (payload.size() > MaxBytes * 4 / 3 + 4)
        return refused(tooLarge());
    Located l;
    if (header.endsWith(";base64")) {
        // With the abort option a stray character makes the decoding fail; by default it would be
        // skipped and give damaged data.
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return refused(QStringLiteral("data: 地址中的 Base64 数据有误"));
        l.data = std::move(*decoded);
    } else {
        l.data = payload;
    }
    if (l.data.size() > MaxBytes)
        return refused(tooLarge());
    l.kind = Located::Embedded;
    return l;
}

// A relative path inside the folder, to a regular file after every link is
// followed. Only metadata is read here, so a device or a pipe is never opened.
Located inFolder(const QString &path, const QString &folder)
{
    if (path.trimmed().isEmpty())
        return refused(QStringLiteral("地址为空"));
    if (QDir::isAbsolutePath(path))
        return refused(QStringLiteral("只能使用报表文件夹中的文件，请写相对路径（如 logo.png）"));
    if (folder.isEmpty())
        return refused(QStringLiteral("报表没有所在的文件夹"));
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // cleanPath() resolves ".." in the text: with the folder /srv/reports, "../a.png" becomes
    // /srv/a.png and fails the prefix test. The slash in the prefix keeps a neighbour such as
    // /srv/reports2 from matching.
    const QString joined = QDir::cleanPath(base + u'/' + path);
    if (!joined.startsWith(base + u'/'))
        return refused(QStringLiteral("不在报表文件夹中"));
    const QFileInfo info(joined);
    if (!info.exists())
        return refused(QStringLiteral("文件不存在"));
    // The text test above cannot see links, so the comparison is repeated on paths with links
    // resolved. The folder is resolved as well, since it may itself be reached through a link. A
    // folder that cannot be resolved gives an empty string, whose prefix "/" would match every
    // absolute path.
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (canonicalBase.isEmpty() || !canonical.startsWith(canonicalBase + u'/'))
        return refused(QStringLiteral("链接指向报表文件夹以外"));
    // The canonical path is handed on, so a link that stays inside the folder still works although
    // readRegularFile() opens with O_NOFOLLOW.
    return regularFile(Located::File, QFileInfo(canonical), QStringLiteral("文件不存在"));
}

// Opens without following a link put in its place since it was located and
// without waiting on a pipe, and reads only a regular file of allowed size.
std::optional<QByteArray> readRegularFile(const QString &path, QString *problem)
{
    auto fail = [problem](const QString &why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("无法打开：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // The guard owns the descriptor: QFile is told not to close it and, being declared later, is
    // destroyed before the guard runs.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st{};
    // fstat() asks about the opened descriptor, not the path, so the checks hold for the very file
    // that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("不是普通文件"));
    if (st.st_size > MaxBytes)
        return fail(tooLarge());
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return fail(QStringLiteral("无法读取：%1").arg(file.errorString()));
    // One byte more than allowed is asked for, so a file that grew after fstat() shows up as too
    // large instead of being cut off silently.
    QByteArray data = file.read(MaxBytes + 1);
    if (data.size() > MaxBytes)
        return fail(tooLarge());
    return data;
}

// Decodes in one pass, copying the text between matches, so "&amp;lt;" gives "&lt;" and is not
// decoded twice. Entities outside the pattern stay as written.
QString decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|lt|gt|quot|apos);"));
    QString result;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                         : name.mid(1).toUInt(&ok, 10);
            const char32_t character = code;
            // "&#65;" gives "A". A number that is 0, above 0x10FFFF or too large for uint adds
            // nothing, and the entity disappears from the result.
            if (ok && code > 0 && code <= 0x10FFFF)
                result += QString::fromUcs4(&character, 1);
        } else {
            static const QHash<QString, QChar> named{{QStringLiteral("amp"), u'&'}, {QStringLiteral("lt"), u'<'},
                                                     {QStringLiteral("gt"), u'>'}, {QStringLiteral("quot"), u'"'},
                                                     {QStringLiteral("apos"), u'\''}};
            result += named.value(name);
        }
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

void cssReferences(const QString &css, qsizetype offset, QList<Reference> &out)
{
    // Groups 1 to 3 are url() with double, single or no quotes, 4 and 5 a quoted @import. An
    // @import url(...) is found by the first alternative.
    static const QRegularExpression address(
        QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\)"
                       "|@import\\s+(?:\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = address.globalMatch(css); it.hasNext();) {
        const auto m = it.next();
        for (int group = 1; group <= 5; ++group) {
            // A group that took no part in the match has start -1, while an empty address still
            // has a position, so the start and not the text tells which form matched.
            if (m.capturedStart(group) >= 0) {
                out << Reference{m.captured(group).trimmed(), offset + m.capturedStart()};
                break;
            }
        }
    }
}

} // namespace

Located locate(const QUrl &url, const QString &folder)
{
    // ":/logo.png" is no valid URL, but names a resource as a file name does.
    if (!url.isValid())
        return url.path().startsWith(QLatin1String(":/")) ? qtResource(url.path())
                                                           : refused(QStringLiteral("地址无法识别"));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data")
        return embedded(url);
    if (scheme == u"qrc")
        return url.host().isEmpty() ? qtResource(u':' + url.path()) : refused(QStringLiteral("地址无法识别"));
    // A source like "//host/a.png" has no scheme but a host, so it counts as a network address.
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || (scheme.isEmpty() && !url.host().isEmpty()))
        return refused(QStringLiteral("网络地址不会被读取，请把图片放到报表文件夹中"));
    if (!scheme.isEmpty() && scheme != u"file")
        return refused(QStringLiteral("不支持“%1:”地址").arg(scheme));
    if (!url.host().isEmpty() && url.host() != u"localhost")
        return refused(QStringLiteral("网络地址不会被读取，请把图片放到报表文件夹中"));
    if (scheme.isEmpty() && url.path().startsWith(QLatin1String(":/")))
        return qtResource(url.path());
    return inFolder(scheme == u"file" ? url.toLocalFile() : url.path(), folder);
}

Located locate(const QString &source, const QString &folder)
{
    return locate(QUrl(source.trimmed()), folder);
}

std::optional<QByteArray> load(const QUrl &url, const QString &folder, QString *problem)
{
    const Located l = locate(url, folder);
    switch (l.kind) {
    case Located::Refused:
        if (problem)
            *problem = l.problem;
        return std::nullopt;
    case Located::Embedded:
        return l.data;
    case Located::QtResource: {
        QFile file(l.path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (problem)
                *problem = file.errorString();
            return std::nullopt;
        }
        return file.read(MaxBytes);
    }
    case Located::File:
        return readRegularFile(l.path, problem);
    }
    return std::nullopt;
}

QList<Reference> references(const QString &html)
{
    // Comments are blanked, keeping offsets.
    QString text = html;
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = comment.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
            if (text[i] != u'\n')
                text[i] = u' ';
    }

    QList<Reference> out;
    // A quoted value may hold ">" without ending the tag. Group 2 is the attribute text, whose
    // start turns positions in it into positions in the template: for "<img src="a.png">" at
    // offset 0 it starts at 4 and the attribute at 1 within it, giving 5.
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z][A-Za-z0-9]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)>"));
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+))"));
    static const QRegularExpression styleEnd(QStringLiteral("</style\\s*>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1).toLower();
        const qsizetype attributesAt = m.capturedStart(2);
        for (auto a = attribute.globalMatch(m.captured(2)); a.hasNext();) {
            const auto am = a.next();
            const QString attr = am.captured(1).toLower();
            const int group = am.capturedStart(2) >= 0 ? 2 : am.capturedStart(3) >= 0 ? 3 : 4;
            const QString value = decodeEntities(am.captured(group));
            const qsizetype at = attributesAt + am.capturedStart();
            if (attr == u"src" || attr == u"background" || (attr == u"href" && name == u"link"))
                out << Reference{value.trimmed(), at};
            else if (attr == u"style")
                cssReferences(value, at, out);
        }
        if (name == u"style") {
            const auto end = styleEnd.match(text, m.capturedEnd());
            const qsizetype stop = end.hasMatch() ? end.capturedStart() : text.size();
            cssReferences(text.mid(m.capturedEnd(), stop - m.capturedEnd()), m.capturedEnd(), out);
        }
    }
    return out;
}

QString shown(const QString &source)
{
    return source.size() > 80 ? source.left(60) + QStringLiteral("…") : source;
}

QString refusal(const QString &source, const QString &problem)
{
    return QStringLiteral("不会载入“%1”：%2").arg(shown(source), problem);
}

} // namespace ReportResources
