/*
 * Tests the report window against scripted web services. SetUp builds a newsletter with four
 * recipients and tracking settings, registers a scripted reply for each stats command the report
 * asks for, and shows the window over the local web server. Each test then runs scripts in the
 * window's web page to read back what it drew, and saves pictures of it. Markup placed in the
 * title, a last name and a tracker address lets the tests check that such text is shown as text
 * and never becomes part of the page.
 */
#include "ReportWindowSupport.h"
#include "ScreenPicture.h"
#include "SitePaths.h"
#include "controls/CommandIds.h"
#include "editor/PageClicks.h"
#include "services/QorxReplies.h"
#include "support/NoProxy.h"
#include "support/ScriptedHttpServer.h"

#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"
#include "reports/ReportContext.h"
#include "reports/WndSummary.h"
#include "support/PageAnswer.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace QorxReplies;

namespace
{
const QString StatsPath = QStringLiteral("/site/admin/ws_stats_newsletter_services_lamp.php");

// Wraps a reply body in the element the stats service answers with, named after its command: for
// "channelgetoverview" the element is ws_stats_newsletter_stats_channelgetoverview, with status
// "ok".
QString Stats(const QString& command, const QString& inner)
{
    return QStringLiteral("<ws_stats_newsletter_stats_%1 status=\"ok\">%2</ws_stats_newsletter_stats_%1>")
        .arg(command, inner);
}

class ReportWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Proxy settings from the environment are cleared so that requests to the local scripted
        // site go to it directly.
        ClearProxyEnvironment();
        // The name holds <, > and &, so the page title later shows whether they came through as
        // plain text.
        auto newsletter = std::make_unique<ndb::CNdbNewsletter>(QStringLiteral("June <News> & more"));
        newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(QStringLiteral("{JUNE}")));
        ndb::CNdbSender& sender = newsletter->Sender();
        sender.SetField(ndb::SenderTracking, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
        sender.SetField(ndb::SenderDynamicServices, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
        // The sender's site access points at the scripted site, so every service request the
        // report makes is answered by the replies set below.
        sender.SetField(ndb::SenderSiteAccess650, ndb::CNdbFieldValue(m_site.Url(AdminPath)));
        sender.SetField(ndb::SenderFromName, ndb::CNdbFieldValue(QStringLiteral("Eva Berg")));
        sender.SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(QStringLiteral("eva@example.org")));
        const char* people[][3] = {{"ann@example.org", "Ann", "Alm"},
                                   {"bo@example.org", "Bo", "<b>Berg</b>"},
                                   {"cy@example.org", "Cy", "Cole"},
                                   {"dee@example.org", "Dee", "Dahl"}};
        // Each status goes into the send log under the address at the same index.
        const int statuses[] = {10, 10, 20, 50};
        for (int i = 0; i < 4; ++i)
        {
            auto user = std::make_unique<ndb::CNdbUser>();
            user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QString::fromLatin1(people[i][0])));
            user->SetField(ndb::UserFirstName, ndb::CNdbFieldValue(QString::fromLatin1(people[i][1])));
            user->SetField(ndb::UserLastName, ndb::CNdbFieldValue(QString::fromLatin1(people[i][2])));
            user->SetField(ndb::UserBusinessPhone, ndb::CNdbFieldValue(QStringLiteral("555 123")));
            newsletter->Log().SetStatus(statuses[i], QString::fromLatin1(people[i][0]));
            newsletter->Users().AddUser(std::move(user));
        }
        m_context.SetCurrentDocument(std::move(newsletter));
        // A port of zero means the report's local web server did not start.
        ASSERT_NE(m_server.Start(), 0);

        // The admin path replies with the system status and an installed-packages list naming the
        // stats package and its script, which leads the report to the stats path whose commands
        // are answered next.
        m_site.SetReply(AdminPath + "?cmd=getstatus", Status("qorxsystem"));
        m_site.SetReply(
            AdminPath + "?cmd=getinstalledpackages",
            InstalledPackages(Package("ws_stats_newsletter", "ws_stats_newsletter_services_lamp.php")));
        m_site.SetReply(StatsPath + "?cmd=getstatus", Status("ws_stats_newsletter"));
        Answer("channelgetoverview",
               "<overview opened=\"2\" uniqueclicks=\"2\" clicks=\"5\" forwards=\"1\"/>");
        // The second tracker address carries escaped markup; the tests check that it never ends up
        // as an element of the page.
        Answer("channelgetalltrackers",
               "<tracker trackerurl=\"http://example.org/offer\" trackercount=\"3\"/>"
               "<tracker trackerurl=\"http://example.org/&lt;img src=x onerror=alert(1)&gt;\" "
               "trackercount=\"2\"/>");
        Answer("channelgetreadlog", "<logdate opened=\"1\" date=\"28\" month=\"3\" year=\"2026\"/>"
                                    "<logdate opened=\"3\" date=\"30\" month=\"3\" year=\"2026\"/>");
        Answer("channelusergetalltrackers",
               "<user email=\"ann@example.org\" lastclickdate=\"2026,3,30,10,0,0\" clickcount=\"4\"/>"
               "<user email=\"bo@example.org\" lastclickdate=\"2026,3,31,9,0,0\" clickcount=\"1\"/>");
        Answer("channelgetsummary",
               "<readlog><count>2</count><user email=\"ann@example.org\" datelog=\"2026,3,28,8,0,0\"/>"
               "<user email=\"bo@example.org\" datelog=\"2026,3,30,8,0,0\"/></readlog>"
               "<tracker trackerurl=\"http://example.org/offer\"><count>3</count>"
               "<user email=\"ann@example.org\" datelog=\"2026,3,30,10,0,0\"/></tracker>");

        // Shown last, once every reply is in place, because showing the window renders the
        // Overview straight away.
        ASSERT_TRUE(ShowReportWindow(m_host, m_window));
    }
    void Answer(const char* command, const char* inner)
    {
        // Registered under the stats path with the command as its query, so replacing a reply
        // later means calling SetReply with the same key.
        m_site.SetReply(StatsPath + "?cmd=" + command,
                        Stats(QString::fromLatin1(command), QString::fromUtf8(inner)));
    }
    QVariant Run(const QString& script)
    {
        // Scripts run in the window's own web view page; a script that gets no answer fails the
        // current test through ExpectPageAnswered, and Run then returns an invalid QVariant.
        auto* view = qobject_cast<QWebEngineView*>(m_window.GetBrowser().GetSafeHwnd());
        const std::optional<QVariant> answer = PageAnswer(view->page(), script);
        ExpectPageAnswered(answer);
        return answer.value_or(QVariant());
    }
    // Waits until the page has loaded and every image is decoded; their sizes in page order.
    QStringList LoadedImageSizes()
    {
        // The script returns null until the summary page is the one loaded and complete and every
        // image has a natural size, so a page that is still loading or only half decoded keeps the
        // wait going.
        const QString script =
            QStringLiteral("(function () { if (!document.location.href.includes('wndsummary.htm') || "
                           "document.readyState !== 'complete') return null;"
                           " const images = Array.from(document.images);"
                           " if (images.some(i => !i.complete || i.naturalWidth === 0)) return null;"
                           " return images.map(i => i.naturalWidth + 'x' + i.naturalHeight).join(' '); })()");
        QStringList sizes;
        EXPECT_TRUE(WaitInEventLoop(
            [&]
            {
                const QVariant value = Run(script);
                sizes = value.toString().split(u' ', Qt::SkipEmptyParts);
                // A page with no images answers an empty string: that still ends the wait, and the
                // list is empty.
                return value.isValid() && !value.isNull();
            }))
            << "the summary page never finished loading";
        return sizes;
    }
    void SavePicture(const QString& name)
    {
        // Asserted here because a failed assertion in this helper ends only this helper, not the
        // test that called it.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "pictures of web pages need an X display: registered on X only";
        // The report's text and charts drawn in the page's area, below the window's own toolbar.
        const QRect report = AreaInWindow(m_window.GetBrowser().GetSafeHwnd());
        QImage picture;
        // The host window is grabbed until more than 200 dark pixels appear in the report's area,
        // meaning text or charts have been drawn there.
        const bool shown = GrabWhenShown(
            m_host.GetSafeHwnd(), [&](const QImage& grab) { return DarkPixels(grab, report) > 200; },
            picture);
        QDir().mkpath(KV_ARTIFACT_DIR);
        // The picture is saved even when it never showed the report, so the saved file shows what
        // was on screen at the time.
        EXPECT_TRUE(picture.save(QStringLiteral(KV_ARTIFACT_DIR "/") + name));
        EXPECT_TRUE(shown) << name.toStdString() << " never showed the report";
    }

    // The page from top to bottom, a window's height at a time, scrolled by the page's own script;
    // each picture is taken once the view has painted the part scrolled to.
    void SaveWholePage(const QString& name)
    {
        // Waits until the page and its images have loaded, so the page height read next is final.
        LoadedImageSizes();
        const int pageHeight = Run("document.documentElement.scrollHeight").toInt();
        const int step = Run("window.innerHeight").toInt();
        ASSERT_GT(step, 0);
        QWidget* view = m_window.GetBrowser().GetSafeHwnd();
        QDir().mkpath(KV_ARTIFACT_DIR);
        QImage previous;
        // For example, a page 1500 pixels high in a view 600 high gives tops 0, 600 and 1200,
        // saved as parts 1 to 3.
        for (int top = 0, part = 1; top < pageHeight; top += step, ++part)
        {
            Run(QStringLiteral("window.scrollTo(0, %1)").arg(top));
            QImage picture;
            EXPECT_TRUE(WaitInEventLoop(
                [&]
                {
                    picture = view->grab().toImage();
                    // Comparing with the previous part stops a picture from being taken before the
                    // scroll has been painted; more than 8 colours rules out a blank view.
                    return picture != previous && DistinctColours(picture, picture.rect()) > 8;
                }))
                << "part " << part << " was never painted";
            EXPECT_TRUE(picture.save(QStringLiteral(KV_ARTIFACT_DIR "/%1-%2.png").arg(name).arg(part)));
            previous = picture;
        }
    }

    // Declared in the order they are built: the web server and the report context refer to
    // m_context, the window to m_reports, and the window is destroyed before its host.
    ScriptedHttpServer m_site;
    CKVContext m_context;
    CKVWebServer m_server{&m_context};
    ContextReports m_reports{m_context};
    CWnd m_host;
    CWndSummary m_window{m_reports};
};
} // namespace

TEST_F(ReportWindow, OverviewFromTheLocalServerDrawsEveryChartAtItsSize)
{
    // Showing the window rendered the Overview; the onload swap gives the line chart its days.
    const QStringList sizes = LoadedImageSizes();
    EXPECT_EQ(sizes, (QStringList{"308x191", "700x310", "700x300", "700x160"}));
    const QString lineSource = Run("document.getElementById('linegraphimage').src").toString();
    // The line chart's address carries its data: seven rows and a value of 3 taken from the read
    // log.
    EXPECT_TRUE(lineSource.contains("rows=7&")) << lineSource.toStdString();
    EXPECT_TRUE(lineSource.contains("d_0_2=3")) << lineSource.toStdString();
    // The hostile tracker address is a chart label, never markup of the page.
    EXPECT_EQ(Run("document.querySelectorAll('img').length").toInt(), 4);
    // The title reads back with its <, > and & intact, shown as text.
    EXPECT_EQ(Run("document.title").toString(), "June <News> & more");
    // The summary box shows all its rows, the sender on two lines included.
    EXPECT_EQ(
        Run("(function () { const box = document.querySelector('.boxes div');"
            " return box.scrollHeight <= box.clientHeight && box.innerText.includes('Unknown\\t1'); })()")
            .toBool(),
        true)
        << Run("document.querySelector('.boxes div').innerText").toString().toStdString();
    SavePicture("report-overview.png");
}

TEST_F(ReportWindow, TrackingViewsShowTheRecipientsBehindTheNumbers)
{
    struct Case
    {
        const char* command;
        const char* picture;
        int rows;
        const char* countText;
    };
    const Case cases[] = {
        {"__trackingmode__.htm?trackingmode_sel=trackingmodeHotList", "report-hotlist.png", 2,
         "2 recipients have clicked on a link"},
        {"__trackingmode__.htm?trackingmode_sel=trackingmodeOpened", "report-opened.png", 2,
         "2 recipients have read this newsletter"},
        {"__trackingmode__.htm?trackingmode_sel=trackingmodeLinks_1", "report-link.png", 1,
         "1 recipient has clicked this link"},
    };
    // Switches the window to the tracking report before each view is requested by its page
    // command.
    m_window.SendMessage(WM_COMMAND, ID_VIEW_REPORT_TRACKING);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        // A return of 1 means the window took the page command.
        EXPECT_EQ(m_window.OnPageCommand(QString::fromLatin1(c.command)), 1);
        // The page of the same name loads anew: wait for this view's own text.
        EXPECT_TRUE(WaitInEventLoop(
            [&]
            {
                return Run(QStringLiteral("document.readyState === 'complete' && document.body && "
                                          "document.body.innerText.includes('%1')")
                               .arg(QString::fromLatin1(c.countText)))
                    .toBool();
            }));
        // Each recipient row carries one of the two striping classes, so their count is the number
        // of recipients listed.
        EXPECT_EQ(Run("document.querySelectorAll('tr.bgodd, tr.bgeven').length").toInt(), c.rows);
        // No bold element and no image with the source "x" may exist: the last name "<b>Berg</b>"
        // and the hostile tracker address stay text.
        EXPECT_EQ(Run("document.querySelectorAll('b, img[src=x]').length").toInt(), 0);
        SavePicture(QString::fromLatin1(c.picture));
    }
    // After the views, the settings record the offer address as the chosen link, the one Links_1
    // showed.
    EXPECT_EQ(m_window.GetSettings().chosenLink, "http://example.org/offer");
}

// The report's own menu on a right click, with Shift or Ctrl alone too; both together give the
// engine's menu instead.
TEST_F(ReportWindow, ShiftAndCtrlTogetherGiveTheEnginesMenu)
{
    // The page must be loaded before it is right-clicked, or the menu would belong to a page that
    // is not there yet.
    LoadedImageSizes();
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        bool ours;
    } cases[] = {
        {Qt::NoModifier, true},
        {Qt::ShiftModifier, true},
        {Qt::ControlModifier, true},
        {Qt::ShiftModifier | Qt::ControlModifier, false},
    };
    for (const auto& c : cases)
    {
        // Right-clicks at (20, 20) with the case's keys held and returns the texts of the menu
        // that opened.
        const QStringList texts = ContextMenuAt(m_window.GetBrowser(), QPoint(20, 20), {}, c.modifiers);
        EXPECT_FALSE(texts.isEmpty()) << int(c.modifiers);
        // Only the report's own menu has Refresh with F5, so its presence tells the two menus
        // apart.
        EXPECT_EQ(texts.contains("&Refresh\tF5"), c.ours) << texts.join('|').toStdString();
    }
}

// A newsletter of 30 links: the Link Report draws every one as a bar, over as many charts as their
// addresses need, and every piece is drawn on the same scale, so a bar is as long in each for the
// same count.
TEST_F(ReportWindow, ALongLinkReportShowsEveryLinkOnOneScale)
{
    QString layout;
    QString trackers;
    for (int i = 1; i <= 30; ++i)
    {
        const QString link = QStringLiteral("https://example.org/summer/offers/offer-number-%1.html").arg(i);
        layout += QStringLiteral("<p><a href=\"%1\">Offer %2</a></p>").arg(link).arg(i);
        // The busiest links come last: the first piece alone would have a scale of its own.
        trackers += QStringLiteral("<tracker trackerurl=\"%1\" trackercount=\"%2\"/>").arg(link).arg(i * i);
    }
    m_context.GetCurrentNewsletter()->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    // Replaces the Overview's tracker reply under the same key; the refresh below has the window
    // ask for it again.
    m_site.SetReply(StatsPath + "?cmd=channelgetalltrackers", Stats("channelgetalltrackers", trackers));
    // Waits for the first render, so the refresh is not lost in a page that is still loading.
    LoadedImageSizes();
    m_window.SendMessage(WM_COMMAND, ID_REFRESH);

    // Per piece of the link chart, its bar count and its scale strip (the numbers under the bars)
    // as dark and light pixels.
    const QString pieces = QStringLiteral(
        "(function () { const images = Array.from(document.images).filter(i => "
        "i.src.includes('widthbar=350'));"
        " if (images.length < 2 || images.some(i => !i.complete || i.naturalWidth === 0)) return null;"
        " return images.map(i => { const canvas = document.createElement('canvas');"
        " canvas.width = i.naturalWidth; canvas.height = 40; const g = canvas.getContext('2d');"
        " g.drawImage(i, 0, i.naturalHeight - 40, i.naturalWidth, 40, 0, 0, i.naturalWidth, 40);"
        " const d = g.getImageData(0, 0, canvas.width, 40).data; let strip = '';"
        " for (let p = 0; p < d.length; p += 4) strip += d[p] + d[p + 1] + d[p + 2] < 300 ? '1' : '0';"
        " return ((i.naturalHeight - 60) / 50) + ' ' + strip; }); })()");
    QStringList shown;
    EXPECT_TRUE(WaitInEventLoop(
        [&]
        {
            shown = Run(pieces).toStringList();
            // A null answer, when fewer than two pieces exist or they are not yet decoded, gives
            // an empty list and keeps the wait going.
            return !shown.isEmpty();
        }))
        << "the link report was never drawn in pieces";
    int bars = 0;
    for (const QString& piece : std::as_const(shown))
    {
        bars += piece.section(u' ', 0, 0).toInt();
        const QString strip = piece.section(u' ', 1);
        EXPECT_TRUE(strip.contains(u'1')) << "a piece without its scale";
        // Every piece's strip must match the first one's pixel for pixel, which is how one shared
        // scale shows.
        EXPECT_TRUE(strip == shown.front().section(u' ', 1)) << "the pieces are drawn on different scales";
    }
    EXPECT_EQ(bars, 30);
    // Saves the whole long page, a window's height at a time, so every piece can be looked at.
    SaveWholePage("report-link-report");
}
