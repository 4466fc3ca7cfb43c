// Builds an SQLite database from SQL scripts: vantrel-mkdb OUT.db SCRIPT...
// The file is written beside the target and renamed into place, so a failed
// run never leaves half a database behind.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/connection.h"
#include "data/dberror.h"
#include "data/sqlscript.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: vantrel-mkdb OUT.db SCRIPT...\n", stderr);
        return 2;
    }
    const QString out = QFileInfo(args.first()).absoluteFilePath();
    QDir().mkpath(QFileInfo(out).absolutePath());
    const QString temp = out + QStringLiteral(".tmp");
    QFile::remove(temp);
    {
        QFile create(temp);
        if (!create.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(temp));
            return 1;
        }
    }
    try {
        QSqlDatabase db = Connections::openSqlite(QStringLiteral("mkdb"), temp);
        for (const QString &script : args.mid(1))
            SqlScript::runFile(db, script);
        db.close();
    } catch (const DbError &e) {
        Connections::remove(QStringLiteral("mkdb"));
        QFile::remove(temp);
        std::fprintf(stderr, "vantrel-mkdb: %s\n", qPrintable(e.message()));
        return 1;
    }
    Connections::remove(QStringLiteral("mkdb"));
    QFile::remove(out);
    if (!QFile::rename(temp, out)) {
        std::fprintf(stderr, "cannot rename %s\n", qPrintable(temp));
        return 1;
    }
    return 0;
}
