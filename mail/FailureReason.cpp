/*
 * Maps failures of sockets, of the DNS look-up of a domain's mail server, of the mail session and
 * of FTP transfers to one Reason each. Each function picks a Reason::Kind from the failure's code
 * or kind and fills in only what that kind needs: a host, a domain, a wait, an error number or
 * reply text. OfSocket hands unresolved names to Unresolved before it reads the error number.
 */
#include "mail/FailureReason.h"

#include "base/BlockingSocketException.h"
#include "mail/MailError.h"
#include "platform/net/FtpFailure.h"

#include <cerrno>
#include <netdb.h>

namespace
{
using Kind = Reason::Kind;

// EAI_NONAME and EAI_NODATA mean the name has no address, and EAI_AGAIN that the name server gave
// no answer for now. Any other code is a failed look-up.
Reason Unresolved(const CBlockingSocketException& error)
{
    const QString host = error.GetUnresolvedHost();
    switch (error.GetErrorCode())
    {
    case EAI_NONAME:
    case EAI_NODATA:
        return {.kind = Kind::NameNotFound, .host = host};
    case EAI_AGAIN:
        return {.kind = Kind::NameServerSilent, .host = host};
    default:
        return {.kind = Kind::NameLookUpFailed, .host = host};
    }
}
} // namespace

namespace FailureReason
{
Reason OfSocket(const CBlockingSocketException& error, Reason::Stage stage)
{
    if (error.IsUnresolved())
        return Unresolved(error);
    const int code = error.GetErrorCode();
    // A time-out with a recorded wait means the server fell silent at the given stage. ETIMEDOUT
    // with a wait of 0 ms falls through to Unreachable below.
    if (code == ETIMEDOUT && error.GetWaited().count() > 0)
        return {.kind = Kind::Silent, .waitedMs = error.GetWaited().count(), .stage = stage};
    switch (code)
    {
    case ECONNRESET:
    case EPIPE:
        return {.kind = Kind::Closed, .stage = stage};
    case ECONNREFUSED:
        return {.kind = Kind::ConnectionRefused};
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
        return {.kind = Kind::Unreachable, .errorNumber = code};
    case EMSGSIZE:
        return {.kind = Kind::AnswerTooLong};
    default:
        return {.kind = Kind::ConnectionFailed, .errorNumber = code};
    }
}

Reason OfMailServerLookUp(const QString& domain, DnsQuery::Status status)
{
    switch (status)
    {
    case DnsQuery::Status::NameError:
        return {.kind = Kind::DomainNotFound, .domain = domain};
    case DnsQuery::Status::Refused:
        return {.kind = Kind::NameServerRefused, .domain = domain};
    case DnsQuery::Status::Failure:
        return {.kind = Kind::NameServerSilent, .host = domain};
    default:
        return {.kind = Kind::NoMailServer, .domain = domain};
    }
}

Reason OfMailError(const CMailError& error)
{
    // A reason set where the error was raised, such as a failed look-up or a set-aside exchanger,
    // outranks the code.
    if (!error.GetReason().IsEmpty())
        return error.GetReason();
    switch (error.GetCode())
    {
    case CMailError::RecipientRefused:
        // Reply 0 means no server answered, as for an address without a domain. With a reply, the
        // case falls through to ServerRefused with that code.
        if (error.GetReply() == 0)
            return {.kind = Kind::AddressNotSendable};
        break;
    case CMailError::SenderRefused:
        if (error.GetReply() == 0)
            return {.kind = Kind::SenderNotSendable};
        break;
    case CMailError::AuthenticationFailed:
        return {.kind = Kind::LoginRefused};
    case CMailError::SocketFailure:
        return {.kind = Kind::ConnectionFailed};
    default:
        break;
    }
    // Every other case, including refusals that carry a server reply, reports the reply code.
    return {.kind = Kind::ServerRefused, .reply = error.GetReply()};
}

Reason OfFtp(const FtpFailure& failure)
{
    switch (failure.kind)
    {
    case FtpFailure::Kind::None:
        return {};
    case FtpFailure::Kind::NameNotFound:
        return {.kind = Kind::FtpNameNotFound};
    case FtpFailure::Kind::Refused:
        return {.kind = Kind::FtpRefused};
    case FtpFailure::Kind::Unreachable:
        return {.kind = Kind::FtpUnreachable, .errorNumber = failure.systemError};
    case FtpFailure::Kind::TimedOut:
        return {.kind = Kind::FtpTimedOut, .waitedMs = failure.waitedMs};
    case FtpFailure::Kind::Closed:
        return {.kind = Kind::FtpClosed};
    case FtpFailure::Kind::Reply:
        return {.kind = Kind::FtpReply, .text = failure.reply};
    case FtpFailure::Kind::Other:
        break;
    }
    // Other ends here, as does any value that is not listed, and it keeps whatever reply text the
    // failure holds.
    return {.kind = Kind::FtpFailed, .text = failure.reply};
}
} // namespace FailureReason
