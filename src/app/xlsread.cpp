// vantrel-xlsread FILE: reads a binary workbook (.xls) and writes its sheets
// to standard output for the program's import, which runs this in a process
// of its own so a damaged file cannot end the program.
#include <cstdio>

#include <QFile>

#include "masterdata/xlsprocessworkbook.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: vantrel-xlsread FILE\n", stderr);
        return 2;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    XlsProcessWorkbook::serve(QFile::decodeName(argv[1]), &out);
    out.flush();
    return 0;
}
