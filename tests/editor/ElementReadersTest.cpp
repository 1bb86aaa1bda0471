/*
 * Checks the functions that carry an element's markup into the editor's dialogs and style records
 * and back. Link addresses are filtered by scheme, and a link's kind pair and href fill the action
 * dialog and are rebuilt from it. Bookmark names must enter markup that survives a parse, write,
 * parse round trip. Rule and image attributes are read into a CNdbStyle whose fields are compared
 * as text through FieldText. Each test runs a table of cases and streams the failing input into
 * the message.
 */
#include "editor/ElementReaders.h"
#include "StyleChecks.h"
#include "dialogs/DlgHtmlActionProperties.h"
#include "dialogs/LinkAddress.h"
#include "editor/ElementLinks.h"
#include "ndb/NdbStyle.h"
#include "x2/X2TestSupport.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

using namespace ndb;

// Only web, file-server and mail addresses, or addresses inside the newsletter, may be linked;
// schemes are found the way a browser finds them, through tabs, line breaks and leading blanks.
TEST(LinkAddress, RefusesEveryOtherScheme)
{
    // Each case pairs an address with whether IsAllowedLinkAddress accepts it. The empty address
    // and relative paths count as allowed. A scheme is refused even when a tab, a line break or a
    // leading blank and control character is set inside or before it.
    const struct
    {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://example.com", true},
        {"ftp://files.example.com/x.zip", true},
        {"mailto:editor@example.com", true},
        {"#news", true},
        {"pages/more.html", true},
        {"", true},
        {"http://kelvora.invalid/", true},
        {"JavaScript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"java\nscript:alert(1)", false},
        {" \x01javascript:alert(1)", false},
        {"vbscript:msgbox(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"file:///etc/passwd", false},
        {"C:\\secret.txt", false},
    };
    // fromLatin1 maps each byte to the same code point, so the \x01 byte reaches the check as the
    // control character U+0001.
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedLinkAddress(QString::fromLatin1(c.address)), c.allowed) << c.address;
}

// A link opens its dialog by its kind pair, made lower case, and its address; a later rule wins.
TEST(LinkReading, KindAddressAndBookmarkFromThePairAndTheHref)
{
    // type is the kind pair and href the link's address; the rest is what the dialog must then
    // hold. An empty or unknown type gives kind 0 with the whole href as address. An href starting
    // with '#' still gives kind 1 under "ext", and a self-link keeps only the text after '#' as
    // bookmark. Kinds 1 to 3 leave the address empty.
    const struct
    {
        const char* type;
        const char* href;
        int kind;
        const char* address;
        const char* bookmark;
        int unsubscribe;
    } cases[] = {
        {"", "https://example.com/#top", 0, "https://example.com/#top", "", 0},
        {"", "#news", 1, "", "news", 0},
        {"ext", "#news", 1, "", "news", 0},
        {"SELF", "page.html#part", 1, "", "part", 0},
        {"self", "#", 1, "", "", 0},
        {"WebView", "http://kelvora.invalid/", 2, "", "", 0},
        {"unsubscribe", "x?to=mailto:me@example.com", 3, "", "", 0},
        {"unsubscribe", "http://kelvora.invalid/", 3, "", "", 1},
        {"other", "http://example.com", 0, "http://example.com", "", 0},
    };
    for (const auto& c : cases)
    {
        // A fresh dialog for each case, so no field from the case before can make a check pass.
        CDlgHtmlActionProperties dialog;
        ReadLinkIntoDialog(QString::fromLatin1(c.type), QString::fromLatin1(c.href), dialog);
        EXPECT_EQ(dialog.m_kind, c.kind) << c.type << " " << c.href;
        EXPECT_EQ(dialog.m_address, QString::fromLatin1(c.address)) << c.href;
        EXPECT_EQ(dialog.m_bookmarkName, QString::fromLatin1(c.bookmark)) << c.href;
        EXPECT_EQ(dialog.m_unsubscribeKind, c.unsubscribe) << c.href;
    }
}

// Each kind writes its pair and href; "No Link" writes nothing.
TEST(LinkReading, TargetOfEachKind)
{
    // One dialog serves every case. Only the kind and unsubscribe kind change, so the address and
    // bookmark set here feed the hrefs of kinds 0 and 1, e.g. bookmark "news" gives "#news".
    CDlgHtmlActionProperties dialog;
    dialog.m_address = QStringLiteral("https://example.com");
    dialog.m_bookmarkName = QStringLiteral("news");
    const QString placeholder = QStringLiteral("http://kelvora.invalid/");
    const struct
    {
        int kind;
        int unsubscribe;
        const char* type;
        const char* href;
    } cases[] = {
        {0, 0, "ext", "https://example.com"},
        {1, 0, "self", "#news"},
        {2, 0, "webview", "http://kelvora.invalid/"},
        {3, 0, "unsubscribe", "mailto:me@example.com"},
        {3, 1, "unsubscribe", "http://kelvora.invalid/"},
    };
    for (const auto& c : cases)
    {
        dialog.m_kind = c.kind;
        dialog.m_unsubscribeKind = c.unsubscribe;
        LinkTarget target;
        // The second argument is the mail address that unsubscribe kind 0 turns into a mailto
        // href. The third is the href written for the webview kind and for unsubscribe kind 1.
        ASSERT_TRUE(LinkTargetOf(dialog, QStringLiteral("me@example.com"), placeholder, target));
        EXPECT_EQ(target.type, QString::fromLatin1(c.type));
        EXPECT_EQ(target.href, QString::fromLatin1(c.href));
    }
    // KindNoLink makes LinkTargetOf return false and write no target.
    dialog.m_kind = CDlgHtmlActionProperties::KindNoLink;
    LinkTarget none;
    EXPECT_FALSE(LinkTargetOf(dialog, QString(), placeholder, none));
}

// A bookmark's name enters the markup escaped: whatever it holds, the parsed fragment is one code
// element with the name as its attribute, an empty anchor and the label.
TEST(Bookmarks, NamesAreEscapedWhereTheyEnterTheMarkup)
{
    // The names carry quotes, angle brackets, an ampersand and an apostrophe followed by an event
    // attribute, each of which could end or open markup if written raw.
    for (const QString& name :
         {QStringLiteral("news"), QStringLiteral("say \"hi\""), QStringLiteral("<b>bold</b>"),
          QStringLiteral("Tom & Jerry"), QStringLiteral("x' onmouseover='alert(1)")})
    {
        CX2Validator document;
        ASSERT_TRUE(document.ParseHtml(BookmarkHtml(name)));
        QString written;
        ASSERT_TRUE(document.WriteHtml(written));
        // A second parse of the written text checks that the escaped form stays stable and does
        // not grow with each save.
        CX2Validator again;
        ASSERT_TRUE(again.ParseHtml(written));
        QString rewritten;
        ASSERT_TRUE(again.WriteHtml(rewritten));
        EXPECT_EQ(written, rewritten) << "the written form reads back the same";
        // Exactly one code element and no b tag show that no name added or split an element. The
        // attribute must hold the Qt-escaped name, e.g. "Tom & Jerry" as name="Tom &amp; Jerry".
        EXPECT_EQ(written.count(QLatin1String("<code")), 1) << written.toStdString();
        EXPECT_FALSE(written.contains(QLatin1String("<b>"))) << written.toStdString();
        EXPECT_TRUE(written.contains(QStringLiteral("name=\"%1\"").arg(name.toHtmlEscaped())))
            << written.toStdString();
    }
}

// A rule's width comes from its inline style, else its attribute, with fraction and unit; the
// height in pixels; the colours and the border from the pairs of its name.
TEST(ElementReaders, HorizontalRules)
{
    // The rule's inline width comes first and its width attribute second. The third and fourth
    // fields give the height, with the third winning, so "3px" beats "7". A bare number in either
    // width or height is read as pixels, e.g. "300" as 300px and "4" as 4px. The last field is the
    // name with its pairs.
    const struct
    {
        RuleAttributes rule;
        const char* width;
        const char* height;
        const char* background;
        const char* borderWidth;
        const char* borderColor;
    } cases[] = {
        {{}, "-", "0", "F{}", "0", "F{}"},
        {{"", "50%", "", "", ""}, "50%", "0", "F{}", "0", "F{}"},
        {{"12.5em", "50%", "3px", "7", ""}, "12.5em", "3px", "F{}", "0", "F{}"},
        {{"", "300", "", "4", ""}, "300px", "4px", "F{}", "0", "F{}"},
        {{"auto", "", "", "", ""}, "-", "0", "F{}", "0", "F{}"},
        {{"", "", "", "", "border:solid 2px F{#FF0000FF};background-color:F{#00FF00FF};"},
         "-",
         "0",
         "F{#00FF00FF}",
         "2px",
         "F{#FF0000FF}"},
        {{"", "", "", "", "border: 2px F{#FF0000FF};"}, "-", "0", "F{}", "0", "F{}"},
        {{"", "", "", "", "border:solid 2px F{#FF0000FF} x;"}, "-", "0", "F{}", "0", "F{}"},
        {{"", "", "", "", "border:solid wide P{key};"}, "-", "0", "F{}", "0", "P{key}"},
        {{"99999999999px", "", "-5px", "", ""}, "1000000px", "-5px", "F{}", "0", "F{}"},
        {{"1e3px", "", ".5em", "", ""}, "1000px", "0.5em", "F{}", "0", "F{}"},
    };
    // Traced cases: "auto" reads as no width, 99999999999px is clamped to 1000000px, "1e3px"
    // becomes 1000px and ".5em" is written 0.5em. A border pair needs a style word, a width and a
    // colour, with nothing after them, or the border stays 0 without a colour. A keyword width
    // such as "wide" is dropped while the colour is kept.
    for (const auto& c : cases)
    {
        CNdbStyle style;
        ReadRuleStyle(c.rule, style);
        // The label joins both width inputs and the pair text, so a failing case can be found in
        // the table.
        const std::string label =
            (c.rule.inlineWidth + u'|' + c.rule.widthAttribute + u'|' + c.rule.name).toStdString();
        EXPECT_EQ(FieldText(style, StyleWidth), QString::fromLatin1(c.width)) << label;
        EXPECT_EQ(FieldText(style, StyleHeight), QString::fromLatin1(c.height)) << label;
        EXPECT_EQ(FieldText(style, StyleBackgroundColor), QString::fromLatin1(c.background)) << label;
        EXPECT_EQ(FieldText(style, StyleBorderTopWidth), QString::fromLatin1(c.borderWidth)) << label;
        EXPECT_EQ(FieldText(style, StyleBorderTopColor), QString::fromLatin1(c.borderColor)) << label;
    }
}

// An image's keywords, border pair (style word included) and margins.
TEST(ElementReaders, Images)
{
    // The name holds semicolon-separated pairs: a resource key and a border whose style word,
    // width and colour each reach their own field. Each margin that is set reaches a margin field,
    // and the bottom margin, never set, stays absent.
    ImageAttributes image;
    image.name = QStringLiteral("src_ResID:{1};src_border:dotted 3px F{#0000FFFF};");
    image.inlineFloat = QStringLiteral("right");
    image.inlineVerticalAlign = QStringLiteral("middle");
    image.inlineDisplay = QStringLiteral("block");
    image.margins[0] = QStringLiteral("4px");
    image.margins[3] = QStringLiteral("1.5em");
    CNdbStyle style;
    ReadImageStyle(image, style);
    EXPECT_EQ(style.GetFloatText(), "right");
    EXPECT_EQ(style.GetVerticalAlignText(), "middle");
    EXPECT_EQ(style.GetDisplayText(), "block");
    EXPECT_EQ(style.GetBorderTopStyleText(), "dotted");
    EXPECT_EQ(FieldText(style, StyleBorderTopWidth), "3px");
    EXPECT_EQ(FieldText(style, StyleBorderTopColor), "F{#0000FFFF}");
    EXPECT_EQ(FieldText(style, StyleMarginTop), "4px");
    EXPECT_EQ(FieldText(style, StyleMarginRight), "1.5em");
    EXPECT_EQ(FieldText(style, StyleMarginBottom), "-");

    // Two words after trimming: no border at all.
    CNdbStyle twoWords;
    // Clearing the attributes removes the keywords and margins of the first read, so only the
    // two-word border pair is tried.
    image = {};
    image.name = QStringLiteral("src_border: 3px F{#0000FFFF} ;");
    ReadImageStyle(image, twoWords);
    EXPECT_EQ(FieldText(twoWords, StyleBorderTopWidth), "0");
    EXPECT_EQ(FieldText(twoWords, StyleBorderTopColor), "-") << "the dialog's black then";
    EXPECT_EQ(FieldText(twoWords, StyleBorderTopStyle), "-");
}

// A picture's pipeline id is the text after the first "?pid=" in its source.
TEST(ElementReaders, ImageSources)
{
    // In "img/a.png?x=1?pid=a?pid=b" the first "?pid=" ends the path, so the id is "a?pid=b". A
    // source without "?pid=" has an empty id, and an empty id leaves the path bare when writing.
    EXPECT_EQ(PipelineIdOf("img/a.png?pid={P}"), "{P}");
    EXPECT_EQ(PipelineIdOf("img/a.png?x=1?pid=a?pid=b"), "a?pid=b");
    EXPECT_EQ(PipelineIdOf("img/a.png"), "");
    EXPECT_EQ(ImageSourceText("img/a.png", "{P}"), "img/a.png?pid={P}");
    EXPECT_EQ(ImageSourceText("img/a.png", ""), "img/a.png");
}
