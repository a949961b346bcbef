#pragma once
// The libcurl calls the HTTP worker makes. On the desktop libcurl is loaded the first time a
// request is made, so a game with no backend never maps it nor the TLS and protocol libraries
// it pulls in (about 5.5 MiB of resident memory); where it is linked (ZULAN_CURL_LINKED, the
// phone's build) these are the linked functions.
#include <curl/curl.h>

namespace zl::net {

struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMcode (*multi_cleanup)(CURLM*);
};

// libcurl's calls, loaded (and curl_global_init run) once, from any thread; nullptr, with one
// logged error, when libcurl cannot be loaded: requests then fail as transport errors and the
// game plays on offline.
const CurlApi* curl_api();
// The same from a library named `soname`; a fresh load each call (for tests).
const CurlApi* load_curl_api(const char* soname);
// True once libcurl is mapped into the process.
bool curl_loaded();

}  // namespace zl::net
