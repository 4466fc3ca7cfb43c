#pragma once

#include <QByteArray>
#include <QString>

#include "common/ziparchive.h"

// Reads one member of an .xlsx (a zip file) for checks of written workbooks.
inline QByteArray readZipMember(const QString &zipPath, const char *member)
{
    return ZipArchive::readMember(zipPath, member);
}
