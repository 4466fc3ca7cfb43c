/*
 * Derives the settings file and the database paths from programFolder, so setting VANTREL_HOME
 * moves them all together.
 */
#include "data/apppaths.h"

#include <QCoreApplication>
#include <QDir>

namespace AppPaths {

QString programFolder()
{
    QString folder = qEnvironmentVariable("VANTREL_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // cleanPath drops a trailing slash except on a root, hence the test below: "/opt/app/" becomes
    // "/opt/app" and regains its slash, while "/" is not doubled.
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString settingsFile()
{
    return programFolder() + SettingsFileName;
}

QString dataFolder()
{
    return programFolder() + DataDir + u'/';
}

bool isSafeSetName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(QLatin1String("..")))
        return false;
    for (const QChar c : n) {
        // Format characters include invisible ones such as the zero-width space. The two
        // separators have Unicode categories of their own, so they are named separately.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

QString accountSetFile(const QString &setName)
{
    return dataFolder() + setName.trimmed() + DbExtension;
}

QString templateSetFile()
{
    return accountSetFile(TemplateSetName);
}

QString catalogueFile()
{
    return accountSetFile(CatalogueName);
}

} // namespace AppPaths
