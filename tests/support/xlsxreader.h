#pragma once

#include <QByteArray>
#include <QString>

#include <unzip.h>

// Reads one member of an .xlsx (a zip file) for checks of written workbooks.
inline QByteArray readZipMember(const QString &zipPath, const char *member)
{
    QByteArray out;
    unzFile zip = unzOpen64(zipPath.toLocal8Bit().constData());
    if (!zip)
        return out;
    if (unzLocateFile(zip, member, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[8192];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return out;
}
