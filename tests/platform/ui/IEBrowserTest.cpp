#include "support/CaseBound.h"
#include "support/FreeLoopbackPort.h"
#include "support/NewsletterSite.h"
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"

#include "platform/ui/HtmlDocument.h"
#include "platform/ui/IEBrowser.h"
#include "platform/ui/PageMarkupLoader.h"
#include "platform/ui/WinConstants.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace
{
constexpr qsizetype MaxMarkup = 8 * 1024 * 1024;

// A parent window that records the browser's completion messages.
class CPageCompletionParent : public CWnd
{
public:
    QStringList completedUrls;
    QEventLoop* waiting{nullptr};

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != UM_BROWSER_DOCUMENT_COMPLETE)
            return CWnd::WindowProc(message, wParam, lParam);
        completedUrls.append(*reinterpret_cast<const QString*>(lParam));
        if (waiting)
            waiting->quit();
        return 0;
    }
};

// Loads the page with a loader and turns the event loop until it has handed over the markup.
bool LoadPageMarkup(const QString& url, QString& markup, int timeoutMs, qsizetype maxLength)
{
    CPageMarkupLoader loader;
    QEventLoop loop;
    bool done = false;
    std::optional<QString> loaded;
    if (!loader.Start(url, timeoutMs, maxLength,
                      [&](std::optional<QString> page)
                      {
                          loaded = std::move(page);
                          done = true;
                          loop.quit();
                      }))
        return false;
    if (!done)
        loop.exec();
    if (loaded)
        markup = *loaded;
    return loaded.has_value();
}
} // namespace

TEST(IEBrowser, ReportsTheCompletedDocumentToItsParentAndHandsItOut)
{
    NewsletterSite site;
    CPageCompletionParent parent;
    ASSERT_TRUE(parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CIEBrowser browser;
    std::unique_ptr<CHtmlDocument> document;
    EXPECT_FALSE(browser.Navigate(site.Url(NewsletterSite::PagePath))) << "not created yet";
    ASSERT_TRUE(browser.Create(QString(), WS_POPUP, CRect(0, 0, 10, 10), &parent, 1111));
    EXPECT_EQ(browser.GetStyle() & (WS_POPUP | WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(browser.GetDlgCtrlID(), 1111u);
    EXPECT_FALSE(browser.GetDHtmlDocument(document)) << "nothing loaded yet";

    QEventLoop loop;
    parent.waiting = &loop;
    ASSERT_TRUE(browser.Navigate(site.Url(NewsletterSite::PagePath)));
    QTimer::singleShot(CaseBound::RemainingMs(), &loop, &QEventLoop::quit);
    loop.exec();
    parent.waiting = nullptr;
    ASSERT_EQ(parent.completedUrls, QStringList{site.Url(NewsletterSite::PagePath)});

    ASSERT_TRUE(browser.GetDHtmlDocument(document));
    QString type;
    QString body;
    ASSERT_TRUE(document->GetContentType(type));
    EXPECT_EQ(type, "text/html");
    ASSERT_TRUE(document->GetBodyInnerHtml(body, MaxMarkup));
    EXPECT_TRUE(body.contains("Spring news"));
    EXPECT_FALSE(document->GetBodyInnerHtml(body, 10)) << "longer than the maximum";
    const std::optional<CHtmlElement> page = document->GetBody();
    ASSERT_TRUE(page) << "the editing library answers as soon as the load is reported";
    EXPECT_EQ(page->GetTagName(), "body");
}

// The library is set up on a page once it has loaded; a call that comes first, or on a page
// that never had it, sets it up and is answered.
TEST(IEBrowser, TheEditingLibraryAnswersOnAPageThatHasNotSetItUp)
{
    QWebEnginePage page;
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished,
                     [&](bool ok)
                     {
                         loaded = ok;
                         loop.quit();
                     });
    page.setHtml(QStringLiteral("<html><body><p id='first'>one</p><p id='second'>two</p></body></html>"));
    QTimer::singleShot(CaseBound::RemainingMs(), &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(loaded);

    const CHtmlDocument document(&page);
    const std::optional<CHtmlElement> first = document.GetElementById(QStringLiteral("first"));
    ASSERT_TRUE(first);
    QString text;
    ASSERT_TRUE(first->GetInnerText(text));
    EXPECT_EQ(text, "one");
    // Set up once: the element keeps its number, and the next one gets a number of its own.
    const std::optional<CHtmlElement> again = document.GetElementById(QStringLiteral("first"));
    const std::optional<CHtmlElement> second = document.GetElementById(QStringLiteral("second"));
    ASSERT_TRUE(again && second);
    EXPECT_EQ(again->GetRef(), first->GetRef());
    EXPECT_NE(second->GetRef(), first->GetRef());
}

// Every browser control's page is in one engine profile while any control is alive; the
// profile goes with the last page.
TEST(IEBrowser, ControlsShareOneProfileThatGoesWithTheLast)
{
    CPageCompletionParent parent;
    ASSERT_TRUE(parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    const auto profileOf = [](const CIEBrowser& browser)
    { return qobject_cast<QWebEngineView*>(browser.GetSafeHwnd())->page()->profile(); };
    QPointer<QWebEngineProfile> first;
    {
        CIEBrowser one;
        ASSERT_TRUE(one.Create(QString(), WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
        auto two = std::make_unique<CIEBrowser>();
        ASSERT_TRUE(two->Create(QString(), WS_CHILD, CRect(0, 0, 10, 10), &parent, 2));
        first = profileOf(one);
        ASSERT_TRUE(first);
        EXPECT_EQ(profileOf(*two), first.data());
        EXPECT_TRUE(first->isOffTheRecord()) << "nothing of the pages is kept on disk";
        two.reset();
        EXPECT_TRUE(first) << "still held by the other control";
    }
    EXPECT_FALSE(first) << "gone with the last control";
    CIEBrowser later;
    ASSERT_TRUE(later.Create(QString(), WS_CHILD, CRect(0, 0, 10, 10), &parent, 3));
    EXPECT_TRUE(profileOf(later));
}

TEST(IEBrowser, PageMarkupIsTheLiveDocument)
{
    NewsletterSite site;
    QString markup;
    ASSERT_TRUE(LoadPageMarkup(site.Url(NewsletterSite::PagePath), markup, 60000, MaxMarkup));
    EXPECT_TRUE(markup.contains("<body")) << markup.toStdString();
    // The page's script ran as it would in a browser.
    EXPECT_TRUE(markup.contains("changed by the page"));
}

TEST(IEBrowser, ThePagesScriptsCannotChangeWhatIsRead)
{
    NewsletterSite site;
    site.Write("trap.html", R"html(<html><body><p>real text</p><script>
const forged = 'FOR' + 'GED';
for (const name of ['innerHTML', 'outerHTML'])
    Object.defineProperty(Element.prototype, name, { get() { return forged; } });
document.getElementsByTagName = function () { return [{ innerHTML: forged }]; };
</script></body></html>)html");
    QString markup;
    ASSERT_TRUE(LoadPageMarkup(site.Url("trap.html"), markup, 60000, MaxMarkup));
    EXPECT_TRUE(markup.contains("real text")) << markup.toStdString();
    EXPECT_FALSE(markup.contains("FORGED"));
}

TEST(IEBrowser, PagesThatGiveNoHtmlFail)
{
    NewsletterSite site;
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/").arg(FreeLoopbackPort());

    const QString cases[] = {
        site.Url("news/img/logo.png"), // an image, not a page
        site.Url("news/css/site.css"), // a style sheet
        site.Url("news/absent.html"),  // 404: the error page is no document of the site
        refusedUrl,                    // nobody listens
        "not a url",
    };
    for (const QString& url : cases)
    {
        QString markup;
        EXPECT_FALSE(LoadPageMarkup(url, markup, 60000, MaxMarkup)) << url.toStdString();
    }
}

TEST(IEBrowser, APageThatNeverAnswersFailsWithinTheTimeOutAndTheThreadStaysFree)
{
    const SilentPeer silent;
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.Port());
    WindowThreadWatch watch(silent);
    QElapsedTimer clock;
    clock.start();
    QString markup;
    // Long enough for the request to wait a whole second on the silence after the engine made it.
    constexpr int LoadTimeoutMs = 3000;
    EXPECT_FALSE(LoadPageMarkup(url, markup, LoadTimeoutMs, MaxMarkup));
    // The time-out is the load's own promise. Twenty times it leaves a busy machine all the margin
    // it could take and still tells the load apart from one that waits for the silence to end.
    EXPECT_LT(clock.elapsed(), 20 * LoadTimeoutMs);
    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the thread's timers tick while the page loads";
    EXPECT_TRUE(markup.isEmpty());

    // A loader that goes gives its page up: nothing is handed over afterwards.
    bool handedOver = false;
    {
        CPageMarkupLoader loader;
        ASSERT_TRUE(loader.Start(url, 200, MaxMarkup, [&](std::optional<QString>) { handedOver = true; }));
    }
    QEventLoop later;
    QTimer::singleShot(CaseBound::Share(500), &later, &QEventLoop::quit);
    later.exec();
    EXPECT_FALSE(handedOver);
}
