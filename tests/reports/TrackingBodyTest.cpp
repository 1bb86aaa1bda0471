/*
 * Checks the tracking part of the report page: the hot list of recipients who clicked, the
 * recently opened list, the clickers of one link, and the messages shown when a view has nothing
 * to list. SetUp adds three recipients: one with phone numbers, one whose address and name hold
 * HTML markup, and one that was not sent the newsletter. Each test then gives canned service
 * replies to Answer and calls Render. Render builds a CReportPage from m_settings and keeps the
 * addresses the page listed and the links it offered, so tests can check the HTML and what was
 * shown. Full pages are also run through the XHTML validator.
 */
#include "ReportFixture.h"
#include "webserver/PageGeneratorXhtmlSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds one click entry for a canned service reply. The address goes into the attribute as given,
// so callers pass markup already escaped, as with bo&amp;&lt;b&gt;. The default time shows on the
// page as 04/01/2008 08:00:00.
QString ClickUser(const QString& address, int clicks, const QString& time = QStringLiteral("2008,4,1,8,0,0"))
{
    return QStringLiteral("<user email=\"%1\" lastclickdate=\"%2\" clickcount=\"%3\"/>")
        .arg(address, time)
        .arg(clicks);
}

class TrackingBodyTest : public testing::Test, protected ReportFixture
{
protected:
    // The recipients are added before each test's Answer calls, so every reply is matched against
    // the same three. The view is Tracking, and tests pick the sub-view through trackingView.
    void SetUp() override
    {
        SetStatisticsOn();
        ndb::CNdbUser& ann =
            AddRecipient(QStringLiteral("ann@x.se"), 10, QStringLiteral("Ann"), QStringLiteral("Alm"));
        ann.SetField(ndb::UserBusinessPhone, ndb::CNdbFieldValue(QStringLiteral("555")));
        ann.SetField(ndb::UserMobilePhone, ndb::CNdbFieldValue(QStringLiteral("777")));
        AddRecipient(QStringLiteral("bo&<b>@x.se"), 10, QStringLiteral("<script>x</script>"));
        AddRecipient(QStringLiteral("never@x.se"));
        m_settings.view = ReportSettings::Tracking;
    }
    QString Render()
    {
        CReportPage page = Page(m_settings);
        const QString html = page.Render();
        // Both lists are replaced on each Render, so they always belong to the html just returned.
        m_shown = page.GetShownAddresses();
        m_links = page.GetLinkAddresses();
        return html;
    }

    ReportSettings m_settings;
    QStringList m_shown;
    QStringList m_links;
};
} // namespace

TEST_F(TrackingBodyTest, HotListJoinsRecipientsAndDrawsBarsAgainstTheLargestCount)
{
    Answer(QStringLiteral("channelusergetalltrackers"),
           ClickUser(QStringLiteral("ann@x.se"), 1) + ClickUser(QStringLiteral("stranger@x.se"), 9) +
               ClickUser(QStringLiteral("bo&amp;&lt;b&gt;@x.se"), 4) +
               ClickUser(QStringLiteral("never@x.se"), 2));
    const QString html = Render();

    // Only the recipients of the newsletter count: "stranger" was never sent it, "never" was not sent.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<p>2 recipients have clicked on a link in this newsletter</p>")));
    // Listed most clicks first: bo with 4 comes before ann with 1.
    EXPECT_EQ(m_shown, (QStringList{QStringLiteral("bo&<b>@x.se"), QStringLiteral("ann@x.se")}));
    // Bars scale against the largest count among the listed recipients, not the stranger's 9: 4 of
    // 4 gives 100px and 1 of 4 gives 25px.
    EXPECT_TRUE(
        html.contains(QStringLiteral("style=\"width:100px;\"></div></div></td><td class=\"td_graph_2\" "
                                     "style=\"\">4 clicks</td>")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("style=\"width:25px;\"></div></div></td><td class=\"td_graph_2\" "
                                     "style=\"\">1 clicks</td>")));
    // Rows alternate, starting with bgodd, and only rows after the first use the td_border cell
    // class. The address is escaped on output.
    EXPECT_TRUE(html.contains(
        QStringLiteral("<tr class=\"bgodd\">\r\n\t\t\t<td class=\"td\">bo&amp;&lt;b&gt;@x.se</td>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<tr class=\"bgeven\">\r\n\t\t\t<td class=\"td_border\">ann@x.se</td>")));
    // Each phone number gets a label, and the numbers are joined by a break tag.
    EXPECT_TRUE(html.contains(QStringLiteral(">555 (Business)<br />777 (Mobile)</td>")));
    // The name's markup is escaped, not passed into the page.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("href=\"__SORT__.htm?sorthotlist=6\" style=\"text-decoration:underline;\">"
                       "Clicks</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">04/01/2008 08:00:00</td>")));
    EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");
}

// All cases share m_settings, but each sets its own statistics flag and view, so no case depends
// on the one before.
TEST_F(TrackingBodyTest, EmptyViewsShowTheirMessage)
{
    struct Case
    {
        int view;
        bool statistics;
        const char* message;
    };
    // With statistics off, the page offers a link carrying cmd=ACTIVATE_STATISTICS instead of a
    // list. OneLink, with no chosen link and an empty tracker reply, reports an error rather than
    // an empty list.
    const Case cases[] = {
        {ReportSettings::HotList, true, "No links have been clicked."},
        {ReportSettings::RecentlyOpened, true, "No emails have been opened."},
        {ReportSettings::HotList, false, "cmd=ACTIVATE_STATISTICS"},
        {ReportSettings::OneLink, true, "An error occurred when retrieving recipients"},
    };
    // A service that answers, with nothing to tell yet.
    for (const char* command : {"channelusergetalltrackers", "channelgetsummary", "channelgetalltrackers"})
        Answer(QString::fromLatin1(command), QString());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        SetStatisticsOn(c.statistics);
        m_settings.trackingView = c.view;
        const QString html = Render();
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.message)));
        EXPECT_TRUE(m_shown.isEmpty());
        EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");
    }
}

TEST_F(TrackingBodyTest, RecentlyOpenedCountsTheRecipientsItLists)
{
    Answer(QStringLiteral("channelgetsummary"),
           QStringLiteral("<readlog><count>1</count><user email=\"ann@x.se\" datelog=\"2008,4,1,8,0,0\"/>"
                          "<user email=\"bo&amp;&lt;b&gt;@x.se\" datelog=\"2008,4,2,8,0,0\"/>"
                          "<user email=\"made-up@x.se\" datelog=\"2008,4,3,8,0,0\"/></readlog>"));
    m_settings.trackingView = ReportSettings::RecentlyOpened;
    const QString html = Render();
    EXPECT_TRUE(html.contains(QStringLiteral("<p>2 recipients have read this newsletter</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Last Read</a></td>")));
    // Latest first by default.
    EXPECT_EQ(m_shown, (QStringList{QStringLiteral("bo&<b>@x.se"), QStringLiteral("ann@x.se")}));
    // Read-log users are asked for with a very large limit, and no tracker users are asked for at
    // all.
    EXPECT_TRUE(
        m_server.Requests().last().endsWith(QStringLiteral("&readlognumusers=999999&trackernumusers=0")));
}

TEST_F(TrackingBodyTest, OneLinkMarksOnlyTheChosenLinkAndListsItsUsers)
{
    Answer(QStringLiteral("channelgetalltrackers"),
           QStringLiteral("<tracker trackerurl=\"http://a\" trackercount=\"1\"/>"
                          "<tracker trackerurl=\"http://ab\" trackercount=\"2\"/>"
                          "<tracker trackerurl=\"http://x/&quot;&gt;&lt;/option&gt;\" trackercount=\"2\"/>"));
    Answer(QStringLiteral("channelgetsummary"),
           QStringLiteral("<tracker trackerurl=\"http://ab\"><count>2</count>"
                          "<user email=\"ann@x.se\" datelog=\"2008,4,1,8,0,0\"/>"
                          "<user email=\"stranger@x.se\" datelog=\"2008,4,1,8,0,0\"/></tracker>"));
    m_settings.trackingView = ReportSettings::OneLink;
    m_settings.chosenLink = QStringLiteral("http://ab");
    const QString html = Render();

    EXPECT_EQ(m_links.size(), 3);
    EXPECT_EQ(html.count(QStringLiteral("selected=\"selected\"")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<option value=\"trackingmodeLinks_1\" selected=\"selected\">Link:  http://ab</option>")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold;\">http://ab</p>")));
    // The third address is escaped inside the option text, so its quote and tags cannot close the
    // element.
    EXPECT_TRUE(html.contains(QStringLiteral("http://x/&quot;&gt;&lt;/option&gt;</option>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p>1 recipient has clicked this link</p>")));
    EXPECT_EQ(m_shown, QStringList{QStringLiteral("ann@x.se")});
    EXPECT_TRUE(html.contains(QStringLiteral("\t\t</table>\r\n</td>")));
    EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");

    m_settings.chosenLink = QStringLiteral("http://a");
    EXPECT_TRUE(Render().contains(QStringLiteral("No clicks registered for this link")));
}
