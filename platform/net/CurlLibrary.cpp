/*
 * Loads libcurl at run time and fills one static CurlLibrary with its entry points, so callers
 * reach curl only through these function pointers. Get runs Open once per process under
 * std::call_once. It keeps the outcome, either the table or null, for every later caller.
 */
#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace
{
template <class Function> bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const CurlLibrary* Open()
{
    // Never closed: handles and global state live until the program ends.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static CurlLibrary curl;
    CURLcode (*globalInit)(long) = nullptr;
    // Resolution stops at the first missing symbol. curl_global_init runs only once every symbol
    // is found, and only once because Open itself runs once.
    const bool resolved = Resolve(library, "curl_global_init", globalInit) &&
                          Resolve(library, "curl_easy_init", curl.easyInit) &&
                          Resolve(library, "curl_easy_setopt", curl.easySetopt) &&
                          Resolve(library, "curl_easy_perform", curl.easyPerform) &&
                          Resolve(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                          Resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
                          Resolve(library, "curl_slist_append", curl.slistAppend) &&
                          Resolve(library, "curl_slist_free_all", curl.slistFreeAll) &&
                          Resolve(library, "curl_easy_strerror", curl.easyStrerror);
    if (!resolved || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &curl;
}
} // namespace

const CurlLibrary* CurlLibrary::Get()
{
    static std::once_flag opened;
    static const CurlLibrary* library = nullptr;
    // A failed open is not retried; every later call gets the same null.
    std::call_once(opened, [] { library = Open(); });
    return library;
}

CURL* NewCurlHandle()
{
    const CurlLibrary* library = CurlLibrary::Get();
    return library ? library->easyInit() : nullptr;
}
