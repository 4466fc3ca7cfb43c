#pragma once

#include <curl/curl.h>

#include <QString>

// libcurl, loaded when the server address lookup or the feedback mail first
// needs it instead of with the program: with the two dozen libraries it
// brings, linking it would add some 15 ms to every start for what most runs
// never use. The members are libcurl's functions of the same name without
// the "curl_" prefix.
struct CurlApi
{
    // The library, loaded and globally initialised once; null (with the
    // reason in 'error') when it cannot be loaded.
    static const CurlApi *get(QString *error = nullptr);

    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
};
