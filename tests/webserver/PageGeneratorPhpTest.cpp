#include "webserver/NewsletterPage.h"

#include "webserver/PageGeneratorFixture.h"
#include "webserver/PageGeneratorXhtmlSupport.h"
#include "webserver/RawClient.h"

#include "support/PhpServer.h"

namespace
{
// One HTTP/1.0 GET on 127.0.0.1; the whole response, or empty when nobody answered. A server
// that keeps the connection open fails the case instead of holding it up.
QByteArray HttpGet(int port, const QByteArray& target)
{
    const int handle = RawClient::Connect(port);
    if (handle < 0)
        return {};
    RawClient::SendAll(handle, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    const QByteArray response = RawClient::ReadUntilClosed(handle);
    close(handle);
    return response;
}

// PHP's server on a folder, reached with plain requests.
class PhpSite
{
public:
    explicit PhpSite(const QString& root) : m_server(root) {}
    // Whether the server answers for the folder's ready.txt.
    bool IsReady() const { return m_server.Port() != 0 && !HttpGet(m_server.Port(), "/ready.txt").isEmpty(); }
    QByteArray Body(const QByteArray& target) const
    {
        const QByteArray response = HttpGet(m_server.Port(), target);
        return response.mid(response.indexOf("\r\n\r\n") + 4);
    }

private:
    PhpServer m_server;
};

TEST(PageGeneratorPhp, WebViewIsMergedFromTheQueryWithValuesEscaped)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    newsletter.SetSenderText(SenderUnsubscribeTextField, QStringLiteral("Bye ${x} \\ \"quoted\"\nfor now"));
    CPageContext context;
    context.SetServerPort(fixture::Port);
    context.SetCurrentNewsletter(&newsletter);
    QString page;
    MergeFieldSet used;
    const LinkTrackerMap trackers = fixture::FixtureTrackers();
    ASSERT_TRUE(GenerateNewsletterPage(QStringLiteral("Kelvora"), page, WebView, context, newsletter, &used,
                                       &trackers));

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile script(root.filePath(QStringLiteral("index.php")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(page.toUtf8());
    script.close();
    QFile ready(root.filePath(QStringLiteral("ready.txt")));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.write("ok");
    ready.close();

    PhpSite server(root.path());
    ASSERT_TRUE(server.IsReady());
    const QByteArray merged =
        server.Body("/index.php?u=a%40b.example%22%3E%3Cx&fc_110=%3Cscript%3Ealert(1)%3C/"
                    "script%3E&fc_120=Tom+%26+%22Jerry%22&unsub=true");
    EXPECT_TRUE(merged.contains(
        "Dear &lt;script&gt;alert(1)&lt;/script&gt;, welcome to Tom &amp; &quot;Jerry&quot;."))
        << merged.constData();
    EXPECT_FALSE(merged.contains("<script>"));
    EXPECT_TRUE(
        merged.contains("href=\"http://www.example.com/admin/v.php?u=a%40b.example%22%3E%3Cx&amp;t=T42\""));
    EXPECT_TRUE(merged.contains("class=\"normal\">Bye ${x} \\ &quot;quoted&quot;<br />for now</div>"));
    for (const char* complaint : {"Warning", "Fatal", "Deprecated", "Notice", "Parse error"})
        EXPECT_FALSE(merged.contains(complaint)) << complaint;
    EXPECT_EQ(XhtmlValidationErrors(merged), QString());

    // Without a query the fields are empty and the banner stays hidden; an array in the query
    // reads as empty instead of failing.
    const QByteArray plain = server.Body("/index.php?fc_110[]=1");
    EXPECT_TRUE(plain.contains("<p>Dear , welcome to .</p>")) << plain.constData();
    EXPECT_FALSE(plain.contains("Bye"));
    EXPECT_FALSE(plain.contains("Fatal"));
}
} // namespace
