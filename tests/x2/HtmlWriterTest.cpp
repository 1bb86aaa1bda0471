/*
 * Tests how element trees are written as HTML text under the identity and XML transforms. They
 * cover how each node kind is framed, how attribute values and comment text are escaped, and that
 * the length measured beforehand equals the length written. Node builds a leaf and Written writes
 * one node into a fresh string.
 */
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2TransformIdentity.h"
#include "x2/X2TransformXmlFennick.h"
#include "x2/X2Validator.h"

#include "x2/X2TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The node takes its text from UTF-8, so the non-ASCII bytes used elsewhere survive; AppendChild
// receives the owning pointer.
std::unique_ptr<CX2Element> Node(int kind, const char* text)
{
    return std::make_unique<CX2Element>(kind, QString::fromUtf8(text));
}

// Starts from an empty string so the result holds only this node's output; a false return from
// Write fails the test, but the text is still returned for comparison.
QString Written(const CX2Element& node, const CX2TransformBase& transform)
{
    QString html;
    EXPECT_TRUE(node.Write(html, transform));
    return html;
}
} // namespace

// Each kind has its own framing: a declaration or doctype inside "<" and ">", a comment inside
// "<!--" and "-->", a script as "<script" plus its text and ">" with no closing tag, and text and
// kind 4 as their bare text, here without escaping.
TEST(HtmlWriter, EveryNodeKindByteForByte)
{
    CX2Validator document;
    CX2Element& root = document.GetRoot();
    root.AppendChild(Node(CX2Element::XmlDeclaration, "?xml version=\"1.0\"?"));
    root.AppendChild(Node(CX2Element::Doctype, "!DOCTYPE html"));
    CX2Element* html = root.AppendChild(std::make_unique<CX2Element>(QStringLiteral("html")));
    html->AppendChild(Node(CX2Element::Comment, " a < b & c "));
    html->AppendChild(Node(CX2Element::AspBlock, "% Response.Write(1) %"));
    html->AppendChild(Node(CX2Element::PhpBlock, "?php echo '<b>'; ?"));
    html->AppendChild(Node(CX2Element::Script, " src=\"a.js\""));
    html->AppendChild(Node(CX2Element::Text, "5 &lt; 6 & \"q\""));
    html->AppendChild(Node(4, "kind four"));
    // The kind turns Empty only after the child is added, which shows the whole subtree is
    // dropped, not just its tag.
    CX2Element* gone = html->AppendChild(std::make_unique<CX2Element>(QStringLiteral("p")));
    gone->AppendChild(Node(CX2Element::Text, "left out"));
    gone->SetKind(CX2Element::Empty);
    // With an empty name no tag and none of its attributes are written, only the children, so
    // "inner" appears bare.
    CX2Element* nameless = html->AppendChild(std::make_unique<CX2Element>(QString()));
    nameless->SetAttribute(QStringLiteral("class"), QStringLiteral("x"));
    nameless->AppendChild(Node(CX2Element::Text, "inner"));

    // WriteHtml appends to the string it gets, so the "kept|" prefix must survive.
    QString out = QStringLiteral("kept|");
    EXPECT_TRUE(document.WriteHtml(out));
    EXPECT_EQ(out, QStringLiteral("kept|<?xml version=\"1.0\"?><!DOCTYPE html><html><!-- a < b & c -->"
                                  "<% Response.Write(1) %><?php echo '<b>'; ?><script src=\"a.js\">"
                                  "5 &lt; 6 & \"q\"kind fourinner</html>"));
}

// Attributes come out in the order they were set, each in double quotes, an empty value as ""
// rather than a bare name.
TEST(HtmlWriter, TagsAttributesAndEmptyElements)
{
    CX2Element td(QStringLiteral("td"));
    td.SetAttribute(QStringLiteral("nowrap"), QStringLiteral("nowrap"));
    td.SetAttribute(QStringLiteral("title"), QString());
    td.SetAttribute(QStringLiteral("style"), QStringLiteral("font-family:'A B';"));
    EXPECT_EQ(Written(td, CX2TransformIdentity()),
              QStringLiteral("<td nowrap=\"nowrap\" title=\"\" style=\"font-family:'A B';\"></td>"));

    CX2Element br(QStringLiteral("br"));
    br.SetSelfClosing(true);
    // A self-closing element writes " />" and none of its children.
    br.AppendChild(std::make_unique<CX2Element>(CX2Element::Text, QStringLiteral("never written")));
    EXPECT_EQ(Written(br, CX2TransformIdentity()), QStringLiteral("<br />"));
    br.SetAttribute(QStringLiteral("class"), QStringLiteral("c"));
    EXPECT_EQ(Written(br, CX2TransformIdentity()), QStringLiteral("<br class=\"c\" />"));

    CX2Validator empty;
    QString out;
    EXPECT_TRUE(empty.WriteHtml(out));
    EXPECT_EQ(out, QString());
}

// Both transforms escape the double quote and the angle brackets; only the XML transform also
// escapes "&" and "'".
TEST(HtmlWriter, DoubleQuoteInAttributeValueIsEscapedWithEitherTransform)
{
    CX2Element img(QStringLiteral("img"));
    img.SetSelfClosing(true);
    img.SetAttribute(QStringLiteral("alt"), QStringLiteral("say \"hi\" & 'bye' <x>"));
    EXPECT_EQ(Written(img, CX2TransformIdentity()),
              QStringLiteral("<img alt=\"say &quot;hi&quot; & 'bye' &lt;x&gt;\" />"));
    EXPECT_EQ(Written(img, CX2TransformXmlFennick()),
              QStringLiteral("<img alt=\"say &quot;hi&quot; &amp; &apos;bye&apos; &lt;x&gt;\" />"));
}

// A web view is a script on the user's site: whatever a value held, the written page holds no
// "<?", "<%", "?>" or "%>" of it, and a browser reads the value as it was.
TEST(HtmlWriter, NoAttributeValueWritesServerCode)
{
    // The markers appear bare, inside a URL and inside a style value, plus plain angle brackets
    // that hold no server mark.
    const char* values[] = {
        "<?php echo 'X'; ?>",
        "<?= $x ?>",
        "<% Response.Write(1) %>",
        "<%= 1 %>",
        "http://example.com/?q=<?php system('id'); ?>&amp;r=1",
        "color:red;font-family:'<?php echo 1; ?>'",
        "a > b < c",
    };
    for (const char* value : values)
    {
        CX2Validator document;
        CX2Element* p = document.GetRoot().AppendChild(std::make_unique<CX2Element>(QStringLiteral("p")));
        p->SetAttribute(QStringLiteral("title"), QString::fromUtf8(value));
        QString page;
        document.WriteHtml(page);
        EXPECT_FALSE(HoldsServerMarks(page)) << page.toStdString();
        // WrittenHtmlLength must agree with the page just written, escapes included.
        EXPECT_EQ(page.length(), document.WrittenHtmlLength()) << page.toStdString();
        CX2Validator read;
        ASSERT_TRUE(read.ParseHtml(page));
        // Both sides are decoded, so the "&amp;" already in the URL input counts as "&" when
        // compared with what the reparse reads.
        EXPECT_EQ(
            DecodeCharacterReferences(read.GetRoot().GetChild(0)->GetAttributeValue(QStringLiteral("title"))),
            DecodeCharacterReferences(QString::fromUtf8(value)))
            << page.toStdString();
    }
}

// A comment's text is skipped by a browser and read by a mail program that decodes references;
// a server running the page would run it.
TEST(HtmlWriter, CommentsWriteNoServerCode)
{
    // Only the angle brackets belonging to "<?", "?>", "<%" or "%>" are escaped inside a comment;
    // "<p>", "]>" and "<![endif]" stay as written, so the conditional comment still works.
    CX2Element body(QStringLiteral("body"));
    body.AppendChild(Node(CX2Element::Comment, " <?php echo 1; ?> and <% x %> "));
    body.AppendChild(Node(CX2Element::Comment, "[if mso]><p>100%> <?= 2 ?></p><![endif]"));
    const QString page = Written(body, CX2TransformIdentity());
    EXPECT_FALSE(HoldsServerMarks(page)) << page.toStdString();
    EXPECT_EQ(page, QStringLiteral("<body><!-- &lt;?php echo 1; ?&gt; and &lt;% x %&gt; -->"
                                   "<!--[if mso]><p>100%&gt; &lt;?= 2 ?&gt;</p><![endif]--></body>"));
}

// The comment "<&>" holds no server mark, so the XML transform leaves it raw while the text beside
// it is escaped.
TEST(HtmlWriter, XmlTransformEscapesTextButNotSpecialNodes)
{
    CX2Element item(QStringLiteral("item"));
    item.AppendChild(Node(CX2Element::Text, "a<b & c>d"));
    item.AppendChild(Node(CX2Element::Comment, "<&>"));
    EXPECT_EQ(Written(item, CX2TransformXmlFennick()),
              QStringLiteral("<item>a&lt;b &amp; c&gt;d<!--<&>--></item>"));
}

// A page is written into room made beforehand: the length measured must be the length written,
// whatever the nodes and the transform.
TEST(HtmlWriter, WrittenLengthIsTheLengthOfWhatIsWritten)
{
    // The parsed page holds every node kind, a quoted attribute and a two-byte UTF-8 character, so
    // the measured length is checked against escapes and multi-byte input.
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(QString::fromUtf8(
        "<?xml version=\"1.0\"?><!DOCTYPE html><html><!-- a < b --><body title='say \"hi\"'>"
        "<% x %><?php echo 1; ?><script src=\"a.js\"></script><style>p{}</style>"
        "<p class=\"c\">5 &lt; 6 & \"q\" \xc3\xa9<br><img alt='\"\"' /></p></body></html>")));
    CX2Element* paragraph = document.GetRoot().FindElementByName(QStringLiteral("p"));
    ASSERT_NE(paragraph, nullptr);
    // Nodes added after parsing, an Empty one and kind 4, must be measured exactly as they are
    // written.
    paragraph->AppendChild(Node(CX2Element::Empty, "left out"));
    paragraph->AppendChild(Node(4, "kind four"));
    const auto expectMeasured = [&document](const CX2TransformBase& transform)
    {
        const QString written = Written(document.GetRoot(), transform);
        EXPECT_EQ(document.GetRoot().WrittenLength(transform), written.size()) << written.toStdString();
    };
    expectMeasured(CX2TransformIdentity());
    expectMeasured(CX2TransformXmlFennick());
    QString html = QStringLiteral("kept|");
    EXPECT_TRUE(document.WriteHtml(html));
    // The 5 is the length of "kept|", which WriteHtml leaves in front of the page.
    EXPECT_EQ(document.WrittenHtmlLength(), html.size() - 5);
}

// Escape replaces only the five characters, and Unescape reverses only their five entities,
// leaving "&nbsp;" and "&#65;" as they are.
TEST(XmlTransform, EscapeAndUnescapeOnlyTheFivePredefinedEntities)
{
    const CX2TransformXmlFennick xml;
    EXPECT_EQ(xml.Escape(QStringLiteral("<a & \"b\" 'c'>")),
              QStringLiteral("&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;"));
    // An existing entity is escaped again, and a single Unescape turns it back by exactly one
    // level.
    EXPECT_EQ(xml.Escape(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
    EXPECT_EQ(xml.Unescape(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(xml.Unescape(QStringLiteral("&lt;&gt;&quot;&apos;&amp;&nbsp;&#65;")),
              QStringLiteral("<>\"'&&nbsp;&#65;"));
    const QString text = QStringLiteral("x & <y> \"z\" 'w' &amp;");
    EXPECT_EQ(xml.Unescape(xml.Escape(text)), text);
    EXPECT_EQ(CX2TransformIdentity().Escape(text), text);
    EXPECT_EQ(CX2TransformIdentity().Unescape(text), text);
}
