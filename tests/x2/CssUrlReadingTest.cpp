#include "x2/PageAddresses.h"

#include <gtest/gtest.h>

namespace
{
// Every spelling of a picture address that a reader's tokenizer takes, and those it refuses.
TEST(CssUrlReading, AddressesAsAReaderReadsThem)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"background:url(http://host/p.png)", {"http://host/p.png"}},
        {"background:url('http://host/p.png')", {"http://host/p.png"}},
        {"background:url( \"http://host/p.png\" ) no-repeat", {"http://host/p.png"}},
        {"background:url(img/p\\(1\\).png)", {"img/p(1).png"}},
        {"background:url(img/esc\\61 ped.png)", {"img/escaped.png"}},
        {"background:url('img/it\\'s.png')", {"img/it's.png"}},
        {"background:u\\72l(img/a.png)", {"img/a.png"}},
        {"background:\\75 rl(img/b.png)", {"img/b.png"}},
        {"background:URL(img/c.png?pid={C-1})", {"img/c.png?pid={C-1}"}},
        {"background:url(a.png), url(\"b.png\")", {"a.png", "b.png"}},
        // Refused by a reader: a quote or a blank inside a bare address, text after a quoted one.
        {"background:url(img/a b.png)", {}},
        {"background:url(img/a'b.png)", {}},
        {"background:url('a.png' x)", {}},
        // No url() at all: another name, a string, a comment.
        {"background:x-url(a.png);b:1url(b.png)", {}},
        {"content:'url(a.png)';/* url(b.png) */", {}},
        {"background:url()", {}},
        // "<!--" and "-->" are tokens of their own: a url() may follow either at once.
        {"<!--url(a.png)-->url(b.png)<!---->", {"a.png", "b.png"}},
        {"--url(a.png)", {}},
    };
    for (const auto& [css, addresses] : cases)
        EXPECT_EQ(CssUrlAddresses(QString::fromUtf8(css)), addresses) << css;
}

TEST(CssUrlReading, ReplacingRewritesOnlyTheUrlsItMaps)
{
    const QString css =
        QStringLiteral("a{background:url('img/a.png') no-repeat}b{background:u\\72l(img/b.png)}"
                       "c{background:url(keep.png)}/* url(img/a.png) */");
    EXPECT_EQ(
        ReplaceCssUrls(css, [](const QString& address)
                       { return address.startsWith(QLatin1String("img/")) ? address.toUpper() : QString(); }),
        QStringLiteral("a{background:url(IMG/A.PNG) no-repeat}b{background:url(IMG/B.PNG)}"
                       "c{background:url(keep.png)}/* url(img/a.png) */"));
    EXPECT_EQ(ReplaceCssUrls(css, [](const QString&) { return QString(); }), css);
    // An address that a bare url() cannot hold is written quoted, and reads back whole.
    const QString written =
        ReplaceCssUrls(QStringLiteral("a{background:url('e f.png')}"), [](const QString& address)
                       { return QStringLiteral("http://s/") + address + "\\\"(1)"; });
    EXPECT_EQ(written, QStringLiteral("a{background:url(\"http://s/e f.png\\\\\\22 (1)\")}"));
    EXPECT_EQ(CssUrlAddresses(written), QStringList{"http://s/e f.png\\\"(1)"});
}

// A url() written for an address holds no quote but its own two, so that it stands in an attribute
// within either quote, and no "<" or ">" that could end its style element: each reads back whole.
TEST(CssUrlReading, WrittenUrlsReadBackWholeInAnyQuotes)
{
    const char* const addresses[] = {
        "img/plain-1.png?pid={P-1}", "img/it's (1).png",       "img/a b\"c\".png", "img/x\\y.png",
        "img/</style>.png",          "img/tab\tline\nend.png", "img/9\"a.png"};
    for (const char* address : addresses)
    {
        const QString written = CssUrlText(QString::fromUtf8(address));
        EXPECT_EQ(CssUrlAddresses(written), QStringList{QString::fromUtf8(address)}) << written.toStdString();
        EXPECT_LE(written.count(u'"'), 2) << written.toStdString();
        EXPECT_FALSE(written.contains(u'\'') || written.contains(u'<') || written.contains(u'>'))
            << written.toStdString();
        // Quoted for an attribute as the page writes its style: double quotes become single ones.
        QString single = written;
        single.replace(u'"', u'\'');
        EXPECT_EQ(CssUrlAddresses(single), QStringList{QString::fromUtf8(address)}) << single.toStdString();
    }
}
} // namespace

// The sheets a sheet imports, as a reader follows them: only the @import statements at its head,
// by url() or by a string, with the media they name; one after a rule is none.
TEST(CssUrlReading, ImportsAtTheHeadOfASheet)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"@import url('https://fonts.test/css?family=Quay+Sans');",
         {"https://fonts.test/css?family=Quay+Sans|"}},
        {"@charset \"utf-8\";\n<!-- /* fonts */ @IMPORT \"a.css\" screen; @import url(b.css) print, tv;",
         {"a.css|screen", "b.css|print, tv"}},
        {"@import url(data:text/css;base64,cD17fQ==); p { color:red }", {"data:text/css;base64,cD17fQ==|"}},
        {"p { color:red } @import url(late.css);", {}},
        {"@media screen { @import url(inner.css); }", {}},
        {"@import ; @import url(); @import x.css; @import url(next.css);", {"next.css|"}},
        {"@import 'it\\'s.css'", {"it's.css|"}},
    };
    for (const auto& [css, expected] : cases)
    {
        QStringList found;
        for (const CssImport& import : FindCssImports(QString::fromUtf8(css)))
            found << import.address + u'|' + import.media;
        EXPECT_EQ(found, expected) << css;
    }
}
