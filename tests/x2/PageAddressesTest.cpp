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
