/*
 * Checks the CSS writers against a filled fixture newsletter: box-spacing shorthands, one property
 * per style field, palette colour lookup, background-image addresses, the whole newsletter sheet,
 * the dropping of markup and locale-independent numbers. The fixture fills the newsletter and
 * points a page context at it on port 8080. Most tests pass that context so palette keys and
 * resource ids resolve; passing null instead shows what each writer does without one. Every
 * expected string is exact, so a change in declaration order, separators or line breaks fails
 * these tests.
 */
#include "webserver/CssWriters.h"

#include "webserver/PageGeneratorFixture.h"

#include <gtest/gtest.h>

using namespace ndb;
using fixture::Color;
using fixture::Length;
using fixture::PaletteColor;

namespace
{
struct CssWriters : ::testing::Test
{
    // Sets the port and the current newsletter before any test body runs, since background-image
    // addresses embed the port and palette keys are looked up in this newsletter.
    CssWriters()
    {
        fixture::FillFixtureNewsletter(newsletter);
        context.SetServerPort(8080);
        context.SetCurrentNewsletter(&newsletter);
    }
    // Declared before the context so it outlives it: members are destroyed in reverse order of
    // declaration.
    CFixtureNewsletter newsletter;
    CPageContext context;
};

// Returns what WriteBoxSpacingCss appends to an empty string; a false return records a failure
// without stopping the test, and the context defaults to null.
QString BoxCss(const CNdbStyle& style, const IPageContext* context = nullptr)
{
    QString css;
    EXPECT_TRUE(WriteBoxSpacingCss(css, &style, context));
    return css;
}

TEST_F(CssWriters, BoxSpacingShorthands)
{
    struct Case
    {
        // Field id and value pairs set in order on a fresh style; css is the exact expected text,
        // with {w} replaced by the style's own weight text before comparing.
        std::vector<std::pair<int, CNdbFieldValue>> fields;
        const char* css;
    };
    // Margins and paddings collapse to one value when all four sides match in number and unit, to
    // four values in top, right, bottom, left order when all four are set, and stay separate
    // longhands when a side is missing; left 10pt with the rest 10px gives margin:10px 10px 10px
    // 10pt, and padding left 4, top 1, right 2, bottom 3 gives padding:1px 2px 3px 4px.
    const std::vector<Case> cases = {
        // A font shorthand needs a size and a family, else a reader drops it whole: a style that
        // lacks either writes its font fields one by one ("{w}" is the weight's keyword).
        {{{StyleFontSize, Length(12, NdbUnitPt)}}, "font-size:12pt;"},
        {{{StyleFontSize, Length(12, NdbUnitPt)}, {StyleLineHeight, Length(0, NdbUnitNone)}},
         "font-size:12pt;line-height:normal;"},
        {{{StyleFontWeight, CNdbFieldValue(NdbValueFontWeight, 1)},
          {StyleFontFamily, CNdbFieldValue(QStringLiteral("\"Arial\""))},
          {StyleLineHeight, Length(1.5f, NdbUnitEm)}},
         "font-family:'Arial';font-weight:{w};line-height:1.5em;"},
        {{{StyleFontWeight, CNdbFieldValue(NdbValueFontWeight, 1)}, {StyleFontSize, Length(14, NdbUnitPt)}},
         "font-size:14pt;font-weight:{w};"},
        {{{StyleFontWeight, CNdbFieldValue(NdbValueFontWeight, 1)},
          {StyleFontSize, Length(14, NdbUnitPt)},
          {StyleFontFamily, CNdbFieldValue(QStringLiteral("\"Arial\""))},
          {StyleLineHeight, Length(0, NdbUnitNone)},
          {StyleColor, Color(1, 2, 3)}},
         "font:{w} 14pt/normal 'Arial';color:#000000;"},
        {{{StyleMarginLeft, Length(10, NdbUnitPx)},
          {StyleMarginTop, Length(10, NdbUnitPx)},
          {StyleMarginRight, Length(10, NdbUnitPx)},
          {StyleMarginBottom, Length(10, NdbUnitPx)}},
         "margin:10px;"},
        {{{StyleMarginLeft, Length(10, NdbUnitPt)},
          {StyleMarginTop, Length(10, NdbUnitPx)},
          {StyleMarginRight, Length(10, NdbUnitPx)},
          {StyleMarginBottom, Length(10, NdbUnitPx)}},
         "margin:10px 10px 10px 10pt;"},
        {{{StyleMarginLeft, Length(1, NdbUnitPx)},
          {StyleMarginTop, Length(2, NdbUnitPx)},
          {StyleMarginRight, Length(3, NdbUnitPx)}},
         "margin-left:1px;margin-top:2px;margin-right:3px;"},
        {{{StylePaddingLeft, Length(4, NdbUnitPx)},
          {StylePaddingTop, Length(1, NdbUnitPx)},
          {StylePaddingRight, Length(2, NdbUnitPx)},
          {StylePaddingBottom, Length(3, NdbUnitPx)},
          {StyleColor, Color(1, 2, 3)}},
         "padding:1px 2px 3px 4px;color:#000000;"},
    };
    for (const Case& c : cases)
    {
        CNdbStyle style;
        // ASSERT stops the test at the first field the style rejects, streaming its id.
        for (const auto& [id, value] : c.fields)
            ASSERT_TRUE(style.SetField(id, value)) << id;
        // The weight keyword is taken from the style itself, so the expectations do not fix its
        // spelling.
        EXPECT_EQ(BoxCss(style),
                  QString::fromUtf8(c.css).replace(QLatin1String("{w}"), style.GetFontWeightText()));
    }
}

// Every listed field, even with an empty value, writes exactly one declaration named after its
// property; the ids of the second loop write nothing yet still report success.
TEST_F(CssWriters, EachStyleFieldWritesItsOwnProperty)
{
    const std::pair<int, const char*> fields[] = {
        {StyleFontFamily, "font-family"},
        {StyleFontSize, "font-size"},
        {StyleFontStyle, "font-style"},
        {StyleFontVariant, "font-variant"},
        {StyleFontWeight, "font-weight"},
        {StyleTextIndent, "text-indent"},
        {StyleTextAlign, "text-align"},
        {StyleLineHeight, "line-height"},
        {StyleVerticalAlign, "vertical-align"},
        {StyleWordSpacing, "word-spacing"},
        {StyleLetterSpacing, "letter-spacing"},
        {StyleTextTransform, "text-transform"},
        {StyleTextDecoration, "text-decoration"},
        {StyleColor, "color"},
        {StyleMarginLeft, "margin-left"},
        {StyleMarginTop, "margin-top"},
        {StyleMarginRight, "margin-right"},
        {StyleMarginBottom, "margin-bottom"},
        {StylePaddingLeft, "padding-left"},
        {StylePaddingTop, "padding-top"},
        {StylePaddingRight, "padding-right"},
        {StylePaddingBottom, "padding-bottom"},
        {StyleBorderLeftWidth, "border-left-width"},
        {StyleBorderLeftStyle, "border-left-style"},
        {StyleBorderLeftColor, "border-left-color"},
        {StyleBorderTopWidth, "border-top-width"},
        {StyleBorderTopStyle, "border-top-style"},
        {StyleBorderTopColor, "border-top-color"},
        {StyleBorderRightWidth, "border-right-width"},
        {StyleBorderRightStyle, "border-right-style"},
        {StyleBorderRightColor, "border-right-color"},
        {StyleBorderBottomWidth, "border-bottom-width"},
        {StyleBorderBottomStyle, "border-bottom-style"},
        {StyleBorderBottomColor, "border-bottom-color"},
        {StyleBackgroundColor, "background-color"},
        {StyleBackgroundRepeat, "background-repeat"},
        {StyleBackgroundAttachment, "background-attachment"},
        {StyleBackgroundPositionX, "background-position-x"},
        {StyleBackgroundPositionY, "background-position-y"},
        {StyleCursor, "cursor"},
        {StyleWidth, "width"},
        {StyleHeight, "height"},
        {StyleTop, "top"},
        {StyleLeft, "left"},
        {StyleBottom, "bottom"},
        {StyleRight, "right"},
        {StyleZIndex, "z-index"},
        {StyleWhiteSpace, "white-space"},
        {StyleFloat, "float"},
        {StyleClear, "clear"},
        {StyleOverflow, "overflow"},
        {StylePosition, "position"},
        {StyleDisplay, "display"},
    };
    // An empty record: the value to write is passed to WriteFieldCss apart from it.
    const CNdbStyle record;
    for (const auto& [id, property] : fields)
    {
        QString css;
        EXPECT_TRUE(WriteFieldCss(CNdbFieldValue(), record, css, &context, id));
        // Starting with the property and a colon and holding only one semicolon, at the end, means
        // one declaration and nothing else.
        EXPECT_TRUE(css.startsWith(QLatin1String(property) + u':') && css.endsWith(u';') &&
                    css.count(u';') == 1)
            << id << " " << css.toStdString();
    }
    // Ids not in the table above: an empty string with a true return shows they are skipped, not
    // treated as a failure.
    for (const int id : {1, 100, 110, 915, 950, 970, 1210, 1290})
    {
        QString css;
        EXPECT_TRUE(WriteFieldCss(CNdbFieldValue(), record, css, &context, id));
        EXPECT_EQ(css, QString()) << id;
    }
}

// The output order is the writer's, not the order of the SetField calls: line-height comes first
// though set third, and the free CSS comes last, verbatim.
TEST_F(CssWriters, RecordCssResolvesColoursThroughThePalette)
{
    CNdbStyle style;
    style.SetField(StyleColor, PaletteColor(fixture::KeyRed));
    style.SetField(StyleBackgroundColor, PaletteColor(QStringLiteral("{GONE}")));
    style.SetField(StyleLineHeight, Length(0, NdbUnitPx));
    style.SetField(StyleZIndex, CNdbFieldValue(NdbValueInt, -3));
    style.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("outline:none;")));
    style.SetField(StyleDisplayName, CNdbFieldValue(QStringLiteral("Ignored")));
    QString css;
    ASSERT_TRUE(WriteRecordCss(css, &style, &context));
    // A zero px line height writes as normal, the red palette key resolves to its RGB, a key with
    // no palette entry leaves the value empty, and the display name writes no declaration.
    EXPECT_EQ(css,
              QStringLiteral("line-height:normal;color:#D01010;background-color:;z-index:-3;outline:none;"));

    QString withoutContext;
    // Without a context no palette is reachable and both colours come out as #000000, the unknown
    // key included.
    ASSERT_TRUE(WriteRecordCss(withoutContext, &style, nullptr));
    EXPECT_EQ(
        withoutContext,
        QStringLiteral("line-height:normal;color:#000000;background-color:#000000;z-index:-3;outline:none;"));
    // A null style makes both writers return false.
    EXPECT_FALSE(WriteRecordCss(css, nullptr, &context));
    EXPECT_FALSE(WriteBoxSpacingCss(css, nullptr, &context));
}

TEST_F(CssWriters, BackgroundImageIsTheLocalAddressOfTheResource)
{
    CNdbStyle style;
    style.SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{RES-BG}")));
    QString css;
    WriteRecordCss(css, &style, &context);
    EXPECT_EQ(css, QStringLiteral("background-image:url(http://127.0.0.1:8080/img/bg.png);"));

    // A pipeline id is appended as a pid query parameter to the same address.
    style.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("{P}")));
    css.clear();
    WriteRecordCss(css, &style, &context);
    EXPECT_EQ(css, QStringLiteral("background-image:url(http://127.0.0.1:8080/img/bg.png?pid={P});"));

    // A deleted resource, or no context at all, writes no declaration.
    css.clear();
    WriteRecordCss(css, &style, nullptr);
    EXPECT_EQ(css, QString());
    // Resource ids match exactly, so the lower-case id finds no resource.
    style.SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{res-bg}")));
    WriteRecordCss(css, &style, &context);
    EXPECT_EQ(css, QString());
}

// Each palette colour gives a text_ and a bg_ class named from its key without braces and hyphens,
// Blue before Red, then one rule per style in key order; the rule named normal also takes the p
// selector and its free CSS is split onto one line per declaration, while Normal gets no p, so
// that match is case-sensitive.
TEST_F(CssWriters, NewsletterCssHasPaletteClassesAndOneRulePerStyle)
{
    // Clears the fixture's styles so only the two added here appear in the sheet.
    newsletter.styles.clear();
    CNdbStyle& normal = newsletter.AddStyle(QStringLiteral("a"), QStringLiteral("normal"));
    normal.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("a:1;b:2;")));
    newsletter.AddStyle(QStringLiteral("b"), QStringLiteral("Normal"));
    EXPECT_EQ(BuildNewsletterCss(&context),
              QStringLiteral(".text_11111111222233334444555555555555 { color:#1020C0; }\r\n"
                             ".bg_11111111222233334444555555555555 { background-color:#1020C0; }\r\n"
                             ".text_AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE { color:#D01010; }\r\n"
                             ".bg_AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE { background-color:#D01010; }\r\n"
                             ".normal, p {\r\na:1;\r\nb:2;\r\n}\r\n"
                             ".Normal {\r\n}\r\n"));
    // A context with no current newsletter and a null context both give an empty sheet.
    CPageContext empty;
    EXPECT_EQ(BuildNewsletterCss(&empty), QString());
    EXPECT_EQ(BuildNewsletterCss(nullptr), QString());
}

TEST_F(CssWriters, NewsletterCssCannotEndItsStyleElement)
{
    newsletter.styles.clear();
    CNdbStyle& style = newsletter.AddStyle(QStringLiteral("a"), QStringLiteral("x</STYLE><b>"));
    style.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("a:1;</style><script>alert(1)</script>")));
    const QString css = BuildNewsletterCss(&context);
    // A rule whose name or text holds markup goes whole: nothing in a style element needs "<".
    EXPECT_FALSE(css.contains(u'<')) << css.toStdString();
    EXPECT_FALSE(css.contains(QLatin1String("alert"))) << css.toStdString();
    // The palette classes still come out, so only the offending rule is dropped, not the whole
    // sheet.
    EXPECT_TRUE(css.contains(QLatin1String(".text_11111111222233334444555555555555 { color:#1020C0; }")));
}

// German writes decimals with a comma; the default is set around the one write and restored right
// after it, before checking, so later tests never run under it.
TEST_F(CssWriters, LengthsUseAPointWhateverTheLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    CNdbStyle style;
    style.SetField(StyleFontSize, Length(10.5f, NdbUnitPt));
    QString css;
    WriteRecordCss(css, &style, &context);
    QLocale::setDefault(previous);
    EXPECT_EQ(css, QStringLiteral("font-size:10.5pt;"));
}
} // namespace
