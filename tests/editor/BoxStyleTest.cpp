/*
 * Checks the conversion between a box element's inline CSS plus its name/value pairs and a
 * CNdbStyle record, in both directions. ReadBoxStyle fills a record from the two value maps.
 * BoxStyleChanges turns a record back into a list of style and pair changes, looking up colours in
 * the fixture's palette and images in its layout. The writing test feeds its own output back
 * through ReadBoxStyle and compares the whole change list, so a round trip must lose nothing.
 */
#include "editor/BoxStyle.h"
#include "StyleChecks.h"
#include "ndb/NdbLayout.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"

#include <gtest/gtest.h>

using namespace ndb;

namespace
{
// Palette key of the one colour the fixture defines; written pairs refer to the colour by this
// key, while the CSS gets the resolved RGB value.
const QString SkyKey = QStringLiteral("{0B7A1E52-0000-4000-8000-00000000B002}");
// Id of the only resource the fixture's layout holds; a background image with any other id is
// treated as missing, as AMissingImageIsWrittenAsNone shows.
const QString ImageKey = QStringLiteral("{0B7A1E52-0000-4000-8000-0000000000A1}");

// Value written for the named inline CSS property, taken from the changes of the Style kind.
QString Css(const ElementChanges& changes, const char* name)
{
    return LastChange(changes, ElementChange::Style, QLatin1String(name));
}

// Value written for the named pair, taken from the changes of the Pair kind; the same name can
// mean different things as CSS and as a pair, such as background-color.
QString PairValue(const ElementChanges& changes, const char* name)
{
    return LastChange(changes, ElementChange::Pair, QLatin1String(name));
}

// Holds the palette and layout that BoxStyleChanges is given, so that colour keys and image ids in
// a record resolve to something.
struct Fixture
{
    Fixture()
    {
        // 102, 153 and 204 are 0x66, 0x99 and 0xCC, which is why the written CSS below expects
        // #6699CC.
        palette.AddColor(QStringLiteral("Sky"), SkyKey, CNdbRgba(102, 153, 204));
        auto image = std::make_unique<CNdbResource>();
        image->SetField(ResourceId, CNdbFieldValue(ImageKey));
        image->SetField(ResourcePath, CNdbFieldValue(QStringLiteral("img/paper.png")));
        // The resource is moved into the layout, so image is not used after this line.
        layout.AddResource(std::move(image));
    }
    CNdbPalette palette;
    CNdbLayout layout;
};
} // namespace

// What a box element's inline style and pairs read as: lengths keep fraction and unit, a relative
// box stays relative, pairs of the wrong shape are ignored.
TEST(BoxStyle, ReadingTheElement)
{
    // name labels a failed check; style and pairs are the element's inline CSS and its pairs;
    // field is the record field read back; expected is that field formatted, or "absent" when it
    // is not set.
    struct Case
    {
        const char* name;
        ElementValues style;
        ElementValues pairs;
        int field;
        QString expected;
    };
    // Edge cases among these: 1e30px is capped to 1000000px; "1.5e1em" is 1.5 × 10 = 15em, while
    // the e of "2em" must not be taken as an exponent; a border pair needs three words, so "2px
    // F{...}" leaves the width unset, and a position pair with a third word leaves X unset. With
    // no overflow pair, overflow reads as 3; with the expanded pair set to true, it stays unset.
    const std::vector<Case> cases = {
        {"fractional margin", {{"margin-top", "1.5em"}}, {}, StyleMarginTop, "1.5em"},
        {"percent height", {{"height", "50%"}}, {}, StyleHeight, "50%"},
        {"unitless length is pixels", {{"padding-left", "7"}}, {}, StylePaddingLeft, "7px"},
        {"negative offset", {{"left", "-12px"}}, {}, StyleLeft, "-12px"},
        {"no number", {{"width", "auto"}}, {}, StyleWidth, "absent"},
        {"absurd length is held to the largest", {{"width", "1e30px"}}, {}, StyleWidth, "1000000px"},
        {"exponent", {{"width", "1.5e1em"}}, {}, StyleWidth, "15em"},
        {"em is no exponent", {{"width", "2em"}}, {}, StyleWidth, "2em"},
        {"relative stays relative", {{"position", "relative"}}, {}, StylePosition, "1"},
        {"absolute", {{"position", "absolute"}}, {}, StylePosition, "2"},
        {"z-index integer", {{"z-index", "7"}}, {}, StyleZIndex, "7"},
        {"z-index auto", {{"z-index", "auto"}}, {}, StyleZIndex, "absent"},
        {"expanded overflow", {}, {{"src_overflow_expanded", "true"}}, StyleOverflow, "absent"},
        {"clipped without pair", {}, {}, StyleOverflow, "3"},
        {"inline overflow", {{"overflow", "auto"}}, {{"src_overflow_expanded", "false"}}, StyleOverflow, "1"},
        {"border of three words",
         {},
         {{"src_border_top", " dashed 2px F{#FF000000} "}},
         StyleBorderTopWidth,
         "2px"},
        {"border of two words",
         {},
         {{"src_border_left", "2px F{#FF000000}"}},
         StyleBorderLeftWidth,
         "absent"},
        {"custom background position",
         {},
         {{"background-position", "horz:12px vert:bottom"}},
         StyleBackgroundPositionXLength,
         "12px"},
        {"position of three words",
         {},
         {{"background-position", "horz:12px vert:top x"}},
         StyleBackgroundPositionX,
         "absent"},
    };
    // Each case reads into a fresh record, so no field carries over from an earlier case.
    for (const Case& test : cases)
    {
        CNdbStyle record;
        ReadBoxStyle(test.style, test.pairs, record);
        CNdbFieldValue value;
        QString got = QStringLiteral("absent");
        // Lengths are formatted with their fraction and unit, and every other kind as its integer,
        // so position relative reads as 1.
        if (record.GetField(test.field, value))
            got = value.GetType() == NdbValueLength ? value.FormatLength() : QString::number(value.GetInt());
        EXPECT_EQ(got.toStdString(), test.expected.toStdString()) << test.name;
    }
}

// A new box with the defaults: a full-width, left-aligned div in the flow, one pair.
TEST(BoxStyle, ANewBoxIsWrittenWithItsDefaults)
{
    Fixture fixture;
    CNdbStyle record;
    // Fills the record with the defaults a newly inserted box gets, before it is written like any
    // other record.
    SetNewBoxDefaults(record);
    const ElementChanges changes = BoxStyleChanges(record, &fixture.palette, &fixture.layout);
    EXPECT_EQ(Css(changes, "width"), "100%");
    EXPECT_EQ(Css(changes, "text-align"), "left");
    EXPECT_EQ(Css(changes, "position"), "");
    EXPECT_EQ(Css(changes, "z-index"), "unset") << "an in-line box keeps its z-index as it is";
    EXPECT_EQ(Css(changes, "height"), "");
    EXPECT_EQ(Css(changes, "overflow"), "");
    // Overflow is written as a pair, not as CSS. ReadingTheElement shows this pair, read back,
    // leaves the overflow field unset.
    EXPECT_EQ(PairValue(changes, "src_overflow_expanded"), "true");
    EXPECT_EQ(PairValue(changes, "background-color"), "");
    EXPECT_EQ(Css(changes, "margin"), "");
    for (const char* side : {"src_border_top", "src_border_bottom", "src_border_left", "src_border_right"})
        EXPECT_EQ(PairValue(changes, side), "") << side;
}

// What a record writes: palette colours stay references in pairs, images carry their effect,
// borders keep three words even without a style or colour, offsets only for a floating box.
TEST(BoxStyle, WritingTheRecord)
{
    Fixture fixture;
    CNdbStyle record;
    // Position 1 is what "relative" reads as, so the top offset, z-index and float reset are
    // written with it.
    record.SetField(StylePosition, CNdbFieldValue(NdbValuePosition, 1));
    record.SetField(StyleTop, CNdbFieldValue(5.0f, NdbUnitPercent));
    record.SetField(StyleZIndex, CNdbFieldValue(NdbValueInt, 3));
    record.SetField(StyleHeight, CNdbFieldValue(50.0f, NdbUnitPercent));
    record.SetField(StyleBackgroundColor, CNdbFieldValue(CNdbColor(SkyKey)));
    record.SetField(StyleBackgroundImage, CNdbFieldValue(ImageKey));
    // The pipeline id is appended to the image address as a pid query, giving
    // url(img/paper.png?pid=fx9) below.
    record.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("fx9")));
    // Horizontal position 3 with a 4px length gives the pair "horz:4px vert:". The empty vertical
    // part still becomes top in the CSS.
    record.SetField(StyleBackgroundPositionX, CNdbFieldValue(NdbValueBackgroundPositionX, 3));
    record.SetField(StyleBackgroundPositionXLength, CNdbFieldValue(4.0f, NdbUnitPx));
    record.SetField(StyleBorderTopWidth, CNdbFieldValue(2.0f, NdbUnitPx));
    record.SetField(StyleBorderTopStyle, CNdbFieldValue(NdbValueBorderStyle, 4));
    record.SetField(StyleBorderTopColor, CNdbFieldValue(CNdbColor(SkyKey)));
    // A width of zero draws no CSS border, but a three-word pair with style none is still written.
    record.SetField(StyleBorderBottomWidth, CNdbFieldValue(0.0f, NdbUnitPx));
    record.SetField(StyleBorderLeftWidth, CNdbFieldValue(1.0f, NdbUnitPx));
    // An empty colour and no style still give "none 1px none": missing words are filled in so the
    // pair has the three words ReadBoxStyle needs.
    record.SetField(StyleBorderLeftColor, CNdbFieldValue(CNdbColor()));
    const ElementChanges changes = BoxStyleChanges(record, &fixture.palette, &fixture.layout);
    EXPECT_EQ(Css(changes, "position"), "relative");
    EXPECT_EQ(Css(changes, "top"), "5%");
    EXPECT_EQ(Css(changes, "z-index"), "3");
    EXPECT_EQ(Css(changes, "float"), "unset");
    EXPECT_EQ(Css(changes, "height"), "50%");
    EXPECT_EQ(PairValue(changes, "background-color"), "P{0B7A1E52-0000-4000-8000-00000000B002}");
    EXPECT_EQ(Css(changes, "background-color"), "#6699CC");
    EXPECT_EQ(Css(changes, "background-image"), "url(img/paper.png?pid=fx9)");
    EXPECT_EQ(PairValue(changes, "src_ResID"), ImageKey);
    EXPECT_EQ(PairValue(changes, "background-position"), "horz:4px vert:");
    EXPECT_EQ(Css(changes, "background-position"), "4px top");
    EXPECT_EQ(Css(changes, "border-top"), "solid 2px #6699CC");
    EXPECT_EQ(PairValue(changes, "src_border_top"), "solid 2px P{0B7A1E52-0000-4000-8000-00000000B002}");
    EXPECT_EQ(Css(changes, "border-bottom"), "unset") << "a zero width draws no border";
    EXPECT_EQ(PairValue(changes, "src_border_bottom"), "none 0 F{#E61E00FF}");
    EXPECT_EQ(PairValue(changes, "src_border_left"), "none 1px none");
    // The right border has no fields at all, so neither CSS nor pair is expected for it.
    EXPECT_EQ(Css(changes, "border-right"), "");
    EXPECT_EQ(PairValue(changes, "src_border_right"), "");

    // Written and read back, the record is the same: nothing is lost on the next edit.
    ElementValues style;
    // The changes are split by kind into the two maps ReadBoxStyle takes; if a name repeats within
    // one kind, its last value is kept.
    ElementValues pairs;
    for (const ElementChange& change : changes)
        (change.kind == ElementChange::Style ? style : pairs)[change.name] = change.value;
    CNdbStyle reread;
    ReadBoxStyle(style, pairs, reread);
    // Compares the whole change list, not chosen names, so any field dropped or altered by the
    // read shows up here.
    EXPECT_TRUE(BoxStyleChanges(reread, &fixture.palette, &fixture.layout) == changes);
}

// A background image the layout does not hold is written as none, and its pair goes.
TEST(BoxStyle, AMissingImageIsWrittenAsNone)
{
    Fixture fixture;
    CNdbStyle record;
    // No resource in the layout has this id.
    record.SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{gone}")));
    const ElementChanges changes = BoxStyleChanges(record, &fixture.palette, &fixture.layout);
    EXPECT_EQ(Css(changes, "background-image"), "");
    EXPECT_EQ(PairValue(changes, "src_ResID"), "");
    // With the image gone, background-repeat is reset as well.
    EXPECT_EQ(PairValue(changes, "background-repeat"), "unset");
}
