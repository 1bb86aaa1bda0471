/*
 * Tests how a web page on a local test site becomes a newsletter body, image resources and named
 * styles. The parameterised fixture builds one result in SetUp, either by converting the page's
 * file directly or by importing through the hidden browser under a wait window, and each
 * parameterised test checks that same result both ways. ImportRequests takes the browser's own
 * plain load off the site's request log, so download counts show only what the import fetched. The
 * other suites cover failing input, download limits, URL base and resolution, and how class styles
 * keep units and colours.
 */
#include "support/NewsletterSite.h"

#include "controls/DlgBackgroundWait.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/ui/WinConstants.h"
#include "webimport/WebPageImport.h"

#include <QFile>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace
{
// Searches the result's styles by display name and returns the first match. It returns nullptr
// when none matches, which the tests use to check that a style was not made.
const ndb::CNdbStyle* StyleNamed(const WebPageImportResult& result, const QString& name)
{
    for (const auto& style : result.styles)
        if (style->GetString(ndb::StyleDisplayName) == name)
            return style.get();
    return nullptr;
}

// Gives an empty string when the field is unset or holds no colour, so an expected "" means "no
// colour here".
QString ColorHex(const ndb::CNdbStyle& style, int field)
{
    ndb::CNdbFieldValue value;
    return style.GetField(field, value) && value.GetColor() ? value.GetColor()->ToHex() : QString();
}

// Reads the page from the site's folder on disk rather than fetching it over HTTP. It gives an
// empty string if the file cannot be opened.
QString PageFile(const NewsletterSite& site)
{
    QFile file(site.Folder() + "/" + NewsletterSite::PagePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The tag that opens the element holding the text.
QString TagBefore(const QString& body, const QString& text)
{
    // For example, with body `<p style="x">a <em>Spring news</em></p>` and text "Spring news",
    // this gives `<p style="x">a <em>`, and the line below cuts it back to `<em>`, the innermost
    // opening tag. If the text is absent, indexOf gives -1 and left(-1) keeps the whole body.
    const QString before = body.left(body.indexOf(text));
    return before.mid(before.lastIndexOf(u'<'));
}

// The conversion alone works on the page's file as it lies on the server; the whole import
// loads the page in the hidden browser first. Both must give the same newsletter.
enum class MarkupFrom
{
    File,
    Browser,
};

class WebPageImport : public testing::TestWithParam<MarkupFrom>
{
protected:
    void SetUp() override
    {
        const QString url = m_site.Url(NewsletterSite::PagePath);
        // A fatal assertion in SetUp makes gtest skip the test body, so every test below can
        // assume m_result was filled.
        if (GetParam() == MarkupFrom::File)
        {
            ASSERT_TRUE(ConvertWebPage(PageFile(m_site), GetUrlBase(url), m_result));
            return;
        }
        // The browser fetches the page's sheets and images itself: what a plain load asks for
        // is taken off what the import asked for.
        WebPageImportLimits limits;
        limits.loadMilliseconds = 60000; // a slow machine starting the engine
        QString markup;
        // A plain load with no owner fetches the page and its sheets and images as a browser
        // would. Its requests become the baseline that ImportRequests subtracts.
        ASSERT_EQ(LoadWebPageMarkup(nullptr, url, markup, limits), true);
        // This snapshot must be taken before ImportWebPage runs, because the import's requests are
        // appended to the same log.
        m_browserRequests = m_site.RequestedPaths();
        // A small popup window gives the wait dialog a parent that the timer below can compare
        // against.
        ASSERT_TRUE(m_owner.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        bool waitOverOwner = false;
        QTimer watch;
        // Every 10 ms the timer checks whether the current wait dialog is parented to the owner.
        // This can only happen while the Qt event loop turns during ImportWebPage, and a single
        // match is enough to set the flag.
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             if (CDlgBackgroundWait* wait = CDlgBackgroundWait::Current())
                                 waitOverOwner = wait->GetSafeHwnd()->parentWidget() == m_owner.GetSafeHwnd();
                         });
        watch.start(10);
        ASSERT_EQ(ImportWebPage(&m_owner, url, m_result, limits), WebPageImportOutcome::Imported);
        EXPECT_TRUE(waitOverOwner) << "the page loads under a wait window over the owner";
    }

    QStringList ImportRequests() const
    {
        // mid drops the baseline's entries by count, and removeOne then cancels one occurrence per
        // baseline path, because the import's own browser load asks for them again. For example, a
        // log of [page, site.css, page, site.css, logo.png] with baseline [page, site.css] leaves
        // [logo.png]. In File mode the baseline is empty, so every request counts.
        QStringList requests = m_site.RequestedPaths().mid(m_browserRequests.size());
        for (const QString& path : m_browserRequests)
            requests.removeOne(path);
        return requests;
    }

    NewsletterSite m_site;
    WebPageImportResult m_result;
    CWnd m_owner;
    // Stays empty when the markup comes from the file.
    QStringList m_browserRequests;
};
} // namespace

TEST_P(WebPageImport, BodyIsReducedToTheEditorsElements)
{
    const QString& body = m_result.body;
    // The page's heading is expected as a paragraph carrying its look inline.
    EXPECT_TRUE(TagBefore(body, "Spring news").startsWith(R"(<p )")) << body.toStdString();
    // The heading keeps its look and no heading style of the newsletter's.
    EXPECT_TRUE(TagBefore(body, "Spring news").contains(R"(font-size:2em;font-weight:bold)"));
    EXPECT_FALSE(TagBefore(body, "Spring news").contains(R"(class="h1")"));
    EXPECT_TRUE(body.contains("<strong>our</strong>"));
    EXPECT_TRUE(body.contains("<em>spring</em>"));
    EXPECT_TRUE(body.contains(R"(<div style="text-align:center">Centred</div>)"));
    EXPECT_TRUE(body.contains("<table>"));
    // An element the editor does not know gives way to its content, its look kept as a style.
    EXPECT_TRUE(body.contains(R"(<span style="color:red">font text</span>)"));
    // Each listed string must be absent. Besides tags and event handlers, this covers the text
    // inside removed elements, such as form text, script content and a comment.
    for (const char* gone : {"<font", "form text", "<input", "<script", "secret", "tracking comment",
                             "onclick", "onmouseover", "onload", "<h1", "<b>", "<i>", "<center", "<body"})
        EXPECT_FALSE(body.contains(gone)) << gone;
}

TEST_P(WebPageImport, ImagesBecomeResourcesDownloadedOnceEach)
{
    const QStringList requested = ImportRequests();
    EXPECT_EQ(requested.count("/news/img/logo.png"), 1);
    EXPECT_EQ(requested.count("/news/img/pattern.gif"), 1);
    // The missing image is still requested exactly once, but the size check below shows it yields
    // no resource.
    EXPECT_EQ(requested.count("/news/img/missing.png"), 1);
    EXPECT_EQ(requested.count("/img/logo.png"), 1)
        << "a root-relative address is taken from the server's root";

    // Keys the resources by their bytes, so each one can be found by the content the site serves.
    // Two resources with equal bytes would share one entry.
    std::map<QByteArray, const ndb::CNdbResource*> byName;
    for (const auto& resource : m_result.resources)
        byName[resource->GetPayload()] = resource.get();
    ASSERT_EQ(m_result.resources.size(), 3u); // logo, photo, pattern; the missing image is skipped
    const ndb::CNdbResource* logo = byName.at(NewsletterSite::Logo());
    EXPECT_EQ(logo->GetString(ndb::ResourcePath), "img/logo.png");
    EXPECT_EQ(logo->GetString(ndb::ResourceFileName), "logo.png");
    EXPECT_EQ(logo->GetString(ndb::ResourceMimeType), "image/png");
    EXPECT_EQ(logo->GetInt(ndb::ResourceSize), int(NewsletterSite::Logo().size()));
    EXPECT_EQ(byName.at(NewsletterSite::Pattern())->GetString(ndb::ResourceFileName), "pattern.gif");

    // The logo image, and the patterned box, are tied to their resource; nothing of the
    // import's own bookkeeping reaches the page.
    const QString logoName = "name=\"src_ResID:" + logo->GetString(ndb::ResourceId) + ";\"";
    EXPECT_EQ(m_result.body.count(logoName), 1) << m_result.body.toStdString();
    EXPECT_TRUE(m_result.body.contains(
        "name=\"src_ResID:" + byName.at(NewsletterSite::Pattern())->GetString(ndb::ResourceId) + ";\""));
    // Intermediate attribute names used during the import must not survive into the body.
    EXPECT_FALSE(m_result.body.contains("__src"));
}

TEST_P(WebPageImport, SheetsAreReadFromStyleSheetLinksAndOneImport)
{
    const QStringList requested = ImportRequests();
    EXPECT_EQ(requested.count("/news/css/site.css"), 1);
    // reset.css is reached only through an @import inside a sheet, so counting it shows the import
    // is followed relative to that sheet.
    EXPECT_EQ(requested.count("/news/css/reset.css"), 1)
        << "an import resolves against its sheet's address, as in a browser";
    EXPECT_EQ(requested.count("/news/untyped.css"), 1) << "a link without a type is CSS, as in a browser";
    // The bold weight reaches "Small print" only if a linked sheet was read and its rule inlined.
    EXPECT_TRUE(TagBefore(m_result.body, "Small print").contains("font-weight:bold"))
        << m_result.body.toStdString();
}

TEST_P(WebPageImport, SimpleRulesBecomeNamedStyles)
{
    const ndb::CNdbStyle* p = StyleNamed(m_result, "p");
    ASSERT_NE(p, nullptr);
    // A rule for a bare element gives an element style, while the class rule "note" gives a
    // non-element style.
    EXPECT_TRUE(p->IsElementStyle());
    EXPECT_EQ(ColorHex(*p, ndb::StyleColor), "#336699");
    EXPECT_EQ(p->GetString(ndb::StyleFontFamily), "Georgia");
    ndb::CNdbFieldValue size;
    ASSERT_TRUE(p->GetField(ndb::StyleFontSize, size));
    EXPECT_EQ(size.FormatLength(), "14px") << "the page's unit stays";

    const ndb::CNdbStyle* h1 = StyleNamed(m_result, "h1");
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(ColorHex(*h1, ndb::StyleColor), "#000080") << "a colour's name is read";
    EXPECT_EQ(ColorHex(*h1, ndb::StyleBackgroundColor), "#FFEECC");

    const ndb::CNdbStyle* note = StyleNamed(m_result, "note");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->IsElementStyle());
    const ndb::CNdbStyle* lead = StyleNamed(m_result, "lead");
    ASSERT_NE(lead, nullptr) << "the embedded sheet's rules count too";
    EXPECT_EQ(ColorHex(*lead, ndb::StyleColor), "#00FF00");
    // A selector combining an element and a class is inlined, as a later test shows, but it
    // produces no named style.
    EXPECT_EQ(StyleNamed(m_result, "cell"), nullptr) << "an element with a class names no style";
    const ndb::CNdbStyle* h2 = StyleNamed(m_result, "h2");
    ASSERT_NE(h2, nullptr) << "the imported sheet's rules count";
    ndb::CNdbFieldValue h2Size;
    ASSERT_TRUE(h2->GetField(ndb::StyleFontSize, h2Size));
    EXPECT_EQ(h2Size.FormatLength(), "18pt");
}

TEST_P(WebPageImport, RulesAreInlinedWithoutOverridingTheElementsOwnStyle)
{
    const QString& body = m_result.body;
    // The element's own style stays whole, its quoted font name included. The page's dark rule for
    // paragraphs beats no colour that a paragraph carries (each has its own or its class's), so it
    // stands in the head unmarked, and the own colour wins over it unmarked, as in the page.
    const QString own = TagBefore(body, "Own colour.");
    EXPECT_TRUE(own.contains("font-family:&quot;Nunito Sans&quot;, sans-serif;color:#123456;"))
        << body.toStdString();
    // The media block's rule stays in the kept head sheet as it was written.
    EXPECT_TRUE(m_result.pageSheet.contains("{ color:#ffffff; } }")) << m_result.pageSheet.toStdString();
    // The paragraphs' rule stays in the head, where the element's own style beats it.
    EXPECT_FALSE(own.contains("font-size:14px;"));
    EXPECT_FALSE(own.contains("Georgia"));
    EXPECT_TRUE(m_result.pageSheet.contains("font-size:14px;")) << m_result.pageSheet.toStdString();
    // The class rule is more specific than the element rule.
    EXPECT_TRUE(TagBefore(body, "Class wins").contains("color:#aa0000"));
    EXPECT_TRUE(TagBefore(body, "Cell").contains("color:#010203"))
        << "an element.class rule reaches its element";
    EXPECT_TRUE(TagBefore(body, "Small print").contains("color:#0000aa")) << "class names of any letter case";
}

TEST_P(WebPageImport, RulesOfMediaBlocksAreNeitherInlinedNorStyles)
{
    // Colours set only inside media blocks must reach neither the body nor a style's fields.
    EXPECT_FALSE(m_result.body.contains("#ffffff")) << m_result.body.toStdString();
    EXPECT_FALSE(m_result.body.contains("#fefefe"));
    EXPECT_FALSE(TagBefore(m_result.body, "12.00").contains("color"));
    EXPECT_EQ(StyleNamed(m_result, "amount"), nullptr);
    const ndb::CNdbStyle* p = StyleNamed(m_result, "p");
    ASSERT_NE(p, nullptr);
    // The p style keeps its colour from the plain rule, not from any media block.
    EXPECT_EQ(ColorHex(*p, ndb::StyleColor), "#336699");
}

// The name generator adds FromFile or FromBrowser to each test name, so a failure shows which
// markup source broke.
INSTANTIATE_TEST_SUITE_P(Markup, WebPageImport, testing::Values(MarkupFrom::File, MarkupFrom::Browser),
                         [](const testing::TestParamInfo<MarkupFrom>& info)
                         { return info.param == MarkupFrom::File ? "FromFile" : "FromBrowser"; });

TEST(WebPageImportFailure, NoPageFailsWithNothingProduced)
{
    NewsletterSite site;
    // These are a missing page, an image instead of HTML, and text that is not a URL. Each must
    // fail without leaving partial output in the result.
    const QString urls[] = {site.Url("news/absent.html"), site.Url("news/img/logo.png"), "not a url"};
    for (const QString& url : urls)
    {
        WebPageImportResult result;
        EXPECT_NE(ImportWebPage(nullptr, url, result), WebPageImportOutcome::Imported) << url.toStdString();
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_TRUE(result.resources.empty());
        EXPECT_TRUE(result.styles.empty());
    }
}

TEST(WebPageImportFailure, OverlongMarkupIsRefused)
{
    WebPageImportLimits limits;
    limits.maxMarkupLength = 100;
    WebPageImportResult result;
    // The 200 x's alone exceed the 100-character limit, so the conversion refuses the markup
    // before producing any body.
    EXPECT_FALSE(ConvertWebPage("<html><body>" + QString(200, u'x') + "</body></html>", "http://127.0.0.1:9/",
                                result, limits));
    EXPECT_TRUE(result.body.isEmpty());
}

TEST(WebPageImportFailure, DownloadsAreBounded)
{
    NewsletterSite site;
    const QString page = PageFile(site);
    const QString base = GetUrlBase(site.Url(NewsletterSite::PagePath));

    // Each case changes one limit from its default. The p style serves as the sign that a
    // downloaded sheet was read, since it is expected absent whenever downloads are cut off.
    const struct
    {
        const char* name;
        std::function<void(WebPageImportLimits&)> limit;
        size_t resources;
        bool sheetRead;
    } cases[] = {
        {"one image", [](WebPageImportLimits& l) { l.maxImages = 1; }, 1, true},
        {"few bytes", [](WebPageImportLimits& l) { l.maxDownloadBytes = 10; }, 0, false},
        {"no time", [](WebPageImportLimits& l) { l.maxDownloadMilliseconds = 0; }, 0, false},
    };
    for (const auto& c : cases)
    {
        WebPageImportLimits limits;
        c.limit(limits);
        WebPageImportResult result;
        // Hitting a download limit still counts as a successful conversion with a body; only the
        // downloaded parts go missing.
        EXPECT_TRUE(ConvertWebPage(page, base, result, limits)) << c.name;
        EXPECT_EQ(result.resources.size(), c.resources) << c.name;
        EXPECT_EQ(StyleNamed(result, "p") != nullptr, c.sheetRead) << c.name;
        EXPECT_FALSE(result.body.isEmpty()) << c.name;
    }
}

TEST(WebPageImportFailure, MarkupWithoutBodyFails)
{
    WebPageImportResult result;
    // A fragment with no body element is refused even though it holds valid markup.
    EXPECT_FALSE(ConvertWebPage("<p>loose</p>", "http://127.0.0.1:9/", result));
    EXPECT_TRUE(result.body.isEmpty());
}

TEST(WebPageImportUrls, BaseAndResolution)
{
    const struct
    {
        const char* url;
        const char* base;
    } bases[] = {
        {"page.html", ""},
        {"http://host/news/", "http://host/news/"},
        {"http://host", "http://host/"},
        {"http://host/news/issue.html", "http://host/news/"},
        {"http://host/news", "http://host/news/"},
    };
    // A URL without a scheme has no base. A trailing segment is dropped when it names a file like
    // issue.html, but "news" is kept as a folder and given a slash.
    for (const auto& c : bases)
        EXPECT_EQ(GetUrlBase(c.url), c.base) << c.url;

    const struct
    {
        const char* reference;
        bool resolves;
        const char* host;
        int port;
        const char* path;
    } references[] = {
        {"img/a.png", true, "host", 8080, "/news/img/a.png"},
        {"/img/a.png", true, "host", 8080, "/img/a.png"},
        {"//other/x.png", true, "other", 80, "/x.png"},
        {"../a.png", true, "host", 8080, "/a.png"},
        {"", true, "host", 8080, "/news/issue.html"},
        {"http://other/x.png?s=1", true, "other", 80, "/x.png?s=1"},
        {"https://other/x.png", true, "other", 443, "/x.png"},
        {"https://other:8443/x.png", true, "other", 8443, "/x.png"},
        {"ftp://other/x.png", false, "", 0, ""},
    };
    for (const auto& c : references)
    {
        ImportRequest request;
        // Every reference resolves against a page on port 8080. A reference naming another host
        // gets the default port for its scheme (80 or 443) unless it gives one, and an empty
        // reference resolves to the page itself. A reference using ftp is refused.
        ASSERT_EQ(ResolveImportUrl(c.reference, "http://host:8080/news/issue.html", request), c.resolves)
            << c.reference;
        if (!c.resolves)
            continue;
        EXPECT_EQ(request.host, c.host) << c.reference;
        EXPECT_EQ(request.port, c.port) << c.reference;
        EXPECT_EQ(request.objectPath, c.path) << c.reference;
        // Only an https reference is secure, so a scheme-relative "//other" takes http from the
        // base and, with it, port 80.
        EXPECT_EQ(request.secure, QString::fromUtf8(c.reference).startsWith(QLatin1String("https:")))
            << c.reference;
    }
}

// A style made of a class keeps the size in the page's unit (rem and custom properties, whose
// names keep their case, as the page's root gives them) and its colours in every notation.
TEST(WebPageImportNamedStyles, KeepThePagesUnitsAndColours)
{
    WebPageImportResult result;
    // With the root's 10px, 2rem becomes 20px, while 120% and 1.5em stay as written. var(--Accent)
    // takes #C03 and not --accent's #000, because property names keep their case. The rgba value's
    // alpha is dropped, leaving #FF0000.
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral(
            "<!DOCTYPE html><html><head><style>"
            ":root { font-size:10px; --Accent:#C03; --accent:#000; }\n"
            ".large { font-size:120%; color:rgb(10, 20, 30); }\n"
            ".wide { font-size:1.5em; color:hsl(120, 100%, 50%); background-color:teal; }\n"
            ".root { font-size:2rem; color:var(--Accent); background-color:rgba(255, 0, 0, 0.5); }\n"
            ".fixed { font-size:13px; color:RED; }\n"
            "</style></head><body><p>Text</p></body></html>"),
        QStringLiteral("http://127.0.0.1:9/"), result));
    const struct
    {
        const char* style;
        const char* size;
        const char* color;
        const char* background; // empty: none
    } cases[] = {
        {"large", "120%", "#0A141E", ""},
        {"wide", "1.5em", "#00FF00", "#008080"},
        {"root", "20px", "#CC0033", "#FF0000"},
        {"fixed", "13px", "#FF0000", ""},
    };
    for (const auto& c : cases)
    {
        // A missing style fails only this iteration's assertion and ends the test, so later cases
        // go unchecked after the first missing one.
        const ndb::CNdbStyle* style = StyleNamed(result, QLatin1String(c.style));
        ASSERT_NE(style, nullptr) << c.style;
        ndb::CNdbFieldValue size;
        ASSERT_TRUE(style->GetField(ndb::StyleFontSize, size)) << c.style;
        EXPECT_EQ(size.FormatLength(), QLatin1String(c.size)) << c.style;
        EXPECT_EQ(ColorHex(*style, ndb::StyleColor), QLatin1String(c.color)) << c.style;
        // An empty expected background relies on ColorHex returning "" when the style has no
        // background colour.
        EXPECT_EQ(ColorHex(*style, ndb::StyleBackgroundColor), QLatin1String(c.background)) << c.style;
    }
}
