/*
 * Splits an HTTP request's Host header and target into host and path. Hosts and targets made only
 * of characters that a URL parse leaves alone are taken as written, with no QUrl built. Anything
 * else goes through a QUrl parse that resolves dot segments and decodes percent escapes.
 */
#include "webserver/RequestPath.h"

#include "base/TextHelpers.h"

#include <QUrl>

#include <algorithm>

namespace
{
// Characters that a URL parse neither decodes, normalises nor refuses.
bool IsPlainPathChar(QChar c)
{
    return IsAsciiLetterOrDigit(c) || c == u'-' || c == u'_' || c == u'.' || c == u'~' || c == u'/';
}

bool IsPlainQueryChar(QChar c)
{
    return IsPlainPathChar(c) || c == u'=' || c == u'&';
}

// A decimal number from 0 to max without leading zeros, which every reader takes alike.
bool IsPlainNumber(QStringView text, int max)
{
    // At most five digits keeps toInt within int. Refusing leading zeros ("08", "00") leaves one
    // spelling per value, while "0" itself passes.
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return false;
    return (text.size() == 1 || text.front() != u'0') && text.toInt() <= max;
}

bool IsDottedQuad(QStringView text)
{
    int parts = 0;
    for (QStringView part : text.tokenize(u'.'))
    {
        // Empty parts (as in "1..2.3") fail IsPlainNumber, and a fifth part stops the walk at
        // once; "10.0.0" ends with three parts and fails.
        if (++parts > 4 || !IsPlainNumber(part, 255))
            return false;
    }
    return parts == 4;
}

// "127.0.0.1:port" and "localhost:port", the names the program's own pages use.
bool SplitPlainHost(QStringView header, QStringView& host)
{
    const qsizetype colon = header.indexOf(u':');
    host = colon < 0 ? header : header.first(colon);
    // A colon with nothing or a non-number after it, or a port above 65535, sends the header to
    // the URL route.
    if (colon >= 0 && !IsPlainNumber(header.sliced(colon + 1), 65535))
        return false;
    return host == u"localhost" || IsDottedQuad(host);
}

// A target of plain characters, without "." or ".." segments or empty ones, reads as written.
bool IsPlainTarget(QStringView target, qsizetype& queryStart)
{
    queryStart = target.indexOf(u'?');
    const QStringView path = queryStart < 0 ? target : target.first(queryStart);
    // "/." catches "." and ".." segments, and also names that begin with a dot, which then take
    // the URL route.
    if (!path.startsWith(u'/') || path.contains(u"//") || path.contains(u"/.") ||
        !std::all_of(path.begin(), path.end(), IsPlainPathChar))
        return false;
    const QStringView query = queryStart < 0 ? QStringView() : target.sliced(queryStart + 1);
    return std::all_of(query.begin(), query.end(), IsPlainQueryChar);
}
} // namespace

bool SplitRequestPath(const QString& hostHeader, const QString& target, QString& host, QString& path)
{
    QStringView plainHost;
    qsizetype queryStart = -1;
    if (!SplitPlainHost(hostHeader, plainHost) || !IsPlainTarget(target, queryStart))
        return SplitRequestPathByUrl(hostHeader, target, host, path);
    host = plainHost.toString();
    path = target;
    return true;
}

bool SplitRequestPathByUrl(const QString& hostHeader, const QString& target, QString& host, QString& path)
{
    QString fullTarget = target;
    if (!fullTarget.startsWith(u'/'))
        fullTarget.prepend(u'/');
    QString hostText = hostHeader;
    if (!hostText.contains(QLatin1String("//")))
        hostText.prepend(QLatin1String("http://"));
    // Without trimming the final "/", joining with the target would give "//" and an empty first
    // path segment.
    if (hostText.endsWith(u'/'))
        hostText.chop(1);
    // Example: "localhost:8080" with "/a/../b%20c" gives host "localhost" and path "/b c".
    const QUrl url = QUrl(hostText + fullTarget).adjusted(QUrl::NormalizePathSegments);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    host = url.host();
    path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    if (url.hasQuery())
        path += u'?' + url.query(QUrl::FullyDecoded);
    return true;
}
