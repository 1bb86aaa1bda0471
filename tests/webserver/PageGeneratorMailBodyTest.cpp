#include "webserver/MailBody.h"
#include "webserver/NewsletterPage.h"

#include "webserver/PageGeneratorFixture.h"
#include "x2/PageAddresses.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace ndb;

namespace
{
QString Rewrite(const QString& html, const std::function<void(CX2Element*)>& pass)
{
    CX2Validator document;
    EXPECT_TRUE(document.ParseHtml(html));
    pass(&document.GetRoot());
    QString written;
    document.WriteHtml(written);
    return written;
}

// Whether every element opened in the markup is closed, innermost first; declarations and
// self-closed elements stand alone.
bool TagsNestProperly(const QString& markup)
{
    std::vector<QStringView> open;
    const QStringView text(markup);
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at))
    {
        const qsizetype end = text.indexOf(u'>', at);
        if (end < 0)
            return false;
        const QStringView tag = text.sliced(at + 1, end - at - 1);
        at = end;
        if (tag.startsWith(u'!') || tag.endsWith(u'/'))
            continue;
        if (!tag.startsWith(u'/'))
        {
            open.push_back(tag.first(tag.contains(u' ') ? tag.indexOf(u' ') : tag.size()));
            continue;
        }
        if (open.empty() || open.back() != tag.sliced(1))
            return false;
        open.pop_back();
    }
    return open.empty();
}

// The boxes the layout editor made (its guide class, or the pair of the Box Properties in their
// name metadata) become one-cell tables between spacers.
TEST(PageGeneratorMailBody, EditorBoxesBecomeTablesWithSpacers)
{
    const struct
    {
        const char* html;
        const char* written;
    } cases[] = {
        {"<div class=\"sys_div\" style=\"margin:10px 5px;color:red\">x</div>",
         "<table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"line-height:1px;font-size:1px;height:10px;\">&nbsp;</td></tr></table>"
         "<table style=\"margin:0 5px 0 5px;\" cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"color:red;\" class=\"sys_div\">x</td>"
         "</tr></table><table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"line-height:1px;font-size:1px;height:10px;\">&nbsp;</td></tr></table>"},
        {"<div name=\"src_overflow_expanded:true;\" style=\"margin:0\">x</div>",
         "<table style=\"margin:0 0 0 0;\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tr><td "
         "name=\"src_overflow_expanded:true;\">x</td></tr></table>"},
        {"<div class=\"sys_div\" style=\"margin-top:-5px;border:1px solid\">x</div>",
         "<table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"line-height:1px;font-size:1px;height:-5px;\">&nbsp;</td></tr></table>"
         "<table style=\"margin-top:-5px;border:1px solid;\" cellpadding=\"0\" "
         "cellspacing=\"0\" width=\"100%\"><tr><td class=\"sys_div\">x</td></tr>"
         "</table>"},
        {"<div id=\"a\" class=\"b sys_div\" style=\"padding:1px\"><div class=\"sys_div\">in</div></div>",
         "<table cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tr><td style=\"padding:1px;\" "
         "class=\"b sys_div\" id=\"a\"><table cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tr><td "
         "class=\"sys_div\">in</td></tr>"
         "</table></td></tr></table>"},
        // Siblings and a nested box: each box's spacers stand right beside it, in order.
        {"<p>a</p><div class=\"sys_div\" style=\"margin-top:3px\">b<div class=\"sys_div\" "
         "style=\"margin-bottom:4px\">c</div></div>"
         "<div class=\"sys_div\" style=\"margin-bottom:5px\">d</div><p>e</p>",
         "<p>a</p><table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"line-height:1px;font-size:1px;height:3px;\">&nbsp;</td></tr></table>"
         "<table style=\"margin-top:3px;\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tr><td "
         "class=\"sys_div\">b<table style=\"margin-bottom:4px;\" cellpadding=\"0\" cellspacing=\"0\" "
         "width=\"100%\"><tr><td "
         "class=\"sys_div\">c</td></tr>"
         "</table><table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"line-height:1px;font-size:1px;height:4px;\">&nbsp;</td></tr></table></td></tr></table>"
         "<table style=\"margin-bottom:5px;\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tr><td "
         "class=\"sys_div\">d</td></tr>"
         "</table><table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"line-height:1px;font-size:1px;height:5px;\">&nbsp;</td></tr></table><p>e</p>"},
        // A box as wide as its container stretches its table to the full width; one of a width
        // of its own, floating or beside its neighbours keeps the width its content gives it.
        {"<div class=\"sys_div\" style=\"width:50%\">a</div><div class=\"sys_div\" "
         "style=\"float:left\">b</div>"
         "<div class=\"sys_div\" style=\"display:inline-block\">c</div>",
         "<table cellpadding=\"0\" cellspacing=\"0\"><tr><td style=\"width:50%;\" "
         "class=\"sys_div\">a</td></tr>"
         "</table><table cellpadding=\"0\" cellspacing=\"0\"><tr><td style=\"float:left;\" "
         "class=\"sys_div\">b"
         "</td></tr></table><table cellpadding=\"0\" cellspacing=\"0\"><tr><td "
         "style=\"display:inline-block;\" "
         "class=\"sys_div\">c</td></tr></table>"},
        {"<div class=\"sys_div\" style=\"margin:1px 2px 3px 4px 5px\">x</div>",
         "<table style=\"margin:1px 2px 3px 4px 5px;\" cellpadding=\"0\" "
         "cellspacing=\"0\"><tr><td class=\"sys_div\">x</td></tr></table>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            Rewrite(QString::fromLatin1(c.html), [](CX2Element* root) { ConvertBoxesToTables(root, {}); })
                .toStdString(),
            c.written)
            << c.html;
}

// A page's own divs are its layout: columns that stand side by side, a centred frame. They stay
// as the page made them, an editor's box inside one still becoming a table.
TEST(PageGeneratorMailBody, APagesOwnDivsStayAsThePageMadeThem)
{
    const char* kept[] = {
        "<div style=\"display:inline-block;max-width:330px;margin:10px 0\">column</div>",
        "<div class=\"column\" style=\"margin:0 auto;max-width:600px\"><div>in</div></div>",
        // An imported background picture: its resource in the name metadata makes no box.
        "<div name=\"src_ResID:{R};\" style=\"background-image:url(img/a.png)\">x</div>",
        "<div class=\"sys_divider\">x</div>",
    };
    for (const char* html : kept)
        EXPECT_EQ(Rewrite(QString::fromLatin1(html), [](CX2Element* root) { ConvertBoxesToTables(root, {}); })
                      .toStdString(),
                  html);
    EXPECT_EQ(
        Rewrite(QStringLiteral("<div style=\"max-width:600px\"><div class=\"sys_div\">b</div></div>"),
                [](CX2Element* root) { ConvertBoxesToTables(root, {}); })
            .toStdString(),
        "<div style=\"max-width:600px\"><table cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tr><td "
        "class=\"sys_div\">b</td></tr></table></div>");
}

// The whole mail body: the editor's guide classes leave with its boxes and tables, a page's own
// classes stay with its divs and tables.
TEST(PageGeneratorMailBody, OnlyTheEditorsGuideClassesLeave)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    newsletter.body = QStringLiteral(
        "<div class=\"column\" style=\"display:inline-block\">a</div><table class=\"sys_table wrapper\">"
        "<tr><td>b</td></tr></table><table class=\"sys_table\"><tr><td>c</td></tr></table>");
    for (const NewsletterPageKind kind : {Preview, MailEmbedded})
    {
        const QString page = fixture::GeneratedPage(newsletter, kind);
        EXPECT_TRUE(page.contains(QLatin1String(
            "<div class=\"column\" style=\"display:inline-block\">a</div><table class=\"wrapper\">"
            "<tr><td>b</td></tr></table><table><tr><td>c</td></tr></table>")))
            << page.toStdString();
    }
}

TEST(PageGeneratorMailBody, ImageSizesBecomeAttributes)
{
    EXPECT_EQ(
        Rewrite(QStringLiteral("<img style=\"width:120px;height:auto\" /><img style=\"height:7.5px\" />"
                               "<img style=\"width:50%;height:40\" /><img style=\"width:2in;height:3em\" />"
                               "<img style=\"width:3E2px !important;height:1e1PX\" />"),
                [](CX2Element* root) { ForEachNode(root, SetImageSizeAttributes); }),
        QStringLiteral("<img style=\"width:120px;height:auto\" width=\"120\" />"
                       "<img style=\"height:7.5px\" height=\"7\" />"
                       "<img style=\"width:50%;height:40\" height=\"40\" />"
                       "<img style=\"width:2in;height:3em\" />"
                       "<img style=\"width:3E2px !important;height:1e1PX\" width=\"300\" height=\"10\" />"));
}

TEST(PageGeneratorMailBody, LinkedMailPointsRelativeAddressesAtTheSite)
{
    const QString base = QStringLiteral("http://s.example/news");
    auto pass = [&base](CX2Element* root) { MakeAddressesAbsolute(root, base); };
    EXPECT_EQ(Rewrite(QStringLiteral("<img src=\"/img/a.png\" /><img src=\"img/b.png\" />"
                                     "<img src=\"http://o.example/c.png\" /><img src=\"\" />"),
                      pass),
              QStringLiteral("<img src=\"http://s.example/news/img/a.png\" />"
                             "<img src=\"http://s.example/news/img/b.png\" />"
                             "<img src=\"http://o.example/c.png\" /><img src=\"\" />"));
    EXPECT_EQ(
        Rewrite(QStringLiteral("<td style=\"background:url(/img/a.png)\">x</td>"
                               "<div style=\"background-image:url(https://o.example/b.png)\">y</div>"
                               "<p style=\"background:url(img/c.png)\">z</p>"
                               "<table style=\"background:url( 'img/d e.png' ), url(//cdn.example/f.png)\" "
                               "background=\"img/g.png\"><tr><td background=\"cid:h@x\">w</td></tr></table>"
                               "<!--[if mso]><img src=\"img/m.png\" /><v:rect><v:fill src=\"img/f.png\" />"
                               "</v:rect><v:image src=\"/img/i.png\" /><![endif]-->"),
                pass),
        QStringLiteral("<td style=\"background:url(http://s.example/news/img/a.png)\">x</td>"
                       "<div style=\"background-image:url(https://o.example/b.png)\">y</div>"
                       "<p style=\"background:url(img/c.png)\">z</p>"
                       "<table style=\"background:url(&quot;http://s.example/news/img/d e.png&quot;), "
                       "url(//cdn.example/f.png)\" background=\"http://s.example/news/img/g.png\"><tr>"
                       "<td background=\"cid:h@x\">w</td></tr></table>"
                       "<!--[if mso]><img src=\"http://s.example/news/img/m.png\" /><v:rect>"
                       "<v:fill src=\"http://s.example/news/img/f.png\" /></v:rect>"
                       "<v:image src=\"http://s.example/news/img/i.png\" /><![endif]-->"));
    // Links to the newsletter's own files lead to their published copies.
    EXPECT_EQ(Rewrite(QStringLiteral("<a href=\"files/data.bin\">a</a><a href=\"/files/b.pdf\">b</a>"
                                     "<a href=\"https://o.example/\">c</a><a href=\"mailto:x@y.test\">d</a>"
                                     "<a href=\"#top\">e</a><a href=\"[[[WEBVIEWURL]]]\">f</a>"),
                      pass),
              QStringLiteral("<a href=\"http://s.example/news/files/data.bin\">a</a>"
                             "<a href=\"http://s.example/news/files/b.pdf\">b</a>"
                             "<a href=\"https://o.example/\">c</a><a href=\"mailto:x@y.test\">d</a>"
                             "<a href=\"#top\">e</a><a href=\"[[[WEBVIEWURL]]]\">f</a>"));
}

// Outlook's half of a hybrid e-mail opens a table or a VML shape in one conditional comment and
// closes it in a later one: both passes change the addresses of such a comment and leave the rest
// as it was written, the elements it leaves open included.
TEST(PageGeneratorMailBody, HalfOpenOutlookMarkupKeepsItsShapeWhenItsAddressesChange)
{
    const QString page = QStringLiteral(
        "<!--[if gte mso 9]><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" fill=\"true\" stroke=\"false\">"
        "<v:fill type=\"tile\" src=\"img/bg.png\" color=\"#7bceeb\"/><v:textbox "
        "inset=\"0,0,0,0\"><![endif]-->"
        "<p>Over the sea</p><!--[if gte mso 9]></v:textbox></v:rect><![endif]-->"
        "<!--[if mso]><table role='presentation' background=img/t.png><tr><td width=\"600\"><![endif]-->"
        "<p>In the ghost table</p><!--[if mso]></td></tr></table><![endif]-->"
        "<!--[if mso]><style>td.sea { background:url(img/s.png) }</style><![endif]-->");
    EXPECT_EQ(Rewrite(page, [](CX2Element* root)
                      { MakeAddressesAbsolute(root, QStringLiteral("http://s.example")); })
                  .toStdString(),
              QString(page)
                  .replace(QStringLiteral("src=\"img/bg.png\" color=\"#7bceeb\"/>"),
                           QStringLiteral("src=\"http://s.example/img/bg.png\" color=\"#7bceeb\" />"))
                  .replace(QStringLiteral("<table role='presentation' background=img/t.png>"),
                           QStringLiteral(
                               "<table role=\"presentation\" background=\"http://s.example/img/t.png\">"))
                  .toStdString());
    ContentIdPartMap parts;
    EXPECT_EQ(
        Rewrite(page,
                [&](CX2Element* root) {
                    ConvertImageSourcesToCid(root, parts, {QStringLiteral("X"), QStringLiteral("news.test")});
                })
            .toStdString(),
        QString(page)
            .replace(QStringLiteral("src=\"img/bg.png\" color=\"#7bceeb\"/>"),
                     QStringLiteral("src=\"cid:X001@news.test\" color=\"#7bceeb\" />"))
            .replace(QStringLiteral("<table role='presentation' background=img/t.png>"),
                     QStringLiteral("<table role=\"presentation\" background=\"cid:X002@news.test\">"))
            .replace(QStringLiteral("url(img/s.png)"), QStringLiteral("url(cid:X003@news.test)"))
            .toStdString());
}

// A paragraph takes its class's named style (the Normal style without a class) before its own
// style, all but what its own sets: written again, its own colour, font and margins would only
// lengthen every paragraph of the mail.
TEST(PageGeneratorMailBody, ParagraphStylesAreInlined)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    newsletter.pageStyle.reset();
    CPageContext context;
    context.SetCurrentNewsletter(&newsletter);
    auto pass = [&](CX2Element* root)
    {
        StyledElements styled;
        ForEachNode(root, StyledElementCollector(styled));
        InlineMailStyles(styled, context, newsletter);
    };
    EXPECT_EQ(Rewrite(QStringLiteral("<p style=\"color:red;\">a</p><p class=\"nothing\">b</p>"
                                     "<p class=\"c1\">c</p><img style=\"BORDER-LEFT:1px\" />"
                                     "<p style=\"font-family:Georgia;font-size:15px;margin:0 0 8px;\">d</p>"),
                      pass),
              QStringLiteral(
                  "<p style=\"margin:4px;font:10pt/normal 'Trebuchet MS', sans-serif;color:red;\">a</p>"
                  "<p class=\"nothing\">b</p>"
                  "<p style=\"background-image:url(img/bg.png);border:1px solid #808080;padding:2px;\">c</p>"
                  "<img style=\"BORDER-LEFT:1px\" />"
                  "<p style=\"line-height:normal;color:#D01010;font-family:Georgia;font-size:15px;margin:0 0 "
                  "8px;\">d</p>")
                  .replace(QLatin1String("url(img/"), QLatin1String("url(http://127.0.0.1:0/img/")));
}

// The newsletter's link colour and decoration go into each link that has none of its own: a
// colour or decoration of its style, or of a class rule of the newsletter's styles or the page's
// style elements, stays, and the mail carries the class's in the link.
TEST(PageGeneratorMailBody, LinksKeepAColourOfTheirOwn)
{
    const struct
    {
        const char* link;
        const char* style;
    } cases[] = {
        {"<a href=\"#p\">p</a>", "color:#1020C0;text-decoration:underline;"},
        {"<a href=\"#p\" style=\"color:#fff\">p</a>", "text-decoration:underline;color:#fff"},
        {"<a href=\"#p\" style=\"COLOR: white; text-decoration:none\">p</a>",
         "COLOR: white; text-decoration:none"},
        // A newsletter style of the class, which the mail does not carry.
        {"<a href=\"#p\" class=\"btn\">p</a>", "color:#FFFFFF;text-decoration:none;"},
        {"<a href=\"#p\" class=\"big  btn\" style=\"color:#eee\">p</a>", "text-decoration:none;color:#eee"},
        // The page's own rules: one part whose classes the link has, the weightier or later winning.
        {"<a href=\"#p\" class=\"cta\">p</a>", "color:#0000AA;text-decoration:underline;"},
        {"<a href=\"#p\" class=\"alt2 alt\">p</a>", "color:#AA0000;text-decoration:underline;"},
        {"<a href=\"#p\" class=\"hover\">p</a>", "color:#1020C0;text-decoration:underline;"},
        {"<a href=\"#p\" class=\"narrow\">p</a>", "color:#1020C0;text-decoration:underline;"},
        {"<a href=\"#p\" class=\"nested\">p</a>", "color:#1020C0;text-decoration:underline;"},
    };
    for (const auto& c : cases)
    {
        CFixtureNewsletter newsletter;
        fixture::FillFixtureNewsletter(newsletter);
        CNdbStyle& button = newsletter.AddStyle(QStringLiteral("{S-BTN}"), QStringLiteral("btn"));
        button.SetField(StyleColor, fixture::Color(0xFF, 0xFF, 0xFF));
        button.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("text-decoration:none;")));
        newsletter.body =
            QStringLiteral("<style>a.cta { color:#0000AA } .cta { color:#00AA00 } .alt { color:#00AA00 } "
                           ".alt2 { color:#AA0000 } "
                           ".hover:hover { color:red } @media (max-width:480px) { .narrow "
                           "{ color:red } } td .nested { color:red }</style><p>") +
            QLatin1String(c.link) + QStringLiteral("</p>");
        CX2Validator document;
        const QString page = fixture::GeneratedPage(newsletter, MailEmbedded);
        ASSERT_TRUE(document.ParseHtml(page));
        const CX2Element* link = document.GetRoot().FindElementByName(QStringLiteral("a"));
        ASSERT_TRUE(link) << c.link;
        EXPECT_EQ(link->GetAttributeValue(QStringLiteral("style")).toStdString(), c.style) << c.link;
    }
}

// An imported page's rule for links stays in the head, after the newsletter's link colour, and
// gives the links their colour there as it did in the page: the mail writes the newsletter's
// colour into none of them. Its decoration, given by no such rule, still goes into each: a rule of
// a phone's block holds on a phone only.
TEST(PageGeneratorMailBody, ThePageRuleForLinksGivesTheirColourFromTheHead)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    newsletter.pageSheet = QStringLiteral("a { color:#aa2200; }\n"
                                          "@media (max-width:480px) { a { text-decoration:none; } }\n");
    newsletter.body = QStringLiteral("<p><a href=\"#p\">p</a></p>");
    const QString page = fixture::GeneratedPage(newsletter, MailEmbedded);
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(page));
    const CX2Element* link = document.GetRoot().FindElementByName(QStringLiteral("a"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetAttributeValue(QStringLiteral("style")).toStdString(), "text-decoration:underline;");
    const QString head = page.left(page.indexOf(QLatin1String("</head>")));
    EXPECT_GT(head.indexOf(QLatin1String("a { color:#aa2200; }")),
              head.indexOf(QLatin1String("a { color:#1020C0;")))
        << "the page's rule for links stands after the newsletter's: " << head.toStdString();
}

TEST(PageGeneratorMailBody, EachPictureBecomesOneContentIdHoweverItIsNamed)
{
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(QStringLiteral(
        "<img src=\"img/a.png\" /><td style=\"background:url(img/b.png?pid=p) "
        "no-repeat;border-image:url( 'img/b.png?pid=p' )\" background=\"img/a.png\">"
        "<img src=\"img/c.png\" style=\"background-image:url(&quot;img/a.png&quot;)\" /></td>"
        "<p style=\"background:url();color:red\">e</p><img src=\"http://s.example/admin/i.php?c=1\" />"
        "<div style=\"background:u\\72l(img/d\\2e png)\">f</div>"
        "<p style='background:URL(\"img/e f.png\")'>g</p>"
        "<img src=\"data:image/png;base64,AAAA\" /><img src=\"cid:known@news.test\" />"
        "<style>td { background:url(\"img/c.png\") } /* url(img/no.png) */ "
        "p:after{content:\"url(x)\"}</style>"
        "<!--[if mso]><table background=\"img/a.png\"><tr><td><img src=\"img/mso.png\" /></td></tr></table>"
        "<v:rect><v:fill type=\"tile\" src=\"img/vml.png\" /></v:rect><v:image src=\"img/a.png\" "
        "/><![endif]-->")));
    ContentIdPartMap parts;
    ConvertImageSourcesToCid(&document.GetRoot(), parts, {QStringLiteral("X"), QStringLiteral("news.test")});
    QString written;
    document.WriteHtml(written);
    EXPECT_EQ(
        written.toStdString(),
        "<img src=\"cid:X001@news.test\" /><td style=\"background:url(cid:X002@news.test) "
        "no-repeat;border-image:url(cid:X002@news.test)\" background=\"cid:X001@news.test\">"
        "<img src=\"cid:X003@news.test\" style=\"background-image:url(cid:X001@news.test)\" /></td>"
        "<p style=\"background:url();color:red\">e</p><img src=\"http://s.example/admin/i.php?c=1\" />"
        "<div style=\"background:url(cid:X004@news.test)\">f</div>"
        "<p style=\"background:url(cid:X005@news.test)\">g</p>"
        "<img src=\"data:image/png;base64,AAAA\" /><img src=\"cid:known@news.test\" />"
        "<style>td { background:url(cid:X003@news.test) } /* url(img/no.png) */ "
        "p:after{content:\"url(x)\"}</style>"
        "<!--[if mso]><table background=\"cid:X001@news.test\"><tr><td><img src=\"cid:X006@news.test\" />"
        "</td></tr></table><v:rect><v:fill type=\"tile\" src=\"cid:X007@news.test\" /></v:rect>"
        "<v:image src=\"cid:X001@news.test\" /><![endif]-->");
    EXPECT_EQ(parts, (ContentIdPartMap{{QStringLiteral("X001@news.test"), QStringLiteral("img/a.png")},
                                       {QStringLiteral("X002@news.test"), QStringLiteral("img/b.png?pid=p")},
                                       {QStringLiteral("X003@news.test"), QStringLiteral("img/c.png")},
                                       {QStringLiteral("X004@news.test"), QStringLiteral("img/d.png")},
                                       {QStringLiteral("X005@news.test"), QStringLiteral("img/e f.png")},
                                       {QStringLiteral("X006@news.test"), QStringLiteral("img/mso.png")},
                                       {QStringLiteral("X007@news.test"), QStringLiteral("img/vml.png")}}));
}

TEST(PageGeneratorMailBody, StyleBackgroundsInThePageTextBecomeContentIds)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    newsletter.styles[QStringLiteral("{S-3}")]->SetField(StyleBackgroundPipeline,
                                                         CNdbFieldValue(QStringLiteral("P")));
    newsletter.styles[QStringLiteral("{S-2}")]->SetField(StyleBackgroundImage,
                                                         CNdbFieldValue(QStringLiteral("{X}")));
    CPageContext context;
    context.SetServerPort(81);
    context.SetCurrentNewsletter(&newsletter);
    QString page = QStringLiteral("a url(http://127.0.0.1:81/img/bg.png?pid=P) b");
    ContentIdPartMap parts;
    ConvertResourceUrlsToCid(context, page, parts, {QStringLiteral("T"), QStringLiteral("news.test")});
    EXPECT_EQ(page, QStringLiteral("a url(cid:T001@news.test) b"));
    EXPECT_EQ(parts,
              (ContentIdPartMap{{QStringLiteral("T001@news.test"), QStringLiteral("img/bg.png?pid=P")}}));
    // A picture the page already carries keeps its part; one the page does not name gets none.
    page = QStringLiteral("c url(http://127.0.0.1:81/img/bg.png?pid=P) d");
    ConvertResourceUrlsToCid(context, page, parts, {QStringLiteral("T"), QStringLiteral("news.test")});
    EXPECT_EQ(page, QStringLiteral("c url(cid:T001@news.test) d"));
    page = QStringLiteral("no picture");
    ContentIdPartMap none;
    ConvertResourceUrlsToCid(context, page, none, {QStringLiteral("T"), QStringLiteral("news.test")});
    EXPECT_TRUE(none.empty());
}

TEST(PageGeneratorMailBody, EmbeddedMailBodyHasOnePartPerPictureItNames)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    CPageContext context;
    context.SetServerPort(fixture::Port);
    context.SetCurrentNewsletter(&newsletter);
    QString page;
    MergeFieldSet used;
    const LinkTrackerMap trackers = fixture::FixtureTrackers();
    ASSERT_TRUE(GenerateNewsletterPage(QStringLiteral("g"), page, MailEmbedded, context, newsletter, &used,
                                       &trackers));
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(page));
    ContentIdPartMap parts;
    ConvertImageSourcesToCid(&document.GetRoot(), parts, {QStringLiteral("C"), QStringLiteral("news.test")});
    QString written;
    document.WriteHtml(written);
    ConvertResourceUrlsToCid(context, written, parts, {QStringLiteral("C"), QStringLiteral("news.test")});
    EXPECT_FALSE(written.contains(QLatin1String("img/")));
    EXPECT_FALSE(written.contains(QLatin1String("127.0.0.1")));
    EXPECT_TRUE(written.contains(QLatin1String("admin/i.php")));
    std::set<QString> addresses;
    for (const auto& [cid, address] : parts)
    {
        EXPECT_TRUE(address.startsWith(QLatin1String("img/"))) << address.toStdString();
        EXPECT_TRUE(written.contains(QLatin1String("cid:") + cid)) << cid.toStdString();
        EXPECT_TRUE(addresses.insert(address).second) << address.toStdString() << " travels twice";
    }
}

// The passes over a mail body share walks; where one pass reads what an earlier one left of
// other nodes, the body must come out as if each pass had walked the whole tree in turn.
TEST(PageGeneratorMailBody, PassesSeeWhatTheEarlierPassesLeftOfOtherNodes)
{
    const struct
    {
        const char* body;
        const char* written;
        MergeFieldSet used;
    } cases[] = {
        // A tracked link goes on a static site before the bookmark around it looks for its anchor.
        {"<code><a name=\"bm\" href=\"http://example.com/offer\">x</a></code>", "<code></code>", {}},
        // A merge field inside a link that goes still counts as used.
        {"<a href=\"http://example.com/offer\"><span name=\"fc_5\">n</span></a>", "", {{5, true}}},
        // A merge field around a bookmark's anchor becomes its token first.
        {"<code><span name=\"fc_3\"><a name=\"bm\"></a></span></code>",
         "<code>[[[fc_3]]]</code>",
         {{3, true}}},
        // Only the first of the edit page's style elements goes.
        {"<style id=\"KV_SYSTEM_STYLE_ID\">b</style><style id=\"KV_SYSTEM_STYLE_ID\">c</style>",
         "<style id=\"KV_SYSTEM_STYLE_ID\">c</style>",
         {}},
    };
    for (const auto& c : cases)
    {
        CFixtureNewsletter newsletter;
        fixture::FillFixtureNewsletter(newsletter);
        newsletter.SetSenderText(SenderSiteTypeField, QString());
        newsletter.body = QString::fromUtf8(c.body);
        CPageContext context;
        context.SetServerPort(fixture::Port);
        context.SetCurrentNewsletter(&newsletter);
        const LinkTrackerMap trackers = fixture::FixtureTrackers();
        QString page;
        MergeFieldSet used;
        ASSERT_TRUE(GenerateNewsletterPage(QStringLiteral("g"), page, MailEmbedded, context, newsletter,
                                           &used, &trackers));
        const qsizetype bodyStart = page.indexOf(QLatin1Char('>'), page.indexOf(QLatin1String("<body"))) + 3;
        const QString body = page.mid(bodyStart, page.indexOf(QLatin1String("</body>")) - bodyStart);
        EXPECT_EQ(body.toStdString(), c.written) << c.body;
        EXPECT_EQ(used, c.used) << c.body;
    }
}

// Layouts of many boxes take the one-pass conversion and the in-place filter through lists of
// tens of thousands of siblings: every box must come out once, where it was, inside its table.
TEST(PageGeneratorMailBody, LargeLayoutsKeepEveryBoxOnceAndInOrder)
{
    for (const int boxes : {10000, 20000})
    {
        CFixtureNewsletter newsletter;
        fixture::FillFixtureNewsletter(newsletter);
        newsletter.body.clear();
        for (int i = 0; i < boxes; ++i)
            newsletter.body += QStringLiteral("<div class=\"sys_div\" style=\"margin:10px "
                                              "5px;padding:4px\"><p>Box %1 <b>news</b></p></div>")
                                   .arg(i);
        const QString page = fixture::GeneratedPage(newsletter, MailEmbedded);
        qsizetype at = 0;
        for (int i = 0; i < boxes; ++i)
        {
            at = page.indexOf(QStringLiteral(">Box %1 <b>news</b></p></td></tr></table>").arg(i), at);
            ASSERT_GE(at, 0) << "box " << i << " of " << boxes << " is missing or out of order";
        }
        EXPECT_EQ(page.count(QLatin1String("<b>news</b>")), boxes);
        // Each box is a table between the two spacer tables of its margins.
        EXPECT_EQ(page.count(QLatin1String("<table")), 3 * boxes);
        EXPECT_EQ(page.count(QLatin1String("height:10px;\">&nbsp;</td>")), 2 * boxes);
        EXPECT_TRUE(TagsNestProperly(page)) << boxes << " boxes";
    }
}
} // namespace

// The page style's background picture and the pictures of the imported page's sheet in the head
// name their stored files in every page kind, whatever their names hold: a quote, a parenthesis,
// blanks. Linked, the mail names them on the site; a picture kept by its web address stays.
TEST(PageGeneratorMailBody, PicturesOfThePageStyleAndTheHeadsSheetNameTheirFilesInEveryKind)
{
    const QString background = QStringLiteral("img/it's (1) a.png");
    const QString phone = QStringLiteral("pic/small one).png");
    const QString far = QStringLiteral("http://far.example/a.png");
    CFixtureNewsletter newsletter;
    newsletter.body = QStringLiteral("<p>Text</p>");
    newsletter.resources = {{QStringLiteral("{BG}"), background}, {QStringLiteral("{PH}"), phone}};
    newsletter.pageStyle = std::make_unique<CNdbStyle>();
    newsletter.pageStyle->SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{BG}")));
    newsletter.pageSheet =
        QStringLiteral("@media (max-width:600px) { .hero { background:url(\"pic/small one).png\") "
                       "!important; } .far { background-image:url(%1); } }\n")
            .arg(far);
    newsletter.SetSenderText(SenderSiteUrlField, QStringLiteral("http://site.example/"));
    newsletter.SetSenderText(SenderWebViewFolderField, QStringLiteral("news"));
    CPageContext context;
    context.SetServerPort(fixture::Port);
    context.SetCurrentNewsletter(&newsletter);
    for (const NewsletterPageKind kind : {Preview, WebView, MailEmbedded, MailLinked})
    {
        SCOPED_TRACE(kind);
        QString page;
        MergeFieldSet used;
        ASSERT_TRUE(
            GenerateNewsletterPage(QStringLiteral("g"), page, kind, context, newsletter, &used, nullptr));
        CX2Validator document;
        ASSERT_TRUE(document.ParseHtml(page));
        const CX2Element* body = document.GetRoot().FindElementByName(QStringLiteral("body"));
        ASSERT_TRUE(body);
        const QStringList inBody =
            CssUrlAddresses(DecodeCharacterReferences(body->GetAttributeValue(QStringLiteral("style"))));
        ASSERT_EQ(inBody.size(), 1) << page.toStdString();
        EXPECT_TRUE(AddressNamesFile(inBody[0], background)) << inBody[0].toStdString();
        QString sheet;
        QList<CX2Element*> styles;
        document.FindElementsByName(styles, QStringLiteral("style"));
        for (const CX2Element* style : styles)
            style->AppendInnerText(sheet);
        const QStringList inHead = CssUrlAddresses(sheet);
        ASSERT_EQ(inHead.size(), 2) << sheet.toStdString();
        EXPECT_TRUE(AddressNamesFile(inHead[0], phone)) << inHead[0].toStdString();
        EXPECT_EQ(inHead[1], far);
        if (kind == MailLinked)
            EXPECT_TRUE(inHead[0].startsWith(QLatin1String("http://site.example/news/")))
                << inHead[0].toStdString();
    }
}
