#include "platform/net/HttpFile.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/InternetSession.h"
#include "platform/net/LocalServer.h"

#include <QUrl>

#include <algorithm>

namespace
{
// Limits on the response head: a server flooding header lines fails the request.
constexpr qint64 MaxHeaderBytes = 256 * 1024;
constexpr qsizetype MaxHeaderCount = 500;
constexpr long MaxRedirects = 10;

// The hosts no request goes to through a proxy: those the user's no_proxy names, and this
// machine's own addresses, which a proxy elsewhere cannot reach as this machine (the program's
// local server among them). Setting the option replaces what libcurl would read from no_proxy.
QByteArray NoProxyHosts()
{
    QByteArray hosts = qgetenv("no_proxy");
    if (hosts.isEmpty())
        hosts = qgetenv("NO_PROXY");
    if (hosts.trimmed() == "*")
        return hosts.trimmed();
    if (!hosts.isEmpty())
        hosts += ',';
    return hosts + "localhost,127.0.0.1,::1";
}

int StopWhenAsked(void* stopped, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return (*static_cast<const std::function<bool()>*>(stopped))() ? 1 : 0;
}
} // namespace

std::unique_ptr<CHttpFile> CHttpFile::Open(const CInternetSession& session, const QByteArray& verb,
                                           const QByteArray& url, bool followRedirects)
{
    CURL* curl = NewCurlHandle();
    if (!curl)
        return nullptr;
    std::unique_ptr<CHttpFile> file(new CHttpFile);
    file->m_curl = curl;
    if (session.GetMaxBodySize() > 0)
        file->m_maxBodySize = std::min(session.GetMaxBodySize(), MaxBodySize);

    const QByteArray agent = session.GetUserAgent().toUtf8();
    bool ok = Curl().easySetopt(curl, CURLOPT_URL, url.constData()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_USERAGENT, agent.constData()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_NOPROXY, NoProxyHosts().constData()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // libcurl trusts the store it was built with; SSL_CERT_FILE and SSL_CERT_DIR name another,
    // as they do for other programs over OpenSSL (a company proxy's own authority, say).
    if (const QByteArray file = qgetenv("SSL_CERT_FILE"); !file.isEmpty())
        ok = ok && Curl().easySetopt(curl, CURLOPT_CAINFO, file.constData()) == CURLE_OK;
    if (const QByteArray folder = qgetenv("SSL_CERT_DIR"); !folder.isEmpty())
        ok = ok && Curl().easySetopt(curl, CURLOPT_CAPATH, folder.constData()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_MAXREDIRS, MaxRedirects) == CURLE_OK;
    ok = ok &&
         Curl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(session.GetConnectTimeout())) == CURLE_OK;
    // A transfer that moves no byte for the whole time-out is given up, like a receive time-out.
    ok = ok && Curl().easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_LOW_SPEED_TIME,
                                 WholeSecondsAtLeastOne(session.GetTransferTimeout())) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_TIMEOUT_MS, long(session.GetTotalTimeout())) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_HEADERFUNCTION, &CHttpFile::OnHeader) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_HEADERDATA, file.get()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_WRITEFUNCTION, &CHttpFile::OnBody) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_WRITEDATA, file.get()) == CURLE_OK;
    // The program's own server answers only requests that carry the run's key. Which socket a
    // request reaches is known only once it is connected: there the key's peer, and a request
    // that may not reach the program's server, are checked before a byte of the request leaves.
    file->m_reachesOwnServer = session.ReachesOwnServer();
    if (session.SendsOwnServerKey() && session.ReachesOwnServer() &&
        LocalServer::IsOwnServer(QUrl::fromEncoded(url)))
    {
        file->AddRequestHeaderIfNew(LocalServer::KeyHeader(), LocalServer::Key());
        file->m_carriesKey = true;
    }
    ok = ok && Curl().easySetopt(curl, CURLOPT_PREREQFUNCTION, &CHttpFile::OnConnected) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_PREREQDATA, file.get()) == CURLE_OK;
    if (verb == "GET")
        ok = ok && Curl().easySetopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    else if (verb != "POST")
        ok = ok && Curl().easySetopt(curl, CURLOPT_CUSTOMREQUEST, verb.constData()) == CURLE_OK;
    return ok ? std::move(file) : nullptr;
}

CHttpFile::~CHttpFile()
{
    Close();
}

void CHttpFile::AddRequestHeaderIfNew(const QByteArray& name, const QByteArray& value)
{
    for (const auto& header : std::as_const(m_requestHeaders))
    {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    m_requestHeaders.append({name, value});
}

void CHttpFile::SetMaxBodySize(qint64 bytes)
{
    m_maxBodySize = std::clamp<qint64>(bytes, 0, m_maxBodySize);
}

bool CHttpFile::SendRequest(const QByteArray& body)
{
    if (!m_curl)
        return false;
    CURL* curl = AsCurlHandle(m_curl);
    Curl().easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBodySize));
    m_responseHeaders.clear();
    m_responseHeaderBytes = 0;
    m_statusCode = 0;
    m_failure = Failure::None;
    m_body.clear();
    m_readPosition = 0;

    curl_slist* list = static_cast<curl_slist*>(m_headerList);
    Curl().slistFreeAll(list);
    list = nullptr;
    for (const auto& header : std::as_const(m_requestHeaders))
    {
        const QByteArray line = header.first + ": " + header.second;
        list = Curl().slistAppend(list, line.constData());
    }
    // Bodies go out at once rather than after an interim "100 Continue".
    list = Curl().slistAppend(list, "Expect:");
    m_headerList = list;
    Curl().easySetopt(curl, CURLOPT_HTTPHEADER, list);
    if (!body.isEmpty())
    {
        Curl().easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        Curl().easySetopt(curl, CURLOPT_COPYPOSTFIELDS, body.constData());
    }

    if (m_stopped)
    {
        // libcurl asks at least once a second, so a stop is heard while no byte arrives.
        Curl().easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenAsked);
        Curl().easySetopt(curl, CURLOPT_XFERINFODATA, &m_stopped);
        Curl().easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode result = Curl().easyPerform(curl);
    const bool performed = result == CURLE_OK;
    if (!performed)
    {
        m_body.clear();
        if (m_failure == Failure::None)
            m_failure = result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_ISSUER_ERROR
                            ? Failure::Certificate
                            : Failure::NoAnswer;
    }
    // A transfer stopped once its head had come still tells the status of that head.
    long status = 0;
    Curl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999)
        return false;
    m_statusCode = static_cast<int>(status);
    return performed;
}

QByteArray CHttpFile::QueryInfo(const QByteArray& name, bool* found) const
{
    for (const auto& header : m_responseHeaders)
    {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
        {
            if (found)
                *found = true;
            return header.second;
        }
    }
    if (found)
        *found = false;
    return {};
}

qint64 CHttpFile::Read(char* buffer, qint64 size)
{
    const qint64 count = std::min(size, m_body.size() - m_readPosition);
    if (count <= 0)
        return 0;
    std::copy_n(m_body.constData() + m_readPosition, count, buffer);
    m_readPosition += count;
    return count;
}

void CHttpFile::Close()
{
    // The header list exists only beside a handle.
    if (!m_curl)
        return;
    Curl().easyCleanup(AsCurlHandle(m_curl));
    m_curl = nullptr;
    Curl().slistFreeAll(static_cast<curl_slist*>(m_headerList));
    m_headerList = nullptr;
}

size_t CHttpFile::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* file = static_cast<CHttpFile*>(self);
    const size_t length = size * count;
    file->m_responseHeaderBytes += static_cast<qint64>(length);
    if (file->m_responseHeaderBytes > MaxHeaderBytes)
        return 0;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(length)).trimmed();
    // Each status line starts a new response (interim replies, redirects): only the final
    // response's headers count.
    if (line.startsWith("HTTP/"))
    {
        file->m_responseHeaders.clear();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    if (file->m_responseHeaders.size() >= MaxHeaderCount)
        return 0;
    file->m_responseHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return length;
}

int CHttpFile::OnConnected(void* self, char* peerAddress, char*, int peerPort, int)
{
    auto* file = static_cast<CHttpFile*>(self);
    const QString peer = QString::fromLatin1(peerAddress);
    if ((file->m_carriesKey && !LocalServer::IsKeySocket(peer, peerPort)) ||
        (!file->m_reachesOwnServer && LocalServer::IsOwnServerSocket(peer, peerPort)))
    {
        file->m_failure = Failure::OwnServer;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

size_t CHttpFile::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* file = static_cast<CHttpFile*>(self);
    const size_t length = size * count;
    if (file->m_body.size() + static_cast<qint64>(length) > file->m_maxBodySize)
        return 0;
    file->m_body.append(data, static_cast<qsizetype>(length));
    if (file->m_bodyProgress)
        file->m_bodyProgress(file->m_body.size());
    return length;
}
