/*
 * Wraps one HTTP exchange. SendRequest builds a fresh session, connection and request each time.
 * It sends POST when a body is given and GET otherwise, and keeps the status code and
 * Content-Type. ReadResponse then drains the body in fixed-size blocks, and GetResponseText
 * decodes it as UTF-8 or the ANSI code page. Close, which the destructor also calls, drops all
 * three objects. One connect and transfer time-out, held in an atomic, is shared by every
 * instance.
 */
#include "base/INetFile.h"

#include "base/AnsiCodePage.h"
#include "base/TextEncoding.h"
#include "platform/net/HttpConnection.h"
#include "platform/net/HttpFile.h"
#include "platform/net/InternetSession.h"

#include <algorithm>
#include <atomic>

namespace
{
// Shared by all instances and read only inside SendRequest, so a change applies to later requests,
// not to one already running.
std::atomic<int> s_timeout{CINetFile::DefaultTimeout};
constexpr qint64 ReadBlockSize = 8192;
} // namespace

CINetFile::CINetFile()
    : m_userAgent(QStringLiteral(
          "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705; .NET CLR 1.1.4322)"))
{
}

CINetFile::~CINetFile()
{
    Close();
}

void CINetFile::SetTimeout(int milliseconds)
{
    // Zero and negative values become 1 millisecond.
    s_timeout = std::max(1, milliseconds);
}

int CINetFile::GetTimeout()
{
    return s_timeout;
}

bool CINetFile::SendRequest(const QString& server, const QString& objectPath, const QString& body, int port,
                            bool secure)
{
    // Any previous exchange is closed first, so its request and unread body are dropped.
    if (m_session)
        Close();
    // -1 means no status was received. It stays -1 when the connection or the request cannot be
    // made.
    m_statusCode = -1;
    m_contentType.clear();
    m_body.clear();

    m_session = std::make_unique<CInternetSession>(m_userAgent);
    m_session->SetConnectTimeout(s_timeout);
    m_session->SetTransferTimeout(s_timeout);
    m_session->SetTotalTimeout(m_totalTimeout);
    m_session->SetSendsOwnServerKey(m_sendsOwnServerKey);
    m_connection = m_session->GetHttpConnection(server, port, secure);
    if (!m_connection)
    {
        Close();
        return false;
    }
    const bool post = !body.isEmpty();
    m_request = m_connection->OpenRequest(post ? "POST" : "GET", objectPath, !post);
    if (!m_request)
    {
        Close();
        return false;
    }
    // A negative m_maxBodySize leaves the request's own limit untouched.
    if (m_maxBodySize >= 0)
        m_request->SetMaxBodySize(m_maxBodySize);
    m_request->SetBodyProgress(m_bodyProgress);
    if (m_stopped)
        m_request->SetStopCheck(m_stopped);
    if (post)
        m_request->AddRequestHeaderIfNew("Content-type", "application/x-www-form-urlencoded");
    if (!m_request->SendRequest(body.toUtf8()))
    {
        // A failed send may still have brought a status, and that status is kept for the caller. A
        // status of 0 is not copied, so m_statusCode stays -1.
        if (m_request->GetStatusCode() != 0)
            m_statusCode = m_request->GetStatusCode();
        Close();
        return false;
    }
    m_statusCode = m_request->GetStatusCode();
    m_contentType = QString::fromLatin1(m_request->QueryInfo("Content-Type"));
    return true;
}

qsizetype CINetFile::ReadResponse()
{
    if (!m_request)
        return 0;
    m_body.clear();
    char block[ReadBlockSize];
    // The loop ends when Read returns 0. The body grows by up to ReadBlockSize (8192) bytes per
    // call.
    while (const qint64 count = m_request->Read(block, ReadBlockSize))
        m_body.append(block, count);
    return m_body.size();
}

QString CINetFile::GetResponseText() const
{
    // Empty after Close, before any SendRequest, or when nothing has been read.
    if (!m_session || m_body.isEmpty())
        return {};
    // A reply that names no charset is taken as UTF-8 when it reads as such.
    if (IsUtf8Content() || (!m_contentType.contains(QLatin1String("charset"), Qt::CaseInsensitive) &&
                            TextEncoding::IsUtf8Text(m_body)))
        return QString::fromUtf8(m_body);
    // Otherwise the bytes are decoded as the ANSI code page. This also happens when the declared
    // charset is something other than UTF-8.
    return AnsiCodePage::ToText(m_body);
}

// Servers write the charset in either case ("UTF-8" is the common spelling).
bool CINetFile::IsUtf8Content() const
{
    return m_contentType.contains(QLatin1String("utf-8"), Qt::CaseInsensitive);
}

QString CINetFile::GetServerHeader() const
{
    if (!m_request)
        return {};
    return QString::fromLatin1(m_request->QueryInfo("Server"));
}

void CINetFile::Close()
{
    // Freed in reverse order of creation: the request before the connection that opened it, and
    // the connection before its session.
    m_request.reset();
    m_connection.reset();
    m_session.reset();
}
