#include "SendSummaryFixture.h"
#include "base/AppSettings.h"
#include "mail/DirectDeliveryTest.h"
#include "mailui/DlgSend.h"
#include "mailui/SendDialogContext.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "peers/AiosmtpdServer.h"
#include "peers/DnsmasqServer.h"
#include "peers/SmtpSinkServer.h"
#include "platform/core/SettingsStore.h"
#include "platform/net/DnsQuery.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/SilentPeer.h"
#include "webserver/PageGeneratorXhtmlSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
using namespace ndb;

class CSummaryContext : public ISendDialogContext
{
public:
    CNdbNewsletter* GetCurrentNewsletter() const override { return newsletter; }
    int GetServerPort() const override { return 0; }
    const QString& GetUnsubscribeText() const override { return unsubscribe; }
    std::unique_lock<std::shared_mutex> WriteDocument() override { return std::unique_lock(documentMutex); }
    std::shared_lock<std::shared_mutex> ReadDocument() const override
    {
        return std::shared_lock(documentMutex);
    }
    bool RateSpam(const QString& page, int& result) override
    {
        ratedPage = page;
        result = rating;
        return true;
    }
    void PutPageInWebStore(const QString&, const QString&) override {}
    QString MakeServerUrl(const QString& path) const override
    {
        return QStringLiteral("http://localhost:1/") + path;
    }

    CNdbNewsletter* newsletter{nullptr};
    int rating{0};
    QString ratedPage;
    QString unsubscribe;
    mutable std::shared_mutex documentMutex;
};

using SendSummaryFixture::MakeFixture;
using SendSummaryFixture::SetSwitch;

class SendSummary : public testing::Test
{
protected:
    void SetUp() override
    {
        m_newsletter = MakeFixture();
        m_context.newsletter = m_newsletter.get();
    }

    // The dialog as the newsletter view opens it: on the enabled recipients.
    QString Page(bool testSend = false)
    {
        CNdbUserList enabled;
        for (const auto& user : m_newsletter->Users().GetUsers())
            if (user->IsEnabled())
                enabled.AddUser(std::make_unique<CNdbUser>(*user));
        CDlgSend dialog(&m_context, enabled, testSend);
        return dialog.BuildSummaryPage();
    }

    // The value cell of the row with the title, as written: class and markup.
    QString Row(const QString& title, bool testSend = false)
    {
        const QStringList lines = Page(testSend).split(QStringLiteral("\r\n"));
        const qsizetype at = lines.indexOf(QStringLiteral("\t\t<td class=\"title\">%1</td>").arg(title));
        return at < 0 ? QStringLiteral("(no row)") : lines.value(at + 1).trimmed();
    }

    std::unique_ptr<CNdbNewsletter> m_newsletter;
    CSummaryContext m_context;
};
} // namespace

// The page of a fixture with every field set is the expected page to the byte, valid XHTML 1.0
// Strict, and every value from the records appears as text, never as markup.
TEST_F(SendSummary, FixturePageIsTheExpectedValidXhtml)
{
    const QString page = Page();
    EXPECT_EQ(page, SendSummaryFixture::ExpectedPage());
    EXPECT_EQ(XhtmlValidationErrors(page.toUtf8()), QString());
    EXPECT_FALSE(page.contains(QLatin1String("<script")));
    EXPECT_EQ(m_context.ratedPage, QStringLiteral("<p>Harbour lights</p>"));
}

// Each row's value and colour under the conditions that change it.
TEST_F(SendSummary, RowsFollowTheRecords)
{
    struct Case
    {
        const char* name;
        std::function<void(CNdbNewsletter&, CSummaryContext&)> change;
        QString title;
        QString cell;
    };
    const std::vector<Case> cases = {
        {"empty subject", [](CNdbNewsletter& n, CSummaryContext&) { n.RemoveField(NewsletterName); },
         "Subject", "<td class=\"textdisabled\">[Not Entered]</td>"},
        {"name without address",
         [](CNdbNewsletter& n, CSummaryContext&) { n.Sender().RemoveField(SenderFromAddress); }, "From",
         "<td class=\"textdisabled\">[Not Entered]</td>"},
        {"address without name",
         [](CNdbNewsletter& n, CSummaryContext&) { n.Sender().RemoveField(SenderFromName); }, "From",
         "<td class=\"text\">&lt;news@sender.test&gt;</td>"},
        {"no organization",
         [](CNdbNewsletter& n, CSummaryContext&) { n.Sender().RemoveField(SenderOrganization); },
         "Organization", "(no row)"},
        {"no reply-to", [](CNdbNewsletter& n, CSummaryContext&) { n.Sender().RemoveField(SenderReplyTo); },
         "Reply-to Email", "(no row)"},
        {"medium risk", [](CNdbNewsletter&, CSummaryContext& c) { c.rating = 1; }, "Spam check",
         "<td class=\"textmedium\">Medium risk</td>"},
        {"high risk", [](CNdbNewsletter&, CSummaryContext& c) { c.rating = 2; }, "Spam check",
         "<td class=\"textdisabled\">High risk</td>"},
        {"blocked recipient",
         [](CNdbNewsletter& n, CSummaryContext&)
         { n.Users().GetUserAt(0)->SetField(UserBlocked, CNdbFieldValue(NdbValueBool, 1)); },
         "Number of emails", "<td class=\"text\">1</td>"},
        {"no recipients", [](CNdbNewsletter& n, CSummaryContext&) { n.Users().DeleteAll(); },
         "Number of emails", "<td class=\"textdisabled\">[None]</td>"},
        {"no attachments", [](CNdbNewsletter& n, CSummaryContext&) { n.Layout().DeleteAllAttachments(); },
         "Number of attachments", "(no row)"},
        {"direct", [](CNdbNewsletter& n, CSummaryContext&) { n.Sender().RemoveField(SenderDelivery); },
         "Send mode", "<td class=\"text\">Direct</td>"},
        {"bounces off", [](CNdbNewsletter& n, CSummaryContext&) { SetSwitch(n, SenderBounceEnabled, false); },
         "Detection of email bounces (returned emails)", "<td class=\"textdisabled\">[Not Enabled]</td>"},
        {"web view on, its site check failed",
         [](CNdbNewsletter& n, CSummaryContext&) { SetSwitch(n, SenderSiteWebView, false); }, "Web view",
         "<td class=\"textdisabled\">[Not Enabled]</td>"},
        {"tracking with statistics",
         [](CNdbNewsletter& n, CSummaryContext&) { SetSwitch(n, SenderSiteStatistics, true); },
         "Dynamic Statistics &amp; Tracking", "<td class=\"textenabled\">Enabled</td>"},
        {"dynamic list with statistics",
         [](CNdbNewsletter& n, CSummaryContext&)
         {
             SetSwitch(n, SenderSiteStatistics, true);
             SetSwitch(n, SenderDynamicList, true);
         },
         "Dynamic Mailing List", "<td class=\"textenabled\">Enabled</td>"},
    };
    for (const Case& test : cases)
    {
        SetUp();
        test.change(*m_newsletter, m_context);
        EXPECT_EQ(Row(test.title), test.cell) << test.name;
    }
}

// A link to one of the newsletter's own files works only through the web view: without it the
// summary warns.
TEST_F(SendSummary, LinksToOwnFilesWithoutTheWebViewAreFlagged)
{
    auto file = std::make_unique<CNdbResource>();
    file->SetField(ResourcePath, CNdbFieldValue(QStringLiteral("files/price list.pdf")));
    m_newsletter->Layout().AddResource(std::move(file));
    m_newsletter->Layout().SetField(
        LayoutHtml, CNdbFieldValue(QStringLiteral("<p><a href=\"files/price%20list.pdf\">prices</a></p>")));
    SetSwitch(*m_newsletter, SenderSiteWebView, false);
    EXPECT_EQ(Row(QStringLiteral("Links to own files")),
              QStringLiteral("<td class=\"textdisabled\">Lead nowhere without the web view</td>"));
    SetSwitch(*m_newsletter, SenderSiteWebView, true);
    EXPECT_EQ(Row(QStringLiteral("Links to own files")), QStringLiteral("(no row)"))
        << "published with the page";
    m_newsletter->Layout().SetField(
        LayoutHtml,
        CNdbFieldValue(QStringLiteral("<p><a href=\"https://o.example/files/price%20list.pdf\">x</a></p>")));
    SetSwitch(*m_newsletter, SenderSiteWebView, false);
    EXPECT_EQ(Row(QStringLiteral("Links to own files")), QStringLiteral("(no row)"))
        << "not one of its files";
}

// A layout of the editor's boxes, a line each: each box becomes a one-cell table in the mail.
QString BoxedLines(int count)
{
    QString html;
    for (int line = 0; line < count; ++line)
        html += QStringLiteral("<div class=\"sys_div\">Line %1</div>").arg(line);
    return html;
}

// A mail that a webmail would cut where its page would be shown whole is named, with both sizes,
// in amber: the person may still send. A page already past the cut, or a mail under it, is not.
TEST_F(SendSummary, MailThatGrowsPastTheWebmailCutIsNamed)
{
    const QRegularExpression warning(QStringLiteral(
        "^<td class=\"textmedium\">(\\d+) KB while the page is (\\d+) KB: webmail programs cut an email over "
        "100 KB, so readers there see its end and unsubscribe link only after opening the rest\\. Shorten "
        "the "
        "page or send as it is\\.</td>$"));
    const QString title = QStringLiteral("Size of the email");
    EXPECT_EQ(Row(title), QStringLiteral("(no row)")) << "a short page";

    m_newsletter->Layout().SetField(LayoutHtml, CNdbFieldValue(BoxedLines(2500)));
    const QRegularExpressionMatch shown = warning.match(Row(title));
    ASSERT_TRUE(shown.hasMatch()) << Row(title).toStdString();
    EXPECT_GT(shown.captured(1).toInt(), 100);
    EXPECT_LE(shown.captured(2).toInt(), 100);

    m_newsletter->Layout().SetField(LayoutHtml, CNdbFieldValue(BoxedLines(6000)));
    EXPECT_EQ(Row(title), QStringLiteral("(no row)")) << "a page that a webmail would cut already";
}

// A test send counts its recipient whatever the send log holds for the address.
TEST_F(SendSummary, TestSendCountsRecipientsAlreadyMailed)
{
    for (const auto& user : m_newsletter->Users().GetUsers())
        m_newsletter->Log().SetStatus(NdbSendSent, user->GetString(UserEmail));
    EXPECT_EQ(Row(QStringLiteral("Number of emails")), QStringLiteral("<td class=\"text\">0</td>"));
    EXPECT_EQ(Row(QStringLiteral("Number of emails"), true), QStringLiteral("<td class=\"text\">3</td>"));
}

// The direct-delivery test talks to the server the machine settings name: a server that takes
// MAIL FROM passes, a port where nothing listens fails.
TEST(DirectDeliveryTest, PassesWithAServerAndFailsWithoutOne)
{
    QTemporaryDir home;
    CSettingsStore::SetLocations(home.filePath(QStringLiteral("user")),
                                 home.filePath(QStringLiteral("machine")));
    InitAppPaths();
    AiosmtpdServer server;
    ASSERT_TRUE(server.IsRunning());
    const CNdbNewsletter newsletter;
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                          QStringLiteral("127.0.0.1"));
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(server.Port()));
    const auto check = [&] {
        return DirectDeliveryTest::Check(
            DirectDeliveryTest::MakePlan(newsletter.Sender(), newsletter.Users()));
    };
    EXPECT_EQ(check(), DirectDeliveryTest::Verdict::Allowed);
    EXPECT_TRUE(server.Messages().isEmpty());
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(FreeLoopbackPort()));
    EXPECT_EQ(check(), DirectDeliveryTest::Verdict::Blocked);
    CSettingsStore::SetLocations({}, {});
    InitAppPaths();
}

// The check's verdict from what one server does: taking the sender allows direct delivery;
// silence and a 554 greeting prove nothing about this computer; only a server that could not be
// connected to shows a blocked port. The progress ends with what each server did.
TEST(DirectDeliveryTest, OnlyAServerNoneCouldConnectToShowsABlockedPort)
{
    using DirectDeliveryTest::Probe;
    using DirectDeliveryTest::Verdict;
    const SilentPeer silent;
    const SmtpSinkServer good;
    const SmtpSinkServer refusing(QStringLiteral("127.0.0.1"), 0, SmtpSinkServer::Keeps::EveryMessage,
                                  SmtpSinkServer::Greets::NoService);
    ASSERT_TRUE(good.IsRunning() && refusing.IsRunning() && silent.Port() != 0);
    DirectDeliveryTest::SetGreetingLimitForTesting(std::chrono::milliseconds(1500));
    struct Case
    {
        const char* name;
        int port;
        Verdict verdict;
        Probe::State state;
        const char* greeting;
    };
    const Case cases[] = {
        {"takes the sender", good.Port(), Verdict::Allowed, Probe::State::Accepted, "220 "},
        {"greets 554", refusing.Port(), Verdict::Unproven, Probe::State::Refused, "554 5.7.1 "},
        {"silent", silent.Port(), Verdict::Unproven, Probe::State::Silent, ""},
        {"nothing listens", FreeLoopbackPort(), Verdict::Blocked, Probe::State::Unreachable, ""},
    };
    for (const Case& c : cases)
    {
        DirectDeliveryTest::Plan plan;
        plan.server = QStringLiteral("127.0.0.1");
        plan.port = c.port;
        plan.ehloDomain = QStringLiteral("sender.test");
        auto progress = std::make_shared<DirectDeliveryTest::Progress>();
        EXPECT_EQ(DirectDeliveryTest::Check(plan, progress), c.verdict) << c.name;
        const std::vector<Probe> probes = progress->Probes();
        ASSERT_EQ(probes.size(), 1u) << c.name;
        EXPECT_EQ(probes.front().state, c.state) << c.name;
        EXPECT_EQ(probes.front().greeting.left(qsizetype(qstrlen(c.greeting))), QLatin1String(c.greeting))
            << c.name;
    }
    DirectDeliveryTest::SetGreetingLimitForTesting({});
}

// The check hangs up on every server it asked once it has decided: on a silent one when another
// took the sender, and on one that stayed silent up to the limit. None waits for the program to end.
TEST(DirectDeliveryTest, CheckClosesItsConnectionsWhenItDecides)
{
    using DirectDeliveryTest::Verdict;
    const int port = FreeLoopbackPort();
    const SmtpSinkServer good(QStringLiteral("127.0.0.5"), port);
    const SilentPeer silent("127.0.0.7", port);
    const DnsmasqServer dns({"local=/test/", "mx-host=good.test,mx.good.test,10",
                             "host-record=mx.good.test,127.0.0.5", "mx-host=silent.test,mx.silent.test,10",
                             "host-record=mx.silent.test,127.0.0.7"});
    ASSERT_TRUE(good.IsRunning() && silent.Port() == port);
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    DirectDeliveryTest::SetGreetingLimitForTesting(std::chrono::milliseconds(1500));
    const struct
    {
        QStringList domains;
        Verdict verdict;
    } cases[] = {
        {{"silent.test", "good.test"}, Verdict::Allowed},
        {{"silent.test"}, Verdict::Unproven},
    };
    size_t connections = 0;
    for (const auto& c : cases)
    {
        DirectDeliveryTest::Plan plan;
        plan.domains = c.domains;
        plan.port = port;
        plan.ehloDomain = QStringLiteral("sender.test");
        EXPECT_EQ(DirectDeliveryTest::Check(plan), c.verdict) << c.domains.join(u' ').toStdString();
        ++connections;
        ASSERT_TRUE(WaitFor([&] { return silent.Connections().size() == connections; }));
        // Well within the socket's own waits, which are minutes long.
        EXPECT_TRUE(WaitFor([&] { return !silent.Connections().back().open; }))
            << c.domains.join(u' ').toStdString();
    }
    DirectDeliveryTest::SetGreetingLimitForTesting({});
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
}

// Without a machine setting the test asks the mail exchanger of the first enabled recipient's
// domain, and when that domain has none, the one of the sender's domain.
TEST(DirectDeliveryTest, ServerIsTheExchangerOfTheUsersOwnMail)
{
    const DnsmasqServer dns({"local=/test/", "mx-host=reader.test,mx.reader.test,10",
                             "host-record=mx.reader.test,127.0.0.5", "mx-host=sender.test,mx.sender.test,10",
                             "host-record=mx.sender.test,127.0.0.6", "host-record=plain.test,127.0.0.7"});
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    struct Case
    {
        QStringList recipients; // "-" before an address: not enabled
        const char* from;
        const char* server;
    };
    const Case cases[] = {
        {{"a@reader.test"}, "news@sender.test", "127.0.0.5"},
        {{"-a@sender.test", "b@reader.test"}, "news@nowhere.test", "127.0.0.5"},
        {{"a@nowhere.test", "b@reader.test"}, "news@sender.test", "127.0.0.6"},
        {{}, "news@sender.test", "127.0.0.6"},
        {{"a@plain.test"}, "news@sender.test", "127.0.0.7"},
        {{"a@nowhere.test"}, "news@nowhere.test", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases)
    {
        CNdbNewsletter newsletter;
        newsletter.Sender().SetField(SenderFromAddress, CNdbFieldValue(QString::fromLatin1(c.from)));
        for (const QString& entry : c.recipients)
        {
            auto user = std::make_unique<CNdbUser>();
            user->SetField(UserEmail, CNdbFieldValue(entry.startsWith(u'-') ? entry.mid(1) : entry));
            if (entry.startsWith(u'-'))
                user->SetField(UserEnabled, CNdbFieldValue(NdbValueBool, 0));
            newsletter.Users().AddUser(std::move(user));
        }
        EXPECT_EQ(DirectDeliveryTest::ChooseServer(newsletter.Sender(), newsletter.Users()),
                  QString::fromLatin1(c.server))
            << c.recipients.join(u' ').toStdString() << " " << c.from;
    }
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
}
