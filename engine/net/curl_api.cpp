/*
 * Hands out one table of libcurl function pointers, filled either from the linked library or by
 * opening a shared library and looking up each name. curl_api() does the load and the global init
 * once and keeps the outcome, while load_curl_api() does only the load. A table is all or nothing:
 * a caller gets one with its pointers filled in, or nullptr.
 */
#include "engine/net/curl_api.hpp"

#include <atomic>
#include <type_traits>

#ifndef ZULAN_CURL_LINKED
#include <dlfcn.h>
#endif

#include "engine/core/log.hpp"

namespace zl::net {

namespace {
std::atomic<bool> g_loaded{false};
}

#ifdef ZULAN_CURL_LINKED

const CurlApi* load_curl_api(const char*) {
    // The initialisers are positional, so their order must match the order of the fields in
    // CurlApi.
    static const CurlApi api{
        curl_global_init,     curl_easy_init,        curl_easy_setopt,         curl_easy_getinfo,
        curl_easy_strerror,   curl_easy_cleanup,     curl_slist_append,        curl_slist_free_all,
        curl_multi_init,      curl_multi_add_handle, curl_multi_remove_handle, curl_multi_perform,
        curl_multi_info_read, curl_multi_poll,       curl_multi_wakeup,        curl_multi_cleanup};
    g_loaded = true;
    return &api;
}

#else

const CurlApi* load_curl_api(const char* soname) {
    // RTLD_NOW resolves the library's own undefined functions here, so a broken one fails at this
    // point and not in the middle of a later call.
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // Reading dlerror() also clears it, so the text is fetched once and kept.
        const char* why = dlerror();
        log::error("network: cannot load {}: {}", soname, why ? why : "unknown error");
        return nullptr;
    }
    auto* api = new CurlApi{};
    const char* missing = nullptr;
    // The cast takes its type from the field itself. Only the first missing name is kept, for the
    // log line below.
    auto bind = [&](auto& fn, const char* name) {
        void* sym = dlsym(lib, name);
        if (!sym && !missing) missing = name;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)> >(sym);
    };
    bind(api->global_init, "curl_global_init");
    bind(api->easy_init, "curl_easy_init");
    bind(api->easy_setopt, "curl_easy_setopt");
    bind(api->easy_getinfo, "curl_easy_getinfo");
    bind(api->easy_strerror, "curl_easy_strerror");
    bind(api->easy_cleanup, "curl_easy_cleanup");
    bind(api->slist_append, "curl_slist_append");
    bind(api->slist_free_all, "curl_slist_free_all");
    bind(api->multi_init, "curl_multi_init");
    bind(api->multi_add_handle, "curl_multi_add_handle");
    bind(api->multi_remove_handle, "curl_multi_remove_handle");
    bind(api->multi_perform, "curl_multi_perform");
    bind(api->multi_info_read, "curl_multi_info_read");
    bind(api->multi_poll, "curl_multi_poll");
    bind(api->multi_wakeup, "curl_multi_wakeup");
    bind(api->multi_cleanup, "curl_multi_cleanup");
    if (missing) {
        log::error("network: {} is not a libcurl we can use (no {})", soname, missing);
        delete api;
        dlclose(lib);
        return nullptr;
    }
    // The library stays mapped for the life of the process: worker threads left to finish
    // on their own may still be inside it.
    g_loaded = true;
    return api;
}

#endif

const CurlApi* curl_api() {
    // A failed load is kept too: later calls return nullptr without another try or another log
    // line.
    static const CurlApi* api = [] {
        const CurlApi* a = load_curl_api(ZULAN_CURL_SONAME);
        if (a) a->global_init(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    return api;
}

bool curl_loaded() {
    return g_loaded.load();
}

}  // namespace zl::net
