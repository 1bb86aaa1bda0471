#include "x2/CssWriter.h"
#include "x2/CssReader.h"
#include "x2/X2CssParser.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

namespace
{
X2StyleSheetList Read(const QString& css)
{
    X2StyleSheetList rules;
    EXPECT_TRUE(CX2CssParser().ParseStyleSheet(css, rules));
    return rules;
}

std::vector<const CX2StyleSheet*> Pointers(const X2StyleSheetList& rules)
{
    std::vector<const CX2StyleSheet*> pointers;
    for (const auto& rule : rules)
        pointers.push_back(rule.get());
    return pointers;
}
} // namespace

// Rules come out of their read form, in their blocks, and read back as the same rules.
TEST(CssWriter, WritesRulesInTheirBlocksFromTheirReadForm)
{
    const X2StyleSheetList rules = Read(
        QStringLiteral(".a{color:red}@media (max-width:480px){.shell{width:100%}.b{color:blue !IMPORTANT}}"
                       "@keyframes Spin{to{opacity:1}}@font-face{font-family:Quay;src:url(q.woff2)}"));
    const QString written = WriteCssRules(Pointers(rules));
    EXPECT_EQ(
        written,
        QStringLiteral(".a { color:red; }\n"
                       "@media (max-width:480px) { .shell { width:100%; } .b { color:blue !important; } }\n"
                       "@keyframes Spin { to { opacity:1; } }\n"
                       "@font-face { font-family:Quay;src:url(q.woff2); }\n"));
    EXPECT_EQ(WriteCssRules(Pointers(Read(written))), written);
}

// A rule of a cascade layer is written in its layer, after the statement that orders the layers as
// the page did; a layer the page left unnamed gets a name, so that its rules stay one layer. What is
// written reads back as the same rules in the same layers.
TEST(CssWriter, LayeredRulesStayInTheirLayersInTheirOrder)
{
    const auto write = [](const QString& css)
    {
        X2StyleSheetList rules;
        QStringList layers;
        EXPECT_TRUE(CX2CssParser().ParseStyleSheet(css, rules, &layers));
        return WriteCssLayerOrder(layers) + u'\n' + WriteCssRules(Pointers(rules));
    };
    const QString written = write(QStringLiteral(
        "@layer theme, base; q{color:green} @layer base { p{margin:0} a{margin:0} @media (width < 40rem) "
        "{ p{margin:1px} } @layer inner { b{color:red} } } @layer { i{color:blue} } @layer { s{color:red} "
        "}"));
    EXPECT_EQ(written, QStringLiteral("@layer theme, base, base.inner, kv-anonymous-1, kv-anonymous-2;\n"
                                      "q { color:green; }\n"
                                      "@layer base { p { margin:0; } a { margin:0; } }\n"
                                      "@layer base { @media (40rem > width) { p { margin:1px; } } }\n"
                                      "@layer base.inner { b { color:red; } }\n"
                                      "@layer kv-anonymous-1 { i { color:blue; } }\n"
                                      "@layer kv-anonymous-2 { s { color:red; } }\n"));
    EXPECT_EQ(write(written), written);
    EXPECT_EQ(WriteCssLayerOrder({}), QString());
}

// Content is data: what a page's value or a name holds never ends the style element it is written
// into, nor opens a rule of its own.
TEST(CssWriter, NothingWrittenLeavesItsStyleElementOrItsRule)
{
    CX2StyleSheet rule(QStringLiteral("p"));
    CX2CssParser().ParseDeclarations(
        QStringLiteral("font-family:\"A</style><script>alert(1)</script>\";color:red} p {color:blue"), rule);
    rule.SetPropertyByName(QStringLiteral("content"), WriteCssString(QStringLiteral("\"</STYLE>\\")));
    CX2StyleSheet named(QLatin1String("[name=") + WriteCssString(QStringLiteral("x\"]</style><b>")) + u']');
    named.SetDeclaration({300, QStringLiteral("red"), QString(), true});
    const QString css = WriteCssRules({&rule, &named});
    EXPECT_FALSE(css.contains(QLatin1String("</"), Qt::CaseInsensitive)) << css.toStdString();

    // Read as a browser would read the page: one style element, one rule per written rule, the
    // values as they were given.
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(QLatin1String("<style>") + css + QLatin1String("</style><p>1</p>")));
    const X2StyleSheetList& read = document.GetStyleSheets();
    ASSERT_EQ(read.size(), 2u) << css.toStdString();
    QString family;
    ASSERT_TRUE(read[0]->GetPropertyValue(101, family));
    EXPECT_TRUE(family.startsWith(QLatin1String("\"A\\3c /style>"))) << family.toStdString();
    QString color;
    ASSERT_TRUE(read[0]->GetPropertyValue(300, color));
    EXPECT_EQ(color, QStringLiteral("red\\7d  p \\7b color:blue"));
    EXPECT_TRUE(read[1]->GetDeclaration(0).important);
    EXPECT_EQ(read[1]->GetSelectorPartCount(), 1);
}

// A name written as a CSS string reads back as itself, and holds nothing an XHTML page's style
// element would take for markup.
TEST(CssWriter, AStringReadsBackAsItsText)
{
    for (const QString text : {QStringLiteral("Quay \"Sans\"; Pro"), QStringLiteral("A & B <style>\\"),
                               QStringLiteral("Tab\there")})
    {
        const QString written = WriteCssString(text);
        EXPECT_FALSE(written.contains(u'&') || written.contains(u'<')) << written.toStdString();
        QString read;
        bool closed = false;
        EXPECT_EQ(CssStringEnd(written, 0, &read, &closed), written.size()) << written.toStdString();
        EXPECT_TRUE(closed);
        EXPECT_EQ(read, text);
    }
}
