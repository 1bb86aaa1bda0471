/*
 * Drives the page editor in a hosted browser to check ApplyTextColor and ApplyFillColor. Each case
 * loads a page, selects text, applies a colour and compares the body's markup, then undoes once
 * and expects the page as it was. Every page also carries the Elsewhere paragraph, which must come
 * out unchanged, so a colouring that spreads past the selection fails the comparison. In the
 * expected markup, text colours become a font element with a color attribute and a name of the
 * form color:F{...} or color:P{...}, with palette colours also getting a text_ class. Fills use a
 * background-color style or a bg_ class.
 */
#include "BrowserHost.h"

#include "editor/TextColors.h"
#include "ndb/NdbColor.h"

namespace
{
// Around every case: text elsewhere that is coloured already, also with the marker colour, and
// must come out as it went in.
const QString Elsewhere =
    QStringLiteral("<p><font color=\"#EF01EF\">marker</font> "
                   "<font class=\"text_k9\" color=\"\" name=\"color:P{k9};\">old</font> "
                   "<font style=\"background-color: #EF01FE\">fill</font></p>");

// One recolouring case: fill picks ApplyFillColor over ApplyTextColor, and expected is the
// paragraph after the call, with Elsewhere appended when the body is compared.
struct ColorCase
{
    const char* name;
    QString fixture; // the paragraph whose text "XX" is selected
    bool fill;
    ndb::CNdbColor color;
    QString expected;
};
} // namespace

TEST(TextColors, OnlyTheSelectedTextIsRecolouredInTheGeneratorsForm)
{
    const ndb::CNdbColor red(0xFF, 0x00, 0x00);
    // A palette colour named by its key k1; the expectations show it as the class text_k1 or bg_k1
    // and as P{k1} in the name attribute, where a fixed colour gives F{...}.
    const ndb::CNdbColor palette(QStringLiteral("k1"));
    const ColorCase cases[] = {
        {"fixed text colour on plain text", "<p>aa XX bb</p>", false, red,
         "<p>aa <font color=\"#FF0000\" name=\"color:F{#FF0000FF};\">XX</font> bb</p>"},
        {"palette text colour keeps the other classes after its own",
         "<p><font class=\"keep text_k2 also\">XX</font></p>", false, palette,
         "<p><font class=\"text_k1 keep also\" color=\"\" name=\"color:P{k1};\">XX</font></p>"},
        {"fixed text colour drops the palette class",
         "<p><font class=\"text_k2 keep\" name=\"color:P{k2};\">XX</font></p>", false, red,
         "<p><font class=\"keep\" name=\"color:F{#FF0000FF};\" color=\"#FF0000\">XX</font></p>"},
        {"palette fill removes only the background colour",
         "<p><font style=\"font-size: 10pt; background-color: red;\">XX</font></p>", true, palette,
         "<p><font style=\"font-size: 10pt;\" name=\"background-color:P{k1};\" "
         "class=\"bg_k1\">XX</font></p>"},
        {"fixed fill keeps an earlier palette fill class", "<p><font class=\"bg_k2\">XX</font></p>", true,
         red,
         "<p><font class=\"bg_k2\" style=\"background-color: rgb(255, 0, 0);\" "
         "name=\"background-color:F{#FF0000FF};\">XX</font></p>"},
    };
    LocalPages pages;
    for (const ColorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBrowserHost host;
        ASSERT_TRUE(host.EditPage(
            pages.Put("colors.htm", "<html><body>" + c.fixture + Elsewhere + "</body></html>")));
        // Selects from "XX" through "XX", that is the word alone; Elsewhere holds no "XX", so the
        // selection cannot fall inside it.
        host.SelectText("XX", "XX");
        ASSERT_TRUE(c.fill ? ApplyFillColor(host.browser, c.color) : ApplyTextColor(host.browser, c.color));
        EXPECT_EQ(host.Body().toStdString(), (c.expected + Elsewhere).toStdString());
        // The whole recolouring must be recorded as one undo entry, titled by the kind of colour
        // applied.
        EXPECT_EQ(host.Document()->GetUndoTitles(),
                  QStringList{c.fill ? "Text Background Color" : "Text Color"});
        // One undo must restore the fixture exactly, so every element the colouring added, removed
        // or changed belongs to that single step.
        ASSERT_EQ(host.browser.ExecCommand(IDM_UNDO, 2), S_OK);
        EXPECT_EQ(host.Body(), c.fixture + Elsewhere) << "one undo step";
    }
}

TEST(TextColors, NothingHappensWithoutSelectedTextOrOutOfEditMode)
{
    LocalPages pages;
    CBrowserHost host;
    const QString page = "<p>aa bb</p>" + Elsewhere;
    ASSERT_TRUE(host.EditPage(pages.Put("colors.htm", "<html><body>" + page + "</body></html>")));
    host.SelectText("aa", "aa");
    // Collapsing the selection leaves a caret with no selected text, so ApplyTextColor has nothing
    // to colour and must return false.
    host.Run("document.getSelection().collapseToEnd()");
    EXPECT_FALSE(ApplyTextColor(host.browser, ndb::CNdbColor(1, 2, 3)));
    host.SelectText("aa", "aa");
    // Text is selected again, so only leaving edit mode can make ApplyFillColor return false here.
    host.browser.SetEditMode(false);
    EXPECT_FALSE(ApplyFillColor(host.browser, ndb::CNdbColor(1, 2, 3)));
    // Neither refused call may have changed the page.
    EXPECT_EQ(host.Body(), page);
}

// A fill reaches the blanks the page shows between inline elements, so the coloured stretch has
// no gaps; the blanks between blocks, which show nothing, stay outside any element.
TEST(TextColors, FillCoversTheBlanksBetweenInlineElements)
{
    // One fill element as the expectations spell it; each separately coloured stretch gets its
    // own, with %1 replaced by that stretch's text.
    const QString fill = QStringLiteral("<font style=\"background-color: rgb(255, 0, 0);\" "
                                        "name=\"background-color:F{#FF0000FF};\">%1</font>");
    const struct
    {
        const char* name;
        QString fixture; // "XX" to "YY" is selected
        QString expected;
    } cases[] = {
        {"words of two inline elements", "<p>aa <b>XX</b> <i>YY</i> bb</p>",
         "<p>aa <b>" + fill.arg("XX") + "</b>" + fill.arg(" ") + "<i>" + fill.arg("YY") + "</i> bb</p>"},
        {"several blanks and a link", "<p><span>XX</span>  <a href=\"#a\">mid</a> <u>YY</u></p>",
         "<p><span>" + fill.arg("XX") + "</span>" + fill.arg("  ") + "<a href=\"#a\">" + fill.arg("mid") +
             "</a>" + fill.arg(" ") + "<u>" + fill.arg("YY") + "</u></p>"},
        {"two paragraphs", "<p>XX</p>\n<p>YY</p>",
         "<p>" + fill.arg("XX") + "</p>\n<p>" + fill.arg("YY") + "</p>"},
    };
    LocalPages pages;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBrowserHost host;
        ASSERT_TRUE(host.EditPage(pages.Put("fill.htm", "<html><body>" + c.fixture + "</body></html>")));
        // The selection runs from the start of "XX" to the end of "YY", across the elements and
        // blanks between them.
        host.SelectText("XX", "YY");
        ASSERT_TRUE(ApplyFillColor(host.browser, ndb::CNdbColor(0xFF, 0x00, 0x00)));
        EXPECT_EQ(host.Body().toStdString(), c.expected.toStdString());
        // However many fill elements the colouring made, a single undo must take them all away.
        ASSERT_EQ(host.browser.ExecCommand(IDM_UNDO, 2), S_OK);
        EXPECT_EQ(host.Body(), c.fixture) << "one undo step";
    }
}
