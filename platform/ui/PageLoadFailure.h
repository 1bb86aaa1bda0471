#pragma once

// Why a page's load failed, as the browser engine tells it. Windows word the kind; Other is a
// failure no kind fits, told by the engine's own text.
enum class PageLoadFailureKind
{
    None,
    HttpStatus,
    Refused,
    NameNotFound,
    NoAnswer,
    ConnectionLost,
    Unreachable,
    Offline,
    Certificate,
    TooManyRedirects,
    UnsafeRedirect, // sent on to an address that is no web page's (a file, a script)
    InvalidAddress,
    Other,
};
