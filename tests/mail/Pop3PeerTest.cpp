/*
 * Runs CVexaPop3 against a real Dovecot server on loopback that holds a three-message maildir. The
 * first test logs in twice, once with USER/PASS and once with the automatic method. Each visit
 * lists the unique ids and retrieves every message, and the test then checks that the mailbox
 * still holds the same files, so neither visit removed anything. The second test covers logins the
 * server refuses and a port where nothing listens.
 */
#include "base/AnsiCodePage.h"
#include "mail/VexaPop3.h"
#include "peers/DovecotServer.h"
#include "support/FreeLoopbackPort.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace
{
// Message two has lines that start with dots and a line holding only ".", to exercise dot-stuffing
// on the wire. Message three ends with blank lines.
const QList<QByteArray> MaildirMessages = {
    "From: a@example.com\nSubject: first\n\nHello\n",
    "From: b@example.com\nSubject: dots\n\n.starts with a dot\n..two dots\n.\nend\n",
    "From: c@example.com\nSubject: caf\xe9\n\n\nblank lines above and below\n\n",
};

// Builds the expected retrieved text: each LF becomes CR LF as on the wire, and the bytes are
// turned into text through the code page.
QString AsRetrieved(const QByteArray& file)
{
    return AnsiCodePage::ToText(QByteArray(file).replace("\n", "\r\n"));
}
} // namespace

TEST(Pop3Peer, ListsAndRetrievesTheMaildirAndLeavesItAsItWas)
{
    const DovecotServer server(QStringLiteral("bounces"), QStringLiteral("pa55word"), MaildirMessages);
    ASSERT_TRUE(server.IsRunning()) << server.Log().toStdString();
    // Holds the ids from the first visit, so the second visit can be compared against them.
    QMap<int, QString> firstIds;
    for (const int method : {CVexaPop3::UserPass, CVexaPop3::Automatic})
    {
        CVexaPop3 client;
        // Automatic tries AUTH NTLM first, which this server does not offer.
        ASSERT_EQ(client.Login(QStringLiteral("127.0.0.1"), QString(), QStringLiteral("bounces"),
                               QStringLiteral("pa55word"), method, server.Port()),
                  CVexaPop3::Success)
            << method << server.Log().toStdString();
        QMap<int, QString> ids;
        ASSERT_EQ(client.ListUniqueIds(ids), CVexaPop3::Success);
        EXPECT_EQ(ids.keys(), (QList<int>{1, 2, 3}));
        // Three distinct values mean no two messages share an id.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
        if (firstIds.isEmpty())
            firstIds = ids;
        EXPECT_EQ(ids, firstIds) << "a second visit sees the same messages";
        for (int number = 1; number <= 3; ++number)
        {
            // The prefix must survive, which shows that Retrieve appends to the string.
            QString text = QStringLiteral("kept|");
            ASSERT_EQ(client.Retrieve(number, text), CVexaPop3::Success) << number;
            EXPECT_EQ(text, QStringLiteral("kept|") + AsRetrieved(MaildirMessages[number - 1])) << number;
        }
        QString text;
        // Only three messages exist, so message 4 is refused with NotOk and nothing is appended.
        EXPECT_EQ(client.Retrieve(4, text), CVexaPop3::NotOk);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(client.Close(), CVexaPop3::Success);
    }
    EXPECT_EQ(server.MailboxMessages(), MaildirMessages);
}

TEST(Pop3Peer, RefusedLogins)
{
    const DovecotServer server(QStringLiteral("bounces"), QStringLiteral("pa55word"), MaildirMessages);
    ASSERT_TRUE(server.IsRunning()) << server.Log().toStdString();
    // "pa55wort" differs from the real password by one letter. Method 7 is none of the named
    // methods and still ends as LoginRefused.
    const struct
    {
        const char* what;
        const char* password;
        int method;
        int expected;
    } cases[] = {
        {"wrong password", "pa55wort", CVexaPop3::UserPass, CVexaPop3::LoginRefused},
        {"NTLM only, not offered", "pa55word", CVexaPop3::Ntlm, CVexaPop3::LoginRefused},
        {"unknown method", "pa55word", 7, CVexaPop3::LoginRefused},
    };
    for (const auto& entry : cases)
    {
        CVexaPop3 client;
        EXPECT_EQ(client.Login(QStringLiteral("127.0.0.1"), QString(), QStringLiteral("bounces"),
                               QString::fromLatin1(entry.password), entry.method, server.Port()),
                  entry.expected)
            << entry.what;
    }
    CVexaPop3 client;
    // FreeLoopbackPort gives a port with no listener, so the connect fails and Login reports
    // SocketFailure before any credentials are sent.
    EXPECT_EQ(client.Login(QStringLiteral("127.0.0.1"), QString(), QStringLiteral("bounces"),
                           QStringLiteral("x"), CVexaPop3::UserPass, FreeLoopbackPort()),
              CVexaPop3::SocketFailure);
}
