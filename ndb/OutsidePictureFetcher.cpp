/*
 * Fetches a picture over HTTP or HTTPS, with one byte budget and one deadline shared by all
 * fetches of a fetcher. FetchBytes follows redirects itself, checking the scheme and the
 * own-server rule again on each hop. Each hop opens a fresh session sized to the remaining bytes
 * and time. FetchPicture then checks the body's picture format. Every failure comes back as an
 * OutsideAnswer whose refusal gives the reason, with status and target where known.
 */
#include "ndb/OutsidePictureFetcher.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/HttpFile.h"
#include "platform/net/InternetSession.h"
#include "platform/net/LocalServer.h"

#include <algorithm>
#include <memory>

namespace ndb
{
namespace
{
bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A user name before the host ("http://news.example@127.0.0.1/") only hides where it leads.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

OutsideAnswer Refused(OutsideAnswer::Refusal refusal, int status = 0, const QString& target = QString())
{
    OutsideAnswer answer;
    answer.refusal = refusal;
    answer.status = status;
    answer.target = target;
    return answer;
}

QByteArray ReadBody(CHttpFile& request)
{
    QByteArray body;
    char block[8192];
    // Appends 8 KiB blocks until Read returns zero.
    while (const qint64 count = request.Read(block, sizeof(block)))
        body.append(block, count);
    return body;
}

OutsideAnswer::Refusal RefusalOf(CHttpFile::Failure failure)
{
    switch (failure)
    {
    case CHttpFile::Failure::Certificate:
        return OutsideAnswer::Refusal::Untrusted;
    case CHttpFile::Failure::OwnServer:
        return OutsideAnswer::Refusal::OwnServer;
    // Any other failure counts as no answer.
    default:
        return OutsideAnswer::Refusal::NoAnswer;
    }
}
} // namespace

COutsidePictureFetcher::COutsidePictureFetcher(qint64 maxBytes, int maxMilliseconds,
                                               std::function<bool()> stopped)
    : m_bytesLeft(maxBytes), m_stopped(std::move(stopped))
{
    // The first fetch of a run opens the transfer library, which is no server's time.
    CurlLibrary::Get();
    m_deadline = QDeadlineTimer(maxMilliseconds);
}

bool COutsidePictureFetcher::MayReach(const QUrl& address) const
{
    const int port =
        address.port(address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    // A fetcher for the own page may reach the own server; any other fetcher may not.
    return m_ownPage || !LocalServer::IsOwnServerSocket(address.host(), port);
}

OutsideAnswer COutsidePictureFetcher::FetchBytes(const QUrl& address)
{
    // The fragment is dropped first because it is never sent to a server.
    QUrl url = address.adjusted(QUrl::RemoveFragment);
    if (!url.isValid() || !IsWebScheme(url))
        return Refused(OutsideAnswer::Refusal::OtherScheme, 0, address.toString());
    for (int redirects = 0;; ++redirects)
    {
        if (!MayReach(url))
            return Refused(OutsideAnswer::Refusal::OwnServer, 0, url.toString());
        const qint64 timeLeft = m_deadline.remainingTime();
        // A deadline built from a negative time never expires and reports -1, so only a deadline
        // that has run out gives 0.
        if (m_bytesLeft <= 0 || timeLeft == 0 || Stopped())
            return Refused(OutsideAnswer::Refusal::NoAnswer);
        CInternetSession session(QStringLiteral("Kelvora"));
        // Each hop's body limit is the smaller of the remaining budget and the transfer maximum.
        // The timeout is capped at one day so that it fits an int.
        session.SetMaxBodySize(std::min(m_bytesLeft.load(), CHttpFile::MaxBodySize));
        session.SetTotalTimeout(int(std::min<qint64>(timeLeft, 24 * 3600 * 1000)));
        session.SetSendsOwnServerKey(m_ownPage);
        session.SetReachesOwnServer(m_ownPage);
        // The redirects are followed here, so that each target passes the checks above.
        const std::unique_ptr<CHttpFile> request = CHttpFile::Open(session, "GET", url.toEncoded(), false);
        if (!request)
            return Refused(OutsideAnswer::Refusal::NoAnswer);
        request->SetStopCheck([this] { return Stopped(); });
        if (!request->SendRequest(QByteArray()))
            return Refused(RefusalOf(request->GetFailure()), 0, url.toString());
        const int status = request->GetStatusCode();
        const QByteArray location = request->QueryInfo("Location").trimmed();
        if (IsRedirect(status) && !location.isEmpty())
        {
            // After MaxRedirects hops, the redirect itself is the answer, with its status.
            if (redirects >= MaxRedirects)
                return Refused(OutsideAnswer::Refusal::ErrorStatus, status, url.toString());
            url =
                url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode)).adjusted(QUrl::RemoveFragment);
            if (!url.isValid() || !IsWebScheme(url))
                return Refused(OutsideAnswer::Refusal::OtherScheme, status, url.toString());
            continue;
        }
        if (status != 200)
            return Refused(OutsideAnswer::Refusal::ErrorStatus, status, url.toString());
        OutsideAnswer answer;
        answer.status = status;
        answer.target = url.toString();
        answer.bytes = ReadBody(*request);
        answer.contentType = QString::fromLatin1(request->QueryInfo("Content-Type"));
        // The body is charged to the shared budget after it is read. When that overdraws the
        // budget the picture is dropped, and later fetches find no budget left.
        if ((m_bytesLeft -= answer.bytes.size()) < 0)
            return Refused(OutsideAnswer::Refusal::NoAnswer);
        return answer;
    }
}

OutsideAnswer COutsidePictureFetcher::FetchPicture(const QUrl& address)
{
    OutsideAnswer answer = FetchBytes(address);
    if (answer.refusal != OutsideAnswer::Refusal::None)
        return answer;
    // Only bytes that ReadPictureFormat recognizes count as a picture; the server's content type
    // is kept but not checked here.
    const std::optional<PictureFormat> format = ReadPictureFormat(answer.bytes);
    if (!format)
        return Refused(OutsideAnswer::Refusal::NotAPicture, answer.status, answer.target);
    answer.format = *format;
    return answer;
}
} // namespace ndb
