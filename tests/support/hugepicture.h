#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A small BMP file whose header promises width × height pixels: cheap to
// write, and too large to decode for a report.
inline bool writeHugePicture(const QString &path, quint32 width = 8000, quint32 height = 8000)
{
    QByteArray header(54, '\0');
    auto put = [&header](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at + i] = char((value >> (8 * i)) & 0xff);
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, 54 + width * height * 3, 4); // file size as the header gives it
    put(10, 54, 4);                     // pixels start
    put(14, 40, 4);                     // info header size
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);                      // planes
    put(28, 24, 2);                     // bits per pixel
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + QByteArray(4096, '\0')) > 0;
}
