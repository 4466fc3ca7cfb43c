// vantrel-xlsread FILE: reads a binary workbook (.xls) and writes its sheets
// to standard output for the program's import, which runs this in a process
// of its own so a damaged file cannot end the program.
#include <cstdio>

#include <sys/resource.h>

#include <QFile>

#include "masterdata/xlsprocessworkbook.h"

// FreeXL sets aside what a file declares. The reader refuses declarations
// beyond the import's caps before FreeXL sees them; whatever gets past that
// ends here, as a failed allocation, not at the machine's memory.
constexpr rlim_t MemoryBytes = rlim_t(2) << 30;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: vantrel-xlsread FILE\n", stderr);
        return 2;
    }
    const rlimit memory{MemoryBytes, MemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    XlsProcessWorkbook::serve(QFile::decodeName(argv[1]), &out);
    out.flush();
    return 0;
}
