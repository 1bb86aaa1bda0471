#pragma once

#include "base/Reason.h"
#include "platform/net/DnsQuery.h"

#include <QString>

class CBlockingSocketException;
class CMailError;
struct FtpFailure;

// The reason of a failure of the network, a mail server, the DNS or an FTP server: the server's
// own reply where it gave one, otherwise what happened, never a step of the program. Every reason
// the send status window, the send log, the recipient list and the report show is made here; the
// windows word it.
namespace FailureReason
{
Reason OfSocket(const CBlockingSocketException& error, Reason::Stage stage = Reason::Stage::Command);
// A look-up of the domain's mail server that ended without one.
Reason OfMailServerLookUp(const QString& domain, DnsQuery::Status status);
Reason OfMailError(const CMailError& error);
Reason OfFtp(const FtpFailure& failure);
} // namespace FailureReason
