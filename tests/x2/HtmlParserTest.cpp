/*
 * Pins how the HTML reader builds a tree from markup and how the tree is written back. Most tests
 * read a page through ParseAndWrite or CX2Validator and compare the rewritten text, or the tree's
 * shape, with what a browser would produce. The cases cover tag and attribute syntax, misnested
 * and unclosed elements, raw-text elements, comments, declarations and server blocks, and the
 * stricter reading of the XML transform. They also cover how the first style element becomes
 * rules, and the limits on input size and nesting depth. Large generated pages check that
 * pathological input is read whole, as text.
 */
#include "x2/X2HtmlParser.h"
#include "x2/X2TransformIdentity.h"
#include "x2/X2TransformXmlFennick.h"
#include "x2/X2Validator.h"

#include "x2/X2TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// One page as read, and the markup expected when its tree is written back.
struct Case
{
    const char* input;
    const char* output;
};

// Every case in a table must report the same parse result. True tables hold pages read in full.
// False tables hold pages with a broken tag, whose output still shows what was built before it.
template <size_t N> void ExpectWrittenAs(const Case (&cases)[N], bool parsed)
{
    for (const Case& c : cases)
    {
        const RoundTrip result = ParseAndWrite(QString::fromUtf8(c.input));
        EXPECT_EQ(result.parsed, parsed) << c.input;
        EXPECT_EQ(result.html, QString::fromUtf8(c.output)) << c.input;
    }
}

// Text of all text nodes below the node, in document order.
QString InnerText(const CX2Element& node)
{
    QString text;
    node.AppendInnerText(text);
    return text;
}

// Elements on the longest path down from the node, the node itself not counted.
int Depth(const CX2Element& node)
{
    int deepest = 0;
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element* child = node.GetChild(i);
        // Only elements add a level; text, comments and other special nodes do not.
        if (child->GetKind() == CX2Element::Element)
            deepest = std::max(deepest, 1 + Depth(*child));
    }
    return deepest;
}

// Parses the text and dumps each top-level node without attributes: two blanks per level, and "<>"
// for a text node.
QString Structure(const QString& text)
{
    CX2Validator document;
    EXPECT_TRUE(document.ParseHtml(text)) << text.toStdString();
    QString dump;
    for (int i = 0; i < document.GetRoot().GetChildCount(); ++i)
        document.GetRoot().GetChild(i)->DumpTree(dump, false, QString());
    return dump;
}
} // namespace

TEST(HtmlParser, WritesBackWhatItReads)
{
    // Names are lowercased and values keep their case. Values are always written in double quotes,
    // with <, > and " escaped, and void elements as "<x />". An end tag closes the elements opened
    // inside it: in "<b><i>x</b>y</i>z", </b> closes i too, and the later </i> has nothing left to
    // close, so it is dropped. An end tag that would cross a barrier is dropped as well: in the
    // table row, </table> inside the open td is ignored, so "c" stays in that cell.
    const Case cases[] = {
        {"", ""},
        {"just text &amp; &nbsp; entities", "just text &amp; &nbsp; entities"},
        {"<P CLASS=intro Style='color:Red'>Hi</P>", "<p class=\"intro\" style=\"color:Red\">Hi</p>"},
        {"<BR><br/><Br />x<img src=x/>", "<br /><br /><br />x<img src=\"x/\" />"},
        {"<td nowrap width=>a</td>", "<td nowrap=\"\" width=\"\">a</td>"},
        {"<a title='1 > 0 < 2 \"q\"'>x</a>", "<a title=\"1 &gt; 0 &lt; 2 &quot;q&quot;\">x</a>"},
        {"<p class=a class=b>x", "<p class=\"a\" class=\"b\">x</p>"},
        {"<div></div><span/>x", "<div></div><span>x</span>"},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD\"><html>",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD\"><html></html>"},
        {"<?xml version=\"1.0\"?><r/>", "<?xml version=\"1.0\"?><r></r>"},
        {"<!-- a <b> -- c --><!---->x<!-->y", "<!-- a <b> -- c --><!---->x<!---->y"},
        {"<?php if ($a > 1) echo \"<b>\"; ?>", "<?php if ($a > 1) echo \"<b>\"; ?>"},
        {"<% Response.Write(\"<p>\") %>", "<% Response.Write(\"<p>\") %>"},
        {"<style>td < p & a { color:red }</STYLE>", "<style>td < p & a { color:red }</style>"},
        {"<script type=\"text/javascript\">if (a<b && c) x();</Script>",
         "<script type=\"text/javascript\">if (a<b && c) x();</script>"},
        {"<b><i>x</b>y</i>z", "<b><i>x</i></b>yz"},
        {"<p>a<p>b</p>c", "<p>a<p>b</p>c</p>"},
        {"<table><tr><td>a</td><td>b</table>c</td></tr></table>d",
         "<table><tr><td>a</td><td>bc</td></tr></table>d"},
        {"<table><tr><td>a</tr>b</table>", "<table><tr><td>a</td></tr>b</table>"},
        {"<div><span>x</div>y</span>", "<div><span>x</span></div>y"},
        {"<td><b>x</div>y</b></td>", "<td><b>xy</b></td>"},
        {"a</b>b", "ab"},
        {"<b><td><i>x</b>y</i>z", "<b><td><i>xy</i>z</td></b>"},
        {"<div><b><div>x</b>y</div>z</div>", "<div><b><div>xy</div>z</b></div>"},
        {"<i><b><i>x</i>y</i>z", "<i><b><i>x</i>y</b></i>z"},
        {"<input type=\"checkbox\" checked>", "<input type=\"checkbox\" checked=\"\" />"},
    };
    ExpectWrittenAs(cases, true);
}

// Where a browser reads markup otherwise than the tags suggest, the tree and the page written
// from it follow the browser.
TEST(HtmlParser, ReadsWhatABrowserReads)
{
    const Case cases[] = {
        // "--!>" ends a comment; a later comment is one of its own.
        {"<p>a</p><!-- x --!><p>b</p><!-- y --><p>c</p>", "<p>a</p><!-- x --><p>b</p><!-- y --><p>c</p>"},
        // "/>" ends no element that is not void: its end tag does.
        {"<a href=\"x\"/>home</a><p>AFTER</p>", "<a href=\"x\">home</a><p>AFTER</p>"},
        {"<div/><p>in</p></div>", "<div><p>in</p></div>"},
        // Every void element of HTML, end tags of them ignored.
        {"<table><colgroup><col><col></colgroup></table>",
         "<table><colgroup><col /><col /></colgroup></table>"},
        {"a<wbr>b<source src=\"s\"><track><embed><base><param></col>c",
         "a<wbr />b<source src=\"s\" /><track /><embed /><base /><param />c"},
        // Office markup keeps its own "/>".
        {"<v:fill src=\"x\" /><w:anchorlock/>x", "<v:fill src=\"x\" /><w:anchorlock />x"},
        // "<!" opens a declaration to the next ">", such as the end marker a nested conditional
        // comment leaves behind.
        {"<!--[if mso]><!--[if x]>a<![endif]--><![endif]-->b",
         "<!--[if mso]><!--[if x]>a<![endif]--><![endif]-->b"},
        {"<![if !mso]>c<![endif]>", "<![if !mso]>c<![endif]>"},
    };
    ExpectWrittenAs(cases, true);
    // XML keeps every "/>".
    CX2Validator reply;
    // Read with the XML transform, <item/> stays an empty self-closing element, so a is its
    // sibling and r holds two children.
    ASSERT_TRUE(reply.Parse(QStringLiteral("<r><item/><a>x</a></r>"), CX2TransformXmlFennick()));
    ASSERT_EQ(reply.GetRoot().GetChild(0)->GetChildCount(), 2);
    EXPECT_TRUE(reply.GetRoot().GetChild(0)->GetChild(0)->IsSelfClosing());
}

TEST(HtmlParser, LessThanThatOpensNoTagIsText)
{
    // A "<" that starts no tag is written back as "&lt;", while ">" stays as it is. An end tag cut
    // off at the end of the page, as in "<p>a</p", becomes text inside the still-open p.
    const Case cases[] = {
        {"a < b", "a &lt; b"},
        {"5 <6 and 7>3<p>x</p>", "5 &lt;6 and 7>3<p>x</p>"},
        {"<p>x <= y</p><b>z</b>", "<p>x &lt;= y</p><b>z</b>"},
        {"<>", "&lt;>"},
        {"tail <", "tail &lt;"},
        {"a </ b> c </>", "a &lt;/ b> c &lt;/>"},
        {"<p>a</p", "<p>a&lt;/p</p>"},
        // An unclosed comment runs to the end of the text, as in a browser; unclosed blocks stay
        // text, and the markup after them is still read.
        {"x<!-- never closed <b>bold</b>", "x<!-- never closed <b>bold</b>-->"},
        {"<?php echo 1; <i>i</i>", "&lt;?php echo 1; <i>i</i>"},
        {"<% x <u>u</u>", "&lt;% x <u>u</u>"},
        {"<!DOCTYPE html", "&lt;!DOCTYPE html"},
    };
    ExpectWrittenAs(cases, true);
}

TEST(HtmlParser, StrayLessThanReadsAsTheSameTextWithTheXmlTransform)
{
    CX2Validator document;
    // The XML transform decodes "&amp;lt;" once, so the inner text shows "&lt;", and it takes the
    // lone "<" as text. Writing escapes both back: "<" as "&lt;" and "&" as "&amp;".
    ASSERT_TRUE(document.Parse(QStringLiteral("<v>1 < 2 &amp;lt; 3</v>"), CX2TransformXmlFennick()));
    QString text;
    document.GetRoot().AppendInnerText(text);
    EXPECT_EQ(text, QStringLiteral("1 < 2 &lt; 3"));
    QString xml;
    document.GetRoot().Write(xml, CX2TransformXmlFennick());
    EXPECT_EQ(xml, QStringLiteral("<v>1 &lt; 2 &amp;lt; 3</v>"));
}

TEST(HtmlParser, MalformedTagsFailAndKeepWhatWasBuilt)
{
    // ParseHtml reports failure here, yet the tree keeps what was built. A bare attribute name at
    // the end is kept with an empty value. An attribute cut off after its "=" or inside its value
    // is dropped. Unclosed style and script elements keep their content and get their end tag when
    // written.
    const Case cases[] = {
        {"a<p", "a<p></p>"},
        {"<p class", "<p class=\"\"></p>"},
        {"<p class=", "<p></p>"},
        {"<p class=x", "<p></p>"},
        {"<p class=\"x>y</p>", "<p></p>"},
        {"<style>p{}", "<style>p{}</style>"},
        {"<script>never();<b>x</b>", "<script>never();<b>x</b></script>"},
    };
    ExpectWrittenAs(cases, false);
}

TEST(HtmlParser, AttributesAreReadAsABrowserReadsThem)
{
    // Worked through the third case: "{{/if}}" splits at the "/" into two names, "{{" and "if}}",
    // each written with an empty value.
    const Case cases[] = {
        // Any sign but a blank, "/", ">" or "=" belongs to a name; the filter judges names later.
        {"<p \"x\">y</p>", "<p \"x\"=\"\">y</p>"},
        {"<button @click=\"go()\">y</button>", "<button @click=\"go()\">y</button>"},
        {"<p {{#if}}class=\"a\"{{/if}}>y</p>", "<p {{#if}}class=\"a\" {{=\"\" if}}=\"\">y</p>"},
        {"<td width=\"600\";>y</td>", "<td width=\"600\" ;=\"\">y</td>"},
        {"<p class=\"a\"\">y</p>", "<p class=\"a\" \"=\"\">y</p>"},
        {"<p =x>y</p>", "<p =x=\"\">y</p>"},
        {"<p a<b>y</p>", "<p a<b=\"\">y</p>"},
        // A "/" closes only directly before ">"; anywhere else between attributes it is skipped.
        {"<br/ >y", "<br />y"},
        {"<img src=\"a.png\" / >y", "<img src=\"a.png\" />y"},
        {"<p a/b>y</p>", "<p a=\"\" b=\"\">y</p>"},
        {"<p a=1 / >y", "<p a=\"1\">y</p>"},
        // An unquoted value ends at a blank or ">" only.
        {"<a href=http://x.com/>home</a>", "<a href=\"http://x.com/\">home</a>"},
        {"<p title=a\"b'c<d=e>y</p>", "<p title=\"a&quot;b'c&lt;d=e\">y</p>"},
        {"<p\ttitle=\"b\"\fclass=c\n>y</p>", "<p title=\"b\" class=\"c\">y</p>"},
        // Server blocks are one node each, expressions too; what follows them is read on.
        {"<p>Hi <%= name %>!</p>", "<p>Hi <%= name %>!</p>"},
        {"<p>Hi <?= $name ?>!</p>", "<p>Hi <?= $name ?>!</p>"},
    };
    ExpectWrittenAs(cases, true);
}

TEST(HtmlParser, TreeShapeOfNodesAndNames)
{
    // An unclosed p or td does not close at the next one of its kind: the second nests inside the
    // first.
    EXPECT_EQ(Structure(QStringLiteral("<P>a<P>b")), QStringLiteral("<p>\n  <>\n  <p>\n    <>\n"));
    EXPECT_EQ(Structure(QStringLiteral("<td>1<td>2")), QStringLiteral("<td>\n  <>\n  <td>\n    <>\n"));

    CX2Validator document;
    // The doctype node stores its text without the angle brackets and is flagged self-closing. The
    // CRLF after it becomes a text node of its own, the second of the root's three children.
    // Attribute names are lowercased, but values such as "A.PNG" and "X" keep their case.
    ASSERT_TRUE(document.ParseHtml(QStringLiteral("<!DOCTYPE html>\r\n<IMG SRC=\"A.PNG\" Alt=X>")));
    CX2Element& root = document.GetRoot();
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(0)->GetKind(), CX2Element::Doctype);
    EXPECT_EQ(root.GetChild(0)->GetText(), QStringLiteral("!DOCTYPE html"));
    EXPECT_TRUE(root.GetChild(0)->IsSelfClosing());
    EXPECT_EQ(root.GetChild(1)->GetText(), QStringLiteral("\r\n"));
    const CX2Element* img = root.GetChild(2);
    EXPECT_EQ(img->GetName(), QStringLiteral("img"));
    EXPECT_TRUE(img->IsSelfClosing());
    EXPECT_EQ(img->GetAttribute(0)->GetName(), QStringLiteral("src"));
    EXPECT_EQ(img->GetAttributeValue(QStringLiteral("src")), QStringLiteral("A.PNG"));
    EXPECT_EQ(img->GetAttributeValue(QStringLiteral("alt")), QStringLiteral("X"));
}

TEST(HtmlParser, StyleAndScriptContentIsOneRawTextNode)
{
    CX2Validator document;
    // With the XML transform too, style content is one text node whose references stay undecoded,
    // "&amp;" included. An empty script still gets one empty text child.
    ASSERT_TRUE(document.Parse(QStringLiteral("<style>a &amp; b < c</style><script></script>"),
                               CX2TransformXmlFennick()));
    const CX2Element* style = document.GetRoot().GetChild(0);
    ASSERT_EQ(style->GetChildCount(), 1);
    EXPECT_EQ(style->GetChild(0)->GetKind(), CX2Element::Text);
    EXPECT_TRUE(style->GetChild(0)->IsSelfClosing());
    EXPECT_EQ(style->GetChild(0)->GetText(), QStringLiteral("a &amp; b < c"));
    const CX2Element* script = document.GetRoot().GetChild(1);
    ASSERT_EQ(script->GetChildCount(), 1);
    EXPECT_EQ(script->GetChild(0)->GetText(), QString());

    QString text;
    CX2Validator page;
    // Inner text includes the style and script text but skips the comment, giving "asjb".
    ASSERT_TRUE(page.ParseHtml(QStringLiteral("<p>a<!--c--></p><style>s</style><script>j</script>b")));
    page.GetRoot().AppendInnerText(text);
    EXPECT_EQ(text, QStringLiteral("asjb"));
}

TEST(HtmlParser, RawTextEndsAtItsEndTagInAnyCaseWhateverFollowsItsName)
{
    // A raw-text element ends at its own end tag in any case, even with blanks before the ">". A
    // longer name such as "</scripts>" does not end it. "</script x" does end it once its ">"
    // comes, so the rest of that tag is lost.
    const Case cases[] = {
        {"<script>a()</script >b", "<script>a()</script>b"},
        {"<STYLE>p{}</Style \t\r\n>x", "<style>p{}</style>x"},
        // As a browser ends them: the name ends at a blank or "/", the tag at its ">".
        {"<script>s = '</scripts>' + '</script x'</script><b>y</b>",
         "<script>s = '</scripts>' + '</script><b>y</b>"},
        {"<style>p{}</style/><b>y</b>", "<style>p{}</style><b>y</b>"},
        // "/>" ends no element that is not void: what follows is the element's text.
        {"<script src=\"a.js\" /></script>x", "<script src=\"a.js\"></script>x"},
        {"<script src=\"a.js\"/><p>a</p><script>b()</script>",
         "<script src=\"a.js\"><p>a</p><script>b()</script>"},
        {"<style/>@import url(x.css);<b>x</b></style>", "<style>@import url(x.css);<b>x</b></style>"},
        // The other elements whose content a browser reads as text, up to their own end tag.
        {"<xmp><b>x</b></xmp>", "<xmp><b>x</b></xmp>"},
        {"<iframe><p>x</p></iframe>", "<iframe><p>x</p></iframe>"},
        {"<noembed><p>x</p></noembed>", "<noembed><p>x</p></noembed>"},
        {"<noscript><p title=\"</noscript><b>y</b>\">", "<noscript><p title=\"</noscript><b>y</b>\">"},
        {"<head><noframes><body>old</body></noframes></head><body>new</body>",
         "<head><noframes><body>old</body></noframes></head><body>new</body>"},
        // Their references are read as in any text; a "<" stays text wherever it goes.
        {"<textarea><b>x</b> &amp; y</textarea>", "<textarea>&lt;b>x&lt;/b> &amp; y</textarea>"},
        {"<title>a <b>b</b></title><p>c</p>", "<title>a &lt;b>b&lt;/b></title><p>c</p>"},
    };
    ExpectWrittenAs(cases, true);

    // An unclosed raw-text element makes the parse fail. Its content is kept and its end tag is
    // written: "</noframe>" does not end noframes, so it stays as text.
    const Case cutOff[] = {
        {"<style /><b>x</b>", "<style><b>x</b></style>"},
        {"<textarea>a<b>", "<textarea>a&lt;b></textarea>"},
        {"<noframes>x</noframe>", "<noframes>x</noframe></noframes>"},
    };
    ExpectWrittenAs(cutOff, false);
}

// The elements that hold text, as a browser reads them; an XML reply holds markup in all but
// style and script.
TEST(HtmlParser, TextElementsHoldOneTextNodeInHtmlOnly)
{
    // Each of these elements holds one text node when read as HTML. The XML transform reads the
    // same page with <b> as a real child element.
    for (const char* name : {"xmp", "iframe", "noembed", "noframes", "noscript", "textarea", "title"})
    {
        const QString element = QString::fromLatin1(name);
        const QString html = QLatin1Char('<') + element + QStringLiteral("><b>x</b></") + element + u'>';
        CX2Validator page;
        ASSERT_TRUE(page.ParseHtml(html)) << name;
        ASSERT_EQ(page.GetRoot().GetChildCount(), 1) << name;
        const CX2Element* parsed = page.GetRoot().GetChild(0);
        ASSERT_EQ(parsed->GetChildCount(), 1) << name;
        EXPECT_EQ(parsed->GetChild(0)->GetKind(), CX2Element::Text) << name;

        CX2Validator reply;
        ASSERT_TRUE(reply.Parse(html, CX2TransformXmlFennick())) << name;
        ASSERT_EQ(reply.GetRoot().GetChildCount(), 1) << name;
        EXPECT_EQ(reply.GetRoot().GetChild(0)->GetChild(0)->GetName(), QStringLiteral("b")) << name;
    }

    // No end tag ever ends plaintext: the rest of the page is its text.
    CX2Validator plain;
    ASSERT_TRUE(plain.ParseHtml(QStringLiteral("<div><plaintext><p>x</p></plaintext></div>")));
    const CX2Element* plaintext = plain.GetRoot().GetChild(0)->GetChild(0);
    ASSERT_EQ(plaintext->GetChildCount(), 1);
    EXPECT_EQ(plaintext->GetChild(0)->GetText(), QStringLiteral("<p>x</p></plaintext></div>"));
}

// A second ParseHtml adds to the same root rather than replacing it. The style element read
// earlier is turned into rules again, so the one rule is there twice.
TEST(HtmlParser, ParsingAgainAddsToTheDocument)
{
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(QStringLiteral("<style>p{color:red}</style><p>1</p>")));
    ASSERT_TRUE(document.ParseHtml(QStringLiteral("<p>2</p>")));
    QString html;
    document.WriteHtml(html);
    EXPECT_EQ(html, QStringLiteral("<style>p{color:red}</style><p>1</p><p>2</p>"));
    // The first style element is read again: its rules are added once more.
    ASSERT_EQ(document.GetStyleSheets().size(), 2u);
    EXPECT_EQ(document.GetStyleSheets()[1]->FormatDeclarations(false), QStringLiteral("color:red;"));
}

TEST(HtmlParser, OnlyTheFirstStyleElementBecomesRules)
{
    CX2Validator document;
    // Only the first style element's rules are taken. "H1, .Note" gives one rule per selector,
    // with the element name lowercased and the class kept as "Note". The property name is
    // lowercased while its value keeps "Red". The CSS comment is skipped, and the empty td rule is
    // kept, for three rules in all.
    ASSERT_TRUE(document.ParseHtml(QStringLiteral("<head><style type=\"text/css\">/* x */ H1, .Note "
                                                  "{COLOR:Red} td{}</style><style>p{}</style></head>")));
    const X2StyleSheetList& rules = document.GetStyleSheets();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0]->GetSelectorElement(0), QStringLiteral("h1"));
    EXPECT_EQ(rules[1]->GetSelectorClass(0), QStringLiteral("Note"));
    EXPECT_EQ(rules[1]->FormatDeclarations(false), QStringLiteral("color:Red;"));
    EXPECT_EQ(rules[2]->GetSelector(), QStringLiteral("td"));

    CX2Validator failed;
    // The style element comes before the broken tag, yet a failed parse leaves no rules.
    EXPECT_FALSE(failed.ParseHtml(QStringLiteral("<style>p{color:red}</style><p class")));
    EXPECT_TRUE(failed.GetStyleSheets().empty());
}

TEST(HtmlParser, SizeIsBounded)
{
    CX2Validator huge;
    // One character over MaxInputLength is refused, and nothing is built.
    EXPECT_FALSE(huge.ParseHtml(QString(CX2HtmlParser::MaxInputLength + 1, QLatin1Char('a'))));
    EXPECT_EQ(huge.GetRoot().GetChildCount(), 0);
}

TEST(HtmlParser, ElementsPastTheNestingLimitTakeTheDeepestPlaceAndKeepTheirContent)
{
    // MaxDepth nested b tags fill every allowed level, so the <i> that follows is one level too
    // deep.
    const QString deep = QStringLiteral("<b>").repeated(CX2HtmlParser::MaxDepth);
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(deep + QStringLiteral("<i>x</i>y<u>z")));
    EXPECT_EQ(Depth(document.GetRoot()), CX2HtmlParser::MaxDepth);
    // The <i> stands where the deepest <b> stood, which it closed; the text after it goes on in
    // the <b> around them.
    const CX2Element* inner = &document.GetRoot();
    // Walking down MaxDepth - 1 levels reaches the b whose only child was the deepest b.
    for (int level = 1; level < CX2HtmlParser::MaxDepth; ++level)
        inner = inner->GetChild(0);
    // Its four children are that deepest b, the i that closed it, the text "y", and the u holding
    // "z".
    ASSERT_EQ(inner->GetChildCount(), 4);
    EXPECT_EQ(inner->GetChild(0)->GetName(), QStringLiteral("b"));
    EXPECT_EQ(inner->GetChild(1)->GetName(), QStringLiteral("i"));
    EXPECT_EQ(InnerText(*inner->GetChild(1)), QStringLiteral("x"));
    EXPECT_EQ(inner->GetChild(2)->GetText(), QStringLiteral("y"));
    EXPECT_EQ(InnerText(*inner->GetChild(3)), QStringLiteral("z"));

    // Void elements, closed elements and special nodes do not count.
    CX2Validator wide;
    // Each unit repeats 3 × MaxDepth times, yet depth stays 1: br is void, p is closed, and the
    // comment is no element.
    ASSERT_TRUE(wide.ParseHtml(QStringLiteral("<br><p></p><!---->").repeated(3 * CX2HtmlParser::MaxDepth)));
    EXPECT_EQ(Depth(wide.GetRoot()), 1);
}

TEST(HtmlParser, UnclosedAndDeeplyNestedPagesLoseNothing)
{
    // Rows and paragraphs that are never closed nest one in the other.
    QString table = QStringLiteral("<table>");
    QString expectedTableText;
    for (int row = 1; row <= 600; ++row)
    {
        table += QStringLiteral("<tr><td>row %1").arg(row);
        expectedTableText += QStringLiteral("row %1").arg(row);
    }
    QString paragraphs;
    QString expectedParagraphText;
    for (int paragraph = 1; paragraph <= 5000; ++paragraph)
    {
        paragraphs += QStringLiteral("<p>p%1").arg(paragraph);
        expectedParagraphText += QStringLiteral("p%1").arg(paragraph);
    }
    // 100,000 nested divs are far past MaxDepth. Every div must still be found, and the text must
    // still come out in order.
    const int divs = 100000;
    const QString nested = QStringLiteral("<div>").repeated(divs) + QStringLiteral("deep") +
                           QStringLiteral("</div>").repeated(divs) + QStringLiteral("after");

    const struct
    {
        const char* name;
        QString html;
        const char* element;
        int elements;
        QString text;
    } cases[] = {
        {"600-row table", table + QStringLiteral("</table>end"), "tr", 600, expectedTableText + "end"},
        {"5,000 paragraphs", paragraphs + QStringLiteral("<b>end</b>"), "p", 5000,
         expectedParagraphText + "end"},
        {"100,000 divs", nested, "div", divs, QStringLiteral("deepafter")},
    };
    for (const auto& c : cases)
    {
        CX2Validator document;
        ASSERT_TRUE(document.ParseHtml(c.html)) << c.name;
        // No page may go deeper than MaxDepth, yet each keeps every element and all its text.
        EXPECT_LE(Depth(document.GetRoot()), CX2HtmlParser::MaxDepth) << c.name;
        QList<CX2Element*> found;
        document.FindElementsByName(found, QString::fromLatin1(c.element));
        EXPECT_EQ(found.size(), c.elements) << c.name;
        EXPECT_EQ(InnerText(document.GetRoot()), c.text) << c.name;
        // Written and read again, the page keeps its text.
        QString html;
        // Written and read again, the page must give back the same text, so whatever the depth
        // limit changes in the tree loses no content.
        document.WriteHtml(html);
        CX2Validator again;
        ASSERT_TRUE(again.ParseHtml(html)) << c.name;
        EXPECT_EQ(InnerText(again.GetRoot()), c.text) << c.name;
    }
}

TEST(HtmlParser, ManyUnclosedBlocksStayText)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("<!DOCTYPE <?php <% ");
    const RoundTrip result = ParseAndWrite(text);
    EXPECT_TRUE(result.parsed);
    // Each of the three openings "<!DOCTYPE", "<?php" and "<%" stays text, with its "<" written as
    // "&lt;", three characters longer. That adds 3 per opening, times 3 openings per unit, times
    // 20,000 units.
    EXPECT_EQ(result.html.size(), text.size() + 3 * 20000 * 3);
    // The first unclosed comment takes the rest, the other openings with it; written, none of them
    // opens a server's code.
    const RoundTrip comments = ParseAndWrite(QStringLiteral("<!-- <?php <% ").repeated(20000));
    EXPECT_TRUE(comments.parsed);
    // The first "<!--" opens the comment and the rest of the text is its content. That is why
    // mid(4) drops the first unit's "<!--" from the repeated part, and "-->" is added at the end.
    EXPECT_EQ(comments.html, QStringLiteral("<!--") +
                                 QStringLiteral("<!-- &lt;?php &lt;% ").repeated(20000).mid(4) +
                                 QStringLiteral("-->"));
}

TEST(HtmlParser, MegabyteOfLessThanSignsThatOpenNothingStaysText)
{
    // Each "<" here opens nothing, and nothing after it ends a name: a hostile page of them must
    // be read as text, not read again to its end for every "<".
    for (const QString& unit : {QStringLiteral("<1"), QStringLiteral("<="), QStringLiteral("<!DOCTYPE x")})
    {
        // Units fill about a million characters: 500,000 of "<1", or 90,909 of the 11-character
        // "<!DOCTYPE x". Each unit grows by 3 when its "<" is written as "&lt;".
        const int count = 1000000 / int(unit.size());
        const RoundTrip result = ParseAndWrite(unit.repeated(count));
        EXPECT_TRUE(result.parsed) << unit.toStdString();
        EXPECT_EQ(result.html.size(), (unit.size() + 3) * count) << unit.toStdString();
    }
}

TEST(HtmlParser, BarrierTable)
{
    // IsEndTagBarrier(end tag, open element) is true where an end tag must not close its way past
    // an open element of that name. That is how </table> inside an open td is ignored. A td end
    // tag stops at tr, table and div but not at p; a b end tag stops at td and div.
    const struct
    {
        const char* endTag;
        const char* open;
        bool barrier;
    } cases[] = {
        {"td", "tr", true},     {"td", "table", true},  {"td", "div", true}, {"td", "p", false},
        {"tr", "td", false},    {"tr", "table", true},  {"tr", "div", true}, {"table", "td", true},
        {"table", "tr", true},  {"table", "div", true}, {"div", "td", true}, {"div", "div", false},
        {"div", "span", false}, {"b", "td", true},      {"b", "div", true},  {"b", "i", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CX2HtmlParser::IsEndTagBarrier(QString::fromLatin1(c.endTag), QString::fromLatin1(c.open)),
                  c.barrier)
            << c.endTag << " " << c.open;
    // Names are matched as written, in lowercase, so "IMG" is not void. colgroup is not void
    // either, unlike col.
    for (const char* name : {"img", "br", "area", "hr", "meta", "link", "input", "col", "wbr", "source",
                             "track", "embed", "base", "param"})
        EXPECT_TRUE(CX2HtmlParser::IsVoidElement(QString::fromLatin1(name)));
    EXPECT_FALSE(CX2HtmlParser::IsVoidElement(QStringLiteral("IMG")));
    EXPECT_FALSE(CX2HtmlParser::IsVoidElement(QStringLiteral("colgroup")));
}
