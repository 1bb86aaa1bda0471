#pragma once

#include "ndb/NdbImageResource.h"

#include <QByteArray>
#include <QString>

// What the send's picture step made of one picture address of the mail: the picture, or why the
// mail keeps the address instead. Only bytes that the one reader of picture bytes takes for a
// raster picture are one, as for the web-page import.
struct InlinePicture
{
    enum class Refusal
    {
        None,
        // No complete answer: no connection, a time-out, an answer beyond the size bound.
        NoAnswer,
        // An answer other than 200, in status.
        ErrorStatus,
        // An answer whose bytes are no picture of a known format (a page, JSON, an SVG drawing).
        NotAPicture,
        // An address, or a redirect's target in target, that is not http or https.
        OtherScheme,
        // An address, or a redirect's target in target, on the program's own server.
        OwnServer,
    };

    QByteArray bytes;
    ndb::PictureFormat format;
    Refusal refusal{Refusal::None};
    int status{0};
    QString target;
};

// Fetches a picture the mail names by its web address (one the import could not take, or one the
// layout links). The request goes without the program's own-server key, never to the program's
// own server, and its redirects are followed here, to http and https addresses only.
InlinePicture FetchInlinePicture(const QString& address);
