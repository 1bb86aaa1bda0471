/*
 * Feeds the page generator layouts and styles that carry active or unusual content, and checks for
 * every page kind that the active-content oracle finds nothing and that the planted listener
 * address is gone. The fixture fills a newsletter, clears its site type and points a page context
 * at it; Page generates one kind through GenerateNewsletterPage. Further cases check that harmless
 * layout passes unchanged, that each page reads like an HTML5 parse of the layout after any start
 * tag, and that a layout cut off inside a tag gives no page and leaves the output string as it
 * was.
 */
#include "webserver/NewsletterPage.h"

#include "support/ActiveContentOracle.h"
#include "support/HostileContent.h"
#include "support/Html5Text.h"
#include "support/StartTagShapes.h"
#include "webserver/PageGeneratorFixture.h"
#include "webserver/PageKinds.h"
#include "webserver/WebViewScripts.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace ndb;

namespace
{
// Appears only in planted content, so any page that still contains it has kept part of that
// content.
const QString Listener = QStringLiteral("http://127.0.0.1:9");

struct PageGeneratorActiveContent : ::testing::Test
{
    PageGeneratorActiveContent()
    {
        fixture::FillFixtureNewsletter(newsletter);
        // A static site: the web view then holds no server script of the program's own, and the
        // oracle may read the whole body.
        newsletter.SetSenderText(SenderSiteTypeField, QString());
        context.SetServerPort(fixture::Port);
        context.SetCurrentNewsletter(&newsletter);
    }

    // A failed generation is recorded by the EXPECT, and the page returned is whatever the
    // generator left in the empty string.
    QString Page(NewsletterPageKind kind)
    {
        QString page;
        EXPECT_TRUE(
            GenerateNewsletterPage(QStringLiteral("gen"), page, kind, context, newsletter, nullptr, nullptr));
        return page;
    }

    // Every style element of the page, the program's own in the head included.
    static QStringList StyleSheets(const QString& page)
    {
        // Parses with the program's own HTML parser so that style elements in the head are found
        // too, not only those in the body the oracle reads.
        CX2Validator document;
        document.ParseHtml(page);
        QList<CX2Element*> styles;
        document.FindElementsByName(styles, QStringLiteral("style"));
        QStringList sheets;
        for (const CX2Element* style : styles)
        {
            QString css;
            style->AppendInnerText(css);
            sheets << css;
        }
        return sheets;
    }

    CFixtureNewsletter newsletter;
    CPageContext context;
};

TEST_F(PageGeneratorActiveContent, NoPageKindCarriesAnythingActiveOfTheLayout)
{
    // Each case sits between two paragraphs, and its {L} placeholder becomes the listener; the
    // "before" check shows the filtering kept the text in front of the hostile part.
    for (const HostileCase& hostile : HostileCases)
    {
        newsletter.body = QStringLiteral("<p>before</p>") +
                          QString::fromUtf8(hostile.html).replace("{L}", Listener) +
                          QStringLiteral("<p>after</p>");
        for (const auto& [kind, kindName] : PageKinds)
        {
            const QString page = Page(kind);
            const QString body = ActiveContentOracle::BodyOf(page);
            EXPECT_THAT(ActiveContentOracle::Findings(body), testing::IsEmpty())
                << hostile.name << " in the " << kindName << " page: " << body.toStdString();
            EXPECT_FALSE(page.contains(Listener)) << hostile.name << " in the " << kindName << " page";
            EXPECT_TRUE(body.contains(QStringLiteral("before"))) << hostile.name << " in the " << kindName;
        }
    }
}

TEST_F(PageGeneratorActiveContent, StylesOfTheDocumentWriteNoActiveCss)
{
    // at() requires the fixture-filled newsletter to hold a "{S-1}" style and throws otherwise.
    CNdbStyle& normal = *newsletter.styles.at(QStringLiteral("{S-1}"));
    normal.SetField(StyleFontFamily, CNdbFieldValue(QStringLiteral("Arial;behavior:url(") + Listener + ")"));
    normal.SetField(StyleFreeCss,
                    CNdbFieldValue(QStringLiteral("width:expression(fetch('") + Listener + "'));"));
    // The class name itself tries to close a rule and add an @import of the listener.
    CNdbStyle& hostile = newsletter.AddStyle(
        QStringLiteral("{S-9}"), QStringLiteral("c9{} @import url(") + Listener + QStringLiteral(") ; .x"));
    // This free CSS tries to close the style element, open a script, and reopen a style.
    hostile.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("color:red;}</style><script>fetch('") +
                                                  Listener + "')</script><style>p{"));
    newsletter.pageStyle->SetField(
        StyleFreeCss, CNdbFieldValue(QStringLiteral("background:url(javascript:fetch('") + Listener + "'))"));
    newsletter.body = QStringLiteral("<p>text</p>");
    for (const auto& [kind, kindName] : PageKinds)
    {
        const QString page = Page(kind);
        EXPECT_FALSE(page.contains(Listener)) << kindName << ": " << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << kindName;
        for (const QString& css : StyleSheets(page))
        {
            EXPECT_EQ(ActiveContentOracle::CssFinding(css), QString())
                << kindName << ": " << css.toStdString();
        }
        // The harmless rest of the styles is still written.
        if (kind != MailEmbedded && kind != MailLinked)
        {
            EXPECT_TRUE(page.contains(QStringLiteral("font-size:10pt;"))) << kindName;
        }
    }
}

// Every pass that writes the document's data into the body after it is read (a named style's
// CSS, a box's metadata, the site's address in tracked and absolute links, a merge field's
// value) gets active content of its own: whatever a pass makes must still be cleaned, so the
// filter comes after all of them.
TEST_F(PageGeneratorActiveContent, NoPassAfterTheLayoutIsReadWritesAnythingActive)
{
    // Every payload below is built around this call, so any copy that survives names the listener.
    const QString fetch = QStringLiteral("fetch('") + Listener + QStringLiteral("')");
    const struct
    {
        const char* pass;
        std::function<void(CFixtureNewsletter&)> plant;
    } plants[] = {
        {"a named style",
         [&](CFixtureNewsletter& planted)
         {
             CNdbStyle& style = planted.AddStyle(QStringLiteral("{S-9}"), QStringLiteral("c9"));
             style.SetField(StyleFreeCss,
                            CNdbFieldValue(QStringLiteral("background-image:url(javascript:") + fetch + ")"));
             style.SetField(StyleFontFamily,
                            CNdbFieldValue(QStringLiteral("x;width:expression(") + fetch + ")"));
             planted.body = QStringLiteral("<p class=\"c9\">styled <a href=\"http://example.com/\">link</a> "
                                           "<img src=\"img/photo.jpg\" alt=\"\" /></p>");
         }},
        {"box metadata",
         [&](CFixtureNewsletter& planted)
         {
             // Box metadata is a list of CSS-like declarations in the name attribute of a sys_div,
             // including the src_border_ fields; each one carries expression() or a javascript:
             // url.
             planted.body = QStringLiteral("<div class=\"sys_div\" name=\"background-color:expression(%1);"
                                           "color:url(javascript:%1);src_border_top:url(javascript:%1) "
                                           "solid red;src_border_left:1px expression(%1) red;\">"
                                           "<p>boxed</p></div>")
                                .arg(fetch);
         }},
        {"the site's address",
         [&](CFixtureNewsletter& planted)
         {
             // A javascript: site address, with no web-view folder and a PHP site type, so that
             // tracked links, picture addresses and the relative file link are all written with
             // it.
             planted.SetSenderText(SenderSiteUrlField, QStringLiteral("javascript:") + fetch + "//");
             planted.SetSenderText(SenderWebViewFolderField, QString());
             planted.SetSenderText(SenderSiteTypeField, QStringLiteral("php"));
             planted.body = QStringLiteral("<p><a href=\"http://example.com/offer\" "
                                           "name=\"src_action_type:ext;\">offer</a> "
                                           "<img src=\"img/photo.jpg\" alt=\"\" /> "
                                           "<a href=\"files/prices.pdf\">prices</a></p>");
         }},
        {"a merge field's value",
         [&](CFixtureNewsletter& planted)
         {
             // The merge field's name tries to end early with "]]]" and add an img with an onerror
             // handler; field 120 sits inside a link.
             planted.body =
                 QStringLiteral("<p>Dear <span name=\"fc_110]]]<img src=x onerror=%1>\">name</span> "
                                "<a href=\"http://example.com/\"><span name=\"fc_120\">"
                                "x</span></a></p>")
                     .arg(fetch);
         }},
    };
    // Gives the offer link a tracker entry, so the tracked-link pass runs on it.
    const std::map<QString, QString> trackers = {
        {QStringLiteral("http://example.com/offer"), QStringLiteral("T42")}};
    for (const auto& plant : plants)
    {
        // A fresh newsletter for each plant keeps one pass's payloads out of the next; the site
        // type is cleared as in the fixture unless the plant sets it again.
        CFixtureNewsletter planted;
        fixture::FillFixtureNewsletter(planted);
        planted.SetSenderText(SenderSiteTypeField, QString());
        plant.plant(planted);
        // The context points to planted only while this plant runs and is set back afterwards,
        // because planted is destroyed at the end of each iteration while context lives on.
        context.SetCurrentNewsletter(&planted);
        for (const auto& [kind, kindName] : PageKinds)
        {
            QString page;
            ASSERT_TRUE(GenerateNewsletterPage(QStringLiteral("gen"), page, kind, context, planted, nullptr,
                                               &trackers));
            // The unsubscribe banner of a PHP site is the program's own server script.
            const QString body = ActiveContentOracle::BodyOf(page).remove(UnsubscribeBanner(context));
            EXPECT_THAT(ActiveContentOracle::Findings(body), testing::IsEmpty())
                << plant.pass << " in the " << kindName << " page: " << body.toStdString();
        }
        context.SetCurrentNewsletter(&newsletter);
    }
}

TEST_F(PageGeneratorActiveContent, LegitimateLayoutReachesEveryPageKindUnharmed)
{
    for (const char* html : LegitimateContent)
    {
        newsletter.body = QString::fromUtf8(html);
        for (const auto& [kind, kindName] : PageKinds)
            EXPECT_THAT(ActiveContentOracle::Findings(ActiveContentOracle::BodyOf(Page(kind))),
                        testing::IsEmpty())
                << html << " in the " << kindName << " page";
    }
    // The assertions below expect these three entries together to hold a remote picture, a mailto
    // link with a subject, and a fragment link, each kept verbatim.
    newsletter.body = QString::fromUtf8(LegitimateContent[1]) + QString::fromUtf8(LegitimateContent[2]) +
                      QString::fromUtf8(LegitimateContent[3]);
    for (const NewsletterPageKind kind : {Preview, Edit, WebView, MailEmbedded})
    {
        const QString page = Page(kind);
        EXPECT_TRUE(page.contains(QStringLiteral("src=\"https://example.org/picture.png\""))) << kind;
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"mailto:someone@example.org?subject=Hi\""))) << kind;
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"#top\""))) << kind;
    }
}
// Whatever a start tag of the layout holds, every page kind, the mail bodies included, reads on
// after it: each shows the text that a real HTML5 parser reads in the layout, and changes none of
// the attributes a browser reads in it.
TEST_F(PageGeneratorActiveContent, EveryPageKindShowsWhatABrowserShowsAfterAnyStartTag)
{
    // For each shape, pages gets the layout without server blocks, then one page per kind in
    // PageKinds order; Html5Text::Read then parses the whole list in one call.
    QStringList pages;
    for (const StartTagShape& shape : StartTagShapes)
    {
        newsletter.body = FramedShape(shape);
        pages << Html5Text::WithoutServerBlocks(newsletter.body);
        for (const auto& [kind, kindName] : PageKinds)
        {
            const QString page = Page(kind);
            EXPECT_THAT(ActiveContentOracle::Findings(ActiveContentOracle::BodyOf(page)), testing::IsEmpty())
                << shape.name << " in the " << kindName << " page";
            pages << page;
        }
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    // Each shape takes one layout entry plus one per kind; with five kinds the stride would be 6,
    // so shape 2's layout is at index 12 and its pages are at 13 to 17.
    const qsizetype stride = 1 + qsizetype(std::size(PageKinds));
    for (size_t i = 0; i < std::size(StartTagShapes); ++i)
    {
        const Html5Text::Reading& layout = readings[i * stride];
        const QString expected = Html5Text::Marked(layout.text);
        // Every framed shape ends in text marked AFTER, which the layout's own parse must reach.
        EXPECT_TRUE(expected.endsWith(QLatin1String("AFTER"))) << StartTagShapes[i].name;
        for (qsizetype k = 1; k < stride; ++k)
        {
            const Html5Text::Reading& page = readings[i * stride + k];
            // PageKinds[k - 1] names the kind, since offset 0 within a stride is the layout
            // itself.
            EXPECT_EQ(Html5Text::Marked(page.text), expected)
                << StartTagShapes[i].name << " in the " << PageKinds[k - 1].second
                << " page: " << ActiveContentOracle::BodyOf(pages[i * stride + k]).toStdString();
            // An empty string means the browser reads the same attributes in the page as in the
            // layout.
            EXPECT_EQ(Html5Text::AttributeDisagreement(layout.marked, page.marked).toStdString(), "")
                << StartTagShapes[i].name << " in the " << PageKinds[k - 1].second
                << " page: " << ActiveContentOracle::BodyOf(pages[i * stride + k]).toStdString();
        }
    }
}

// A layout cut off inside a tag gives no page of any kind rather than the part before the cut.
TEST_F(PageGeneratorActiveContent, ALayoutCutOffInsideATagGivesNoPage)
{
    // The cut falls inside the alt attribute's quoted value, so the last tag never closes.
    newsletter.body = QStringLiteral("<p>Spring news</p><p>More</p><img src=\"img/a.png\" alt=\"cut");
    for (const auto& [kind, kindName] : PageKinds)
    {
        // A marker value shows that failed generation leaves the output string unchanged.
        QString page = QStringLiteral("untouched");
        EXPECT_FALSE(
            GenerateNewsletterPage(QStringLiteral("gen"), page, kind, context, newsletter, nullptr, nullptr))
            << kindName;
        EXPECT_EQ(page, QStringLiteral("untouched")) << kindName;
    }
}
} // namespace
