/*
 * Tests the About box: its page listing the components, the strokes across its banner that open
 * the credits, the credits window's drop-in motion, and the page's context menu. CTestAbout runs a
 * check supplied by the test while the dialog is modal and shown. It records the credits a stroke
 * asks for instead of running them, and its window procedure logs finished page loads and
 * context-menu replies. ServedContext pairs a context with a started web server so the dialog's
 * page can load. Each test sets whileUp before DoModal, and the dialog ends with IDOK after the
 * check if it is still visible.
 */
#include "app/DlgAbout.h"
#include "ScreenPicture.h"
#include "app/DlgEasterEgg.h"
#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "controls/ControlArtifacts.h"
#include "platform/ui/HtmlDocument.h"
#include "res/dialogs/EasterEgg.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/ModalScript.h"
#include "support/WindowWait.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// The About box, run modally with a check while it is up; the credits it would open are recorded
// and only run when a test asks for them.
class CTestAbout : public CDlgAbout
{
public:
    using CDlgAbout::CDlgAbout;

    // Called once the dialog is modal and exposed; the modal script calls it without a check, so
    // it must be set before DoModal.
    std::function<void(CTestAbout&)> whileUp;
    // Variants that strokes asked RunCredits for, in order.
    std::vector<int> credits;
    bool runCredits = false;
    // URLs from UM_BROWSER_DOCUMENT_COMPLETE, in order of arrival.
    QStringList completed;
    // What the base window procedure returned for each context-menu message.
    std::vector<LRESULT> menuReplies;

    CIEBrowser* Browser() { return dynamic_cast<CIEBrowser*>(GetDlgItem(BrowserId)); }

    bool WaitForPage()
    {
        // Only the latest completed load counts, so an earlier load of another page does not end
        // the wait.
        return WaitFor([&] { return !completed.isEmpty() && completed.last().endsWith("dlgabout.htm"); });
    }

    QString BodyText()
    {
        std::unique_ptr<CHtmlDocument> document;
        QString body;
        // Leaves the body empty when the browser gives no document.
        if (Browser()->GetDHtmlDocument(document))
            document->GetBodyInnerHtml(body, 1 << 20);
        return body;
    }

    // A press at one point and a release at another, with no moves in between, so the dialog sees
    // only the two end points.
    void Stroke(QPoint from, QPoint to)
    {
        QTest::mousePress(GetSafeHwnd(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseRelease(GetSafeHwnd(), Qt::LeftButton, Qt::NoModifier, to);
    }

protected:
    bool OnInitDialog() override
    {
        // Started first: the dialog waits for its page as it starts, where it already shows.
        m_up = std::make_unique<ModalScript>();
        // The match is on this dialog's own window, so other modal windows, such as the credits,
        // do not start whileUp.
        m_up->Then([this](QWidget* modal) { return modal == GetSafeHwnd(); },
                   [this](QWidget*)
                   {
                       EXPECT_TRUE(WaitForExposed(GetSafeHwnd()));
                       whileUp(*this);
                       // whileUp may already have closed the dialog; EndDialog runs only while it
                       // is still up.
                       if (IsWindowVisible())
                           EndDialog(IDOK);
                   })
            .Start();
        return CDlgAbout::OnInitDialog();
    }
    // Records the variant. The real credits run only when runCredits is set, so the stroke tests
    // open no modal window for each stroke.
    void RunCredits(BYTE variant) override
    {
        credits.push_back(variant);
        if (runCredits)
            CDlgAbout::RunCredits(variant);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // For this message lParam points to a QString with the URL, which is copied before the
        // base handler runs.
        if (message == UM_BROWSER_DOCUMENT_COMPLETE)
            completed.append(*reinterpret_cast<const QString*>(lParam));
        const LRESULT reply = CDlgAbout::WindowProc(message, wParam, lParam);
        if (message == UM_BROWSER_CONTEXT_MENU)
            menuReplies.push_back(reply);
        return reply;
    }

private:
    std::unique_ptr<ModalScript> m_up;
};

struct ServedContext
{
    CKVContext context;
    // Built after the context, whose address it takes; a zero result from Start counts as a
    // failure.
    CKVWebServer server{&context};
    ServedContext() { EXPECT_NE(server.Start(), 0); }
};
} // namespace

TEST(DlgAbout, ThePageListsTheComponentsWithTheirNamesAsText)
{
    ServedContext served;
    CTestAbout about(&served.context);
    about.m_components = {
        {"<b>Bold</b> & \"quoted\" 'it'", "x < y & y > z", true},
        {"Plain", "No version here", false},
    };
    QString body;
    about.whileUp = [&](CTestAbout& dialog)
    {
        ASSERT_TRUE(dialog.WaitForPage());
        body = dialog.BodyText();

        CRect client;
        dialog.GetClientRect(&client);
        EXPECT_EQ(client, CRect(0, 0, 450, 560));
        EXPECT_EQ(dialog.Browser()->GetSafeHwnd()->geometry(), QRect(10, 120, 430, 400));
        const QRect ok = dialog.GetDlgItem(IDOK)->GetSafeHwnd()->geometry();
        // The OK button's right edge is at 435: the 450-pixel client width less a 15-pixel margin.
        EXPECT_EQ(ok.right() + 1, 450 - 15);
        EXPECT_EQ(ok.top(), 531);
        EXPECT_EQ(dialog.GetWindowText(), "About Kelvora");
        EXPECT_TRUE(AwaitPaintedPage(dialog.Browser()->GetSafeHwnd()));
        SaveControlArtifact(dialog, "about-box-escaped-names.png");
    };
    EXPECT_EQ(about.DoModal(), IDOK);

    // The names are text of the page, not markup.
    EXPECT_TRUE(body.contains("&lt;b&gt;Bold&lt;/b&gt; &amp; \"quoted\" 'it'")) << body.toStdString();
    EXPECT_TRUE(body.contains("x &lt; y &amp; y &gt; z (2007.5.1)")) << body.toStdString();
    EXPECT_TRUE(body.contains("No version here</p>")) << body.toStdString();
    EXPECT_FALSE(body.contains("<b>"));
    EXPECT_TRUE(body.contains("<h1>Your current configuration</h1>"));

    // The page stays in the web store as it was written.
    const auto entry = served.context.FindInWebStore("dlgabout.htm");
    // The stored page keeps &quot; and &apos; where the browser's body HTML shows plain quotes,
    // and its lines end in CRLF.
    ASSERT_NE(entry, nullptr);
    const QString page = QString::fromUtf8(entry->bytes);
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\""));
    EXPECT_TRUE(page.contains("&lt;b&gt;Bold&lt;/b&gt; &amp; &quot;quoted&quot; &apos;it&apos;"));
    EXPECT_TRUE(page.contains("<td class=\"titleleft\">Plain</td></tr>\r\n"));
    EXPECT_TRUE(page.endsWith("</body>\r\n</html>\r\n"));
}

TEST(DlgAbout, StrokesAcrossTheBannerOpenTheCredits)
{
    ServedContext served;
    struct Case
    {
        QPoint from;
        QPoint to;
        std::vector<int> credits;
    };
    // The banner is 450 by 120 pixels, with a gap at x 224 and 225. A stroke from x ≤ 223 to x ≥
    // 226 gives variant 0, and the reverse gives 1. Starting or ending in the gap, staying in one
    // half, or ending at y 120 opens nothing.
    const Case cases[] = {
        {{50, 60}, {300, 60}, {0}},  // left to right
        {{300, 60}, {50, 60}, {1}},  // right to left
        {{223, 60}, {226, 60}, {0}}, // the innermost pixels of both halves
        {{449, 0}, {0, 119}, {1}},   // the outermost ones
        {{50, 60}, {100, 60}, {}},   // within one half
        {{224, 60}, {300, 60}, {}},  // from the gap
        {{50, 60}, {225, 60}, {}},   // into the gap
        {{50, 60}, {300, 120}, {}},  // below the banner
    };
    CTestAbout about(&served.context);
    about.whileUp = [&](CTestAbout& dialog)
    {
        for (const Case& c : cases)
        {
            dialog.credits.clear();
            dialog.Stroke(c.from, c.to);
            EXPECT_EQ(dialog.credits, c.credits)
                << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();
        }
        // The page is checked only after the strokes, so it may still be loading while the strokes
        // run.
        ASSERT_TRUE(dialog.WaitForPage());
        EXPECT_TRUE(AwaitPaintedPage(dialog.Browser()->GetSafeHwnd()));
        SaveControlArtifact(dialog, "about-box.png");
    };
    about.DoModal();
}

TEST(DlgAbout, TheCreditsDropInAndComeToRestInTheMiddle)
{
    ServedContext served;
    CTestAbout about(&served.context);
    about.runCredits = true;
    int variant = -1;
    QSize size;
    QList<int> tops;
    ModalScript creditsShown;
    // Matches only the credits window, so this script does not act on the About box itself.
    creditsShown
        .Then([](QWidget* modal) { return dynamic_cast<CDlgEasterEgg*>(CWnd::FromHandle(modal)) != nullptr; },
              [&](QWidget* modal)
              {
                  auto* credits = dynamic_cast<CDlgEasterEgg*>(CWnd::FromHandle(modal));
                  variant = credits->GetVariant();
                  size = modal->size();
                  // Where the window stands as it moves: 36 steps of 50 ms, and some time to spare.
                  QTimer sample;
                  QObject::connect(&sample, &QTimer::timeout, [&] { tops.append(modal->y()); });
                  sample.start(20);
                  // Samples every 20 ms until more than 2500 ms of samples exist. That is well
                  // past the 36 × 50 ms = 1800 ms of motion, so the last sample is taken at rest.
                  WaitInEventLoop([&] { return tops.size() * sample.interval() > 2500; });
                  SaveControlArtifact(*credits, "about-credits.png");
                  QTest::keyClick(modal, Qt::Key_Escape);
              })
        .Start();
    // A right-to-left stroke, which is why variant 1 is expected below.
    about.whileUp = [&](CTestAbout& dialog) { dialog.Stroke({300, 60}, {40, 60}); };
    about.DoModal();

    EXPECT_EQ(variant, 1);
    EXPECT_EQ(size, QSize(500, 300));
    ASSERT_FALSE(tops.isEmpty());
    const QSize screen = QApplication::primaryScreen()->size();
    // The top that centres a 300-high window on the screen; on a 1080-high screen it is (1080 -
    // 300) / 2 = 390.
    const int rest = (screen.height() - 300) / 2;
    EXPECT_EQ(tops.last(), rest);
    EXPECT_LT(*std::min_element(tops.begin(), tops.end()), rest) << "it comes down from above";
    EXPECT_GT(*std::max_element(tops.begin(), tops.end()), rest) << "and swings past its rest";
}

TEST(DlgAbout, TheCreditsSwingIsDamped)
{
    const int rest = 150;
    const float amplitude = 600;
    // At step 0 the window stands a full amplitude above its rest: 150 - 600 = -450.
    EXPECT_EQ(CDlgEasterEgg::TopAtStep(rest, 0, 35, amplitude), rest - 600);
    // At step 10, even with a smaller amplitude, the top lies below its rest, so the swing
    // overshoots.
    EXPECT_GT(CDlgEasterEgg::TopAtStep(rest, 10, 35, amplitude * 0.3486784f), rest) << "past the rest";
    // With no amplitude left at the last step, the window stands exactly at rest.
    EXPECT_EQ(CDlgEasterEgg::TopAtStep(rest, 35, 35, 0), rest);
}

TEST(DlgAbout, CreditsWithoutTheirPictureEndAtOnce)
{
    ScopedResourceModule module;
    // The credits template is looked up in the scoped module as dialogs/<id>.json; this one has no
    // controls, so it has no picture.
    module.AddFile(QStringLiteral("dialogs/%1.json").arg(IDD_EASTER_EGG),
                   R"({"caption": "Kelvora", "size": [100, 50], "style": ["popup", "caption"],
                                           "font": ["MS Shell Dlg", 8], "controls": []})");
    ASSERT_TRUE(module.Load());
    CDlgEasterEgg credits(0);
    EXPECT_EQ(credits.DoModal(), IDCANCEL);
}

TEST(DlgAbout, ThePageShowsNoMenuUnlessShiftAndCtrlAreHeld)
{
    ServedContext served;
    CTestAbout about(&served.context);
    int engineMenus = 0;
    // Every 20 ms, any popup QMenu is counted and closed, so an engine menu cannot block the test.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                         {
                             ++engineMenus;
                             menu->close();
                         }
                     });
    poll.start(20);
    about.whileUp = [&](CTestAbout& dialog)
    {
        ASSERT_TRUE(dialog.WaitForPage());
        // Mouse events go to the view's focus proxy, the widget that takes the page's input.
        QWidget* page = dialog.Browser()->GetSafeHwnd()->focusProxy();
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
        ASSERT_TRUE(WaitFor([&] { return !dialog.menuReplies.empty(); }));
        // The engine's menu would come up in the same step as the reply.
        EXPECT_EQ(dialog.menuReplies, std::vector<LRESULT>{0});
        EXPECT_EQ(engineMenus, 0);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // With Shift and Ctrl held, the engine's own menu comes up once.
        QTest::mouseClick(page, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(100, 100));
        EXPECT_TRUE(WaitFor([&] { return engineMenus == 1; }));
    };
    about.DoModal();
}
