#include "x2/PageAddresses.h"

#include <gtest/gtest.h>

namespace
{
TEST(PageAddresses, UrlFormsOfStyleSheetsAndStyleAttributes)
{
    struct Case
    {
        const char* html;
        QStringList expected;
    };
    for (const Case& c : {
             // An effect picture in a style sheet, bare, with a braced id, more declarations after it.
             Case{"<style>td.top { background: url(img/logo.png?pid={A-1}) no-repeat; color: red }"
                  "p{color:blue}</style>",
                  {"img/logo.png?pid={A-1}"}},
             Case{"<style>a{background-image:url( \"img/q.png?pid=2\" )} b{background:URL('img/s (1).png')}"
                  "/* url(img/commented.png) */ i{content:\"url(img/text.png)\"}</style>",
                  {"img/q.png?pid=2", "img/s (1).png"}},
             Case{"<style>@import url(base.css); @media screen { .x { background:url(img/m.png?pid=3) } }"
                  "@font-face{src:url(f.woff)}</style>",
                  {"base.css", "img/m.png?pid=3", "f.woff"}},
             Case{"<td style=\"background:url(&quot;img/a.png?pid=4&quot;);border:0\">"
                  "<div style='background-image:url(img/b.png?pid={B-2}); padding:1px'>",
                  {"img/a.png?pid=4", "img/b.png?pid={B-2}"}},
             Case{"<table background=\"img/t.gif\"><tr><td><img src=\"img/p.png?pid=5\" alt=\"url(x)\">"
                  "<a href=\"files/My%20Doc.pdf\">d</a><p title=\"img/n.png?pid=6\">",
                  {"img/t.gif", "img/p.png?pid=5", "files/My%20Doc.pdf"}},
             // Outlook's half of a hybrid e-mail: its VML pictures and backgrounds; a comment that
             // is no condition names nothing.
             Case{"<!--[if mso]><v:rect><v:fill type=\"tile\" src=\"img/bg.png\" /></v:rect>"
                  "<td background=\"img/td.png\" style=\"background:url(img/st.png)\"><![endif]-->"
                  "<!--[if !mso]><!--><img src=\"img/web.png\"><!--<![endif]--><!-- <img src=\"img/no.png\"> "
                  "-->",
                  {"img/bg.png", "img/td.png", "img/st.png", "img/web.png"}},
             Case{"<p style=\"x-url(img/no.png);background:url()\">", {}},
             Case{"", {}},
         })
    {
        EXPECT_EQ(CollectPageAddresses(QString::fromUtf8(c.html)), c.expected) << c.html;
    }
}
} // namespace

// A stored name written into a style stays one address of one url(), also in a style element.
TEST(PageAddresses, AnAddressWrittenIntoAStyleIsEscaped)
{
    const QString written =
        ReplaceCssUrls("p { background: url(a.png) }", [](const QString&) { return "x\")</style><b>.png"; });
    EXPECT_FALSE(written.contains("</style")) << written.toStdString();
    const QStringList read = CssUrlAddresses(written);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first(), "x\")</style><b>.png");
}

// Fonts are no pictures: of a sheet's url()s only those of a property that shows a picture are
// taken for one, never a font's file, an @import or a property that shows none.
TEST(PageAddresses, PictureUrlsAreThoseOfPropertiesThatShowPictures)
{
    struct Case
    {
        const char* css;
        QStringList pictures;
    };
    for (const Case& c : {
             Case{"@font-face{font-family:A;src:url(a.woff2) format('woff2'),url(\"a.ttf\")}"
                  ".x{background:url(bg.png) no-repeat;font-family:A}",
                  {"bg.png"}},
             Case{"@media screen{@font-face{src:url(m.woff)}.y{background-image:url(m.png)}}"
                  "@import url(base.css);",
                  {"m.png"}},
             Case{"ul{list-style:square url(dot.gif)}li{list-style-image:url('d2.gif')}"
                  "p{behavior:url(x.htc);cursor:url(c.cur),auto}",
                  {"dot.gif", "d2.gif", "c.cur"}},
             Case{"a{-webkit-mask-image:url(m.svg);border-image:url(b.png) 30;content:url(i.png)}",
                  {"m.svg", "b.png", "i.png"}},
             // A brace or semicolon inside a string or an address does not end the statement.
             Case{"a{content:\"}{;\";background:url(img/a.png?pid={A;1})}", {"img/a.png?pid={A;1}"}},
             // A declaration list, as a style attribute holds one.
             Case{"font-family:x;background:url(s.png);src:url(f.woff)", {"s.png"}},
         })
    {
        QStringList found;
        for (const CssUrl& url : FindPictureCssUrls(QString::fromUtf8(c.css)))
            found << url.address;
        EXPECT_EQ(found, c.pictures) << c.css;
        // A replacement of pictures leaves every other url() as it was written.
        const QString replaced = ReplacePictureCssUrls(QString::fromUtf8(c.css), [](const QString&)
                                                       { return QStringLiteral("cid:x"); });
        EXPECT_EQ(replaced.count(QStringLiteral("cid:x")), c.pictures.size()) << c.css;
        EXPECT_EQ(FindCssUrls(replaced).size(), FindCssUrls(QString::fromUtf8(c.css)).size()) << c.css;
    }
}
