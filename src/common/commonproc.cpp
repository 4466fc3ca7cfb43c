#include "common/commonproc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "common/version.h"

QString LeftOf(const QString &text, const QString &separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    return at < 0 ? QString() : text.left(at);
}

QString RightOf(const QString &text, const QString &separator)
{
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + 1);
}

QString StripWhere(const QString &sql)
{
    // ASCII upper case only, so positions in the upper-cased text match the
    // original and names and values in other scripts stay as they are.
    QString upper = sql;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    const qsizetype at = upper.indexOf(QLatin1String("WHERE"));
    return at < 0 ? sql : upper.left(at);
}

bool IsDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return QDate(t.left(4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt()).isValid();
}

QDate LastDayOfMonth(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QDate(date.year(), date.month(), date.daysInMonth());
}

namespace {

bool isProgramFile(const QString &fileName)
{
    if (!QCoreApplication::instance() || fileName.isEmpty())
        return false;
    const QString file = QFileInfo(fileName).canonicalFilePath();
    return !file.isEmpty() && file == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

// The version in four parts, as file versions are shown: "1.0.0" gives "1.0.0.0".
QStringList versionParts()
{
    QStringList parts = QStringLiteral(VANTREL_VERSION).split(u'.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4);
}

} // namespace

QString GetFileVersion(const QString &fileName)
{
    return isProgramFile(fileName) ? versionParts().join(u'.') : QString();
}

QString GetShortFileVersion(const QString &fileName)
{
    return isProgramFile(fileName) ? versionParts().mid(0, 2).join(u'.') : QString();
}

bool IsValidIPv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p[0] == u'0'))
            return false;
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        const int value = p.toInt();
        if (value > 255 || (i == 0 && value == 0))
            return false;
    }
    return true;
}
