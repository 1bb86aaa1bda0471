/*
 * Drives GenerateNewsletterPage over the fixture newsletter and checks the text of each page kind.
 * The checks cover the skeleton and head rules, the body as rewritten from the layout's metadata,
 * link and merge-field rewriting per site type, and escaping of values placed in attributes, CSS
 * and PHP. The fixture holds one newsletter and a page context that points at it. Tests change the
 * newsletter or its sender settings, then call Page for the whole page or Body for the content
 * inside body. Both helpers generate from scratch, so each call sees the newsletter's current
 * state.
 */
#include "webserver/NewsletterPage.h"

#include "webserver/PageGeneratorFixture.h"
#include "webserver/PageKinds.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

using namespace ndb;

namespace
{
struct PageGenerator : ::testing::Test
{
    PageGenerator()
    {
        fixture::FillFixtureNewsletter(newsletter);
        context.SetServerPort(fixture::Port);
        context.SetCurrentNewsletter(&newsletter);
        // The banner shows "Default text" when the newsletter has no unsubscribe text of its own,
        // as the banner test checks.
        context.SetUnsubscribeText(QStringLiteral("Default text"));
    }

    QString Page(NewsletterPageKind kind, const LinkTrackerMap* trackers = nullptr,
                 MergeFieldSet* used = nullptr)
    {
        QString page;
        // A failed generation is reported here, but the test goes on with the returned text, so
        // later checks fail on its content too.
        EXPECT_TRUE(
            GenerateNewsletterPage(QStringLiteral("gen"), page, kind, context, newsletter, used, trackers));
        return page;
    }
    // The written body content alone, between the body start tag line and "</body>".
    QString Body(NewsletterPageKind kind, const QString& html, const LinkTrackerMap* trackers = nullptr,
                 MergeFieldSet* used = nullptr)
    {
        newsletter.body = html;
        const QString page = Page(kind, trackers, used);
        // The start is just past the first CRLF after "<body", which cuts away the body tag and
        // its attributes; 3 is the length of ">\r\n".
        const qsizetype start =
            page.indexOf(QLatin1String(">\r\n"), page.indexOf(QLatin1String("<body"))) + 3;
        QString body = page.mid(start, page.lastIndexOf(QLatin1String("</body>")) - start);
        // A PHP web view opens its body with the unsubscribe banner's "<?php if(... } ?>" block.
        // Removing through "} ?>" (4 characters) leaves only the layout's content.
        if (kind == WebView && body.startsWith(QLatin1String("<?php if(")))
            body.remove(0, body.indexOf(QLatin1String("} ?>")) + 4);
        return body;
    }

    CFixtureNewsletter newsletter;
    CPageContext context;
};

TEST_F(PageGenerator, EmptyLayoutGivesTheSkeletonWithAnEmptyBody)
{
    newsletter.body.clear();
    // An empty page style still writes an empty style attribute on body. With no page style at
    // all, as below, the attribute is left out.
    newsletter.pageStyle = std::make_unique<CNdbStyle>();
    const QString page = Page(Preview);
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"")));
    EXPECT_TRUE(
        page.contains(QLatin1String("a { }\r\na:visited {  }\r\na:hover { }\r\nimg { border:none; }\r\n")));
    EXPECT_TRUE(page.endsWith(QLatin1String("<body class=\"normal\" style=\"\">\r\n</body>\r\n</html>\r\n")));

    newsletter.pageStyle.reset();
    EXPECT_TRUE(Page(Preview).endsWith(QLatin1String("<body class=\"normal\">\r\n</body>\r\n</html>\r\n")));
}

// The language of an imported page's text is the body's in every kind of page; without one the
// body names none.
TEST_F(PageGenerator, TheBodyCarriesThePagesLanguageInEveryKind)
{
    for (const QString& language : {QStringLiteral("he"), QString()})
    {
        newsletter.pageLanguage = language;
        for (const auto& [kind, name] : PageKinds)
        {
            CX2Validator document;
            ASSERT_TRUE(document.ParseHtml(Page(kind))) << name;
            const CX2Element* body = document.GetRoot().FindElementByName(QStringLiteral("body"));
            ASSERT_TRUE(body) << name;
            EXPECT_EQ(body->GetAttributeValue(QStringLiteral("lang")), language) << name;
            EXPECT_EQ(body->GetAttributeValue(QStringLiteral("xml:lang")), language) << name;
        }
    }
}

// The colour schemes an imported page is made for go into the head of every kind of page, as a
// meta element and as the root's style, and only CSS's words of them; the body carries the classes
// the page's rules name where the body keeps its page's look.
TEST_F(PageGenerator, EveryKindCarriesThePagesColourSchemeAndTheBodysClasses)
{
    // "<script>" is no colour-scheme keyword. Only "light dark" may reach the meta element and the
    // :root rule, and the word must appear nowhere in the page.
    newsletter.pageColorScheme = QStringLiteral("light dark <script>");
    newsletter.pageClasses = QStringLiteral("theme wide");
    newsletter.keepsPageTextLook = true;
    for (const auto& [kind, name] : PageKinds)
    {
        const QString page = Page(kind);
        EXPECT_TRUE(page.contains(QLatin1String("<meta name=\"color-scheme\" content=\"light dark\" />")))
            << name;
        EXPECT_TRUE(page.contains(QLatin1String(":root { color-scheme:light dark; }"))) << name;
        EXPECT_FALSE(page.contains(QLatin1String("<script>"))) << name;
        CX2Validator document;
        ASSERT_TRUE(document.ParseHtml(page)) << name;
        const CX2Element* body = document.GetRoot().FindElementByName(QStringLiteral("body"));
        ASSERT_TRUE(body) << name;
        EXPECT_EQ(body->GetAttributeValue(QStringLiteral("class")), QLatin1String("theme wide")) << name;
    }
    newsletter.pageColorScheme.clear();
    // Without a scheme, neither the meta element nor the root rule is written.
    EXPECT_FALSE(Page(Preview).contains(QLatin1String("color-scheme")));
}

TEST_F(PageGenerator, MailPagesCarryNoStyleSheetButTheLinkRules)
{
    for (NewsletterPageKind kind : {MailEmbedded, MailLinked})
    {
        const QString page = Page(kind);
        // Mail pages get neither the general image rule nor the .text_ class rules, and they
        // declare iso-8859-1. Only the web view is checked to carry the class rules.
        EXPECT_FALSE(page.contains(QLatin1String("img { border:none; }")));
        EXPECT_FALSE(page.contains(QLatin1String(".text_")));
        EXPECT_TRUE(page.contains(QLatin1String("charset=iso-8859-1")));
    }
    EXPECT_TRUE(Page(WebView).contains(QLatin1String(".text_")));
}

TEST_F(PageGenerator, LinkColourWithAMissingPaletteKeyIsWrittenEmpty)
{
    newsletter.pageStyle->SetField(StyleLinkColor, fixture::PaletteColor(QStringLiteral("{GONE}")));
    // A palette reference to a key the palette lacks keeps the declaration but writes an empty
    // value.
    EXPECT_TRUE(Page(Preview).contains(QLatin1String("a { color:; text-decoration:underline; }\r\n")));
}

TEST_F(PageGenerator, NameMetadataBecomesStyleDeclarations)
{
    // In these cases, a palette key becomes its colour and an unknown key an empty value. A name
    // with no known property is dropped, and the style attribute stays verbatim. A border name
    // replaces the style's border-left parts with one shorthand at the end, writing F{#00FF00FF}
    // as #00FF00 with its last two digits dropped. A border with no colour is not written.
    const struct
    {
        const char* html;
        const char* written;
    } cases[] = {
        {"<p name=\"color:P{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE};\">x</p>",
         "<p style=\"color:#D01010;\">x</p>"},
        {"<p name=\"color:P{GONE};\">x</p>", "<p style=\"color:;\">x</p>"},
        {"<p name=\"other:1;\" style=\"margin:0 ;  padding:1px\">x</p>",
         "<p style=\"margin:0 ;  padding:1px\">x</p>"},
        {"<td name=\"src_border_left:2px dotted F{#00FF00FF};\" "
         "style=\"border-left-color:red;border-left-width:9px;padding:1px;\">x</td>",
         "<td style=\"padding:1px;border-left:2px dotted #00FF00;\">x</td>"},
        {"<td name=\"src_border_left:2px dotted;\" style=\"padding:1px;\">x</td>",
         "<td style=\"padding:1px;\">x</td>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(Preview, QString::fromLatin1(c.html)).toStdString(), c.written) << c.html;
}

// The edit page shows the colours and borders of the metadata through rules on the name texts and
// leaves every style attribute as the layout wrote it, so that a save stores no more than the
// person changed. A name text that would break out of its rule stays inside its quotes, and a
// border part that is no plain word is not taken.
TEST_F(PageGenerator, TheEditPageShowsTheMetadataByRulesAndKeepsTheStyles)
{
    const QString html = QStringLiteral(
        "<h1 name=\"color:P{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE};\" style=\"font-size:20px ;\">x</h1>"
        "<div name=\"src_border_top:1px solid F{#00FF00FF};src_border_left:1px%3B}* solid "
        "F{#00FF00FF};\">y</div><p name=\"color:F{#0000FFFF};&quot;]{}\">z</p>"
        "<span name=\"fc_3\">First Name</span>"
        "<b name=\"color:F{#0000FFFF};&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">w</b>");
    // After the live style sheet, the body as the layout has it.
    const QString body = Body(Edit, html);
    // In the edit page the layout is written unchanged after the live style sheet, so the body
    // ends with it character for character.
    EXPECT_TRUE(body.endsWith(html)) << body.toStdString();
    const QString page = Page(Edit);
    const QString head = page.left(page.indexOf(QLatin1String("</head>")));
    EXPECT_TRUE(head.contains(QLatin1String("[name=\"color:P{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE};\"] {"
                                            " color:#D01010 !important; }")))
        << head.toStdString();
    // The left-border part "1px%3B}* solid" is no plain word, so only the top border gets a rule.
    EXPECT_TRUE(
        head.contains(QLatin1String("[name=\"src_border_top:1px solid F{#00FF00FF};src_border_left:1px%3B}* "
                                    "solid F{#00FF00FF};\"] { border-top:1px solid #00FF00 !important; }")))
        << head.toStdString();
    // The &quot; in this name is a double quote in the attribute value. In the selector it is
    // written as \" so the quoted string stays closed.
    EXPECT_TRUE(
        head.contains(QLatin1String("[name=\"color:F{#0000FFFF};\\\"]{}\"] { color:#0000FF !important; }")))
        << head.toStdString();
    // The merge field's name carries no colour or border, so no rule names it.
    EXPECT_FALSE(head.contains(QLatin1String("fc_3")));
    // A name that holds the end of a style element stays inside the rule that names it.
    EXPECT_FALSE(head.contains(QLatin1String("<script>"))) << head.toStdString();
    // Each "<" is written as the CSS escape \3c followed by a space, so "</style>" never appears
    // and cannot end the style element early.
    EXPECT_TRUE(head.contains(
        QLatin1String("[name=\"color:F{#0000FFFF};\\3c /style>\\3c script>alert(1)\\3c /script>\"] "
                      "{ color:#0000FF !important; }")))
        << head.toStdString();
}

TEST_F(PageGenerator, BookmarksAndEditorAttributes)
{
    const QString html =
        QStringLiteral("<p><code><b><a name=\"here\">x</a></b></code><code>plain</code>"
                       "<a name=\"anchor\">a</a><a href=\"#here\" name=\"src_action_type:self;\">b</a>"
                       "</p><table class=\"sys_table\"><tr><td class=\"sys_td\">c</td></tr></table>");
    // In the preview, a bookmark anchor wrapped in code and bold becomes an empty anchor, without
    // the wrappers or its text. The self-action name is stripped, and sys_table's class goes while
    // sys_td's stays.
    EXPECT_EQ(Body(Preview, html),
              QStringLiteral("<p><a name=\"here\"></a><code>plain</code><a name=\"anchor\">a</a>"
                             "<a href=\"#here\">b</a></p><table><tr><td class=\"sys_td\">c</td></tr>"
                             "</table>"));
    // The edit page keeps every piece of metadata for the editor.
    EXPECT_TRUE(Body(Edit, html).contains(QLatin1String("<code><b><a name=\"here\">x</a></b></code>")));
    EXPECT_TRUE(Body(Edit, html).contains(QLatin1String("class=\"sys_table\"")));
}

TEST_F(PageGenerator, OnlyTheFirstSavedEditorStyleIsDropped)
{
    // The first style carrying the editor's id is removed. The second, whose id differs only in
    // case, passes through with its rule.
    EXPECT_EQ(Body(Preview, QStringLiteral("<style id=\"kv_system_style_id\">.a{}</style><p>x</p>"
                                           "<style id=\"KV_SYSTEM_STYLE_ID\">.b{}</style>")),
              QStringLiteral("<p>x</p><style id=\"KV_SYSTEM_STYLE_ID\">.b{}</style>"));
}

TEST_F(PageGenerator, PublishedPagesHaveNoLocalServerAddress)
{
    const LinkTrackerMap trackers = fixture::FixtureTrackers();
    for (NewsletterPageKind kind : {WebView, MailEmbedded, MailLinked})
    {
        MergeFieldSet used;
        const QString page = Page(kind, &trackers, &used);
        EXPECT_FALSE(page.contains(QLatin1String("127.0.0.1"))) << int(kind);
    }
    // Linked mail writes the background as an absolute address on the sender's site and keeps its
    // pid query. The web view uses the bare relative path, and only the preview points at the
    // local server.
    EXPECT_TRUE(Page(MailLinked)
                    .contains(QLatin1String(
                        "background-image:url(http://www.example.com/news/img/bg.png?pid={PIPE-2});")));
    EXPECT_TRUE(Page(WebView).contains(QLatin1String(".c1 {\r\nbackground-image:url(img/bg.png);")));
    EXPECT_TRUE(Page(Preview).contains(QLatin1String("url(http://127.0.0.1:8080/img/bg.png?pid={PIPE-2})")));
}

TEST_F(PageGenerator, SiteBaseAddressJoinsSiteAndFolder)
{
    // In these cases, a trailing slash on the site is dropped, and spaces and slashes around the
    // folder are trimmed before the two are joined with one slash. With no site, the base is the
    // bare folder, so "/news/" gives "news".
    const struct
    {
        const char* site;
        const char* folder;
        const char* base;
    } cases[] = {
        {"http://a.example", "", "http://a.example"},
        {"http://a.example/", "", "http://a.example"},
        {"http://a.example/", " /news/ ", "http://a.example/news"},
        {"http://a.example", "news", "http://a.example/news"},
        {"", "/news/", "news"},
    };
    for (const auto& c : cases)
    {
        newsletter.SetSenderText(SenderSiteUrlField, QString::fromLatin1(c.site));
        newsletter.SetSenderText(SenderWebViewFolderField, QString::fromLatin1(c.folder));
        EXPECT_EQ(GetSiteBaseAddress(newsletter).toStdString(), c.base);
    }
}

TEST_F(PageGenerator, MergeFieldsBecomeTokensOrEscapedScriptOutput)
{
    const QString html =
        QStringLiteral("<p><span name=\"fc_110\">Name</span><span name=\"fc_x\">?</span></p>");
    MergeFieldSet used;
    // With tracking off, no tracking image follows the content, so the body can be compared whole.
    newsletter.SetSenderBool(SenderTrackingField, false);
    EXPECT_EQ(
        Body(MailEmbedded, html, nullptr, &used).toStdString(),
        std::string("<p style=\"margin:4px;font:10pt/normal 'Trebuchet MS', sans-serif;color:#D01010;\">"
                    "[[[fc_110]]][[[fc_x]]]</p>"));
    // The set must hold exactly the entries 0 and 110, each marked true.
    EXPECT_EQ(used, (MergeFieldSet{{0, true}, {110, true}}));

    newsletter.SetSenderText(SenderSiteTypeField, QStringLiteral("ASP"));
    const QString asp = Page(WebView);
    // The site type "ASP" in capitals still gives an ASP page. It opens with a script directive,
    // writes merge fields as HTML-encoded script output, and holds no text containing "unsub".
    EXPECT_TRUE(asp.startsWith(QLatin1String("<%@ language=\"javascript\" codepage=\"65001\" %>\r\n")));
    EXPECT_TRUE(asp.contains(QLatin1String("<%=Server.HTMLEncode(qv(\"fc_110\"))%>")));
    EXPECT_FALSE(asp.contains(QLatin1String("unsub")));

    newsletter.SetSenderText(SenderSiteTypeField, QStringLiteral("static"));
    // A static site has no server to fill merge fields, so both spans come out empty and the page
    // holds no PHP.
    EXPECT_EQ(Body(WebView, html), QStringLiteral("<p></p>"));
    EXPECT_FALSE(Page(WebView).contains(QLatin1String("<?php")));
}

TEST_F(PageGenerator, LinkActions)
{
    const LinkTrackerMap trackers = {{QStringLiteral("http://t.example/"), QStringLiteral("7")}};
    const QString tracked =
        QStringLiteral("<a href=\"http://t.example/\" name=\"src_action_type:ext;\">t</a>");
    struct Case
    {
        NewsletterPageKind kind;
        const char* siteType;
        bool tracking; // 644 and 811
        QString html;
        QString expected;
    };
    const QString phpLink =
        QStringLiteral("<a href=\"http://www.example.com/admin/v.php?u=[[[USEREMAIL]]]&amp;t=7\" "
                       "title=\"http://t.example/\">t</a>");
    // A link listed in trackers becomes the site's v.php or v.asp address with the subscriber
    // token and tracker id 7, and keeps the original as its title. Linked mail always does this,
    // embedded mail only with tracking on, and the web view fills the subscriber in PHP. Web-view
    // links vanish in the web view. Unsubscribe links become the unsubscribe token in linked mail,
    // or a mailto to the sender in the web view or when the link is already a mailto.
    const std::vector<Case> cases = {
        {MailEmbedded, "php", true, tracked, phpLink},
        {MailEmbedded, "php", false, tracked, "<a href=\"http://t.example/\">t</a>"},
        {MailLinked, "php", false, tracked, phpLink},
        {MailLinked, "asp", false, tracked,
         "<a href=\"http://www.example.com/admin/v.asp?u=[[[USEREMAIL]]]&amp;t=7\" "
         "title=\"http://t.example/\">t</a>"},
        {MailLinked, "ASP", false, tracked, ""},
        {WebView, "php", false, tracked,
         "<a href=\"http://www.example.com/admin/v.php?u=<?php print(urlencode(qv('u'))); ?>&amp;t=7\" "
         "title=\"http://t.example/\">t</a>"},
        {MailLinked, "php", false, QStringLiteral("<a href=\"http://other.example/\">o</a>"),
         "<a href=\"http://other.example/\">o</a>"},
        {MailLinked, "php", false, QStringLiteral("<a href=\"x\" name=\"src_action_type:webview;\">w</a>"),
         "<a href=\"[[[WEBVIEWURL]]]\">w</a>"},
        {WebView, "php", false, QStringLiteral("<a href=\"x\" name=\"src_action_type:webview;\">w</a>"), ""},
        {MailLinked, "php", false,
         QStringLiteral("<a href=\"x\" name=\"src_action_type:unsubscribe;\">u</a>"),
         "<a href=\"[[[UNSUBSCRIBEURL]]]\">u</a>"},
        {WebView, "php", false, QStringLiteral("<a href=\"x\" name=\"src_action_type:unsubscribe;\">u</a>"),
         "<a href=\"mailto:news@example.com\">u</a>"},
        {MailLinked, "php", false,
         QStringLiteral("<a href=\"MailTo:x@y\" name=\"src_action_type:unsubscribe;\">u</a>"),
         "<a href=\"mailto:news@example.com\">u</a>"},
    };
    newsletter.pageStyle.reset(); // no inlined link colours
    newsletter.styles.clear();
    for (const Case& c : cases)
    {
        newsletter.SetSenderText(SenderSiteTypeField, QString::fromLatin1(c.siteType));
        newsletter.SetSenderBool(SenderDynamicServicesField, c.tracking);
        newsletter.SetSenderBool(SenderTrackingField, c.tracking);
        MergeFieldSet used;
        QString body = Body(c.kind, c.html, &trackers, &used);
        // Removing the border and empty style attributes leaves only what the link rewriting
        // wrote.
        body.remove(QLatin1String(" style=\"border:none;\"")).remove(QLatin1String(" style=\"\""));
        if (c.tracking && c.kind != WebView)
            body = body.left(body.indexOf(QLatin1String("<img")));
        EXPECT_EQ(body.toStdString(), c.expected.toStdString()) << c.html.toStdString() << " kind " << c.kind;
    }
}

TEST_F(PageGenerator, TrackingAddressesWithoutASiteBeginWithASlash)
{
    newsletter.SetSenderText(SenderSiteUrlField, QString());
    const LinkTrackerMap trackers = {{QStringLiteral("http://t.example/"), QStringLiteral("7")}};
    MergeFieldSet used;
    // With no site URL, the tracking image address is rooted at "/". The image is 3 by 2 pixels
    // and is the last thing in the body.
    const QString page = Page(MailEmbedded, &trackers, &used);
    EXPECT_TRUE(page.contains(
        QLatin1String("<img src=\"/admin/i.php?c={NL-0001}&amp;u=[[[USEREMAIL]]]\" height=\"2\" "
                      "width=\"3\" style=\"border:none;\" alt=\"\" /></body>")));
}

TEST_F(PageGenerator, TrackingImageAddressIsEscapedForItsAttribute)
{
    // The site URL holds &, ", < and >, and each is written into src as an entity. The tracking
    // image appears even without trackers.
    newsletter.SetSenderText(SenderSiteUrlField, QStringLiteral("http://s.example/?a=1&b=\"><x>"));
    MergeFieldSet used;
    const QString page = Page(MailEmbedded, nullptr, &used);
    EXPECT_TRUE(
        page.contains(QLatin1String("<img src=\"http://s.example/?a=1&amp;b=&quot;&gt;&lt;x&gt;/admin/"
                                    "i.php?c={NL-0001}&amp;u=[[[USEREMAIL]]]\" height=\"2\"")))
        << page.toStdString();
}

TEST_F(PageGenerator, UnsubscribeBannerTextIsEscapedForPageAndScript)
{
    newsletter.SetSenderText(SenderUnsubscribeTextField,
                             QStringLiteral("<b>Bye</b> ${phpinfo()} \\ \u00e9\r\nok"));
    const QString page = Page(WebView);
    // The text is first HTML-escaped, then escaped for a PHP double-quoted string. "$" gets a
    // backslash, "\" is doubled, é becomes &#233;, CRLF becomes "<br />", and the class's quotes
    // are backslashed.
    EXPECT_TRUE(page.contains(QLatin1String("class=\\\"normal\\\">&lt;b&gt;Bye&lt;/b&gt; \\${phpinfo()} \\\\ "
                                            "&#233;<br />ok</div>\\r\\n\"); } ?>")));

    // With the field removed, the banner falls back to the context's default text. A field set to
    // an empty string is kept and gives an empty banner.
    newsletter.sender.erase(SenderUnsubscribeTextField);
    EXPECT_TRUE(Page(WebView).contains(QLatin1String("class=\\\"normal\\\">Default text</div>")));
    newsletter.SetSenderText(SenderUnsubscribeTextField, QString());
    EXPECT_TRUE(Page(WebView).contains(QLatin1String("class=\\\"normal\\\"></div>")));
}
} // namespace
