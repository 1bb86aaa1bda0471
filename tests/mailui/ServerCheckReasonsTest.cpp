// What the Delivery page's relay and POP3 checks say when they cannot connect: the server and
// port tried, why, and where the port is changed.
#include "EmailSettingsSupport.h"

#include "mail/MailTestSupport.h"
#include "mailui/EmailSettingsSheet.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "support/AnsweringApp.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/SilentPeer.h"

#include <QElapsedTimer>

#include <netdb.h>

using namespace ndb;
using namespace EmailSettingsTest;
using DialogTest::ModalScript;
using ServicesUi::Click;

namespace
{
// A name under the reserved .invalid domain, so a working resolver finds no address for it.
const QString UnknownHost = QStringLiteral("kelvora-check.invalid");

// The reserved .invalid domain has no such name wherever the resolver can ask a name server; a
// computer without one cannot say so, and the check's words then say that instead.
QString UnknownHostWords()
{
    // The lookup is IPv4 only, with every other hint zeroed.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(UnknownHost.toLatin1().constData(), nullptr, &hints, &found);
    // The result list is freed only when the lookup returned one.
    if (found)
        freeaddrinfo(found);
    // EAI_AGAIN is the resolver's temporary failure, given when no name server answered.
    if (result == EAI_AGAIN)
        return QStringLiteral("the name server did not answer about %1").arg(UnknownHost);
    // Any result other than "no such name" or "no data" gets the general wording, including a
    // lookup that unexpectedly succeeds (result 0).
    if (result != EAI_NONAME && result != EAI_NODATA)
        return QStringLiteral("the server name \"%1\" could not be looked up").arg(UnknownHost);
    return QStringLiteral("the server name \"%1\" was not found (DNS says so)").arg(UnknownHost);
}

class ServerCheckReasons : public EmailSettingsFixture
{
protected:
    // Clicks the check on the Delivery page and gives the message it shows.
    QString Check(int button)
    {
        // Cleared first so that the first message kept after the click is the one this check
        // showed.
        m_app.messages.clear();
        EmailSettingsSheet sheet(m_context, m_newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet),
                    [&](QWidget*)
                    {
                        Click(sheet.Delivery(), button);
                        // Blocks inside the modal sheet until the check has shown its message; a
                        // silent server keeps it waiting for the whole configured wait.
                        WaitFor([&] { return !m_app.messages.isEmpty(); });
                        Click(sheet.Sheet(), IDCANCEL);
                    });
        script.Start();
        // Check builds a new sheet each call, so it reads the sender fields as they were set just
        // before.
        sheet.Run(EmailSettingsSheet::DeliveryPage);
        EXPECT_TRUE(script.Finished());
        // value(0) gives an empty string when no message arrived, so the EXPECT_EQ that follows
        // fails on the text.
        return m_app.messages.value(0);
    }

    AnsweringApp m_app;
};
} // namespace

TEST_F(ServerCheckReasons, ACheckThatCannotConnectSaysWhyAndWhereThePortIsSet)
{
    // A silent server is given up on after two seconds.
    const ShortMailWaits waits(2000, 2000);
    // A peer that says nothing; its port is the third server's, where the check must give up
    // waiting for a greeting.
    const SilentPeer silent;
    // A loopback port with nothing listening, so the connection is refused.
    const int nothing = FreeLoopbackPort();
    CNdbSender& sender = m_newsletter.Sender();
    // These are written into the newsletter's sender before any sheet opens, since every Check
    // reads them from there.
    sender.SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, 1));
    sender.SetField(SenderBounceEnabled, CNdbFieldValue(NdbValueBool, true));
    // Each server pairs a host and port with the reason the message must give for it.
    const struct
    {
        const char* name;
        QString host;
        int port;
        QString why;
    } servers[] = {
        {"nothing listening", QStringLiteral("127.0.0.1"), nothing,
         QStringLiteral("the server refused the connection")},
        {"no such host", UnknownHost, 2525, UnknownHostWords()},
        {"silent", QStringLiteral("127.0.0.1"), silent.Port(),
         QStringLiteral("the server did not greet in 2 seconds")},
    };
    // Each check pairs its button with the sender fields it reads and the label of the port field
    // the message points to.
    const struct
    {
        const char* name;
        int button;
        int hostField;
        int portField;
        const char* portLabel;
    } checks[] = {{"relay", IDC_CHECK_RELAY, SenderRelayServer, SenderRelayPort, "SMTP Port"},
                  {"POP3", IDC_CHECK_POP3, SenderPop3Server, SenderPop3Port, "POP3 Port"}};
    // Every message heard is gathered here and written out as a text artifact after the loops.
    QString heard;
    for (const auto& check : checks)
    {
        for (const auto& server : servers)
        {
            SCOPED_TRACE(std::string(check.name) + ", " + server.name);
            // The server under test goes into the fields of the check being run, and the other
            // check's fields are left as they are.
            sender.SetField(check.hostField, CNdbFieldValue(server.host));
            sender.SetField(check.portField, CNdbFieldValue(NdbValueInt, server.port));
            const QString said = Check(check.button);
            heard += QStringLiteral("%1, %2:\n%3\n\n")
                         .arg(QLatin1String(check.name), QLatin1String(server.name), said);
            EXPECT_EQ(said,
                      QStringLiteral("Can't connect to server.\n\n%1, port %2: %3.\n\nTo use another port, "
                                     "change \"%4\" under More Settings on this page.")
                          .arg(server.host)
                          .arg(server.port)
                          .arg(server.why, QLatin1String(check.portLabel)));
        }
    }
    // Written after both loops, so it holds all six messages, three servers for each of the two
    // checks.
    DialogTest::WriteTextArtifact(QStringLiteral("server-check-reasons.txt"), heard);
}

TEST_F(ServerCheckReasons, ACheckWithoutAServerNameAsksForOne)
{
    CNdbSender& sender = m_newsletter.Sender();
    sender.SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, 1));
    sender.SetField(SenderBounceEnabled, CNdbFieldValue(NdbValueBool, true));
    // A name of only a space must be treated like an empty one, and both checks then ask for a
    // name instead of trying to connect.
    sender.SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral(" ")));
    sender.SetField(SenderPop3Server, CNdbFieldValue(QString()));
    for (const int button : {IDC_CHECK_RELAY, IDC_CHECK_POP3})
        EXPECT_EQ(Check(button), QStringLiteral("Can't connect to server.\n\nEnter the server's name first."))
            << button;
}
