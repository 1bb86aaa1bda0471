/*
 * Turns a Reason into the sentence a user reads, looking each wording up by id in the
 * application's string table and filling in the host, domain, reply text, wait or error words it
 * needs. ReasonText switches on the reason's kind and hands stage-dependent kinds to small
 * helpers. Error numbers go through one of two tables, one worded for connections and one for
 * files; a number missing from its table comes out as a generic sentence carrying the raw number.
 */
#include "controls/ReasonText.h"

#include "platform/core/AppStrings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// String table ids for the fixed sentences; ids used only inside the error tables below are
// written there as bare numbers.
enum ReasonStringId : quint32
{
    ServerReplyText = 12400,
    ServerRefusedText = 12401,
    AddressNotSendableText = 12402,
    SenderNotSendableText = 12403,
    LoginRefusedText = 12404,
    ConnectionFailedText = 12405,
    ConnectionFailedBecauseText = 12406,
    ConnectionRefusedText = 12407,
    UnreachableText = 12408,
    SilentAtGreetingText = 12409,
    SilentAtMessageText = 12410,
    SilentAtEndOfMessageText = 12411,
    SilentText = 12412,
    ClosedBeforeGreetingText = 12413,
    ClosedInMessageText = 12414,
    ClosedText = 12415,
    AnswerTooLongText = 12416,
    NameNotFoundText = 12417,
    NameLookUpFailedText = 12418,
    NameServerSilentText = 12419,
    NameServerRefusedText = 12420,
    DomainNotFoundText = 12421,
    NoMailServerText = 12422,
    IPv6OnlyText = 12423,
    FtpNameNotFoundText = 12424,
    FtpRefusedText = 12425,
    FtpUnreachableText = 12426,
    FtpTimedOutText = 12427,
    FtpClosedText = 12428,
    FtpReplyText = 12429,
    FtpNotSetUpText = 12430,
    FtpFailedText = 12431,
    OneSecondText = 12432,
    SecondsText = 12433,
    SystemErrorText = 12440,
    StoppedBeforeConnectionText = 12454,
    StoppedBeforeGreetingText = 12455,
    StoppedBeforeHandOverText = 12456,
    JournalNotWrittenText = 12457,
    ClosedBeforeAnswerText = 12466,
    NotAReplyText = 12467,
    SetAsideText = 12468,
    FileProtectedText = 12469,
    LoginRefusedWithReplyText = 12470,
};

QString Text(quint32 id)
{
    return LoadAppString(id);
}

QString WaitText(qint64 waitedMs)
{
    // Rounds to the nearest whole second, halves up, and never goes below one: 0 ms and 1499 ms
    // both give the one-second text, 1500 ms gives 2 and 61400 ms gives 61 in the plural text.
    const qint64 seconds = std::max<qint64>(1, (waitedMs + 500) / 1000);
    return seconds == 1 ? Text(OneSecondText) : Text(SecondsText).arg(seconds);
}

// Our own words, not the system's: those would mix the user's locale into the sentence and
// escape the language module.
constexpr std::pair<int, quint32> SystemErrorTexts[] = {
    {ETIMEDOUT, 12441}, {EHOSTUNREACH, 12442}, {ENETUNREACH, 12443},   {EHOSTDOWN, 12444},
    {ENETDOWN, 12445},  {ECONNRESET, 12446},   {EPIPE, 12447},         {ECONNABORTED, 12448},
    {EACCES, 12449},    {EPERM, 12449},        {EADDRNOTAVAIL, 12450}, {EMFILE, 12451},
    {ENFILE, 12451},    {ENOBUFS, 12452},      {ENOMEM, 12452},        {ECONNREFUSED, 12453},
};

// Why a file could not be written, in words about files rather than connections.
constexpr std::pair<int, quint32> FileErrorTexts[] = {
    {ENOSPC, 12458}, {EDQUOT, 12459}, {EROFS, 12460},  {EACCES, 12461}, {EPERM, FileProtectedText},
    {ELOOP, 12462},  {EIO, 12463},    {ENOENT, 12464}, {EFBIG, 12465},
};

// True only when the folder holding the path grants both write and search rights, which creating
// or replacing an entry in it needs; any failure of the check, such as a missing folder, counts as
// no.
bool MayWriteFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // By the rights the writer had: its effective ones, as a thread that set aside root's power
    // to write anywhere has them.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The folder check runs only for EACCES with a path; an empty path, or a folder that cannot be
// written, falls through to the table's own EACCES entry.
QString FileErrorWords(int code, const QString& path)
{
    // Refused in a folder that may be written: the file itself refuses.
    if (code == EACCES && !path.isEmpty() && MayWriteFolderOf(path))
        return Text(FileProtectedText);
    // Linear search on the pair's first member; a code missing from the table, say EXDEV, yields
    // the generic sentence with the number itself filled in.
    const auto found = std::ranges::find(FileErrorTexts, code, &std::pair<int, quint32>::first);
    return found == std::end(FileErrorTexts) ? Text(SystemErrorText).arg(code) : Text(found->second);
}

QString SystemErrorWords(int code)
{
    // Same lookup over the connection table, where some codes share one sentence, such as EACCES
    // and EPERM, or ENOBUFS and ENOMEM.
    const auto found = std::ranges::find(SystemErrorTexts, code, &std::pair<int, quint32>::first);
    return found == std::end(SystemErrorTexts) ? Text(SystemErrorText).arg(code) : Text(found->second);
}

// Stages other than greeting, message and end of message take the stage-free sentence; every
// variant carries the rounded wait as its argument.
QString SilenceWords(const Reason& reason)
{
    const QString waited = WaitText(reason.waitedMs);
    switch (reason.stage)
    {
    case Reason::Stage::Greeting:
        return Text(SilentAtGreetingText).arg(waited);
    case Reason::Stage::Message:
        return Text(SilentAtMessageText).arg(waited);
    case Reason::Stage::EndOfMessage:
        return Text(SilentAtEndOfMessageText).arg(waited);
    default:
        return Text(SilentText).arg(waited);
    }
}

// Stages outside the three named ones, connecting among them, give the stage-free sentence; a
// close at the end of the message is worded as one before the server's answer.
QString ClosedWords(Reason::Stage stage)
{
    switch (stage)
    {
    case Reason::Stage::Greeting:
        return Text(ClosedBeforeGreetingText);
    case Reason::Stage::Message:
        return Text(ClosedInMessageText);
    case Reason::Stage::EndOfMessage:
        return Text(ClosedBeforeAnswerText);
    default:
        return Text(ClosedText);
    }
}

// Any stop before the end of data leaves the message undelivered: a server drops a message
// without it.
QString StoppedWords(const Reason& reason)
{
    // Only the greeting sentence names the host; every stage after it shares the hand-over
    // sentence.
    switch (reason.stage)
    {
    case Reason::Stage::Connecting:
        return Text(StoppedBeforeConnectionText);
    case Reason::Stage::Greeting:
        return Text(StoppedBeforeGreetingText).arg(reason.host);
    default:
        return Text(StoppedBeforeHandOverText);
    }
}

// Error number 0 means no known cause and gives the bare sentence; any other number has its
// connection words nested as the argument.
QString ConnectionFailed(int errorNumber)
{
    return errorNumber == 0 ? Text(ConnectionFailedText)
                            : Text(ConnectionFailedBecauseText).arg(SystemErrorWords(errorNumber));
}
} // namespace

// Each kind reads only the Reason fields its sentence needs: host, domain, text, reply,
// errorNumber or waitedMs.
QString ReasonText(const Reason& reason)
{
    using Kind = Reason::Kind;
    switch (reason.kind)
    {
    case Kind::None:
        return {};
    case Kind::Text:
        return reason.text;
    case Kind::ServerReply:
        return Text(ServerReplyText).arg(reason.text);
    case Kind::ServerRefused:
        return Text(ServerRefusedText).arg(reason.reply);
    case Kind::AddressNotSendable:
        return Text(AddressNotSendableText);
    case Kind::SenderNotSendable:
        return Text(SenderNotSendableText);
    case Kind::LoginRefused:
        // A refusal with no server text gets the plain sentence; one with text quotes it.
        return reason.text.isEmpty() ? Text(LoginRefusedText)
                                     : Text(LoginRefusedWithReplyText).arg(reason.text);
    case Kind::ConnectionFailed:
        return ConnectionFailed(reason.errorNumber);
    case Kind::ConnectionRefused:
        return Text(ConnectionRefusedText);
    case Kind::Unreachable:
        return Text(UnreachableText).arg(SystemErrorWords(reason.errorNumber));
    case Kind::Silent:
        return SilenceWords(reason);
    case Kind::Closed:
        return ClosedWords(reason.stage);
    case Kind::NotAReply:
        return Text(NotAReplyText).arg(reason.text);
    case Kind::AnswerTooLong:
        return Text(AnswerTooLongText);
    case Kind::NameNotFound:
        return Text(NameNotFoundText).arg(reason.host);
    case Kind::NameLookUpFailed:
        return Text(NameLookUpFailedText).arg(reason.host);
    case Kind::NameServerSilent:
        return Text(NameServerSilentText).arg(reason.host);
    case Kind::NameServerRefused:
        return Text(NameServerRefusedText).arg(reason.domain);
    case Kind::DomainNotFound:
        return Text(DomainNotFoundText).arg(reason.domain);
    case Kind::NoMailServer:
        return Text(NoMailServerText).arg(reason.domain);
    case Kind::IPv6Only:
        return Text(IPv6OnlyText).arg(reason.host);
    case Kind::FtpNameNotFound:
        return Text(FtpNameNotFoundText);
    case Kind::FtpRefused:
        return Text(FtpRefusedText);
    case Kind::FtpUnreachable:
        return Text(FtpUnreachableText).arg(SystemErrorWords(reason.errorNumber));
    case Kind::FtpTimedOut:
        return Text(FtpTimedOutText).arg(WaitText(reason.waitedMs));
    case Kind::FtpClosed:
        return Text(FtpClosedText);
    case Kind::FtpReply:
        return Text(FtpReplyText).arg(reason.text);
    case Kind::FtpFailed:
        // Empty text takes the not-set-up sentence; otherwise the text is quoted as the failure.
        return reason.text.isEmpty() ? Text(FtpNotSetUpText) : Text(FtpFailedText).arg(reason.text);
    case Kind::Stopped:
        return StoppedWords(reason);
    case Kind::JournalNotWritten:
        // reason.text is both the path shown and the path whose folder is checked; the
        // two-argument arg fills both markers in one pass, so a percent sign inside the path is
        // not read as a marker.
        return Text(JournalNotWrittenText).arg(reason.text, FileErrorWords(reason.errorNumber, reason.text));
    case Kind::SetAside:
        return Text(SetAsideText).arg(reason.host);
    }
    // Reached only for a kind value outside the listed enumerators, which gives empty text, as
    // Kind::None does.
    return {};
}

QString StoredReasonText(const QString& stored)
{
    // Parses with Reason::FromStored and renders the result through the same switch.
    return ReasonText(Reason::FromStored(stored));
}

QString FileErrorText(int errorNumber, const QString& path)
{
    // With the default empty path the folder check is skipped.
    return FileErrorWords(errorNumber, path);
}
