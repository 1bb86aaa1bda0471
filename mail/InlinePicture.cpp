/*
 * Fetches a picture by its web address and follows redirects by hand, turning each way the fetch
 * can fail into a refusal. One session, bounded in body size and total time, sends a GET for each
 * hop. Each hop is checked against the program's own server, and every redirect target must be
 * http or https. Only a 200 answer whose bytes ReadPictureFormat recognises yields a picture with
 * its format.
 */
#include "mail/InlinePicture.h"

#include "mail/VexaMail.h"
#include "platform/net/HttpFile.h"
#include "platform/net/InternetSession.h"
#include "platform/net/LocalServer.h"

#include <QUrl>

#include <memory>

namespace
{
// After ten redirects, a further redirect answer is not followed. Its status is not 200, so the
// fetch ends as ErrorStatus.
constexpr int MaxRedirects = 10;

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

InlinePicture Refused(InlinePicture::Refusal refusal, int status = 0, const QString& target = QString())
{
    InlinePicture picture;
    picture.refusal = refusal;
    picture.status = status;
    picture.target = target;
    return picture;
}

QByteArray ReadBody(CHttpFile& request)
{
    QByteArray body;
    char block[4096];
    while (const qint64 count = request.Read(block, sizeof(block)))
        body.append(block, count);
    return body;
}
} // namespace

InlinePicture FetchInlinePicture(const QString& address)
{
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !IsWebScheme(url))
        return Refused(InlinePicture::Refusal::OtherScheme, 0, address);
    CInternetSession session(QStringLiteral("Kelvora"));
    session.SetMaxBodySize(CVexaMail::MaxDownloadBytes);
    session.SetTotalTimeout(CVexaMail::DownloadTimeBudgetMs);
    session.SetSendsOwnServerKey(false);
    for (int redirects = 0;; ++redirects)
    {
        // Checked again on every hop, so that a redirect cannot lead to the program's own server.
        if (LocalServer::IsOwnServer(url))
            return Refused(InlinePicture::Refusal::OwnServer, 0, url.toString());
        const std::unique_ptr<CHttpFile> request = CHttpFile::Open(session, "GET", url.toEncoded(), false);
        if (!request || !request->SendRequest(QByteArray()))
            return Refused(InlinePicture::Refusal::NoAnswer);
        const int status = request->GetStatusCode();
        const QByteArray location = request->QueryInfo("Location");
        if (IsRedirect(status) && !location.isEmpty() && redirects < MaxRedirects)
        {
            url = url.resolved(QUrl::fromEncoded(location.trimmed(), QUrl::TolerantMode));
            if (!IsWebScheme(url))
                return Refused(InlinePicture::Refusal::OtherScheme, status, url.toString());
            continue;
        }
        if (status != 200)
            return Refused(InlinePicture::Refusal::ErrorStatus, status);
        InlinePicture picture;
        picture.bytes = ReadBody(*request);
        const std::optional<ndb::PictureFormat> format = ndb::ReadPictureFormat(picture.bytes);
        if (!format)
            return Refused(InlinePicture::Refusal::NotAPicture, status);
        picture.format = *format;
        return picture;
    }
}
