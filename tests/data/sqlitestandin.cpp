// A library built as an SQLite driver could be: on the system's SQLite, or
// with a copy of SQLite of its own, visible or hidden. The row store's check
// must tell them apart by what the library's own symbol lookup finds.
#ifdef STANDIN_OWN_SQLITE
#ifdef STANDIN_HIDDEN
#define STANDIN_VISIBILITY "hidden"
#else
#define STANDIN_VISIBILITY "default"
#endif
extern "C" __attribute__((visibility(STANDIN_VISIBILITY))) const char *sqlite3_libversion()
{
    static const char version[] = "3.40.1";
    return version;
}
#else
#include <sqlite3.h>
#endif

// Some code of the library, whose address the check is given.
extern "C" __attribute__((visibility("default"))) const char *standinVersion()
{
    return sqlite3_libversion();
}
