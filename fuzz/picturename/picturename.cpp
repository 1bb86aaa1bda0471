// Names a picture of arbitrary name by its format, as the web-page import stores it and the send
// and the web view publish it: the first byte picks the format, the rest is the name the page gave
// (UTF-8). The name ends in the format's extension, no web server runs it or reads it as its
// settings, and naming it again changes nothing.

#include "ndb/NdbImageResource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const ndb::PictureFormat formats[] = {
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/x-icon"), QStringLiteral("ico")},
    };
    const ndb::PictureFormat& format = formats[data[0] % std::size(formats)];
    const QString given = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString path = ndb::PicturePath(given, format);
    const QString name = path.section(u'/', -1);
    const QString extension = name.section(u'.', -1);
    const bool ownSpelling = extension.compare(format.extension, Qt::CaseInsensitive) == 0 ||
                             (format.extension == QLatin1String("jpg") &&
                              extension.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0);
    if (!ownSpelling || ndb::IsServerFileName(name) || name.startsWith(u'.') ||
        ndb::PicturePath(path, format) != path)
        std::abort();
    return 0;
}
