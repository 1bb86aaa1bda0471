#pragma once

#include <QString>

// Why a delivery or an upload failed, as the engine saw it: a kind and the values the words need
// (the server's reply, a host, a domain, a system error number, how long a server kept silent).
// The engines make reasons; the windows word them through the string tables, so that a language
// module translates them. The send log and the send journal keep a reason in its stored form.
struct Reason
{
    enum class Kind
    {
        None,
        // Words kept as they stand: a reason saved before reasons had kinds, or a returned mail's.
        Text,
        // The server's own reply line, in text, with its number in reply.
        ServerReply,
        // A refusal without a reply line, its number in reply.
        ServerRefused,
        AddressNotSendable,
        SenderNotSendable,
        LoginRefused,
        // errorNumber when the system gave one.
        ConnectionFailed,
        ConnectionRefused,
        Unreachable,
        // Silent for waitedMs at stage.
        Silent,
        Closed,
        // After the whole message the server wrote a line without a reply code (text): no
        // answer about the message, which may have arrived.
        NotAReply,
        AnswerTooLong,
        // The look-up of a server's name (host).
        NameNotFound,
        NameLookUpFailed,
        // A name server about host, a server's name or a recipient's domain.
        NameServerSilent,
        NameServerRefused,
        // The look-up of a domain's mail server.
        DomainNotFound,
        NoMailServer,
        // The domain's exchanger host has only IPv6 addresses.
        IPv6Only,
        FtpNameNotFound,
        FtpRefused,
        FtpUnreachable,
        FtpTimedOut,
        FtpClosed,
        // The FTP server's reply line, in text.
        FtpReply,
        // The transfer library's own words in text; empty when the transfer could not be set up.
        FtpFailed,
        // The send was stopped at stage, talking to host when it had got that far; the message
        // did not go over in full.
        Stopped,
        // The send journal (its path in text) could not be written, errorNumber said why; the send
        // stopped, and a message whose hand-over could not be journalled did not go over in full.
        JournalNotWritten,
        // The exchanger host left the ends of earlier messages of this send unanswered, so it
        // was sent no more; the message did not go to it.
        SetAside,
    };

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

    Kind kind{Kind::None};
    int reply{0};
    QString text{};
    QString host{};
    QString domain{};
    int errorNumber{0};
    qint64 waitedMs{0};
    Stage stage{Stage::Command};

    bool IsEmpty() const { return kind == Kind::None; }
    bool operator==(const Reason&) const = default;

    // The form the send log and the journal keep: one line of text, empty for no reason, the
    // words themselves for Text.
    QString ToStored() const;
    // Any stored text: one not in the stored form (older files, returned mail) is Text.
    static Reason FromStored(const QString& stored);
};
