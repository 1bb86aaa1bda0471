#pragma once

#include <curl/curl.h>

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
