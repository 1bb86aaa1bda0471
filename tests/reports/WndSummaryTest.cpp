/*
 * Drives the summary report window through the page commands it intercepts and through its
 * tracking, copy and refresh commands, then checks the settings it keeps and the pages it stores.
 * StoringContext gives the window its newsletter and records each page the window puts in the web
 * store. A rise in its stored counter therefore shows that a command re-rendered the page. Before
 * each test, the fixture creates a host window and the summary window inside it. InstallStatistics
 * adds the site replies the window needs to find the newsletter statistics service. Form value
 * decoding is tested on its own.
 */
#include "controls/CommandIds.h"
#include "reports/ReportFixture.h"
#include "services/QorxReplies.h"
#include "support/EventLoopWait.h"

#include "recipients/UserClipboard.h"
#include "reports/ReportContext.h"
#include "reports/ReportText.h"
#include "reports/WndSummary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace QorxReplies;

namespace
{
const QString AdminPath = QStringLiteral("/site/admin/qorx_2_services_lamp.php");

// Keeps the last page the window stored; the server address leads nowhere.
class StoringContext : public IReportContext
{
public:
    ndb::CNdbNewsletter* GetCurrentNewsletter() const override { return newsletter; }
    void PutPageInWebStore(const QString& name, const QString& page) override
    {
        pageName = name;
        pageText = page;
        ++stored;
    }
    QString MakeServerUrl(const QString& path) const override
    {
        return QStringLiteral("http://127.0.0.1:9/") + path;
    }

    ndb::CNdbNewsletter* newsletter = nullptr;
    QString pageName;
    QString pageText;
    // Counts every store, so tests compare it before and after a command to learn whether the page
    // was rendered.
    int stored = 0;
};

class WndSummaryTest : public testing::Test, protected ReportFixture
{
protected:
    void SetUp() override
    {
        m_context.newsletter = &m_newsletter;
        // The summary window is created inside the host, so the host must exist first. A failure
        // of either stops the test.
        ASSERT_TRUE(m_host.CreateEx(0, QString(), QStringLiteral("host"), WS_OVERLAPPEDWINDOW,
                                    CRect(0, 0, 800, 600), nullptr, 0));
        ASSERT_TRUE(m_window.CreateSummaryWindow(&m_host));
    }
    // Turns statistics on and points the sender's site access at the test server. It then answers
    // three questions: the admin status, the installed packages (listing ws_stats_newsletter with
    // its services file), and that service's own status.
    void InstallStatistics()
    {
        SetStatisticsOn();
        m_newsletter.Sender().SetField(ndb::SenderSiteAccess650,
                                       ndb::CNdbFieldValue(m_server.Url(AdminPath)));
        m_server.SetReply(AdminPath + "?cmd=getstatus", Status("qorxsystem"));
        m_server.SetReply(
            AdminPath + "?cmd=getinstalledpackages",
            InstalledPackages(Package("ws_stats_newsletter", "ws_stats_newsletter_services_lamp.php")));
        m_server.SetReply(ServicePath + "?cmd=getstatus", Status("ws_stats_newsletter"));
    }

    StoringContext m_context;
    CWnd m_host;
    CWndSummary m_window{m_context};
};
} // namespace

TEST(DecodeFormValue, PlusEscapesAndBrokenEscapes)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // A plus sign and %20 both become a space, and an escape cut short, like the trailing %2,
    // stays as written. Escaped bytes are read as UTF-8, so %E2%82%AC gives one euro sign, while
    // %e2 followed by broken escapes is kept unchanged.
    const Case cases[] = {
        {QStringLiteral("a+b%20c%2"), QStringLiteral("a b c%2")},
        {QStringLiteral("%E2%82%AC"), QString::fromUtf16(u"\u20AC")},
        {QStringLiteral("%e2%zz%"), QStringLiteral("%e2%zz%")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeFormValue(c.in).toStdString(), c.out.toStdString());
}

TEST_F(WndSummaryTest, PageCommandsChangeOnlyWhatTheyMayAndCancelTheNavigation)
{
    struct Case
    {
        const char* address;
        LRESULT reply;
        int hotList;
        int readLog;
        int linkList;
        int days;
        bool rendered;
    };
    // The cases run in order against one window, so each row's keys carry over from the row
    // before. Read log and link list start at 5 and display days at 7.
    const Case cases[] = {
        {"__SORT__.htm?SORTHOTLIST=3", 1, 3, 5, 5, 7, true},
        {"__sort__.htm?sorthotlist=", 1, 0, 5, 5, 7, true},
        {"__sort__.htm?sorthotlist=2&sortlinklist=1", 1, 2, 5, 5, 7, true},
        {"__sort__.htm?sortreadloglist=6", 1, 2, 5, 5, 7, true},
        {"__sort__.htm?sortlinklist=4", 1, 2, 5, 4, 7, true},
        {"__sort__.htm", 1, 2, 5, 4, 7, false},
        {"__FORMPOST__.htm?displaydays=84", 1, 2, 5, 4, 84, true},
        {"__formpost__.htm?displaydays=85", 1, 2, 5, 4, 84, true},
        {"__formpost__.htm", 1, 2, 5, 4, 84, false},
        {"http://example.com/", 0, 2, 5, 4, 84, false},
    };
    // Command names and keys match regardless of case, an empty sort value sets key 0, and one
    // address may set several keys. sortreadloglist=6 and displaydays=85 leave their settings
    // unchanged but still re-render, while an address with no query neither changes nor renders
    // anything. A reply of 1 cancels the navigation; an ordinary web address returns 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        const int before = m_context.stored;
        EXPECT_EQ(m_window.OnPageCommand(QString::fromLatin1(c.address)), c.reply);
        const ReportSettings& settings = m_window.GetSettings();
        EXPECT_EQ(settings.hotListSortKey, c.hotList);
        EXPECT_EQ(settings.readLogSortKey, c.readLog);
        EXPECT_EQ(settings.linkListSortKey, c.linkList);
        EXPECT_EQ(settings.displayDays, c.days);
        EXPECT_EQ(m_context.stored > before, c.rendered);
    }
    // Every rendered page is stored under this one name.
    EXPECT_EQ(m_context.pageName, QStringLiteral("wndsummary.htm"));
}

TEST_F(WndSummaryTest, TrackingModeChoosesLinksByTheirPlaceOnThePage)
{
    m_newsletter.Layout().SetField(
        ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral(
                             "<p><a href=\"http://a.se/\">A</a><a href=\"http://b.se/\">B</a></p>")));
    // The tracking command collects the links of the layout HTML in page order, here two.
    m_window.SendMessage(WM_COMMAND, ID_VIEW_REPORT_TRACKING);
    ASSERT_EQ(m_window.GetLinkAddresses().size(), 2);

    // trackingmodeLinks_1 is the second link, counted from zero, and the re-rendered page marks it
    // selected.
    EXPECT_EQ(
        m_window.OnPageCommand(QStringLiteral("__TRACKINGMODE__.htm?trackingmode_sel=trackingmodeLinks_1")),
        1);
    EXPECT_EQ(m_window.GetSettings().trackingView, ReportSettings::OneLink);
    EXPECT_EQ(m_window.GetSettings().chosenLink, QStringLiteral("http://b.se/"));
    EXPECT_TRUE(
        m_context.pageText.contains(QStringLiteral("value=\"trackingmodeLinks_1\" selected=\"selected\"")));

    // An index past the last link leaves the chosen link unchanged.
    m_window.OnPageCommand(QStringLiteral("__trackingmode__.htm?trackingmode_sel=trackingmodeLinks_2"));
    EXPECT_EQ(m_window.GetSettings().chosenLink, QStringLiteral("http://b.se/"));
    m_window.OnPageCommand(QStringLiteral("__trackingmode__.htm?trackingmode_sel=trackingmodeOpened"));
    EXPECT_EQ(m_window.GetSettings().trackingView, ReportSettings::RecentlyOpened);
}

TEST_F(WndSummaryTest, SettingsLastForOneNewsletter)
{
    m_window.ResetReportSettings();
    // Settings are kept per newsletter id: a reset with the same id keeps the sort key just
    // chosen, and only a different id brings back SortByClicksMostFirst.
    m_window.OnPageCommand(QStringLiteral("__sort__.htm?sorthotlist=1"));
    m_window.ResetReportSettings();
    EXPECT_EQ(m_window.GetSettings().hotListSortKey, 1);
    m_newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(QStringLiteral("{OTHER}")));
    m_window.ResetReportSettings();
    EXPECT_EQ(m_window.GetSettings().hotListSortKey, SortByClicksMostFirst);

    // Without a newsletter the page is blank and nothing is stored.
    m_context.newsletter = nullptr;
    const int before = m_context.stored;
    m_window.RenderReport();
    EXPECT_EQ(m_context.stored, before);
}

TEST_F(WndSummaryTest, CopyPutsEachListedRecipientOnTheClipboardOnce)
{
    InstallStatistics();
    AddRecipient(QStringLiteral("ann@x.se"), 10, QStringLiteral("Ann"));
    AddRecipient(QStringLiteral("bo@x.se"), 10, QStringLiteral("Bo"));
    AddRecipient(QStringLiteral("cy@x.se"), 10, QStringLiteral("Cy"));
    // ann appears twice in the reply, so the page lists three rows. cy has no clicks and is not
    // listed.
    Answer(QStringLiteral("channelusergetalltrackers"),
           QStringLiteral("<user email=\"ann@x.se\" lastclickdate=\"2008,4,1,8,0,0\" clickcount=\"2\"/>"
                          "<user email=\"ann@x.se\" lastclickdate=\"2008,4,2,8,0,0\" clickcount=\"1\"/>"
                          "<user email=\"bo@x.se\" lastclickdate=\"2008,4,1,8,0,0\" clickcount=\"3\"/>"));
    m_window.SendMessage(WM_COMMAND, ID_VIEW_REPORT_TRACKING);
    // The site names its statistics service in the background; the report follows.
    EXPECT_TRUE(WaitInEventLoop([&] { return m_window.GetShownAddresses().size() == 3; }));

    // The copy command returns 1 and puts each listed address on the clipboard once, both in the
    // recipient list format and as text.
    EXPECT_EQ(m_window.OnPageCommand(QStringLiteral("__COPYUSERS__.htm")), 1);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(UserClipboard::UserListMimeType)));
    const QString text = data->text();
    EXPECT_EQ(text.count(QStringLiteral("ann@x.se")), 1);
    EXPECT_EQ(text.count(QStringLiteral("bo@x.se")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("cy@x.se")));
    // The service address was found once and kept.
    EXPECT_EQ(
        m_server.Requests().count(
            AdminPath + QStringLiteral("?adminusername=admin&adminpassword=secret&type=admin&cmd=getstatus")),
        1);
}

// With the site down, Refresh says the site does not answer; a site that answers but turns the
// questions down is told apart.
TEST_F(WndSummaryTest, RefreshTellsASiteThatIsDownFromOneThatRefuses)
{
    InstallStatistics();
    AddRecipient(QStringLiteral("ann@x.se"), 10);
    m_window.SendMessage(WM_COMMAND, ID_VIEW_REPORT_TRACKING);
    // A 503 with no body reads as a site that is down, while a 200 whose reply says denied reads
    // as a refusal. Both tracker commands get the same reply, so either question fails the same
    // way.
    const struct
    {
        int status;
        const char* reply;
        const char* told;
    } sites[] = {
        {503, "", "the site does not answer (its server is down, or its address is wrong)"},
        {200, "<ws_stats_newsletter_stats_channelusergetalltrackers status=\"denied\"/>",
         "the statistics service refused the report's questions"},
    };
    for (const auto& site : sites)
    {
        SCOPED_TRACE(site.told);
        for (const char* command : {"channelusergetalltrackers", "channelgetalltrackers"})
            m_server.SetReply(ServicePath + QStringLiteral("?cmd=") + QString::fromLatin1(command),
                              QString::fromLatin1(site.reply), site.status);
        // Each pass overwrites the earlier replies, and the second message can only appear if
        // Refresh asks the site again.
        m_window.SendMessage(WM_COMMAND, ID_REFRESH);
        // The reply arrives in the background, so the test waits for the stored page to change
        // instead of checking at once.
        EXPECT_TRUE(Eventually([&] { return m_context.pageText.contains(QString::fromLatin1(site.told)); },
                               "the report says why it has no statistics"))
            << m_context.pageText.toStdString();
    }
}
