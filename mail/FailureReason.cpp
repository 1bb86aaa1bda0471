#include "mail/FailureReason.h"

#include "base/BlockingSocketException.h"
#include "mail/MailError.h"
#include "platform/net/FtpFailure.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>

namespace
{
QString SecondsText(std::chrono::milliseconds waited)
{
    const auto seconds = std::max<long long>(1, (waited.count() + 500) / 1000);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

QString SystemWords(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString Unresolved(const CBlockingSocketException& error)
{
    const QString host = error.GetUnresolvedHost();
    switch (error.GetErrorCode())
    {
    case EAI_NONAME:
    case EAI_NODATA:
        return QStringLiteral("the server name \"%1\" was not found (DNS says so)").arg(host);
    case EAI_AGAIN:
        return QStringLiteral("the name server did not answer about \"%1\"").arg(host);
    default:
        return QStringLiteral("the server name \"%1\" could not be looked up").arg(host);
    }
}

QString Silence(FailureReason::Stage stage, std::chrono::milliseconds waited)
{
    using Stage = FailureReason::Stage;
    const QString seconds = SecondsText(waited);
    switch (stage)
    {
    case Stage::Greeting:
        return QStringLiteral("the server did not greet in %1").arg(seconds);
    case Stage::Message:
        return QStringLiteral("the server did not take the message in %1").arg(seconds);
    case Stage::EndOfMessage:
        return QStringLiteral("the server did not answer the end of the message in %1").arg(seconds);
    default:
        return QStringLiteral("the server did not answer in %1").arg(seconds);
    }
}

QString Closed(FailureReason::Stage stage)
{
    using Stage = FailureReason::Stage;
    switch (stage)
    {
    case Stage::Greeting:
        return QStringLiteral("the server closed the connection before it greeted");
    case Stage::Message:
    case Stage::EndOfMessage:
        return QStringLiteral("the connection closed while the message was being sent");
    default:
        return QStringLiteral("the server closed the connection");
    }
}
} // namespace

namespace FailureReason
{
QString OfSocket(const CBlockingSocketException& error, Stage stage)
{
    if (error.IsUnresolved())
        return Unresolved(error);
    const int code = error.GetErrorCode();
    if (code == ETIMEDOUT && error.GetWaited().count() > 0)
        return Silence(stage, error.GetWaited());
    switch (code)
    {
    case ECONNRESET:
    case EPIPE:
        return Closed(stage);
    case ECONNREFUSED:
        return QStringLiteral("the server refused the connection");
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
        return QStringLiteral("the server could not be reached (%1)").arg(SystemWords(code));
    case EMSGSIZE:
        return QStringLiteral("the server's answer was too long");
    default:
        return QStringLiteral("the connection failed (%1)").arg(SystemWords(code));
    }
}

QString OfMailServerLookUp(const QString& domain, DnsQuery::Status status)
{
    switch (status)
    {
    case DnsQuery::Status::NameError:
        return QStringLiteral("the domain %1 does not exist (DNS says so)").arg(domain);
    case DnsQuery::Status::Refused:
        return QStringLiteral("the name server refused to look up %1").arg(domain);
    case DnsQuery::Status::Failure:
        return QStringLiteral("the name server did not answer about %1").arg(domain);
    default:
        return QStringLiteral("the domain %1 has no mail server (DNS says so)").arg(domain);
    }
}

QString OfMailError(const CMailError& error)
{
    if (!error.GetDetail().isEmpty())
        return error.GetDetail();
    switch (error.GetCode())
    {
    case CMailError::RecipientRefused:
        if (error.GetReply() == 0)
            return QStringLiteral("the address is not one mail can be sent to");
        break;
    case CMailError::SenderRefused:
        if (error.GetReply() == 0)
            return QStringLiteral("the sender's address is not one mail can be sent from");
        break;
    case CMailError::AuthenticationFailed:
        return QStringLiteral("the server did not accept the user name and password");
    case CMailError::SocketFailure:
        return QStringLiteral("the connection failed");
    default:
        break;
    }
    return QStringLiteral("the server refused (reply %1)").arg(error.GetReply());
}

QString OfFtp(const FtpFailure& failure)
{
    switch (failure.kind)
    {
    case FtpFailure::Kind::None:
        return {};
    case FtpFailure::Kind::NameNotFound:
        return QStringLiteral("the FTP server's name was not found (DNS says so)");
    case FtpFailure::Kind::Refused:
        return QStringLiteral("the FTP server refused the connection");
    case FtpFailure::Kind::Unreachable:
        return QStringLiteral("the FTP server could not be reached (%1)")
            .arg(SystemWords(failure.systemError));
    case FtpFailure::Kind::TimedOut:
        return QStringLiteral("the FTP server did not answer in %1")
            .arg(SecondsText(std::chrono::milliseconds(failure.waitedMs)));
    case FtpFailure::Kind::Closed:
        return QStringLiteral("the FTP server closed the connection");
    case FtpFailure::Kind::Reply:
        return QStringLiteral("the FTP server answered \"%1\"").arg(failure.reply);
    case FtpFailure::Kind::Other:
        break;
    }
    if (failure.reply.isEmpty())
        return QStringLiteral("the FTP transfer could not be set up (the server's name, the user name or the "
                              "password cannot be sent)");
    return QStringLiteral("the FTP transfer failed (%1)").arg(failure.reply);
}
} // namespace FailureReason
