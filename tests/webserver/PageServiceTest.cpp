/*
 * Tests the page service end to end: each case starts the server on a free local port through the
 * PageServer fixture, installs a newsletter or web store entries in the fixture's context, and
 * then checks the answers. Most requests go through the curl program via Fetch, which carries the
 * run's key by default. Hand-built byte requests go through SendRaw, and the slow-client test uses
 * RawClient. Expected pages are built from the same context under its read lock, and the render
 * count and web store are read back from the context, so the server and the test share one
 * document state.
 */
#include "PageServerSupport.h"
#include "webserver/RawClient.h"

#include "charts/ChartQuery.h"
#include "charts/PieChartStyle.h"
#include "webserver/KVHttpService.h"
#include "x2/PageAddresses.h"

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace PageServerTest;

namespace
{
// Decodes PNG bytes so a test can compare picture sizes rather than exact bytes; bytes that are
// not a PNG give a null image whose size compares unequal to any expected size.
QImage DecodePng(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "PNG");
}
} // namespace

TEST_F(PageServer, ServesNewsletterPageUnderItsExactFileName)
{
    m_context.SetCurrentDocument(MakeNewsletter());
    // The page must come back whatever the query holds, including kvlettermode=edit placed first
    // or after another parameter.
    for (const QString& path :
         {QStringLiteral("/spring.kvnl"), QStringLiteral("/spring.kvnl?kvlettermode=edit"),
          QStringLiteral("/spring.kvnl?x=1&kvlettermode=edit")})
    {
        const Fetched fetched = Fetch(m_port, path);
        ASSERT_EQ(fetched.exitCode, 0) << qPrintable(path);
        EXPECT_EQ(fetched.response.statusLine, "HTTP/1.1 200 OK") << qPrintable(path);
        EXPECT_EQ(fetched.response.Header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(fetched.response.Header("Cache-Control"), "no-cache");
        // Content-Length must equal the body curl actually received, so a header counted in
        // characters instead of UTF-8 bytes would fail on the euro sign.
        EXPECT_EQ(fetched.response.Header("Content-Length"),
                  QByteArray::number(fetched.response.body.size()));
        EXPECT_TRUE(fetched.response.body.contains(QString("Fresh \u20AC offers").toUtf8()))
            << qPrintable(path);
    }
    // File names are matched with their letter case, so a different case of the stored name is not
    // found.
    const Fetched wrongCase = Fetch(m_port, "/Spring.kvnl");
    EXPECT_EQ(wrongCase.response.statusLine, "HTTP/1.1 404 Not Found");
}

// A layout cut off inside a tag gives an error page that says why, never the part before the cut.
TEST_F(PageServer, LayoutThatCannotBeReadGivesAnErrorPage)
{
    auto newsletter = MakeNewsletter();
    // The attribute value opens a quote that is never closed, so the layout cannot be parsed; the
    // text before the cut must still not appear.
    newsletter->Layout().SetField(ndb::LayoutHtml,
                                  ndb::CNdbFieldValue(QStringLiteral("<p>Fresh offers</p><p title=\"cut")));
    m_context.SetCurrentDocument(std::move(newsletter));
    for (const char* path : {"/spring.kvnl", "/spring.kvnl?kvlettermode=edit"})
    {
        const Fetched fetched = Fetch(m_port, path);
        EXPECT_EQ(fetched.response.statusLine, "HTTP/1.1 500 Internal Server Error") << path;
        EXPECT_TRUE(fetched.response.body.contains("The layout cannot be shown")) << path;
        EXPECT_FALSE(fetched.response.body.contains("Fresh offers")) << path;
    }
}

TEST_F(PageServer, NewsletterPagesFollowEveryChangeOfTheDocument)
{
    m_context.SetCurrentDocument(MakeNewsletter());
    // Checks both the view page (kind 0) and the edit page (kind 1) twice each, so a cached copy
    // that outlived a change would show up on the second request.
    const auto expectPages = [this](const QString& text)
    {
        for (const auto& [path, kind] : {std::pair{"/spring.kvnl", 0}, {"/spring.kvnl?kvlettermode=edit", 1}})
        {
            for (int request = 0; request < 2; ++request)
            {
                const QByteArray body = Fetch(m_port, path).response.body;
                EXPECT_TRUE(body.contains(text.toUtf8())) << path;
                // The expected page is generated under the read lock after the fetch, so it is
                // built from the same document the server just read.
                const auto lock = m_context.ReadDocument();
                EXPECT_EQ(
                    body,
                    GenerateLocalNewsletterPage(m_context, *m_context.GetCurrentNewsletter(), kind).toUtf8())
                    << path;
            }
        }
    };
    expectPages("Fresh \u20AC offers");
    {
        // The inner scope ends the write lock before the next fetches; the change is made in place
        // on the current newsletter, not by replacing it.
        const auto lock = m_context.WriteDocument();
        m_context.GetCurrentNewsletter()->Layout().SetField(
            ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<html><body><p>Changed</p></body></html>")));
    }
    expectPages("Changed");
    // Another newsletter under the same file name.
    auto other = MakeNewsletter();
    other->Layout().SetField(
        ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<html><body><p>Replaced</p></body></html>")));
    // Replacing the document with a new newsletter of the same file name must also be picked up,
    // not only edits to the old one.
    m_context.SetCurrentDocument(std::move(other));
    expectPages("Replaced");
}

TEST_F(PageServer, ServesResourcesWithAndWithoutPipelineId)
{
    QString pipelineId;
    m_context.SetCurrentDocument(MakeNewsletter(&pipelineId));
    // The expected bytes are read back from the stored resource, so the test does not depend on
    // how PngBytes encodes the picture.
    const QByteArray logo =
        m_context.GetCurrentNewsletter()->Layout().FindResourceByPath("img/logo.png")->GetPayload();

    const Fetched plain = Fetch(m_port, "/img/logo.png");
    EXPECT_EQ(plain.response.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(plain.response.Header("Content-Type"), "image/png");
    EXPECT_EQ(plain.response.Header("Accept-Ranges"), "bytes");
    EXPECT_EQ(plain.response.body, logo);

    const Fetched text = Fetch(m_port, "/files/readme.txt");
    EXPECT_EQ(text.response.Header("Content-Type"), "text/plain");
    EXPECT_EQ(text.response.body, ReadmeText);

    // The pipeline id may arrive in any letter case and is rendered once; an unknown pipeline
    // serves the plain image.
    const struct
    {
        QString id;
        QSize size;
    } cases[] = {
        {pipelineId, QSize(64, 48)},
        {pipelineId.toUpper(), QSize(64, 48)},
        {"0123456789abcdef", QSize(40, 30)},
    };
    QByteArray rendered;
    for (const auto& c : cases)
    {
        const Fetched effect = Fetch(m_port, "/img/logo.png?pid=" + c.id);
        EXPECT_EQ(effect.response.statusLine, "HTTP/1.1 200 OK") << qPrintable(c.id);
        EXPECT_EQ(effect.response.Header("Content-Type"), "image/png");
        EXPECT_EQ(DecodePng(effect.response.body).size(), c.size) << qPrintable(c.id);
        // Both spellings of the real id must give byte-identical renders; the first one stores the
        // bytes and the second is compared against them.
        if (c.size == QSize(64, 48))
        {
            EXPECT_TRUE(rendered.isEmpty() || rendered == effect.response.body);
            rendered = effect.response.body;
        }
    }
    // Two requests for the real pipeline must cost only one render, and the unknown id none.
    EXPECT_EQ(m_context.GetRenderedImageCount(), 1);
    // A known pipeline does not conjure a resource that the layout lacks.
    EXPECT_EQ(Fetch(m_port, "/img/missing.png?pid=" + pipelineId).response.statusLine,
              "HTTP/1.1 404 Not Found");
}

TEST_F(PageServer, ServesWebStoreEntriesWithTheirContentType)
{
    m_context.PutPageInWebStore("report.htm", "<p>old</p>");
    // A second put under the same name replaces the first, and the page text is served as UTF-8.
    m_context.PutPageInWebStore("report.htm", QString("<p>Gr\u00FC\u00DFe \u20AC</p>"));
    // An entry stored with an explicit type keeps that type instead of one guessed from the name.
    m_context.StoreInWebStore("data/chart.xml", "<chart/>", "text/xml");

    const Fetched page = Fetch(m_port, "/webstore/report.htm");
    EXPECT_EQ(page.response.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(page.response.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.response.body, QString("<p>Gr\u00FC\u00DFe \u20AC</p>").toUtf8());

    const Fetched xml = Fetch(m_port, "/webstore/data/chart.xml");
    EXPECT_EQ(xml.response.Header("Content-Type"), "text/xml");
    EXPECT_EQ(xml.response.body, "<chart/>");

    // Names are exact; one that is not stored falls through to the index page.
    EXPECT_EQ(Fetch(m_port, "/webstore/Report.htm").response.statusLine, "HTTP/1.1 404 Not Found");
}

TEST_F(PageServer, DrawsChartsAsPngOfTheRequestedSize)
{
    // The pie style supplies the pie chart's fixed size, so the expectation follows the style
    // rather than a copied number.
    const CPieChartStyle pie;
    const struct
    {
        const char* query;
        QSize size;
    } cases[] = {
        {"type=0&cols=1&rows=3&i_0=Sent&d_0_0=12&i_1=Opened&y_1=255&d_0_1=5", QSize(700, 3 * 50 + 60)},
        {"type=0&cols=1&rows=2&widthtotal=500&widthbar=300", QSize(500, 2 * 50 + 60)},
        {"type=1&cols=1&rows=10&d_0_3=7&numbetweendivisor=2", QSize(700, 300)},
        {"type=2&cols=1&rows=2&i_0=Read&d_0_0=3&i_1=Unread&d_0_1=1",
         QSize(pie.GetImageWidth(), pie.GetImageHeight())},
    };
    for (const auto& c : cases)
    {
        const Fetched chart = Fetch(m_port, QString("/kvgraph.png?") + c.query);
        ASSERT_EQ(chart.response.statusLine, "HTTP/1.1 200 OK") << c.query;
        EXPECT_EQ(chart.response.Header("Content-Type"), "image/png");
        EXPECT_EQ(chart.response.Header("Accept-Ranges"), "bytes");
        EXPECT_EQ(chart.response.Header("Cache-Control"), "no-cache");
        EXPECT_EQ(DecodePng(chart.response.body).size(), c.size) << c.query;
    }
    // A form posted to the chart address counts like its query.
    const Fetched posted = Fetch(m_port, "/kvgraph?type=2", {"--data", "cols=1&rows=2&d_0_0=4&d_0_1=1"});
    EXPECT_EQ(posted.response.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(DecodePng(posted.response.body).size(), QSize(pie.GetImageWidth(), pie.GetImageHeight()));
}

TEST_F(PageServer, AnswersHostileChartQueriesWithErrorPageAndIncompleteOnesWithIndex)
{
    // Each query breaks one limit: a count one above its maximum, a negative or oversized width, a
    // negative value, an overlong label, a huge row count paired with non-numeric data, or widths
    // whose difference overflows.
    const QString tooLarge[] = {
        QString("type=0&cols=1&rows=%1").arg(CChartQuery::MaxRows + 1),
        QString("type=1&cols=%1&rows=1").arg(CChartQuery::MaxColumns + 1),
        QString("type=0&cols=1&rows=2&widthtotal=%1").arg(CChartQuery::MaxImageWidth + 1),
        "type=0&cols=1&rows=2&widthtotal=-5",
        "type=0&cols=1&rows=2&widthbar=100000",
        "type=0&cols=1&rows=2&d_0_0=-1",
        "type=2&cols=1&rows=1&i_0=" + QString(CChartQuery::MaxLabelLength + 1, 'x'),
        "type=0&cols=1&rows=2147483647&d_0_0=<b>",
        // The label column of this one is only positive when its width is worked out in 32 bits.
        "type=0&cols=1&rows=2&widthtotal=3&widthbar=2147483646",
    };
    for (const QString& query : tooLarge)
    {
        const Fetched refused = Fetch(m_port, "/kvgraph?" + query);
        EXPECT_EQ(refused.response.statusLine, "HTTP/1.1 400 Bad Request") << qPrintable(query.left(80));
        EXPECT_EQ(refused.response.Header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_TRUE(refused.response.body.contains("Chart not drawn"));
        // The error page must stay small even when the query carries a long label, so the input is
        // not echoed back in full.
        EXPECT_LT(refused.response.body.size(), 4000);
    }
    // Queries missing rows, with zero columns, with an unknown type or with no type are incomplete
    // rather than invalid, and fall to the index page.
    for (const char* query :
         {"type=0&cols=1", "type=0&cols=0&rows=2", "type=3&cols=1&rows=2", "cols=1&rows=2"})
    {
        const Fetched index = Fetch(m_port, QString("/kvgraph?") + query);
        EXPECT_EQ(index.response.statusLine, "HTTP/1.1 404 Not Found") << query;
        EXPECT_TRUE(index.response.body.contains("Object Not Found!")) << query;
    }
}

TEST_F(PageServer, OnlyThePathBeforeTheQueryAsksForAChart)
{
    m_context.SetCurrentDocument(MakeNewsletter());
    m_context.PutPageInWebStore("kvgraph.htm", "<p>stored</p>");
    // The word kvgraph appears only inside the query here, so none of the first four cases may be
    // taken for a chart request.
    const QString chart = "kvgraph&type=2&cols=1&rows=1&d_0_0=1";
    const struct
    {
        QString path;
        QByteArray statusLine;
        QByteArray contentType;
    } cases[] = {
        {"/spring.kvnl?" + chart, "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
        {"/img/logo.png?x=" + chart, "HTTP/1.1 404 Not Found", "text/html; charset=utf-8"},
        {"/nothing?" + chart, "HTTP/1.1 404 Not Found", "text/html; charset=utf-8"},
        {"/webstore/report.htm?" + chart, "HTTP/1.1 404 Not Found", "text/html; charset=utf-8"},
        {"/webstore/kvgraph.htm", "HTTP/1.1 200 OK", "text/html; charset=utf-8"},
        {"/reports/kvgraph?type=2&cols=1&rows=1", "HTTP/1.1 200 OK", "image/png"},
    };
    for (const auto& c : cases)
    {
        const Fetched fetched = Fetch(m_port, c.path);
        EXPECT_EQ(fetched.response.statusLine, c.statusLine) << qPrintable(c.path);
        EXPECT_EQ(fetched.response.Header("Content-Type"), c.contentType) << qPrintable(c.path);
    }
}

TEST_F(PageServer, IndexPageLinksStayOnThisServer)
{
    auto newsletter = MakeNewsletter();
    // Resource paths that begin with a slash, two slashes or a backslash could turn into links to
    // another host if written unchanged.
    newsletter->Layout().AddResource(MakeResource("/evil.example/x.png", "image/png", "one"));
    newsletter->Layout().AddResource(MakeResource("//evil.example/y.png", "image/png", "two"));
    newsletter->Layout().AddResource(MakeResource("\\evil.example/z.png", "image/png", "three"));
    m_context.SetCurrentDocument(std::move(newsletter));

    const QByteArray body = Fetch(m_port, "/nothing-here").response.body;
    const QRegularExpression hrefs("href=\"([^\"]*)\"");
    QStringList links;
    for (const auto& match : hrefs.globalMatch(QString::fromUtf8(body)))
        links.append(match.captured(1).replace("&amp;", "&"));
    // The index page is expected to hold exactly ten links; the list is printed on failure to show
    // which ones came out.
    ASSERT_EQ(links.size(), 10) << qPrintable(links.join(' '));
    const QByteArray expected[] = {"one", "two", "three"};
    for (const QString& link : links)
    {
        EXPECT_TRUE(link.startsWith('/') && !link.startsWith("//")) << qPrintable(link);
        EXPECT_FALSE(link.contains('\\')) << qPrintable(link);
        // Each link still reaches its resource on this server.
        const QUrl resolved = QUrl("http://127.0.0.1/").resolved(QUrl(link));
        EXPECT_EQ(resolved.host(), "127.0.0.1") << qPrintable(link);
        const Fetched fetched = Fetch(m_port, link);
        EXPECT_EQ(fetched.response.statusLine, "HTTP/1.1 200 OK") << qPrintable(link);
        // Links with a pipeline id are rendered pictures, so only plain links are compared with
        // the stored bytes of the three unusual resources.
        if (link.contains("evil.example") && !link.contains("?pid="))
        {
            EXPECT_TRUE(std::find(std::begin(expected), std::end(expected), fetched.response.body) !=
                        std::end(expected))
                << qPrintable(link);
        }
    }
}

TEST_F(PageServer, IndexPageEscapesThePathAndListsTheNewsletter)
{
    // The path is percent-encoded, so the index page must decode it and then escape it before
    // echoing it.
    const Fetched empty = Fetch(m_port, "/%3Cscript%3Ealert(1)%3C/script%3E");
    EXPECT_EQ(empty.response.statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(empty.response.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(empty.response.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_FALSE(empty.response.body.contains("<script>"));
    // With no document set, the index page shows this heading instead of a newsletter title.
    EXPECT_TRUE(empty.response.body.contains("<h2 style=\"color:red;\">No file loaded</h2>"));

    QString pipelineId;
    // The newsletter's name holds markup and an ampersand, which must be escaped in the index
    // heading.
    m_context.SetCurrentDocument(MakeNewsletter(&pipelineId, "Offers <b>&</b> more"));
    const QByteArray body = Fetch(m_port, "/nothing-here").response.body;
    EXPECT_TRUE(body.contains("<h2>Offers &lt;b&gt;&amp;&lt;/b&gt; more</h2>"));
    EXPECT_TRUE(body.contains("<p><a href=\"/img/logo.png\">img/logo.png</a></p>"));
    EXPECT_TRUE(body.contains("<p><a href=\"/files/readme.txt\">files/readme.txt</a></p>"));
    EXPECT_TRUE(body.contains(
        QString("<a href=\"/img/logo.png?pid=%1\">img/logo.png?pid=%1</a>").arg(pipelineId).toUtf8()));
    EXPECT_FALSE(body.contains("No file loaded"));
}

TEST_F(PageServer, RefusesRequestsItCannotServeWithAStatus)
{
    const QByteArray port = QByteArray::number(m_port);
    // A port one above the server's, wrapping to 1 when the server holds 65535, so it always
    // differs from the server's own.
    const QByteArray otherPort = QByteArray::number(m_port == 65535 ? 1 : m_port + 1);
    const struct
    {
        const char* what;
        QByteArray request;
        QByteArray statusLine;
    } cases[] = {
        {"unknown method", "BREW /spring.kvnl HTTP/1.1\r\n" + HostLine() + "\r\n",
         "HTTP/1.1 501 Not Implemented"},
        {"no version", "GET /spring.kvnl\r\n" + HostLine() + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"header without colon", "GET /spring.kvnl HTTP/1.1\r\n" + HostLine() + "Garbage\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"request line too long",
         "GET /kvgraph?" + QByteArray(70000, 'a') + " HTTP/1.1\r\n" + HostLine() + "\r\n",
         "HTTP/1.1 414 Request-URI Too Large"},
        {"header too long",
         "GET /spring.kvnl HTTP/1.1\r\n" + HostLine() + "Referer: " + QByteArray(70000, 'r') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"foreign host", "GET /spring.kvnl HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"host under a foreign name",
         "GET /spring.kvnl HTTP/1.1\r\nHost: localhost.evil.example:" + port + "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"other port", "GET /spring.kvnl HTTP/1.1\r\nHost: 127.0.0.1:" + otherPort + "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"no port", "GET /spring.kvnl HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"port with more", "GET /spring.kvnl HTTP/1.1\r\nHost: localhost:" + port + "x\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"no host", "GET /spring.kvnl HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    m_context.SetCurrentDocument(MakeNewsletter());
    for (const auto& c : cases)
    {
        const HttpResponseText response = HttpResponseText::Parse(SendRaw(m_port, c.request));
        EXPECT_EQ(response.statusLine, c.statusLine) << c.what;
        EXPECT_EQ(response.Header("Connection"), "close") << c.what;
        EXPECT_EQ(response.body, QByteArray()) << c.what;
    }
    // A foreign Host is refused even with the run's key, because curl sends the given Host header
    // instead of its own.
    const Fetched rebound =
        Fetch(m_port, "/spring.kvnl", {"--header", "Host: attacker.example:" + QString::number(m_port)});
    EXPECT_EQ(rebound.response.statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(rebound.response.body, QByteArray());

    // The numeric address and the host name in upper case are both accepted as this server's own.
    for (const QByteArray& host : {"127.0.0.1:" + port, "LOCALHOST:" + port})
        EXPECT_TRUE(SendRaw(m_port, "GET /spring.kvnl HTTP/1.1\r\nHost: " + host + "\r\n" +
                                        KeyHeaderLine().toLatin1() + "\r\n\r\n")
                        .startsWith("HTTP/1.1 200 OK"))
            << host.constData();
}

// A page of any browser on this machine can name the server; only the program's own requests,
// which carry the run's key and come from no other origin, are served.
TEST_F(PageServer, RequestsWithoutTheRunsKeyOrFromAnotherOriginAreRefused)
{
    m_context.SetCurrentDocument(MakeNewsletter());
    m_context.PutPageInWebStore("report.htm", "<p>report</p>");
    const QString port = QString::number(m_port);
    // A key of the same length as the real one, so the refusal cannot come from a length check
    // alone.
    const QString wrongKey =
        QString::fromLatin1(LocalServer::KeyHeader()) + ": " + QString(LocalServer::Key().size(), u'0');
    const struct
    {
        const char* what;
        bool withKey;
        QStringList headers;
        int status;
    } cases[] = {
        {"the program's own", true, {}, 200},
        {"no key", false, {}, 403},
        {"a wrong key", false, {"--header", wrongKey}, 403},
        {"a key cut short", false, {"--header", KeyHeaderLine().chopped(1)}, 403},
        {"another origin", true, {"--header", "Origin: http://evil.example"}, 403},
        {"an opaque origin", true, {"--header", "Origin: null"}, 403},
        {"another port of this machine", true, {"--header", "Origin: http://127.0.0.1:1" + port}, 403},
        {"the server's own origin", true, {"--header", "Origin: http://127.0.0.1:" + port}, 200},
        {"its other name", true, {"--header", "Origin: http://LOCALHOST:" + port}, 200},
    };
    for (const auto& c : cases)
    {
        // Every kind of content is checked: newsletter page, resource, web store page and chart.
        for (const QString& path : {QStringLiteral("/spring.kvnl"), QStringLiteral("/img/logo.png"),
                                    QStringLiteral("/webstore/report.htm"),
                                    QStringLiteral("/kvgraph.png?type=2&cols=1&rows=2&d_0_0=3&d_0_1=1")})
        {
            const Fetched fetched = Fetch(m_port, path, c.headers, c.withKey);
            // The status code is the second word of the status line; a missing line gives 0, which
            // matches no expected status.
            EXPECT_EQ(fetched.response.statusLine.split(' ').value(1).toInt(), c.status)
                << c.what << " " << qPrintable(path);
            if (c.status == 403)
                EXPECT_EQ(fetched.response.body, "Forbidden") << c.what << " " << qPrintable(path);
        }
    }
}

// Content is shown as data: a newsletter page runs no script of its own and loads only pictures
// from elsewhere; an embedded file opened by its link downloads instead of showing as a page,
// unless it is a picture; nothing is read as another type than it names. No answer names a
// domain: the server's banner is the program's name and version.
TEST_F(PageServer, PagesAndEmbeddedFilesAreServedAsData)
{
    auto newsletter = MakeNewsletter();
    newsletter->Layout().AddResource(
        MakeResource("files/hostile.htm", "text/html",
                     "<html><body><script>fetch('http://127.0.0.1:1/')</script></body></html>"));
    // An SVG picture can carry script, so it is expected to download like the HTML file even
    // though its type names an image.
    newsletter->Layout().AddResource(
        MakeResource("files/drawing.svg", "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'></svg>"));
    m_context.SetCurrentDocument(std::move(newsletter));
    const struct
    {
        QString path;
        bool download;
    } files[] = {
        {"/files/hostile.htm", true},
        {"/files/drawing.svg", true},
        {"/files/readme.txt", true},
        {"/img/logo.png", false},
    };
    for (const auto& file : files)
    {
        const Fetched fetched = Fetch(m_port, file.path);
        EXPECT_EQ(fetched.response.statusLine, "HTTP/1.1 200 OK") << qPrintable(file.path);
        // Only the PNG logo is shown inline; a missing header reads as empty, so the PNG case
        // expects the empty value.
        EXPECT_EQ(fetched.response.Header("Content-Disposition"), file.download ? "attachment" : "")
            << qPrintable(file.path);
        EXPECT_EQ(fetched.response.Header("X-Content-Type-Options"), "nosniff") << qPrintable(file.path);
        EXPECT_TRUE(fetched.response.Header("Content-Security-Policy").startsWith("sandbox;"))
            << qPrintable(file.path);
    }
    for (const QString& path :
         {QStringLiteral("/spring.kvnl"), QStringLiteral("/spring.kvnl?kvlettermode=edit"),
          QStringLiteral("/nothing-here")})
    {
        const Fetched page = Fetch(m_port, path);
        const QByteArray policy = page.response.Header("Content-Security-Policy");
        // The newsletter pages and the index page must each forbid script, frames, objects,
        // connections and form posts, and allow pictures from anywhere.
        for (const char* directive : {"script-src 'none'", "frame-src 'none'", "object-src 'none'",
                                      "connect-src 'none'", "form-action 'none'", "img-src * data:"})
            EXPECT_TRUE(policy.contains(directive)) << qPrintable(path) << " " << directive;
        // The Server header and the generator tag must carry the program's name and version and
        // nothing else.
        EXPECT_EQ(page.response.Header("Server"), "Kelvora 2007.5.1");
        if (path.startsWith("/spring"))
            EXPECT_TRUE(
                page.response.body.contains("<meta name=\"generator\" content=\"Kelvora 2007.5.1\" />"))
                << qPrintable(path);
    }
}

TEST_F(PageServer, SlowClientsOfThisAccountNeverStallTheNewsletterPage)
{
    constexpr int SlowPosts = 100;
    constexpr int SlowHeads = 1000;
    // Raises the process's file limit to 4 * 1100 = 4400 so that 1100 open connections plus curl's
    // own files fit.
    RawClient::AllowOpenFiles(4 * (SlowPosts + SlowHeads));
    m_context.SetCurrentDocument(MakeNewsletter());
    // A slow post announces the largest form body and sends one byte of it; a slow head sends
    // the first line of its request and nothing more.
    const QByteArray slowPost = "POST /spring.kvnl HTTP/1.1\r\n" + HostLine() +
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                QByteArray::number(CHttpServiceBase::MaxFormBodyBytes) + "\r\n\r\nx";
    const QByteArray slowHead = "GET /spring.kvnl HTTP/1.1\r\n";
    std::vector<int> clients;
    for (int i = 1; i <= SlowPosts + SlowHeads; ++i)
    {
        clients.push_back(RawClient::Connect(m_port));
        ASSERT_GE(clients.back(), 0) << i;
        RawClient::SendAll(clients.back(), i <= SlowPosts ? slowPost : slowHead);
        // The page is fetched after every hundredth client: at 100 all clients are slow posts, and
        // from 200 to 1100 slow heads are added.
        if (i % 100 != 0)
            continue;
        // A generous bound: the page takes far less than a second even on a loaded machine, and
        // a stalled server would answer only after the slow clients' time-outs.
        const Fetched page = Fetch(m_port, "/spring.kvnl", {"--max-time", "5"});
        EXPECT_EQ(page.exitCode, 0) << "with " << i << " slow clients";
        EXPECT_TRUE(page.response.body.contains(QString("Fresh \u20AC offers").toUtf8())) << i;
    }
    for (int handle : clients)
        close(handle);
}

TEST_F(PageServer, ServesWhileTheUiThreadReplacesDocumentAndWebStore)
{
    QString pipelineId;
    m_context.SetCurrentDocument(MakeNewsletter(&pipelineId));
    m_context.PutPageInWebStore("live.htm", "<p>0</p>");
    const QByteArray effect = "/img/logo.png?pid=" + pipelineId.toLatin1();
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    // Eight client threads each take path i % 5, so the first three paths get two threads and the
    // last two one each.
    for (int i = 0; i < 8; ++i)
    {
        clients.emplace_back(
            [&, i]
            {
                const QByteArray paths[] = {"/spring.kvnl", effect, "/webstore/live.htm", "/nothing",
                                            "/img/logo.png"};
                while (!done)
                {
                    const QByteArray reply =
                        SendRaw(m_port, "GET " + paths[i % 5] + " HTTP/1.1\r\n" + HostLine() + "\r\n");
                    // A 404 counts as answered, since a missing document or an emptied web store
                    // is a valid state during replacement.
                    if (reply.startsWith("HTTP/1.1 200 OK") || reply.startsWith("HTTP/1.1 404 Not Found"))
                        ++answered;
                    else
                        ++failures;
                }
            });
    }
    // Keeps replacing state until 150 answers arrive or any request fails, so the clients always
    // run against changing data.
    for (int round = 0; answered < 150 && failures == 0; ++round)
    {
        // Every third round leaves no document, so pages and resources must disappear and return
        // without breaking a request.
        m_context.SetCurrentDocument(round % 3 == 2 ? nullptr : MakeNewsletter());
        m_context.PutPageInWebStore("live.htm", QString("<p>%1</p>").arg(round));
        // Clearing right after the put empties the store until the next round puts live.htm back,
        // so the clients also see it missing.
        if (round % 50 == 0)
            m_context.ClearWebStore();
    }
    done = true;
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GE(answered, 150);
}

// Pictures stored under names that an address cannot hold as they are: a blank, letters beyond
// ASCII, and a name that holds "%20" itself, as older imports stored it. A browser showing the view
// page fetches each source as an address, which the server decodes once: every picture comes, and
// a plain name is written as the layout holds it.
TEST_F(PageServer, TheViewPageGivesEveryPictureWhateverItsStoredName)
{
    // The third name holds the characters %20 themselves, so a browser must send them as %2520 to
    // get that picture after the server decodes once.
    const QStringList names{
        QStringLiteral("img/summer hero.png"), QStringLiteral("img/cr\u00E8me fra\u00EEche.jpg"),
        QStringLiteral("img/apple%20crates.png"), QStringLiteral("img/Gipfelblick \u00FCber Tal.jpg"),
        QStringLiteral("img/logo.png")};
    auto newsletter = MakeNewsletter();
    QString layout = QStringLiteral("<p style=\"background:url('img/summer hero.png')\">hero</p>");
    std::map<QByteArray, QString> nameOfBytes;
    for (int i = 0; i < names.size(); ++i)
    {
        layout += QStringLiteral("<img src=\"%1\" />").arg(names.at(i));
        if (names.at(i) == QLatin1String("img/logo.png"))
            continue;
        // Each picture gets its own width and colour, so its bytes are unique and identify which
        // stored name came back.
        const QByteArray bytes = PngBytes(10 + i, 10, QColor(40 * i, 0, 0));
        nameOfBytes[bytes] = names.at(i);
        newsletter->Layout().AddResource(MakeResource(names.at(i), "image/png", bytes));
    }
    // The logo comes from MakeNewsletter; it is named in the layout but was skipped in the loop so
    // its resource is not added twice.
    nameOfBytes[newsletter->Layout().FindResourceByPath("img/logo.png")->GetPayload()] = "img/logo.png";
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    m_context.SetCurrentDocument(std::move(newsletter));

    const Fetched view = Fetch(m_port, "/spring.kvnl");
    ASSERT_EQ(view.response.statusLine, "HTTP/1.1 200 OK");
    // A name that needs no encoding must appear in the page exactly as the layout wrote it.
    EXPECT_TRUE(view.response.body.contains("src=\"img/logo.png\"")) << view.response.body.toStdString();
    const QUrl page(QStringLiteral("http://127.0.0.1:%1/spring.kvnl").arg(m_port));
    QStringList given;
    for (const QString& address : CollectPageAddresses(QString::fromUtf8(view.response.body)))
    {
        if (!address.startsWith(QLatin1String("img/")))
            continue;
        // The address as a browser resolves and sends it.
        const QString target = page.resolved(QUrl(address)).path(QUrl::FullyEncoded);
        const Fetched picture = Fetch(m_port, target);
        const auto found = nameOfBytes.find(picture.response.body);
        EXPECT_EQ(picture.response.statusLine, "HTTP/1.1 200 OK") << qPrintable(address);
        given << (found == nameOfBytes.end() ? QStringLiteral("nothing for ") + address : found->second);
    }
    // The background url comes first in the layout and names the first picture, so it appears
    // ahead of the img sources in the expected list.
    EXPECT_EQ(given, QStringList{names.front()} + names);
}
