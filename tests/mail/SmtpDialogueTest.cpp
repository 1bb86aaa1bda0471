/*
 * Drives CVexaMail through SMTP sessions with ScriptedMailServer and checks the results of Send
 * and TestServer. Deliver runs one Send and turns a thrown CMailError into an Outcome of error
 * code and server reply. MailTo builds a client for a scripted server on loopback. Each case
 * starts a fresh server from SmtpReplies or a script, sends once, stops the server, and then
 * inspects the lines it received. The tests cover a refusal at each step, silent, slow and
 * vanishing servers, address checks before connecting, AUTH advertisement and fallback, the EHLO
 * domain, NTLM, and the step codes of TestServer.
 */
#include "MailTestSupport.h"
#include "ScriptedSmtp.h"
#include "mail/FailureReason.h"
#include "mail/MailError.h"
#include "mail/VexaMail.h"
#include "support/FreeLoopbackPort.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace
{
struct Outcome
{
    // The CMailError code, or 0 when the message went through.
    int code{0};
    // The server reply code carried by the error, or 0 when the client gave up without one.
    int reply{0};
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << "code " << outcome.code << " reply " << outcome.reply;
}

// One message sent as the send engine sends it; code 0 when it went through.
Outcome Deliver(CVexaMail& mail, const QString& from = QStringLiteral("me@sender.example"),
                const QString& to = QStringLiteral("you@recipient.example"))
{
    try
    {
        mail.Send(from, QStringLiteral("Me"), to, QStringLiteral("test"), 0);
    }
    catch (const CMailError& error)
    {
        // Only CMailError is caught; any other exception leaves the test.
        return {error.GetCode(), error.GetReply()};
    }
    return {};
}

// Greets and accepts EHLO, MAIL, RCPT and DATA; false when the client went before DATA.
bool AcceptUpToData(ScriptedConnection& connection)
{
    // The four replies answer EHLO, MAIL, RCPT and DATA in that order; no user is set, so no AUTH
    // line comes between them.
    connection.Send("220 ok\r\n");
    for (const char* reply : {"250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n"})
    {
        if (!connection.ReadLine())
            return false;
        connection.Send(reply);
    }
    return true;
}

// An empty user means no AUTH is sent, as checked against withUser in the refusal test.
CVexaMail MailTo(const ScriptedMailServer& server, const QString& user = {}, const QString& password = {})
{
    return CVexaMail(QStringLiteral("client.example"), QStringLiteral("127.0.0.1"), server.Port(), user,
                     password);
}
} // namespace

TEST(SmtpDialogue, EveryStepsRefusalBecomesItsErrorWithTheReply)
{
    const struct
    {
        const char* step;
        // Selects which scripted reply the case replaces, through the assignment
        // replies.*entry.field below.
        QByteArray SmtpReplies::*field;
        QByteArray reply;
        // Gives the client a user name; AUTH must be sent exactly when this is set.
        bool withUser;
        // Codes by step, as listed: 300 greeting, 301 EHLO, 306 AUTH, 302 MAIL, 303 RCPT, 304
        // DATA, 305 end of data. A multi-line reply counts by its last line, so "220-hello" then
        // "554" gives 554.
        Outcome expected;
        // The last line the server got before QUIT, which ends every dialogue, a refused one too.
        QByteArray lastCommand;
    } cases[] = {
        {"greeting 4xx", &SmtpReplies::greeting, "421 busy\r\n", false, {300, 421}, ""},
        {"greeting multi-line ending 5xx",
         &SmtpReplies::greeting,
         "220-hello\r\n554 go away\r\n",
         false,
         {300, 554},
         ""},
        {"greeting multi-line", &SmtpReplies::greeting, "220-hello\r\n220 welcome\r\n", false, {}, "."},
        {"EHLO 5xx", &SmtpReplies::ehlo, "500 what\r\n", false, {301, 500}, "EHLO client.example"},
        {"EHLO multi-line ending 4xx",
         &SmtpReplies::ehlo,
         "250-scripted\r\n421 closing\r\n",
         false,
         {301, 421},
         "EHLO client.example"},
        {"AUTH refused", &SmtpReplies::authPlain, "535 bad credentials\r\n", true, {306, 535}, ""},
        {"AUTH refused multi-line",
         &SmtpReplies::authPlain,
         "454-not now\r\n454 later\r\n",
         true,
         {306, 535},
         ""},
        {"AUTH advertised but no user", &SmtpReplies::authPlain, "535 bad credentials\r\n", false, {}, "."},
        {"MAIL 4xx",
         &SmtpReplies::mail,
         "452 no room\r\n",
         false,
         {302, 452},
         "MAIL FROM:<me@sender.example>"},
        {"MAIL multi-line ending 5xx",
         &SmtpReplies::mail,
         "250-fine\r\n550 not you\r\n",
         false,
         {302, 550},
         "MAIL FROM:<me@sender.example>"},
        {"RCPT 4xx",
         &SmtpReplies::rcpt,
         "450 greylisted\r\n",
         false,
         {303, 450},
         "RCPT TO:<you@recipient.example>"},
        {"RCPT multi-line 5xx",
         &SmtpReplies::rcpt,
         "550-no such\r\n550 user\r\n",
         false,
         {303, 550},
         "RCPT TO:<you@recipient.example>"},
        {"DATA 5xx", &SmtpReplies::data, "554 no thanks\r\n", false, {304, 554}, "DATA"},
        {"DATA multi-line", &SmtpReplies::data, "354-go\r\n354 ahead\r\n", false, {}, "."},
        {"end of data 4xx", &SmtpReplies::endOfData, "452 mailbox full\r\n", false, {305, 452}, "."},
        {"end of data multi-line 5xx",
         &SmtpReplies::endOfData,
         "250-hmm\r\n552 too big\r\n",
         false,
         {305, 552},
         "."},
        {"end of data multi-line", &SmtpReplies::endOfData, "250-queued\r\n250 as 42\r\n", false, {}, "."},
    };
    for (const auto& entry : cases)
    {
        SmtpReplies replies;
        replies.authLogin = "535 refused as well\r\n";
        replies.*entry.field = entry.reply;
        ScriptedMailServer server(SmtpScript(replies));
        CVexaMail mail =
            MailTo(server, entry.withUser ? QStringLiteral("user") : QString(), QStringLiteral("pw"));
        EXPECT_EQ(Deliver(mail), entry.expected) << entry.step;
        server.Stop();
        const QList<QByteArray> received = server.Received();
        ASSERT_FALSE(received.isEmpty()) << entry.step;
        EXPECT_EQ(received.last(), "QUIT") << entry.step;
        // An empty lastCommand skips the check; "." is the line that ends the message data.
        if (!QByteArray(entry.lastCommand).isEmpty())
        {
            ASSERT_GE(received.size(), 2) << entry.step;
            EXPECT_EQ(received.at(received.size() - 2), entry.lastCommand) << entry.step;
        }
        // Any line starting with AUTH counts, whichever mechanism was tried.
        const bool sentAuth = std::any_of(received.begin(), received.end(),
                                          [](const QByteArray& line) { return line.startsWith("AUTH"); });
        EXPECT_EQ(sentAuth, entry.withUser) << entry.step;
    }
}

TEST(SmtpDialogue, SilentTricklingAndVanishingServersAreSocketFailures)
{
    // Judging by the waitedMs values expected below, 1000 ms is the wait for a reply and 2000 ms
    // is the wait for the end-of-data reply.
    const ShortMailWaits waits(1000, 2000);
    const struct
    {
        const char* what;
        ScriptedMailServer::Script script;
    } cases[] = {
        {"silent", [](ScriptedConnection& connection) { connection.WaitForClose(); }},
        {"trickling greeting",
         [](ScriptedConnection& connection) { connection.Trickle("220 s l o w l y\r\n", 250); }},
        {"trickling end-of-data reply",
         [](ScriptedConnection& connection)
         {
             // The end-of-data reply only begins once the whole message has been read.
             if (AcceptUpToData(connection) && connection.ReadData())
                 connection.Trickle("250 queued, eventually\r\n", 250);
         }},
        {"gone in the middle of the message",
         [](ScriptedConnection& connection)
         {
             // The script ends after reading one line of the message, while the client is still
             // sending.
             if (AcceptUpToData(connection))
                 connection.ReadLine();
         }},
    };
    for (const auto& entry : cases)
    {
        ScriptedMailServer server(entry.script);
        CVexaMail mail = MailTo(server);
        EXPECT_EQ(Deliver(mail), (Outcome{CMailError::SocketFailure, 0})) << entry.what;
    }
}

// The reason of a connection that broke or fell silent tells where in the session it happened; only a session
// whose server greeted reached it and was a try.
TEST(SmtpDialogue, BrokenAndSilentSessionsSayWhereTheyStopped)
{
    const ShortMailWaits waits(1000, 2000);
    const struct
    {
        const char* what;
        ScriptedMailServer::Script script;
        Reason reason;
        bool reached;
    } cases[] = {
        {"nothing listening", nullptr, {.kind = Reason::Kind::ConnectionRefused}, false},
        {"silent greeting",
         [](ScriptedConnection& connection) { connection.WaitForClose(); },
         {.kind = Reason::Kind::Silent, .waitedMs = 1000, .stage = Reason::Stage::Greeting},
         false},
        {"closed before the greeting",
         [](ScriptedConnection& connection) { connection.Close(); },
         {.kind = Reason::Kind::Closed, .stage = Reason::Stage::Greeting},
         false},
        {"silent after EHLO",
         [](ScriptedConnection& connection)
         {
             connection.Send("220 ready\r\n");
             connection.ReadLine();
             connection.WaitForClose();
         },
         {.kind = Reason::Kind::Silent, .waitedMs = 1000},
         true},
        {"gone in the middle of the message",
         [](ScriptedConnection& connection)
         {
             if (AcceptUpToData(connection))
                 connection.ReadLine();
         },
         {.kind = Reason::Kind::Closed, .stage = Reason::Stage::Message},
         true},
        {"end of the message never answered",
         [](ScriptedConnection& connection)
         {
             if (AcceptUpToData(connection) && connection.ReadData())
                 connection.WaitForClose();
         },
         {.kind = Reason::Kind::Silent, .waitedMs = 2000, .stage = Reason::Stage::EndOfMessage},
         true},
    };
    for (const auto& entry : cases)
    {
        std::unique_ptr<ScriptedMailServer> server;
        // With no script there is no server, and the port from FreeLoopbackPort gives a refused
        // connection.
        if (entry.script)
            server = std::make_unique<ScriptedMailServer>(entry.script);
        CVexaMail mail(QString(), QStringLiteral("127.0.0.1"), server ? server->Port() : FreeLoopbackPort(),
                       QString(), QString());
        try
        {
            mail.Send(QStringLiteral("me@sender.example"), QStringLiteral("Me"),
                      QStringLiteral("you@recipient.example"), QStringLiteral("test"), 0);
            ADD_FAILURE() << entry.what << ": sent";
        }
        catch (const CMailError& error)
        {
            EXPECT_EQ(error.GetCode(), CMailError::SocketFailure) << entry.what;
            // Compared turns both reasons into text, so a mismatch in any field shows in the
            // failure message.
            Reason reason = FailureReason::OfMailError(error);
            // A connection that closes after the last piece went out reads as one that closed
            // while the message was being sent: which of the two it meets is up to the system.
            if (reason.kind == Reason::Kind::Closed && reason.stage == Reason::Stage::EndOfMessage)
                reason.stage = Reason::Stage::Message;
            EXPECT_EQ(Compared(reason).toStdString(), Compared(entry.reason).toStdString()) << entry.what;
            // Only sessions whose server greeted count as reached; refused, silent and closed
            // greetings do not.
            EXPECT_EQ(error.ReachedServer(), entry.reached) << entry.what;
        }
    }
}

TEST(SmtpDialogue, AddressesThatCouldBreakACommandAreRefusedBeforeConnecting)
{
    ScriptedMailServer server(SmtpScript({}));
    CVexaMail mail = MailTo(server);
    // Covered cases: a blank, CR/LF with an injected command, angle brackets, a non-ASCII domain,
    // NUL, tab and an empty address.
    const QStringList unsafe = {
        QStringLiteral("a b@example.com"),    QStringLiteral("a@example.com>\r\nRCPT TO:<x@example.com"),
        QStringLiteral("a\n@example.com"),    QStringLiteral("<a@example.com>"),
        QStringLiteral("a@exampl\u00e9.com"), QStringLiteral("a") + QChar(0) + QStringLiteral("@example.com"),
        QStringLiteral("a\t@example.com"),    QString()};
    for (const QString& address : unsafe)
    {
        // The same client is reused for each address; each call is refused with reply 0, since no
        // server answered.
        EXPECT_EQ(Deliver(mail, address), (Outcome{CMailError::SenderRefused, 0})) << address.toStdString();
        EXPECT_EQ(Deliver(mail, QStringLiteral("me@sender.example"), address),
                  (Outcome{CMailError::RecipientRefused, 0}))
            << address.toStdString();
    }
    // A non-ASCII local part is refused as well, not only a non-ASCII domain.
    EXPECT_EQ(Deliver(mail, QStringLiteral("me@sender.example"), QStringLiteral("a\u4e2d@example.com")),
              (Outcome{CMailError::RecipientRefused, 0}));
    // No connection was ever opened, so every refusal above happened before connecting.
    EXPECT_EQ(server.Connections(), 0);
}

TEST(SmtpDialogue, RefusedPlainFallsBackToLogin)
{
    SmtpReplies replies;
    replies.ehlo = "250-scripted\r\n250 AUTH LOGIN PLAIN\r\n";
    replies.authPlain = "535 not this way\r\n";
    ScriptedMailServer server(SmtpScript(replies));
    CVexaMail mail = MailTo(server, QStringLiteral("user"), QStringLiteral("pw"));
    // PLAIN is refused, then LOGIN succeeds, and the message goes through with code 0.
    EXPECT_EQ(Deliver(mail), Outcome{});
    server.Stop();
    const QList<QByteArray> received = server.Received();
    // "\0user\0pw", then "user" and "pw" one by one.
    EXPECT_EQ(received.mid(1, 5),
              (QList<QByteArray>{"AUTH PLAIN", "AHVzZXIAcHc=", "AUTH LOGIN", "dXNlcg==", "cHc="}));
}

TEST(SmtpDialogue, OnlyAnAuthLineWithABlankAdvertises)
{
    SmtpReplies replies;
    // "AUTH=PLAIN LOGIN" has no blank after AUTH, so it advertises nothing, and a client with a
    // user stops with 306 and no reply.
    replies.ehlo = "250-scripted\r\n250-AUTH=PLAIN LOGIN\r\n250 SIZE 1000\r\n";
    ScriptedMailServer server(SmtpScript(replies));
    CVexaMail mail = MailTo(server, QStringLiteral("user"), QStringLiteral("pw"));
    EXPECT_EQ(Deliver(mail), (Outcome{306, 0}));
    server.Stop();
    EXPECT_EQ(server.Received().mid(1), QList<QByteArray>{"QUIT"}) << "nothing but QUIT after EHLO";
}

TEST(SmtpDialogue, EhloDomainFallsBackToTheSendersDomain)
{
    const struct
    {
        // An empty domain makes the client use the sender's domain, taken after the first "@":
        // "me@first@second" gives "first@second".
        const char* ehloDomain;
        const char* from;
        QByteArray ehlo;
    } cases[] = {
        {"client.example", "me@sender.example", "EHLO client.example"},
        {"", "me@sender.example", "EHLO sender.example"},
        {"", "me@first@second", "EHLO first@second"},
    };
    for (const auto& entry : cases)
    {
        ScriptedMailServer server(SmtpScript({}));
        CVexaMail mail = MailTo(server);
        mail.m_ehloDomain = QString::fromLatin1(entry.ehloDomain);
        // The outcome does not matter here; only the first line the server got is checked.
        Deliver(mail, QString::fromLatin1(entry.from));
        server.Stop();
        ASSERT_FALSE(server.Received().isEmpty());
        EXPECT_EQ(server.Received().first(), entry.ehlo);
    }
}

TEST(SmtpDialogue, NtlmAuthenticatesEndToEnd)
{
    // Each user name is split at the backslash into domain and account when something is before it
    // and at least two characters follow it; otherwise the whole name is the account with an empty
    // domain.
    const struct
    {
        const char* userName;
        const char* domain;
        const char* account;
    } cases[] = {
        {"CORP\\alice", "CORP", "alice"},
        {"D\\ab", "D", "ab"},
        // Too little after the backslash, or nothing before it: the whole name is the account.
        {"D\\a", "", "D\\a"},
        {"\\alice", "", "\\alice"},
        {"alice", "", "alice"},
    };
    for (const auto& entry : cases)
    {
        SmtpReplies replies;
        // NTLM is offered with PLAIN, and PLAIN is refused, so the first delivery can only succeed
        // through NTLM.
        replies.ehlo = "250-scripted\r\n250 AUTH NTLM PLAIN\r\n";
        replies.authPlain = "535 only NTLM here\r\n";
        replies.ntlm = NtlmResponder{QString::fromLatin1(entry.domain), QString::fromLatin1(entry.account),
                                     QStringLiteral("s\u00e9cret")};
        ScriptedMailServer server(SmtpScript(replies));
        CVexaMail mail = MailTo(server, QString::fromLatin1(entry.userName), QStringLiteral("s\u00e9cret"));
        EXPECT_EQ(Deliver(mail), Outcome{}) << entry.userName;
        // The wrong password fails NTLM, then PLAIN, and the error carries PLAIN's 535.
        mail.m_password = QStringLiteral("secret");
        EXPECT_EQ(Deliver(mail), (Outcome{306, 535}))
            << entry.userName << ": a wrong password fails NTLM and PLAIN";
    }
}

// Return codes: 0 all accepted, 1 greeting or EHLO refused, 2 login refused, 3 sender or recipient
// refused; with recipientStep false no RCPT is sent, so a refusing RCPT reply still gives 0.
TEST(SmtpDialogue, TestServerReportsTheStepThatFailed)
{
    const struct
    {
        const char* what;
        QByteArray SmtpReplies::*field;
        QByteArray reply;
        bool withUser;
        bool recipientStep;
        int expected;
    } cases[] = {
        {"all accepted", &SmtpReplies::mail, "250 ok\r\n", true, true, 0},
        {"greeting refused", &SmtpReplies::greeting, "554 no\r\n", false, true, 1},
        {"EHLO refused", &SmtpReplies::ehlo, "502 no EHLO\r\n", false, true, 1},
        {"login refused", &SmtpReplies::authPlain, "535 no\r\n", true, true, 2},
        {"sender refused", &SmtpReplies::mail, "550 no\r\n", false, true, 3},
        {"recipient refused", &SmtpReplies::rcpt, "554 no relay\r\n", false, true, 3},
        {"recipient not asked", &SmtpReplies::rcpt, "554 no relay\r\n", false, false, 0},
    };
    for (const auto& entry : cases)
    {
        SmtpReplies replies;
        replies.authLogin = "535 no\r\n";
        replies.*entry.field = entry.reply;
        ScriptedMailServer server(SmtpScript(replies));
        // The client holds other credentials; TestServer must log in with the ones passed to it,
        // checked against memberLogin below.
        CVexaMail mail = MailTo(server, QStringLiteral("member user"), QStringLiteral("member password"));
        // With no EHLO domain and no sender to take one from, the EHLO line carries an empty
        // domain; when the greeting is refused the first line is QUIT.
        mail.m_ehloDomain = QString();
        EXPECT_EQ(mail.TestServer(entry.withUser ? QStringLiteral("u") : QString(), QStringLiteral("p"),
                                  entry.recipientStep),
                  entry.expected)
            << entry.what;
        server.Stop();
        const QList<QByteArray> received = server.Received();
        ASSERT_FALSE(received.isEmpty()) << entry.what;
        EXPECT_TRUE(received.first() == "EHLO " || received.first() == "QUIT") << entry.what;
        // Whatever the server answered, the check ends its session with QUIT.
        EXPECT_EQ(received.last(), "QUIT") << entry.what;
        EXPECT_EQ(received.count("QUIT"), 1) << entry.what;
        // The length is given because the bytes hold NULs, where a plain C-string constructor
        // would stop.
        const QByteArray memberLogin = QByteArray("\0member user\0member password", 29).toBase64();
        for (const QByteArray& line : received)
        {
            EXPECT_FALSE(line.startsWith("DATA")) << entry.what;
            EXPECT_NE(line, memberLogin) << entry.what << ": the given login, not the members";
            EXPECT_FALSE(line.startsWith("RCPT") && !entry.recipientStep) << entry.what;
        }
    }
}

TEST(SmtpDialogue, TestServerWithoutAServerIsAConnectionFailure)
{
    CVexaMail mail(QString(), QStringLiteral("127.0.0.1"), FreeLoopbackPort(), QString(), QString());
    // A refused connection counts as step 1, the same as a refused greeting.
    EXPECT_EQ(mail.TestServer(QString(), QString(), true), 1);
}
