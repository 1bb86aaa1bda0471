#include "PageServerSupport.h"
#include "support/LocalServerKey.h"
#include "support/PageAnswer.h"

#include <QEventLoop>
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
        CLocalServerKeyInterceptor interceptor;
        QWebEngineProfile profile;
        if (withKey)
            profile.setUrlRequestInterceptor(&interceptor);
        QWebEnginePage page(&profile);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&page, &QWebEnginePage::loadFinished, &loop,
                         [&](bool)
                         {
                             finished = true;
                             loop.quit();
                         });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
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
    }
}
