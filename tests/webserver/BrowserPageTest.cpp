/*
 * Checks that the page server, holding a newsletter document, serves it to an embedded Qt
 * WebEngine browser only when the requests carry the run's key, which a request interceptor on the
 * profile adds. Each of the two passes builds a fresh profile and page, loads the page URL and
 * waits on a local event loop that is also bounded by the case's remaining time. It then reads the
 * title and body text through PageAnswer, appends an image pointing at the chart path, and polls
 * until that image has completed.
 */
#include "PageServerSupport.h"
#include "support/CaseBound.h"
#include "support/CaseWait.h"
#include "support/LocalServerKey.h"
#include "support/PageAnswer.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace PageServerTest;

// A browser of this machine that is not the program's is refused the page; with the run's key it
// loads it.
TEST_F(PageServer, BrowserLoadsTheNewsletterPageAndReadsItsTitle)
{
    m_context.SetCurrentDocument(MakeNewsletter());
    for (const bool withKey : {false, true})
    {
        SCOPED_TRACE(withKey ? "with the key" : "without the key");
        // Declared before the profile, so it is destroyed after the profile that holds a pointer
        // to it.
        CLocalServerKeyInterceptor interceptor;
        QWebEngineProfile profile;
        if (withKey)
            profile.setUrlRequestInterceptor(&interceptor);
        // The page is declared after its profile, so it is destroyed first and never outlives the
        // profile it uses.
        QWebEnginePage page(&profile);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&page, &QWebEnginePage::loadFinished, &loop,
                         [&](bool)
                         {
                             finished = true;
                             loop.quit();
                         });
        // If loadFinished never comes, this timer ends the loop; finished then stays false and the
        // assertion below fails instead of hanging.
        QTimer::singleShot(CaseBound::RemainingMs(), &loop, &QEventLoop::quit);
        page.load(QUrl(m_context.MakeServerUrl(FileName)));
        loop.exec();
        ASSERT_TRUE(finished);
        const QString title =
            PageAnswer(&page, QStringLiteral("document.title"), 30000).value_or(QVariant()).toString();
        const QString text =
            PageAnswer(&page, QStringLiteral("document.body ? document.body.innerText : ''"), 30000)
                .value_or(QVariant())
                .toString();
        if (withKey)
        {
            EXPECT_EQ(title, Title);
            EXPECT_EQ(page.title(), Title);
        }
        else
        {
            EXPECT_NE(title, Title);
            EXPECT_EQ(text.trimmed(), "Forbidden");
        }

        // A chart is drawn for the program's own requests only, as every other path is.
        const QString chart =
            m_context.MakeServerUrl(QStringLiteral("kvgraph.png?type=2&cols=1&rows=2&d_0_0=3&d_0_1=1"));
        // The script returns 0 only so that it yields a value; the answer is ignored and only the
        // appended image matters.
        PageAnswer(&page, QStringLiteral("(function () { const i = new Image(); i.id = 'chart'; i.src = '%1';"
                                         " document.body.appendChild(i); return 0; })()")
                              .arg(chart));
        // Yields an empty string while the image is still loading, and "true" or "false" once it
        // has completed, so WaitFor keeps polling until it has a verdict.
        const QString chartLoaded =
            QStringLiteral("(function () { const i = document.getElementById('chart');"
                           " return i.complete ? String(i.naturalWidth > 0) : ''; })()");
        QString loaded;
        ASSERT_TRUE(WaitFor(
            [&]
            {
                loaded = PageAnswer(&page, chartLoaded, 30000).value_or(QVariant()).toString();
                return !loaded.isEmpty();
            }));
        // Without the key the chart request is refused too, so the image completes with
        // naturalWidth 0 and reads "false".
        EXPECT_EQ(loaded.toStdString(), withKey ? "true" : "false");
    }
}
