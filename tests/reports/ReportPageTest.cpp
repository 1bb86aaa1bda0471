/*
 * Tests of the newsletter report page, rendered from the fixture's newsletter, its send log and
 * the scripted statistics service. The tests read the page back in three ways: substring or
 * pattern checks on the HTML, the visible text as Html5Text gives it, and the chart images. A
 * chart's address is cut out of the HTML and read as query parameters: rows, the labels i_n and
 * the values d_0_n. Most tests also require the page to pass XHTML validation. ReportPageTest
 * starts from seven recipients, while the ReportPageFigures tests build their own ReportFixture to
 * control every figure.
 */
#include "ReportFixture.h"
#include "support/Html5Text.h"
#include "webserver/PageGeneratorXhtmlSupport.h"

#include "charts/ChartQuery.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace
{
// The parameters of a chart address as the local server reads them.
QUrlQuery ChartParameters(const QString& address)
{
    // The query is kept fully encoded so that an & or = escaped inside a value does not split it
    // into items.
    return QUrlQuery(QUrl(address).query(QUrl::FullyEncoded));
}

// The parameters of the page's delivery chart, the pie.
QUrlQuery DeliveryChart(const QString& html)
{
    // The delivery pie is the image whose address holds type=2, and the &amp; of the HTML
    // attribute is turned back into & before parsing. With no such image the capture is empty and
    // so is the query, which one test relies on.
    const QRegularExpression pie(QStringLiteral("src=\"([^\"]*type=2[^\"]*)\""));
    return ChartParameters(pie.match(html).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
}

class ReportPageTest : public testing::Test, protected ReportFixture
{
protected:
    void SetUp() override
    {
        // Recipients u0 to u6 get statuses 10, 10, 20, 30, 40, none and 0, each address number
        // taken from the count so far. Only those with a status above 0, u0 to u4, get a counted
        // attempt.
        for (int status : {10, 10, 20, 30, 40, -1, 0})
        {
            const QString address = QStringLiteral("u%1@x.se").arg(m_newsletter.Users().GetCount());
            AddRecipient(address, status);
            if (status > 0)
                CountAttempt(address);
        }
    }
};
} // namespace

TEST_F(ReportPageTest, OverviewWithoutStatisticsSummarisesTheSendLog)
{
    // The sender name holds angle brackets, which the page must escape.
    m_newsletter.Sender().SetField(ndb::SenderFromName, ndb::CNdbFieldValue(QStringLiteral("Eva <Berg>")));
    // The first attempts of u0 and u1, on different days, bound the date range shown below.
    SetFirstAttempt(QStringLiteral("u0@x.se"), QDateTime(QDate(2008, 3, 29), QTime(23, 0)));
    SetFirstAttempt(QStringLiteral("u1@x.se"), QDateTime(QDate(2008, 3, 31), QTime(1, 0)));
    CReportPage page = Page();
    const QString html = page.Render();

    EXPECT_TRUE(html.contains(QStringLiteral("<title>Spring &amp; Summer News</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Eva &lt;Berg&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">03/29/2008 - 03/31/2008</td>")));
    // Sent is 2 (u0 and u1, with status 10), and Not sent is the other 5 of the 7.
    EXPECT_TRUE(html.contains(QStringLiteral(">2 &nbsp; (See Delivery Report)</td>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("Not sent</td>\r\n\t\t<td style=\"vertical-align:middle;padding:7px 12px 7px "
                       "0px;width:100%;border-top:solid 1px #d6d7da;\">5</td>")));
    // No statistics: no script, the activation message and the empty link report.
    EXPECT_FALSE(html.contains(QStringLiteral("RenderGraph(7)")));
    // Without statistics the page links to the activation command instead and asks the service
    // nothing, so the server sees no request.
    EXPECT_TRUE(html.contains(QStringLiteral("cmd=ACTIVATE_STATISTICS")));
    EXPECT_TRUE(m_server.Requests().isEmpty());
    EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");
}

// Every recipient the newsletter did not reach is listed with the reason the send log keeps.
TEST_F(ReportPageTest, OverviewListsWhoWasNotReachedAndWhy)
{
    AddRecipient(QStringLiteral("gone@x.se"), ndb::NdbSendFailedPermanently);
    m_newsletter.Log().SetReason(QStringLiteral("gone@x.se"),
                                 QStringLiteral("550 <gone@x.se>: no such user"));
    AddRecipient(QStringLiteral("later@x.se"), ndb::NdbSendPending);
    m_newsletter.Log().SetReason(QStringLiteral("later@x.se"), QStringLiteral("Connect: Connection refused"));
    const QString html = Page().Render();
    EXPECT_TRUE(html.contains(QStringLiteral("Not delivered</div>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">gone@x.se</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">550 &lt;gone@x.se&gt;: no such user</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Connect: Connection refused</td>")));
    // A failure without a reason of its own is still one; a recipient pending without a reason,
    // sent or never tried is not listed.
    for (const char* failed : {"u2@x.se", "u3@x.se"})
        EXPECT_TRUE(html.contains(QRegularExpression(
            QStringLiteral(">%1</td>\r\n\t\t<td style=\"[^\"]*\">Failed</td>").arg(QLatin1String(failed)))))
            << failed;
    // u0 was sent, u4 is pending (status 40) without a reason, u5 has no entry and u6 has status
    // 0. Meanwhile u2 and u3, with statuses 20 and 30, show the word Failed in their reason cell.
    for (const char* listed : {"u0@x.se", "u4@x.se", "u5@x.se", "u6@x.se"})
        EXPECT_FALSE(html.contains(QStringLiteral(">%1</td>").arg(QLatin1String(listed)))) << listed;
    EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");
}

// A send stopped while servers held messages leaves recipients whose message may have arrived:
// they are a figure of their own in the summary, the delivery chart and the Not delivered table,
// and the summary's figures add up to the recipients.
TEST(ReportPageFigures, UnknownRecipientsAreAFigureOfTheirOwnAndTheFiguresAddUp)
{
    // A status of -1 means no log entry, as AddRecipient reads it.
    struct Group
    {
        int status; // -1 for no entry
        int count;
    };
    // 30 recipients: 20 sent, 2 pending, 3 failed, 3 unknown, one with no entry and one with
    // status 0.
    const Group groups[] = {{ndb::NdbSendSent, 20},
                            {ndb::NdbSendPending, 2},
                            {ndb::NdbSendFailedPermanently, 3},
                            {ndb::NdbSendUnknown, 3},
                            {-1, 1},
                            {0, 1}};
    ReportFixture report;
    for (const Group& group : groups)
    {
        for (int i = 0; i < group.count; ++i)
        {
            // Each address carries its group's status and its number within the group, so s50-0 is
            // the first unknown recipient.
            const QString address = QStringLiteral("s%1-%2@x.se").arg(group.status).arg(i);
            report.AddRecipient(address, group.status);
            // As in the fixture, only statuses above 0 get an attempt.
            if (group.status > 0)
                report.CountAttempt(address);
        }
    }
    report.m_newsletter.Log().SetReason(QStringLiteral("s50-0@x.se"),
                                        QStringLiteral("No answer after the message was sent"));
    const QString html = report.Page().Render();
    EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");

    // The summary as a browser shows it.
    const QString text = Html5Text::VisibleTexts({html}).value(0);
    // Not sent 7 is the 30 less the 20 sent and the 3 unknown: the 2 pending, the 3 failed and the
    // two never tried.
    EXPECT_TRUE(
        text.contains(QStringLiteral("Recipients 30 Not sent 7 Sent 20 (See Delivery Report) Unknown 3")))
        << text.toStdString();

    // The delivery chart: delivered, pending, failed and unknown.
    const QUrlQuery chart = DeliveryChart(html);
    // Four slices: delivered, pending, failed and unknown.
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("rows")), QStringLiteral("4"));
    const QStringList labels{"Delivered", "Pending", "Failed", "Unknown"};
    const int values[] = {20, 2, 3, 3};
    int charted = 0;
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(chart.queryItemValue(QStringLiteral("i_%1").arg(row)), labels[row]);
        EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_%1").arg(row)).toInt(), values[row]) << row;
        charted += chart.queryItemValue(QStringLiteral("d_0_%1").arg(row)).toInt();
    }
    // The chart's 28 and the 2 recipients never tried make up the 30.
    EXPECT_EQ(charted + 2, 30) << "the chart and the not sent add up to the recipients";

    // Every unknown recipient is listed, with its reason where the log has one.
    EXPECT_TRUE(text.contains(QStringLiteral("s50-0@x.se No answer after the message was sent")))
        << text.toStdString();
    // An unknown recipient without a reason shows the word Unknown in the reason's place.
    for (const char* unknown : {"s50-1@x.se", "s50-2@x.se"})
        EXPECT_TRUE(text.contains(QStringLiteral("%1 Unknown").arg(QLatin1String(unknown)))) << unknown;
}

// The summary's Sent counts only the recipients whose message a server took: one that a server
// refused or deferred (a 452 at RCPT, a 421 greeting) was not sent, nor one whose mail server
// could not be found or reached, though the delivery chart still shows it failed or pending.
// Before the first send the delivery chart would have no slice: its place says so in words.
TEST(ReportPageFigures, TheDeliveryChartSaysInWordsThatNothingWasSentYet)
{
    // Two recipients without a log entry means nothing was tried, so the page says so in words and
    // holds no delivery pie.
    ReportFixture report;
    for (const char* address : {"a@x.se", "b@x.se"})
        report.AddRecipient(QString::fromLatin1(address), -1);
    const QString unsentPage = report.Page().Render();
    EXPECT_EQ(XhtmlValidationErrors(unsentPage.toUtf8()).toStdString(), "");
    const QString unsent = Html5Text::VisibleTexts({unsentPage}).value(0);
    EXPECT_TRUE(unsent.contains(QStringLiteral("Nothing has been sent yet"))) << unsent.toStdString();
    EXPECT_TRUE(DeliveryChart(unsentPage).isEmpty()) << "an empty pie";

    // One sent recipient with an attempt is enough for the words to give way.
    report.AddRecipient(QStringLiteral("c@x.se"), ndb::NdbSendSent);
    report.CountAttempt(QStringLiteral("c@x.se"));
    const QString sent = Html5Text::VisibleTexts({report.Page().Render()}).value(0);
    EXPECT_FALSE(sent.contains(QStringLiteral("Nothing has been sent yet"))) << sent.toStdString();
}

TEST(ReportPageFigures, SentCountsOnlyRecipientsWhoseMessageAServerTook)
{
    struct Outcome
    {
        const char* address;
        int status; // -1 for no entry
        bool greeted;
    };
    // Nine outcomes; greeted marks the ones that get a counted attempt.
    const Outcome outcomes[] = {
        {"delivered@x.se", ndb::NdbSendSent, true},
        {"refused@x.se", ndb::NdbSendFailedPermanently, true},
        {"returned@x.se", ndb::NdbSendFailed, true},
        {"no-mail-server@x.se", ndb::NdbSendFailedPermanently, false},
        {"greylisted@x.se", ndb::NdbSendPending, true},
        {"unreachable@x.se", ndb::NdbSendPending, false},
        {"in-doubt@x.se", ndb::NdbSendUnknown, true},
        {"never-tried@x.se", -1, false},
        {"waiting@x.se", 0, false},
    };
    ReportFixture report;
    for (const Outcome& outcome : outcomes)
    {
        report.AddRecipient(QLatin1String(outcome.address), outcome.status);
        if (outcome.greeted)
            report.CountAttempt(QLatin1String(outcome.address));
    }
    const QString html = report.Page().Render();
    const QString text = Html5Text::VisibleTexts({html}).value(0);
    EXPECT_TRUE(
        text.contains(QStringLiteral("Recipients 9 Not sent 7 Sent 1 (See Delivery Report) Unknown 1")))
        << text.toStdString();

    const QUrlQuery chart = DeliveryChart(html);
    // The chart counts by status alone: 1 delivered, 2 pending (greylisted and unreachable), 3
    // failed (refused, returned and no-mail-server) and 1 unknown.
    const int values[] = {1, 2, 3, 1};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_%1").arg(row)).toInt(), values[row]) << row;

    // When no server ever answered, nothing was sent.
    ReportFixture unanswered;
    // Neither recipient has an attempt, so Sent is 0 and the "(See Delivery Report)" text is left
    // out.
    unanswered.AddRecipient(QStringLiteral("unreachable@x.se"), ndb::NdbSendPending);
    unanswered.AddRecipient(QStringLiteral("no-mail-server@x.se"), ndb::NdbSendFailedPermanently);
    const QString unansweredText = Html5Text::VisibleTexts({unanswered.Page().Render()}).value(0);
    EXPECT_TRUE(unansweredText.contains(QStringLiteral("Recipients 2 Not sent 2 Sent 0 Unknown 0")))
        << unansweredText.toStdString();
}

TEST_F(ReportPageTest, OverviewWithStatisticsDrawsTheServiceFiguresAndTheReadScript)
{
    // Each Answer scripts one command that the page asks during rendering.
    SetStatisticsOn();
    Answer(QStringLiteral("channelgetoverview"),
           QStringLiteral("<overview opened=\"4\" uniqueclicks=\"3\" clicks=\"9\" forwards=\"1\"/>"));
    // The tracker address holds an encoded quote and a closing script tag. The check below
    // requires that the tag followed by a quote does not come out raw in the page.
    Answer(QStringLiteral("channelgetalltrackers"),
           QStringLiteral("<tracker trackerurl=\"http://a/?x=&quot;&lt;/script&gt;\" trackercount=\"7\"/>"));
    Answer(QStringLiteral("channelgetreadlog"),
           QStringLiteral("<logdate opened=\"2\" date=\"29\" month=\"3\" year=\"2008\"/>"
                          "<logdate opened=\"5\" date=\"31\" month=\"3\" year=\"2008\"/>"));
    CReportPage page = Page();
    const QString html = page.Render();

    // With statistics on, the body calls RenderGraph(7), and the 1 week option is the one
    // selected.
    EXPECT_TRUE(html.contains(QStringLiteral("<body onload=\"try { RenderGraph(7); } catch(e) {}\">")));
    EXPECT_TRUE(html.contains(QStringLiteral(" selected =\"selected\">1 week</option>")));
    EXPECT_FALSE(html.contains(QStringLiteral("</script>\"")));
    EXPECT_EQ(XhtmlValidationErrors(html.toUtf8()).toStdString(), "");

    // The seven-day chart counts the day after the clock change.
    const QRegularExpression sevenDays(
        QStringLiteral("nDisplayDays == 7\\) \\{\r\n\t\t\tdocument.all\\[\"linegraphimage\"\\]"
                       "\\.src = \"([^\"]*)\""));
    // Reads were logged on two days that lie two calendar days apart, and the day between has
    // none.
    const QRegularExpressionMatch match = sevenDays.match(html);
    ASSERT_TRUE(match.hasMatch());
    const QUrlQuery chart = ChartParameters(match.captured(1));
    SCOPED_TRACE(match.captured(1).toStdString());
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("rows")), QStringLiteral("7"));
    // The first logged day is row 0 with 2 opens and the later one is row 2 with 5, counted by
    // calendar day across the change of the clock, not by 24-hour steps.
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_0")), QStringLiteral("2"));
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_2")), QStringLiteral("5"));
}

// Opens and clicks are those of the newsletter's recipients: the service also counts a test send's
// reader and any address made up in a tracked link or the open picture.
TEST_F(ReportPageTest, OverviewCountsTheOpensAndClicksOfTheRecipientsOnly)
{
    SetStatisticsOn();
    // ann and bo are added as sent recipients alongside the seven from SetUp.
    AddRecipient(QStringLiteral("ann@x.se"), ndb::NdbSendSent);
    AddRecipient(QStringLiteral("bo@x.se"), ndb::NdbSendSent);
    Answer(QStringLiteral("channelgetoverview"),
           QStringLiteral("<overview opened=\"3\" uniqueclicks=\"4\" clicks=\"19\" forwards=\"0\"/>"));
    Answer(
        QStringLiteral("channelgetsummary"),
        QStringLiteral("<readlog><count>3</count><user email=\"ann@x.se\" datelog=\"2008,4,1,8,0,0\"/>"
                       "<user email=\"bo@x.se\" datelog=\"2008,4,1,9,0,0\"/>"
                       "<user email=\"made-up@x.se\" datelog=\"2008,4,1,9,0,0\"/></readlog>"
                       "<tracker trackerurl=\"http://a\"><count>12</count>"
                       "<user email=\"ann@x.se\" datelog=\"2008,4,1,8,0,0\" clickcount=\"2\"/>"
                       "<user email=\"made-up@x.se\" datelog=\"2008,4,1,8,0,0\" clickcount=\"10\"/></tracker>"
                       "<tracker trackerurl=\"http://b\"><count>7</count>"
                       "<user email=\"ann@x.se\" datelog=\"2008,4,1,8,0,0\" clickcount=\"1\"/>"
                       "<user email=\"test@x.se\" datelog=\"2008,4,1,8,0,0\" clickcount=\"6\"/></tracker>"));
    Answer(QStringLiteral("channelusergetalltrackers"),
           QStringLiteral("<user email=\"ann@x.se\" lastclickdate=\"2008,4,1,8,0,0\" clickcount=\"3\"/>"
                          "<user email=\"made-up@x.se\" lastclickdate=\"2008,4,1,8,0,0\" clickcount=\"15\"/>"
                          "<user email=\"test@x.se\" lastclickdate=\"2008,4,1,8,0,0\" clickcount=\"1\"/>"));
    Answer(QStringLiteral("channelgetalltrackers"),
           QStringLiteral("<tracker trackerurl=\"http://a\" trackercount=\"12\"/>"
                          "<tracker trackerurl=\"http://b\" trackercount=\"7\"/>"));
    Answer(QStringLiteral("channelgetreadlog"), QString());
    const QString html = Page().Render();

    // Each link's clicks are its recipients' too.
    const QRegularExpression linkBars(QStringLiteral("src=\"([^\"]*widthbar=350[^\"]*)\""));
    const QUrlQuery linkChart = ChartParameters(
        linkBars.match(html).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    EXPECT_EQ(linkChart.queryItemValue(QStringLiteral("d_0_0")), QStringLiteral("2")) << "http://a";
    EXPECT_EQ(linkChart.queryItemValue(QStringLiteral("d_0_1")), QStringLiteral("1")) << "http://b";

    const QRegularExpression bars(QStringLiteral("src=\"([^\"]*widthbar=520[^\"]*)\""));
    const QUrlQuery chart =
        ChartParameters(bars.match(html).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_1")), QStringLiteral("2")) << "opened";
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_2")), QStringLiteral("2")) << "unique clicks";
    EXPECT_EQ(chart.queryItemValue(QStringLiteral("d_0_3")), QStringLiteral("3")) << "clicks";
    // With every command answered, the failure note is absent.
    EXPECT_FALSE(html.contains(QStringLiteral("cannot be shown")));
}

TEST_F(ReportPageTest, ReadStatisticsStepByCalendarDaysAndWeeks)
{
    // start is the local midnight of the first day, with 1 open. The other entries are local
    // midnights 6, 7, 13 and 83 days later, each with 10 opens.
    const qint64 start = QDateTime(QDate(2008, 3, 24), QTime(0, 0)).toSecsSinceEpoch();
    ReadLogMap readLog{{start, 1}};
    for (int day : {6, 7, 13, 83})
        readLog[QDateTime(QDate(2008, 3, 24).addDays(day), QTime(0, 0)).toSecsSinceEpoch()] = 10;

    const CGraphData daily = CReportPage::MakeReadStatistics(readLog, 28);
    ASSERT_EQ(daily.GetRowCount(), 28);
    // In a zone that changed to summer time in between, day 7's midnight is not a whole number of
    // 24-hour days from start. Counting calendar days still puts it in row 7.
    EXPECT_EQ(daily.GetValue(7, 0), 10.0f); // after the change to summer time
    EXPECT_EQ(daily.GetRowLabel(7), QStringLiteral("03/31/2008"));
    EXPECT_EQ(daily.GetRowLabel(8), QString());

    // With 84 days the rows are weeks: 12 of 7 days each. Week 0 holds day 0's 1 and day 6's 10,
    // making 11. Week 1 holds days 7 and 13, making 20. Day 83 falls in week 11, the last.
    const CGraphData weekly = CReportPage::MakeReadStatistics(readLog, 84);
    ASSERT_EQ(weekly.GetRowCount(), 12);
    EXPECT_EQ(weekly.GetValue(0, 0), 11.0f);
    EXPECT_EQ(weekly.GetValue(1, 0), 20.0f);
    EXPECT_EQ(weekly.GetValue(11, 0), 10.0f);
    // Each week is labelled by its first day, here the same day as daily row 7.
    EXPECT_EQ(weekly.GetRowLabel(1), QStringLiteral("03/31/2008"));
}

TEST_F(ReportPageTest, ChartAddressesStayWithinTheCapAndSayHowManyRowsTheyHold)
{
    // 120 rows of long labels, far more than one chart address can hold.
    CGraphData links(1, 120);
    for (int row = 0; row < 120; ++row)
        links.SetRowLabel(row, QStringLiteral("http://example.com/a-rather-long-link/%1").arg(row), 10315316);
    CReportPage page = Page();
    // BuildGraphUrl keeps whole rows only while the address stays within MaxChartAddress, and its
    // rows parameter says how many it kept.
    const QString address = page.BuildGraphUrl(0, links, QStringLiteral("&widthbar=350"));
    EXPECT_LE(address.size(), CReportPage::MaxChartAddress);
    const QUrlQuery chart = ChartParameters(address);
    const int rows = chart.queryItemValue(QStringLiteral("rows")).toInt();
    EXPECT_GT(rows, 10);
    EXPECT_LT(rows, 120);
    // The labels end exactly at the row count: the last kept row is there and the next is not.
    EXPECT_TRUE(chart.hasQueryItem(QStringLiteral("i_%1").arg(rows - 1)));
    EXPECT_FALSE(chart.hasQueryItem(QStringLiteral("i_%1").arg(rows)));
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://localhost:8123/kvgraph?type=0&cols=1&rows=")));

    // The chart query of the local server reads it back as a full chart.
    CChartQuery query;
    const QUrlQuery decoded(QUrl(address).query(QUrl::FullyDecoded));
    // The lookup returns false for a name the address lacks, and otherwise gives its decoded
    // value. CChartQuery must take the trimmed address as a whole chart with the same row count.
    EXPECT_EQ(query.Parse(
                  [&](const QString& name, QString& value)
                  {
                      if (!chart.hasQueryItem(name))
                          return false;
                      value = chart.queryItemValue(name, QUrl::FullyDecoded);
                      return true;
                  }),
              CChartQuery::Chart);
    EXPECT_EQ(query.GetData().GetRowCount(), rows);
}

TEST_F(ReportPageTest, LayoutLinksStandInWhileTheServiceHasNone)
{
    m_newsletter.Layout().SetField(
        ndb::LayoutHtml,
        ndb::CNdbFieldValue(QStringLiteral(
            "<p><a href=\"http://a.se/\">A</a><a href=\"https://b.se/\" name=\"src_action_type:ext\">B</a>"
            "<a href=\"http://c.se/\" name=\"src_action_type:page\">C</a><a href=\"http://d.se/\"></a>"
            "<a href=\"mailto:e@x.se\">E</a><a href=\"mailto:?subject=Hi&amp;body=https://f.se/\">F</a>"
            "<a href=\"ftp://g.se/https://\">G</a><a href=\"HTTPS://H.SE/\">H</a></p>")));
    ReportSettings settings;
    settings.view = ReportSettings::Tracking;
    CReportPage page = Page(settings);
    page.Render();
    // In the link map's order, by the address text.
    EXPECT_EQ(page.GetLinkAddresses(),
              (QStringList{QStringLiteral("HTTPS://H.SE/"), QStringLiteral("http://a.se/"),
                           QStringLiteral("https://b.se/")}));
}

// The Link Report of a newsletter of many long links: every link, in the newsletter's order, with
// its clicks, over as many charts as their addresses need, each within the cap.
TEST_F(ReportPageTest, TheLinkReportListsEveryLinkInTheNewslettersOrder)
{
    SetStatisticsOn();
    QStringList links;
    QString html;
    QString trackers;
    for (int i = 1; i <= 30; ++i)
        links << QStringLiteral(
                     "https://example.com/spring/offers/a-rather-long-address-for-offer-number-%1?x=%1")
                     .arg(i);
    // One link is far longer than the others, and the chart shortens its label.
    links << QStringLiteral("https://example.com/") + QString(3000, u'z');
    for (int i = 0; i < links.size(); ++i)
    {
        // Each link goes into the layout in order. Its tracker gets an id number counting down
        // from 31 to 1, so ordering by id does not give the newsletter's order, and a count equal
        // to the link's position from 0.
        html += QStringLiteral("<p><a href=\"%1\">offer</a></p>").arg(links.at(i));
        // The service lists its trackers by id, not in the newsletter's order.
        trackers += QStringLiteral("<tracker trackerid=\"{T-%1}\" trackerurl=\"%2\" trackercount=\"%3\"/>")
                        .arg(links.size() - i)
                        .arg(links.at(i))
                        .arg(i);
    }
    m_newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(html));
    Answer(QStringLiteral("channelgetalltrackers"), trackers);
    const QString page = Page().Render();

    const QRegularExpression image(QStringLiteral("src=\"([^\"]*widthbar=350[^\"]*)\""));
    QStringList labels;
    QList<int> clicks;
    int charts = 0;
    // Every link chart on the page is read in turn, its rows appended in page order.
    for (const QRegularExpressionMatch& match : image.globalMatch(page))
    {
        const QString address =
            QString(match.captured(1)).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        EXPECT_LE(address.size(), CReportPage::MaxChartAddress);
        const QUrlQuery chart = ChartParameters(address);
        const int rows = chart.queryItemValue(QStringLiteral("rows")).toInt();
        for (int row = 0; row < rows; ++row)
        {
            labels << chart.queryItemValue(QStringLiteral("i_%1").arg(row), QUrl::FullyDecoded);
            clicks << chart.queryItemValue(QStringLiteral("d_0_%1").arg(row)).toInt();
        }
        ++charts;
    }
    // The links need more than one chart, each within the cap.
    EXPECT_GT(charts, 1);
    ASSERT_EQ(labels.size(), links.size());
    // All labels but the last are the full addresses, in the newsletter's order, with clicks 0, 1,
    // 2 and so on.
    for (int i = 0; i < links.size() - 1; ++i)
    {
        EXPECT_EQ(labels.at(i), links.at(i));
        EXPECT_EQ(clicks.at(i), i);
    }
    // The long address is cut and ends in "...", but its count, 30, still belongs to it.
    EXPECT_TRUE(labels.last().startsWith(QStringLiteral("https://example.com/zzz")));
    EXPECT_TRUE(labels.last().endsWith(QStringLiteral("...")));
    EXPECT_EQ(clicks.last(), int(links.size()) - 1);
}

// A statistics service that cannot answer is named, with the reason, where its figures would be;
// the page never passes its zeros off as the site's.
TEST_F(ReportPageTest, AServiceThatCannotAnswerIsNamedWithItsReason)
{
    SetStatisticsOn();
    // The overview reply has status unknown rather than ok, while the other commands answer ok
    // with nothing.
    const QString unknown =
        QStringLiteral("<ws_stats_newsletter_stats_channelgetoverview "
                       "status=\"unknown\"></ws_stats_newsletter_stats_channelgetoverview>");
    m_server.SetReply(ServicePath + QStringLiteral("?cmd=channelgetoverview"), unknown);
    for (const char* command :
         {"channelgetalltrackers", "channelgetreadlog", "channelgetsummary", "channelusergetalltrackers"})
        Answer(QString::fromLatin1(command), QString());
    const struct
    {
        QorxResultCode lookUp;
        const char* why;
    } cases[] = {
        {QorxResult::Success, "the statistics service refused the report's questions"},
        {QorxResult::Refused, "the site refused the administrator's user name or password"},
        {QorxResult::RequestFailed, "the site does not answer (its server is down, or its address is wrong)"},
        {QorxResult::ServiceNotInstalled, "the statistics service is not installed on the site"},
    };
    // Each case sets a different outcome of the site look-up. Even with Success, the unknown
    // overview is named as the service refusing. Each page is new, so one case's failure does not
    // carry into the next.
    for (const auto& check : cases)
    {
        SCOPED_TRACE(check.why);
        CReportPage page = Page();
        page.SetServiceFailure(check.lookUp);
        const QString text = page.Render();
        EXPECT_TRUE(text.contains(QStringLiteral("The statistics of your site cannot be shown: ") +
                                  QString::fromUtf8(check.why)))
            << text.toStdString();
    }

    // Once the overview answers ok, its zeros are shown as figures and the note goes.
    Answer(QStringLiteral("channelgetoverview"),
           QStringLiteral("<overview opened=\"0\" uniqueclicks=\"0\" clicks=\"0\" forwards=\"0\"/>"));
    EXPECT_FALSE(Page().Render().contains(QStringLiteral("cannot be shown")));
}
