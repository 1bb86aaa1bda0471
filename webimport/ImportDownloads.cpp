/*
 * Turns a page's references into addresses and requests, and fetches them within one import's
 * budget. ResolveWebAddress is the resolver under DocumentBaseAddress and ResolveImportUrl. The
 * request that ResolveImportUrl fills is put back together by ImportRequest::Url for the
 * ImportDownloader, which passes every download to its one COutsidePictureFetcher.
 * PageAnswerStatus makes a request of its own through CINetFile, to read a status alone.
 */
#include "webimport/ImportDownloads.h"

#include "base/INetFile.h"
#include "platform/net/LocalServer.h"
#include "x2/PageAddresses.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QUrl>

#include <algorithm>

QString GetUrlBase(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("//"));
    if (scheme < 0)
        return QString();
    if (url.endsWith(u'/'))
        return url;
    const qsizetype last = url.lastIndexOf(u'/');
    if (last == scheme + 1)
        return url + u'/';
    if (url.mid(last + 1).contains(u'.'))
        return url.left(last + 1);
    return url + u'/';
}

QUrl ResolveWebAddress(const QString& reference, const QString& page)
{
    // Read as a browser reads an address: a blank or a letter beyond ASCII is escaped, not
    // refused; "/x" is taken from the server's root, "//host/x" with the page's scheme, and
    // "../" is resolved here, so that a picture's stored name holds none.
    return QUrl(page, QUrl::TolerantMode)
        .resolved(QUrl(reference, QUrl::TolerantMode))
        .adjusted(QUrl::NormalizePathSegments);
}

namespace
{
const CX2Element* FirstBaseWithAddress(const CX2Element& node)
{
    if (node.GetKind() == CX2Element::Element && node.GetName() == QLatin1String("base") &&
        node.FindAttribute(QStringLiteral("href")))
        return &node;
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const CX2Element* found = FirstBaseWithAddress(*node.GetChild(i)))
            return found;
    return nullptr;
}
} // namespace

QString DocumentBaseAddress(CX2Element& root, const QString& pageAddress)
{
    // A page names its base in its head; one in the body is content, which the content filter
    // takes out as it takes out everything that would lead the page's addresses elsewhere.
    const CX2Element* head = root.FindElementByName(QStringLiteral("head"));
    // Only the head is searched, depth first, so the first base with an href in document order
    // wins; a base without href is passed over.
    const CX2Element* base = head ? FirstBaseWithAddress(*head) : nullptr;
    if (!base)
        return pageAddress;
    const QString href = DecodeCharacterReferences(base->GetAttributeValue(QStringLiteral("href"))).trimmed();
    // The decoded href is resolved against the page's address and loses its fragment, so a
    // relative base such as "sub/" leads from the page's folder.
    const QUrl resolved = ResolveWebAddress(href, pageAddress).adjusted(QUrl::RemoveFragment);
    // A base a browser cannot read, or one no picture is taken from (ftp:, file:), leaves the
    // references as the page's own.
    const QString scheme = resolved.scheme().toLower();
    if (!resolved.isValid() || resolved.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return pageAddress;
    return resolved.toString(QUrl::FullyEncoded);
}

bool ResolveImportUrl(const QString& reference, const QString& page, ImportRequest& request)
{
    const QUrl url = ResolveWebAddress(reference, page);
    // The HTTP client speaks HTTP and HTTPS; anything else cannot be fetched.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    request.secure = scheme == QLatin1String("https");
    request.host = url.host();
    request.port = url.port(request.secure ? 443 : 80);
    request.objectPath = url.path(QUrl::FullyEncoded);
    if (request.objectPath.isEmpty())
        request.objectPath = QStringLiteral("/");
    if (url.hasQuery())
        request.objectPath += u'?' + url.query(QUrl::FullyEncoded);
    return true;
}

int PageAnswerStatus(const QString& pageAddress, int maxMilliseconds, const std::function<bool()>& stopped)
{
    ImportRequest request;
    // An empty reference resolves to the page's own address; one that is not http or https gives 0
    // without a request.
    if (!ResolveImportUrl(QString(), pageAddress, request))
        return 0;
    bool headCame = false;
    CINetFile file;
    file.SetTotalTimeout(maxMilliseconds);
    file.SetSendsOwnServerKey(LocalServer::IsOwnServer(QUrl(pageAddress)));
    file.SetBodyProgress([&headCame](qint64) { headCame = true; });
    // The body's first progress ends the request, as the stop check is true once it has run, so
    // only the head is read, unless the caller's stop comes first. The server key goes only to the
    // program's own server.
    file.SetStopCheck([&] { return headCame || (stopped && stopped()); });
    file.SendRequest(request.host, request.objectPath, QString(), request.port, request.secure);
    file.Close();
    // A negative code reads as 0.
    return std::max(file.GetStatusCode(), 0);
}

QString ImportRequest::Url() const
{
    return QStringLiteral("%1://%2:%3%4")
        .arg(secure ? QLatin1String("https") : QLatin1String("http"),
             host.contains(u':') ? u'[' + host + u']' : host)
        .arg(port)
        .arg(objectPath);
}

QString ResolvePictureUrlsOfSheet(const QString& css, const QString& sheetAddress)
{
    const QUrl sheet(sheetAddress);
    QString resolved;
    qsizetype from = 0;
    for (const CssUrl& url : FindCssUrls(css))
    {
        // A url() after "@import" is passed over and left as written: the next slice, from the
        // last copied end, takes it in with the text that follows.
        if (QStringView(css).first(url.start).trimmed().endsWith(QLatin1String("@import"),
                                                                 Qt::CaseInsensitive))
            continue;
        resolved += QStringView(css).sliced(from, url.start - from);
        resolved += ReplaceCssUrls(css.mid(url.start, url.end - url.start), [&sheet](const QString& address)
                                   { return sheet.resolved(QUrl(address)).toString(QUrl::FullyEncoded); });
        from = url.end;
    }
    resolved += QStringView(css).sliced(from);
    return resolved;
}

ImportDownloader::ImportDownloader(qsizetype maxBytes, int maxMilliseconds, const QString& base,
                                   std::function<bool()> stopped)
    : m_fetcher(maxBytes, maxMilliseconds, std::move(stopped))
{
    m_fetcher.SetOwnPage(LocalServer::IsOwnServer(QUrl(base)));
}

bool ImportDownloader::Get(const ImportRequest& request, QByteArray& body, QString& contentType)
{
    ndb::OutsideAnswer answer = m_fetcher.FetchBytes(QUrl(request.Url()));
    // On any refusal the body and the type are left as they were.
    if (answer.refusal != ndb::OutsideAnswer::Refusal::None)
        return false;
    body = std::move(answer.bytes);
    contentType = answer.contentType;
    return true;
}

ndb::OutsideAnswer ImportDownloader::GetPicture(const ImportRequest& request)
{
    return m_fetcher.FetchPicture(QUrl(request.Url()));
}

bool ImportDownloader::GetText(const ImportRequest& request, QString& text)
{
    QByteArray body;
    QString contentType;
    if (!Get(request, body, contentType))
        return false;
    // The body is read as UTF-8 whatever charset the content type names.
    text = QString::fromUtf8(body);
    return true;
}
