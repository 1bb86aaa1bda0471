/*
 * Runs CVexaMail against a real SMTP server peer, once with PLAIN and once with LOGIN as the only
 * offered mechanism. TestServer must return 0 for the right login and 2 for a wrong password or
 * user, and it must send no message. Send must then deliver one message carrying the subject
 * header. Send with a wrong password must throw CMailError with AuthenticationFailed.
 */
#include "mail/MailError.h"
#include "mail/VexaMail.h"
#include "peers/AiosmtpdServer.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(SmtpAuthPeer, PlainAndLoginAgainstARealServer)
{
    const QString user = QStringLiteral("newsletter@example.com");
    const QString password = QStringLiteral("p\u00e4ss w0rd");
    for (const QStringList& mechanisms :
         {QStringList{QStringLiteral("PLAIN")}, QStringList{QStringLiteral("LOGIN")}})
    {
        const AiosmtpdServer server(user, password, mechanisms);
        ASSERT_TRUE(server.IsRunning());
        CVexaMail mail(QStringLiteral("client.example"), QStringLiteral("127.0.0.1"), server.Port(),
                       QString(), QString());
        const std::string mechanism = mechanisms.first().toStdString();
        EXPECT_EQ(mail.TestServer(user, password, true), 0) << mechanism;
        // The wrong password differs only in the case of its last letter, so the comparison must
        // be exact.
        EXPECT_EQ(mail.TestServer(user, QStringLiteral("p\u00e4ss w0rD"), true), 2) << mechanism;
        EXPECT_EQ(mail.TestServer(QStringLiteral("someone@example.com"), password, true), 2) << mechanism;
        EXPECT_TRUE(server.Messages().isEmpty()) << mechanism << ": a test sends no message";

        // The constructor got empty credentials; Send uses these fields, set here after the
        // TestServer calls.
        mail.m_userName = user;
        mail.m_password = password;
        mail.SetPlainTextBody(QStringLiteral("Hello"));
        mail.Send(QStringLiteral("newsletter@example.com"), QString(), QStringLiteral("reader@example.org"),
                  QStringLiteral("Issue 1"), 0);
        ASSERT_EQ(server.Messages().size(), 1) << mechanism;
        EXPECT_TRUE(server.Messages().first().contains("Subject: Issue 1\r\n")) << mechanism;
        // The same object is reused, so this refusal comes from the changed password alone.
        mail.m_password = QStringLiteral("wrong");
        try
        {
            mail.Send(QStringLiteral("newsletter@example.com"), QString(),
                      QStringLiteral("reader@example.org"), QStringLiteral("Issue 1"), 0);
            ADD_FAILURE() << mechanism << ": sent with a wrong password";
        }
        catch (const CMailError& error)
        {
            EXPECT_EQ(error.GetCode(), CMailError::AuthenticationFailed) << mechanism;
        }
    }
}
