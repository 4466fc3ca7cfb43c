#include "common/curlapi.h"

#include <QLibrary>
#include <QStringList>

namespace {

struct Loaded
{
    CurlApi api;
    QString error;
    bool ok = false;
};

Loaded load()
{
    Loaded loaded;
    // Kept loaded to the end of the process, as a linked library would be.
    static QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load()) {
        loaded.error = library.errorString();
        return loaded;
    }
    QStringList missing;
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function)
            missing << QString::fromLatin1(name);
    };
    CurlApi &a = loaded.api;
    resolve(a.easy_init, "curl_easy_init");
    resolve(a.easy_setopt, "curl_easy_setopt");
    resolve(a.easy_perform, "curl_easy_perform");
    resolve(a.easy_getinfo, "curl_easy_getinfo");
    resolve(a.easy_strerror, "curl_easy_strerror");
    resolve(a.easy_cleanup, "curl_easy_cleanup");
    resolve(a.multi_init, "curl_multi_init");
    resolve(a.multi_add_handle, "curl_multi_add_handle");
    resolve(a.multi_perform, "curl_multi_perform");
    resolve(a.multi_poll, "curl_multi_poll");
    resolve(a.multi_info_read, "curl_multi_info_read");
    resolve(a.multi_remove_handle, "curl_multi_remove_handle");
    resolve(a.multi_cleanup, "curl_multi_cleanup");
    resolve(a.slist_append, "curl_slist_append");
    resolve(a.slist_free_all, "curl_slist_free_all");
    resolve(a.url, "curl_url");
    resolve(a.url_set, "curl_url_set");
    resolve(a.url_cleanup, "curl_url_cleanup");
    decltype(&curl_global_init) globalInit = nullptr;
    resolve(globalInit, "curl_global_init");
    if (!missing.isEmpty()) {
        loaded.error = QStringLiteral("%1: %2 not found").arg(library.fileName(), missing.join(QStringLiteral(", ")));
        return loaded;
    }
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.error = QStringLiteral("curl_global_init failed");
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

const CurlApi *CurlApi::get(QString *error)
{
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}
