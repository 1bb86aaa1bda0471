/*
 * Opens HTTP and FTP connections for a session, passing the session itself to each connection
 * class's Open along with the server and login details.
 */
#include "platform/net/InternetSession.h"

#include "platform/net/FtpConnection.h"
#include "platform/net/HttpConnection.h"

CInternetSession::CInternetSession(const QString& userAgent) : m_userAgent(userAgent) {}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const QString& server, int port,
                                                                     bool secure) const
{
    return CHttpConnection::Open(*this, server, port, secure);
}

std::unique_ptr<CFtpConnection> CInternetSession::GetFtpConnection(const QString& server, const QString& user,
                                                                   const QString& password, int port,
                                                                   bool passive, FtpFailure* failure) const
{
    // Open takes the port before the user and password, in another order than this getter does.
    return CFtpConnection::Open(*this, server, port, user, password, passive, failure);
}
