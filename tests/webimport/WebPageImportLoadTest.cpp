#include "support/EventLoopWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/ScriptedHttpServer.h"

#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/PageLoadMessages.h"
#include "webimport/WebPageImport.h"

#include <gtest/gtest.h>

namespace
{
// The answer's head and the start of its page; a trickle then holds the page open.
QByteArray RawAnswer(const QByteArray& type, const QByteArray& start)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n" + start;
}

ScriptedHttpServer::Route TrickleRoute(const QByteArray& answer)
{
    ScriptedHttpServer::Route route;
    route.raw = answer;
    route.mode = QStringLiteral("trickle");
    return route;
}

// Time for the engine to start on a slow machine; the cases never wait for it to run out.
constexpr int EngineMilliseconds = 60000;

// The first page of a program starts the engine, which takes seconds on a busy machine; a page
// after it shows what came within a fraction of one. A case whose page's time runs out starts the
// engine on a page of its own first, so that the time it waits out need not cover that start.
void StartEngine(ScriptedHttpServer& server)
{
    server.SetRoute("/started.html", {200, "<html><body><p>Started</p></body></html>", "text/html"});
    WebPageImportLimits limits;
    limits.loadMilliseconds = EngineMilliseconds;
    WebPageImportResult result;
    ASSERT_EQ(ImportWebPage(nullptr, server.Url("/started.html"), result, limits),
              WebPageImportOutcome::Imported)
        << "the engine's start";
}

// The time of a page that never ends, in a started engine: long enough for a slow machine to show
// what came, and the case lasts that long.
constexpr int StartedEngineLoadMilliseconds = 4000;
} // namespace

TEST(WebPageImportLoad, APageThatDoesNotComeGivesItsAddressAndWhyAndNoNewsletter)
{
    ScriptedHttpServer server;
    server.SetRoute("/missing.html", {404, "<html><body><p>Not here</p></body></html>", "text/html"});
    server.SetRoute("/broken.html", {503, "<html><body><p>Down</p></body></html>", "text/html"});
    server.SetRoute("/teapot.html", {418, "<html><body><p>Tea</p></body></html>", "text/html"});
    ScriptedHttpServer::Route silent;
    silent.mode = QStringLiteral("silent");
    server.SetRoute("/silent.html", silent);
    ScriptedHttpServer::Route toFile;
    toFile.raw = "HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n";
    server.SetRoute("/to-file.html", toFile);
    ScriptedHttpServer::Route toScript;
    toScript.raw =
        "HTTP/1.1 301 Moved Permanently\r\nLocation: javascript:alert(1)\r\nContent-Length: 0\r\n\r\n";
    server.SetRoute("/to-script.html", toScript);

    const struct
    {
        QString url;
        int loadMilliseconds;
        const char* reason;
    } cases[] = {
        {server.Url("/missing.html"), EngineMilliseconds, "the page was not found on the server (HTTP 404)"},
        {server.Url("/broken.html"), EngineMilliseconds, "the server had a fault"},
        // A status with no plain meaning keeps its number.
        {server.Url("/teapot.html"), EngineMilliseconds, "error status 418"},
        {server.Url("/silent.html"), 3000, "did not answer within 3 seconds"},
        {QStringLiteral("http://127.0.0.1:%1/refused.html").arg(FreeLoopbackPort()), EngineMilliseconds,
         "the server refused the connection"},
        {QStringLiteral("http://news.example.invalid/letter.html"), EngineMilliseconds,
         "no server of that name was found"},
        // The engine refuses to follow the server to a file or a script, as soon as it is sent on.
        {server.Url("/to-file.html"), EngineMilliseconds,
         "the server sent the browser on to an address that is no web page"},
        {server.Url("/to-script.html"), EngineMilliseconds,
         "the server sent the browser on to an address that is no web page"},
    };
    for (const auto& c : cases)
    {
        WebPageImportLimits limits;
        limits.loadMilliseconds = c.loadMilliseconds;
        WebPageImportResult result;
        EXPECT_EQ(ImportWebPage(nullptr, c.url, result, limits), WebPageImportOutcome::NoPage) << c.reason;
        EXPECT_TRUE(result.body.isEmpty()) << c.reason;
        EXPECT_TRUE(result.resources.empty()) << c.reason;
        const QString message = NoPageMessage(c.url, result.load, limits);
        EXPECT_TRUE(message.contains(c.url)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        // The engine's own codes mean nothing to the person.
        EXPECT_FALSE(message.contains("ERR_")) << message.toStdString();
    }
}

TEST(WebPageImportLoad, AFailureOfNoKnownKindNamesWhatTheBrowserReported)
{
    PageLoadNotes notes;
    notes.failure.kind = PageLoadFailureKind::Other;
    notes.failure.reason = QStringLiteral("net::ERR_BLOCKED_BY_CLIENT");
    const QString url = QStringLiteral("http://news.example.com/");
    const QString message = NoPageMessage(url, notes, WebPageImportLimits());
    EXPECT_TRUE(message.contains(url)) << message.toStdString();
    EXPECT_TRUE(message.contains("the browser reported net::ERR_BLOCKED_BY_CLIENT")) << message.toStdString();
}

// The browser does not tell the status of a page still loading, so the import asks the server
// for it: an error page still coming at the time is no page to take, and the import of it gives
// no page, with the status, where the person would get a newsletter of the error's text. The head
// alone answers.
TEST(WebPageImportLoad, APageStillLoadingAtItsTimeIsTakenAsFarAsItCameWithANoteUnlessItIsAnErrorPage)
{
    ScriptedHttpServer server;
    // More than a browser looks at before it shows anything.
    const QByteArray start = "<html><body><p>First part</p><!--" + QByteArray(4096, 'x') + "-->";
    server.SetRoute("/slow.html", TrickleRoute(RawAnswer("text/html", start)));
    server.SetRoute(
        "/failing.html",
        TrickleRoute("HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n" + start));
    EXPECT_EQ(PageAnswerStatus(server.Url("/failing.html"), EngineMilliseconds, {}), 500);
    EXPECT_EQ(PageAnswerStatus(server.Url("/slow.html"), EngineMilliseconds, {}), 200);

    // The page never ends: its time runs out.
    StartEngine(server);
    WebPageImportLimits limits;
    limits.loadMilliseconds = StartedEngineLoadMilliseconds;
    WebPageImportResult result;
    const QString url = server.Url("/slow.html");
    ASSERT_EQ(ImportWebPage(nullptr, url, result, limits), WebPageImportOutcome::Imported);
    EXPECT_TRUE(result.load.incomplete);
    EXPECT_TRUE(result.body.contains("First part")) << result.body.toStdString();
    EXPECT_TRUE(IncompletePageMessage(url, limits).contains(url));

    WebPageImportResult failing;
    const QString failingUrl = server.Url("/failing.html");
    ASSERT_EQ(ImportWebPage(nullptr, failingUrl, failing, limits), WebPageImportOutcome::NoPage);
    EXPECT_TRUE(failing.body.isEmpty()) << failing.body.toStdString();
    EXPECT_TRUE(failing.resources.empty());
    EXPECT_FALSE(failing.load.incomplete) << "no page, not part of one";
    const QString message = NoPageMessage(failingUrl, failing.load, limits);
    EXPECT_TRUE(message.contains(failingUrl)) << message.toStdString();
    EXPECT_TRUE(message.contains("the server had a fault")) << message.toStdString();
}

// An address the server sends on, as from http to https or from a folder to its slash, gives the
// page it ends at as soon as that has loaded, not what had come at the time-out. A refresh written
// in that page would move on only after the page was there: what is imported stays that page.
TEST(WebPageImportLoad, AnAddressTheServerSendsOnGivesThePageItEndsAt)
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Route redirect;
    redirect.raw = "HTTP/1.0 302 Found\r\nLocation: /new.html\r\n\r\n";
    server.SetRoute("/old.html", redirect);
    server.SetRoute("/new.html", {200,
                                  "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/later.html\">"
                                  "</head><body><p>The new page</p></body></html>",
                                  "text/html"});
    server.SetRoute("/later.html", {200, "<html><body><p>A later page</p></body></html>", "text/html"});
    WebPageImportResult result;
    ASSERT_EQ(ImportWebPage(nullptr, server.Url("/old.html"), result), WebPageImportOutcome::Imported);
    EXPECT_FALSE(result.load.incomplete) << "taken at the time-out, not once the page had come";
    EXPECT_TRUE(result.body.contains("The new page")) << result.body.toStdString();
    EXPECT_FALSE(result.body.contains("A later page")) << result.body.toStdString();
    EXPECT_EQ(server.Requests().mid(0, 2), (QStringList{"/old.html", "/new.html"}));
    EXPECT_FALSE(server.Requests().contains("/later.html"));
}

// A picture that comes two bytes a second would hold the import for as long as it trickles: the
// import's own bound, or the person's Abort, ends its download and the connection with it.
TEST(WebPageImportLoad, ATricklingPictureEndsAtTheBoundOrAtAbort)
{
    ScriptedHttpServer server;
    server.SetRoute("/news/slow.png", TrickleRoute(RawAnswer("image/png", "\x89PNG")));
    const QString page = QStringLiteral("<html><body><p>Text</p><img src=\"slow.png\"></body></html>");

    WebPageImportLimits bounded;
    bounded.maxDownloadMilliseconds = 2000;
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(page, server.Url("/news/"), result, bounded));
    EXPECT_TRUE(result.resources.empty());
    EXPECT_TRUE(result.body.contains("Text"));
    EXPECT_TRUE(Eventually([&] { return server.ClosedTargets().size() == 1; }, EngineMilliseconds,
                           "the closed connection"));

    // Abort once the picture has begun to come, well inside the import's bound.
    WebPageImportResult aborted;
    const auto pictureAsked = [&] { return server.Requests().count("/news/slow.png") == 2; };
    ASSERT_TRUE(ConvertWebPage(page, server.Url("/news/"), aborted, WebPageImportLimits(), pictureAsked));
    EXPECT_TRUE(aborted.resources.empty());
    EXPECT_TRUE(Eventually([&] { return server.ClosedTargets().size() == 2; }, EngineMilliseconds,
                           "the closed connection after Abort"));
}

// A page whose markup has all come, while a sheet of it still trickles at the time-out, is whole:
// it gets no note that it may be incomplete. The browser tells no status of a load that the
// time-out ended, so an error page whole at that time is still no page to take.
TEST(WebPageImportLoad, APageWhoseMarkupHadAllComeAtItsTimeIsWhole)
{
    ScriptedHttpServer server;
    server.SetRoute("/news/slow.css", TrickleRoute(RawAnswer("text/css", "p { color: red; }")));
    const QString page = QStringLiteral("<html><head><link rel=\"stylesheet\" "
                                        "href=\"slow.css\"></head><body><p>Whole page</p></body></html>");
    server.SetRoute("/news/whole.html", {200, page, "text/html"});
    server.SetRoute("/news/error.html", {500, page, "text/html"});
    StartEngine(server);
    WebPageImportLimits limits;
    limits.loadMilliseconds = StartedEngineLoadMilliseconds;
    // The import then gives the sheet up at once.
    limits.maxDownloadMilliseconds = 500;

    WebPageImportResult result;
    ASSERT_EQ(ImportWebPage(nullptr, server.Url("/news/whole.html"), result, limits),
              WebPageImportOutcome::Imported);
    EXPECT_FALSE(result.load.incomplete);
    EXPECT_TRUE(result.body.contains("Whole page")) << result.body.toStdString();

    WebPageImportResult failing;
    EXPECT_EQ(ImportWebPage(nullptr, server.Url("/news/error.html"), failing, limits),
              WebPageImportOutcome::NoPage);
    EXPECT_EQ(failing.load.failure.httpStatus, 500);
}
