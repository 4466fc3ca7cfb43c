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

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef VANTREL_ADDRESS_SANITIZER
// Under AddressSanitizer (the sanitizer test build) the address space is
// no measure: the sanitizer reserves terabytes of it for its shadow before
// main, so a cap on it would fail every later allocation. Its allocator
// keeps the same cap instead: past 2 GB of memory in use, or for a single
// block over 2 GB, an allocation fails as it does under the cap.
static_assert(MemoryBytes == rlim_t(2048) << 20, "the sanitizer's limits below say the same");
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:soft_rss_limit_mb=2048:max_allocation_size_mb=2048";
}
#endif

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: vantrel-xlsread FILE\n", stderr);
        return 2;
    }
#ifndef VANTREL_ADDRESS_SANITIZER
    const rlimit memory{MemoryBytes, MemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    XlsProcessWorkbook::serve(QFile::decodeName(argv[1]), &out);
    out.flush();
    return 0;
}
