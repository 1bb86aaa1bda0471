#pragma once

#include <curl/curl.h>

#include <algorithm>

// libcurl, opened by the first connection that needs it instead of linked into the program:
// linked, it and the TLS, directory and SSH libraries it depends on are loaded and set up at
// every start, although the program shows its first window without any of them.
struct CurlLibrary
{
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
    const char* (*easyStrerror)(CURLcode);

    // The library, opened and globally set up on the first call from any thread; null when it
    // cannot be opened, which fails every connection.
    static const CurlLibrary* Get();
};

// A new transfer handle; null when the library cannot be opened.
CURL* NewCurlHandle();

// The library behind every handle that NewCurlHandle made.
inline const CurlLibrary& Curl()
{
    return *CurlLibrary::Get();
}

// The transfer handle a class keeps as void*, so that its header need not include libcurl's.
inline CURL* AsCurlHandle(void* handle)
{
    return static_cast<CURL*>(handle);
}

// A time in milliseconds as a libcurl timeout in whole seconds, rounded up: zero would mean none.
inline long WholeSecondsAtLeastOne(int milliseconds)
{
    return std::max<long>(1, (static_cast<long>(milliseconds) + 999) / 1000);
}
