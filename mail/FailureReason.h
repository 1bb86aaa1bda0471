#pragma once

#include "platform/net/DnsQuery.h"

#include <QString>

class CBlockingSocketException;
class CMailError;
struct FtpFailure;

// What a person reads for a failure of the network, a mail server, the DNS or an FTP server: the
// server's own reply where it gave one, otherwise what happened in plain words, never a step of
// the program. Every reason the send status window, the send log, the recipient list and the
// report show is made here. A reason starts in lower case: it always follows a label ("Pending: ",
// an address) or stands in parentheses.
namespace FailureReason
{
// Where in a mail session a connection broke: a closed connection or a silence before the
// greeting means something else than one while the message travels.
enum class Stage
{
    Connecting,
    Greeting,
    Command,
    Message,
    EndOfMessage,
};

QString OfSocket(const CBlockingSocketException& error, Stage stage = Stage::Command);
// A look-up of the domain's mail server that ended without one.
QString OfMailServerLookUp(const QString& domain, DnsQuery::Status status);
QString OfMailError(const CMailError& error);
QString OfFtp(const FtpFailure& failure);
} // namespace FailureReason
