/*
 * Checks how pipelines render: the rules for the output size, which layers and effects are drawn
 * and where, opacity and rotation, the bounds that keep the work of a crafted pipeline limited,
 * and that concurrent renders agree. Most cases build a small pipeline with the Pipeline and
 * ImageLayer helpers, render it through Render with an optional map of project images and a
 * source, then test single pixels or the bounds of coloured areas. The last test also writes
 * sample pictures to the artifact folder and checks placements and text positions on them.
 */
#include "GreRenderSupport.h"

#include "gre/GreProject.h"

#include <QPainter>

#include <limits>
#include <numbers>
#include <thread>

#include <functional>
#include <numbers>

#include <gtest/gtest.h>

using namespace gre;
using namespace GreTest;

namespace
{
GreImageMap OneImage(const QString& id, const QSize& size, QRgb fill)
{
    // One map entry holding a picture of the given size filled with the colour; tests that need
    // more pictures add to the returned map.
    GreImageMap images;
    images[id] = Picture(size, fill);
    return images;
}
} // namespace

TEST(GreRender, NewPipelineIsOpaqueWhiteAtItsFixedSize)
{
    CGrePipeline pipeline;
    const QImage picture = Render(pipeline);
    // A default pipeline is 160 x 120, every pixel opaque white, in ARGB32.
    ASSERT_EQ(picture.size(), QSize(160, 120));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
    EXPECT_EQ(CountPixels(picture, White), 160 * 120);
}

TEST(GreRender, OutputSizeFollowsTheSizeRule)
{
    const float pi = std::numbers::pi_v<float>;
    const CGreImage source = *Picture(QSize(30, 20), Red);
    // With a layer sized from the 30 x 20 source, margins add to it: 30 + 1 + 3 = 34 wide and 20 +
    // 2 + 4 = 26 high; a quarter turn swaps the sides first, giving 20 + 4 = 24 by 30 + 6 = 36. A
    // left margin of -1000 leaves no width, so it becomes 1. With no layer or an unknown mode the
    // fixed size holds, a fixed size with no area gives 1 x 1, and a side beyond MaxRenderSide is
    // brought down keeping the ratio, so 100000 x 50 becomes MaxRenderSide by 2.
    const struct
    {
        const char* name;
        int sizeMode;
        QSize fixed;
        bool layer;
        QMargins margins;
        float rotation;
        QSize expected;
    } cases[] = {
        {"fixed", SizeModeFixed, QSize(70, 40), true, {}, 0, QSize(70, 40)},
        {"layer", SizeModeLayer, QSize(70, 40), true, {}, 0, QSize(30, 20)},
        {"layer with margins", SizeModeLayer, QSize(70, 40), true, QMargins(1, 2, 3, 4), 0, QSize(34, 26)},
        {"turned layer", SizeModeLayer, QSize(70, 40), true, QMargins(1, 2, 3, 4), pi / 2, QSize(24, 36)},
        {"layer mode without layers", SizeModeLayer, QSize(70, 40), false, {}, 0, QSize(70, 40)},
        {"unknown mode", 7, QSize(70, 40), true, {}, 0, QSize(70, 40)},
        {"no fixed size", SizeModeFixed, QSize(0, -5), false, {}, 0, QSize(1, 1)},
        {"huge fixed size", SizeModeFixed, QSize(100000, 50), false, {}, 0, QSize(MaxRenderSide, 2)},
        {"photo beyond the bound",
         SizeModeFixed,
         QSize(6000, 4000),
         false,
         {},
         0,
         QSize(MaxRenderSide, 2730)},
        {"layer far outside", SizeModeLayer, QSize(70, 40), true, QMargins(-1000, 0, 0, 0), 0, QSize(1, 20)},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto pipeline = Pipeline(test.fixed, White);
        pipeline->SetSizeMode(test.sizeMode);
        if (test.layer)
        {
            // A default image layer, which shows the source here, as the expected sizes show.
            auto layer = std::make_unique<CGreLayerImage>();
            layer->SetMargins(test.margins);
            layer->SetRotation(test.rotation);
            pipeline->GetRootGroup().AddLayer(std::move(layer));
        }
        EXPECT_EQ(Render(*pipeline, nullptr, source).size(), test.expected);
    }
}

// A photo larger than the bound is drawn whole at a smaller size: its right third stays its
// right third, neither cut off nor squeezed.
TEST(GreRender, PhotoBeyondTheBoundIsDrawnWholeScaledDown)
{
    // A 6000 x 4000 red photo whose right third, from x 4000, is blue.
    QImage photo(6000, 4000, QImage::Format_ARGB32);
    photo.fill(Red);
    QPainter(&photo).fillRect(4000, 0, 2000, 4000, QColor::fromRgba(Blue));
    CGreImage source;
    source.GetBitmap() = photo;
    auto pipeline = Pipeline(QSize(160, 120), White);
    pipeline->SetSizeMode(SizeModeLayer);
    auto layer = std::make_unique<CGreLayerImage>();
    layer->SetUseSource(true);
    pipeline->GetRootGroup().AddLayer(std::move(layer));
    const QImage picture = Render(*pipeline, nullptr, source);
    // The output keeps the photo's 3 : 2 ratio at the bound, so the red-blue border sits two
    // thirds across; pixels four either side of it and the blue bottom right corner show the photo
    // was scaled, not cropped.
    ASSERT_EQ(picture.size(), QSize(MaxRenderSide, 2730));
    const int border = picture.width() * 2 / 3;
    EXPECT_EQ(picture.pixel(border - 4, 2700), Red);
    EXPECT_EQ(picture.pixel(border + 4, 2700), Blue);
    EXPECT_EQ(picture.pixel(picture.width() - 1, picture.height() - 1), Blue);
}

TEST(GreRender, SizeLayerIsTheMarkedTopLevelLayer)
{
    GreImageMap images = OneImage(QStringLiteral("small"), QSize(10, 10), Red);
    images[QStringLiteral("large")] = Picture(QSize(50, 40), Blue);
    auto pipeline = Pipeline(QSize(160, 120), White);
    pipeline->SetSizeMode(SizeModeLayer);
    pipeline->GetRootGroup().AddLayer(ImageLayer(QStringLiteral("small")));
    pipeline->GetRootGroup().AddLayer(ImageLayer(QStringLiteral("large")));
    // With no layer marked, the first top-level layer, the 10 x 10 one, sets the size; marking
    // layer 1 makes it the 50 x 40 one.
    EXPECT_EQ(Render(*pipeline, &images).size(), QSize(10, 10));
    pipeline->SetSizeLayer(pipeline->GetRootGroup().GetLayer(1));
    EXPECT_EQ(Render(*pipeline, &images).size(), QSize(50, 40));
}

TEST(GreRender, SizeLayerUsingAnEmptySourceGivesOnePixel)
{
    auto pipeline = Pipeline(QSize(160, 120), White);
    pipeline->SetSizeMode(SizeModeLayer);
    pipeline->GetRootGroup().AddLayer(std::make_unique<CGreLayerImage>());
    // A default image layer sized from the source, with no source given, has nothing to measure,
    // and the output falls back to 1 x 1.
    EXPECT_EQ(Render(*pipeline).size(), QSize(1, 1));
}

TEST(GreRender, BackgroundReplacesWhatAReusedTargetHeld)
{
    auto pipeline = Pipeline(QSize(20, 10), 0x80FF0000);
    CGreImage target = *Picture(QSize(20, 10), Blue);
    EXPECT_TRUE(pipeline->Render(nullptr, CGreImage(), target));
    // The half transparent background replaces the blue the target held instead of being blended
    // over it: all 20 x 10 = 200 pixels carry the background value exactly.
    EXPECT_EQ(CountPixels(target.GetBitmap(), 0x80FF0000), 200);

    // A target of another size gets a new picture of the output size.
    CGreImage small = *Picture(QSize(5, 5), Blue);
    EXPECT_TRUE(pipeline->Render(nullptr, CGreImage(), small));
    EXPECT_EQ(small.GetSize(), QSize(20, 10));
    EXPECT_EQ(CountPixels(small.GetBitmap(), 0x80FF0000), 200);
}

TEST(GreRender, ImageLayerShowsTheSourceOrAProjectImage)
{
    const GreImageMap images = OneImage(QStringLiteral("red"), QSize(10, 10), Red);
    const CGreImage source = *Picture(QSize(10, 10), Blue);
    const struct
    {
        const char* name;
        bool useSource;
        QString imageId;
        const GreImageMap* images;
        QRgb expected;
    } cases[] = {
        {"source", true, QStringLiteral("red"), &images, Blue},
        {"project image", false, QStringLiteral("red"), &images, Red},
        {"missing image", false, QStringLiteral("green"), &images, White},
        {"no project", false, QStringLiteral("red"), nullptr, White},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto pipeline = Pipeline(QSize(30, 30), White);
        // Margins of 10 at the left and top with top-left placement put the 10 x 10 picture at
        // 10..19 on both axes, so (9, 9) and (20, 20) lie just outside. A missing id or no project
        // map draws nothing.
        auto layer = ImageLayer(test.imageId, QMargins(10, 10, 0, 0));
        layer->SetUseSource(test.useSource);
        pipeline->GetRootGroup().AddLayer(std::move(layer));
        const QImage picture = Render(*pipeline, test.images, source);
        EXPECT_EQ(picture.pixel(10, 10), test.expected);
        EXPECT_EQ(picture.pixel(19, 19), test.expected);
        EXPECT_EQ(picture.pixel(9, 9), White);
        EXPECT_EQ(picture.pixel(20, 20), White);
    }
}

TEST(GreRender, OpacityScalesTheAlphaOfTheLayer)
{
    const GreImageMap images = OneImage(QStringLiteral("red"), QSize(10, 10), Red);
    const struct
    {
        int opacity;
        QRgb expected;
    } cases[] = {
        {255, Red},
        {128, qRgba(255, 0, 0, 128)},
        {1, qRgba(255, 0, 0, 1)},
        {0, Transparent},
    };
    for (const auto& [opacity, expected] : cases)
    {
        SCOPED_TRACE(opacity);
        // A transparent background leaves the layer's own alpha in the output, so opacity 128
        // gives alpha 128 and opacity 0 leaves the pixel fully transparent.
        auto pipeline = Pipeline(QSize(10, 10), Transparent);
        auto layer = ImageLayer(QStringLiteral("red"));
        layer->SetOpacity(opacity);
        pipeline->GetRootGroup().AddLayer(std::move(layer));
        const QImage picture = Render(*pipeline, &images);
        // Colours of nearly transparent pixels lose precision in the painter; alphas do not.
        EXPECT_EQ(qAlpha(picture.pixel(5, 5)), qAlpha(expected));
        if (qAlpha(expected) >= 128)
        {
            EXPECT_TRUE(IsNear(picture.pixel(5, 5), expected));
        }
    }
}

TEST(GreRender, HalfOpaqueLayerBlendsWithTheBackground)
{
    const GreImageMap images = OneImage(QStringLiteral("black"), QSize(10, 10), Black);
    auto pipeline = Pipeline(QSize(10, 10), White);
    auto layer = ImageLayer(QStringLiteral("black"));
    layer->SetOpacity(128);
    pipeline->GetRootGroup().AddLayer(std::move(layer));
    // Black at opacity 128 over white gives about 255 * (1 - 128 / 255) = 127 in each channel;
    // IsNear allows one step either way.
    EXPECT_TRUE(IsNear(Render(*pipeline, &images).pixel(5, 5), qRgb(127, 127, 127)));
}

// A bar red on the left and blue on the right, turned a quarter to the left about its centre,
// stands upright with red at the bottom.
TEST(GreRender, PositiveRotationTurnsCounterClockwiseAboutTheCentre)
{
    GreImageMap images;
    auto bar = Picture(QSize(40, 10), Red);
    // Red at x 0..19 and blue at x 20..39.
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            bar->GetBitmap().setPixel(x, y, Blue);
    images[QStringLiteral("bar")] = std::move(bar);

    auto pipeline = Pipeline(QSize(100, 100), White);
    auto layer = ImageLayer(QStringLiteral("bar"), {}, PlacementCenter);
    layer->SetRotation(std::numbers::pi_v<float> / 2);
    pipeline->GetRootGroup().AddLayer(std::move(layer));
    const QImage picture = Render(*pipeline, &images);

    // After a quarter turn the 40 x 10 bar stands 10 wide and 40 high about the centre (50, 50),
    // covering y 30..69. Counter-clockwise puts the red left half at the bottom, so (50, 65) is
    // red and (50, 35) blue, while (35, 50) lies outside the 10 pixel column.
    const QRect ink = InkBounds(picture, White);
    EXPECT_NEAR(ink.center().x(), 50, 1);
    EXPECT_NEAR(ink.center().y(), 50, 1);
    EXPECT_NEAR(ink.width(), 10, 2);
    EXPECT_NEAR(ink.height(), 40, 2);
    EXPECT_EQ(picture.pixel(50, 65), Red);
    EXPECT_EQ(picture.pixel(50, 35), Blue);
    EXPECT_EQ(picture.pixel(35, 50), White);
}

TEST(GreRender, GroupsDrawTheirChildrenInOrderAndOnlyWhenVisible)
{
    GreImageMap images = OneImage(QStringLiteral("red"), QSize(20, 20), Red);
    images[QStringLiteral("blue")] = Picture(QSize(20, 20), Blue);
    const auto pipelineWithGroup = [](bool visible)
    {
        auto pipeline = Pipeline(QSize(40, 40), White);
        auto group = std::make_unique<CGreLayerGroup>();
        group->SetVisible(visible);
        // A group's own placement, opacity and margins take no part.
        group->SetPlacement(PlacementNone);
        group->SetOpacity(0);
        group->SetMargins(QMargins(30, 30, 30, 30));
        group->AddLayer(ImageLayer(QStringLiteral("red")));
        auto nested = std::make_unique<CGreLayerGroup>();
        nested->AddLayer(ImageLayer(QStringLiteral("blue"), QMargins(10, 10, 0, 0)));
        group->AddLayer(std::move(nested));
        pipeline->GetRootGroup().AddLayer(std::move(group));
        return pipeline;
    };

    // The red 20 x 20 layer sits at 0..19; the blue one, a level deeper with margins of 10, fills
    // 10..29 and is drawn after red, so it wins where they overlap at (15, 15). Had the group's
    // opacity 0 or margins of 30 applied, nothing would show.
    const QImage shown = Render(*pipelineWithGroup(true), &images);
    EXPECT_EQ(shown.pixel(5, 5), Red);
    EXPECT_EQ(shown.pixel(15, 15), Blue);
    EXPECT_EQ(shown.pixel(25, 25), Blue);
    EXPECT_EQ(shown.pixel(35, 35), White);

    // Hiding the outer group hides everything below it: all 1600 pixels stay white.
    EXPECT_EQ(CountPixels(Render(*pipelineWithGroup(false), &images), White), 40 * 40);
}

TEST(GreRender, InvisibleOrUnplacedLayerIsNotDrawn)
{
    const GreImageMap images = OneImage(QStringLiteral("red"), QSize(10, 10), Red);
    // Each change alone must keep both the layer and its shadow from drawing: hidden, placement
    // none, or left and right margins of 20 that leave the 30 wide box no width.
    const std::function<void(CGreLayerBase&)> changes[] = {
        [](CGreLayerBase& layer) { layer.SetVisible(false); },
        [](CGreLayerBase& layer) { layer.SetPlacement(PlacementNone); },
        [](CGreLayerBase& layer) { layer.SetMargins(QMargins(20, 0, 20, 0)); },
    };
    for (const auto& change : changes)
    {
        auto pipeline = Pipeline(QSize(30, 30), White);
        auto layer = ImageLayer(QStringLiteral("red"));
        layer->AddEffect(Shadow());
        change(*layer);
        pipeline->GetRootGroup().AddLayer(std::move(layer));
        EXPECT_EQ(CountPixels(Render(*pipeline, &images), White), 30 * 30);
    }
}

TEST(GreRender, CopySplitKeepsTheCornersAndStretchesTheMiddle)
{
    GreImageMap images;
    auto frame = Picture(QSize(10, 10), Blue);
    frame->GetBitmap().setPixel(0, 0, Red);
    frame->GetBitmap().setPixel(9, 9, Red);
    images[QStringLiteral("frame")] = std::move(frame);
    auto pipeline = Pipeline(QSize(60, 30), White);
    pipeline->GetRootGroup().AddLayer(
        ImageLayer(QStringLiteral("frame"), QMargins(5, 5, 5, 5), PlacementCopySplit));
    const QImage picture = Render(*pipeline, &images);
    // The 10 x 10 frame fills the box from (5, 5) to (54, 24), that is 60 - 10 by 30 - 10; its red
    // corner pixels land on the box corners while the blue middle is stretched between them.
    EXPECT_EQ(picture.pixel(5, 5), Red);
    EXPECT_EQ(picture.pixel(54, 24), Red);
    EXPECT_EQ(picture.pixel(6, 6), Blue);
    EXPECT_EQ(picture.pixel(30, 15), Blue);
    EXPECT_EQ(InkBounds(picture, White), QRect(5, 5, 50, 20));
}

// Values no editor writes but a crafted file can hold: the render stays bounded and draws
// what it can.
TEST(GreRender, CraftedValuesKeepTheRenderBounded)
{
    const GreImageMap images = OneImage(QStringLiteral("red"), QSize(10, 10), Red);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Craft = std::function<void(CGrePipeline&)>;
    // Each craft changes the first top-level layer, the red image layer added just before the
    // craft runs, or adds more to the pipeline.
    const auto top = [](CGrePipeline& pipeline) { return pipeline.GetRootGroup().GetLayer(0); };
    const std::pair<const char*, Craft> cases[] = {
        {"rotation NaN", [&](CGrePipeline& p) { top(p)->SetRotation(nan); }},
        {"rotation infinite", [&](CGrePipeline& p) { top(p)->SetRotation(inf); }},
        {"margins at the int limits",
         [&](CGrePipeline& p)
         {
             top(p)->SetMargins(QMargins(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                         std::numeric_limits<int>::min(), std::numeric_limits<int>::min()));
             // The margins at the int limits are combined with crop placement, which sizes the
             // picture to cover the box they give.
             top(p)->SetPlacement(PlacementResizeCrop);
         }},
        {"layer size from huge margins",
         [&](CGrePipeline& p)
         {
             // The huge left and right margins feed the output size here, since the layer decides
             // it.
             p.SetSizeMode(SizeModeLayer);
             top(p)->SetMargins(
                 QMargins(std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::max(), 0));
         }},
        {"shadow thrown far",
         [&](CGrePipeline& p)
         {
             auto shadow = Shadow();
             shadow->SetDistance(1e30f);
             top(p)->AddEffect(std::move(shadow));
         }},
        {"shadow distance NaN",
         [&](CGrePipeline& p)
         {
             auto shadow = Shadow();
             shadow->SetDistance(nan);
             shadow->SetAngle(inf);
             top(p)->AddEffect(std::move(shadow));
         }},
        {"many effects",
         [&](CGrePipeline& p)
         {
             // 5000 shadows on one layer and, in the next case, 5000 full layers must still finish
             // within the render's limits.
             for (int i = 0; i < 5000; ++i)
                 top(p)->AddEffect(Shadow());
         }},
        {"many layers",
         [&](CGrePipeline& p)
         {
             for (int i = 0; i < 5000; ++i)
                 p.GetRootGroup().AddLayer(ImageLayer(QStringLiteral("red")));
         }},
        {"deep groups",
         [&](CGrePipeline& p)
         {
             auto group = std::make_unique<CGreLayerGroup>();
             // 400 groups nested inside each other with nothing at the bottom.
             for (int i = 0; i < 400; ++i)
             {
                 auto outer = std::make_unique<CGreLayerGroup>();
                 outer->AddLayer(std::move(group));
                 group = std::move(outer);
             }
             p.GetRootGroup().AddLayer(std::move(group));
         }},
        {"huge text",
         [&](CGrePipeline& p)
         {
             auto text = TextLayer(QString(100000, QLatin1Char('W')), 1e9f, Black);
             p.GetRootGroup().AddLayer(std::move(text));
         }},
        {"text size NaN", [&](CGrePipeline& p) { p.GetRootGroup().AddLayer(TextLayer("a", nan, Black)); }},
    };
    for (const auto& [name, craft] : cases)
    {
        SCOPED_TRACE(name);
        auto pipeline = Pipeline(QSize(64, 48), White);
        pipeline->GetRootGroup().AddLayer(ImageLayer(QStringLiteral("red")));
        craft(*pipeline);
        // Whatever the craft, Render must succeed and return a picture between 1 and MaxRenderSide
        // on each side; the pixels themselves are not checked.
        const QImage picture = Render(*pipeline, &images);
        EXPECT_GE(picture.width(), 1);
        EXPECT_LE(picture.width(), MaxRenderSide);
        EXPECT_GE(picture.height(), 1);
        EXPECT_LE(picture.height(), MaxRenderSide);
    }
}

// Full-size layers up to the work bound are drawn; the next one is left out.
TEST(GreRender, LayersBeyondTheWorkBoundAreLeftOut)
{
    const QSize largest(MaxRenderSide, MaxRenderSide);
    // drawn is how many full-size layers fit in MaxRenderWork. With drawn - 1 red layers the blue
    // one is layer number drawn and is still drawn, so it is on top; with drawn red layers it
    // would be number drawn + 1 and is left out, leaving red on top.
    const int drawn = int(MaxRenderWork / (qint64(largest.width()) * largest.height()));
    GreImageMap images = OneImage(QStringLiteral("red"), largest, Red);
    images[QStringLiteral("blue")] = Picture(largest, Blue);
    const auto topmostAfter = [&](int redLayers)
    {
        auto pipeline = Pipeline(largest, White);
        for (int i = 0; i < redLayers; ++i)
            pipeline->GetRootGroup().AddLayer(ImageLayer(QStringLiteral("red")));
        pipeline->GetRootGroup().AddLayer(ImageLayer(QStringLiteral("blue")));
        return Render(*pipeline, &images).pixel(100, 100);
    };
    EXPECT_EQ(topmostAfter(drawn - 1), Blue);
    EXPECT_EQ(topmostAfter(drawn), Red);
}

TEST(GreRender, DeeplyNestedLayersAreLeftOut)
{
    const GreImageMap images = OneImage(QStringLiteral("red"), QSize(10, 10), Red);
    const auto nestedIn = [](int depth)
    {
        std::unique_ptr<CGreLayerBase> layer = ImageLayer(QStringLiteral("red"));
        for (int i = 0; i < depth; ++i)
        {
            auto group = std::make_unique<CGreLayerGroup>();
            group->AddLayer(std::move(layer));
            layer = std::move(group);
        }
        auto pipeline = Pipeline(QSize(10, 10), White);
        pipeline->GetRootGroup().AddLayer(std::move(layer));
        return pipeline;
    };
    // The image inside MaxGroupDepth - 1 groups is drawn; one group more and it is left out, so
    // the pixel shows the white background.
    EXPECT_EQ(Render(*nestedIn(MaxGroupDepth - 1), &images).pixel(5, 5), Red);
    EXPECT_EQ(Render(*nestedIn(MaxGroupDepth), &images).pixel(5, 5), White);
}

namespace
{
// Every kind of layer and effect, turned and faded, over a photo-like source.
std::unique_ptr<CGrePipeline> RichPipeline()
{
    auto pipeline = Pipeline(QSize(240, 160), 0xFFF4F0E8);
    CGreLayerGroup& root = pipeline->GetRootGroup();
    auto photo = std::make_unique<CGreLayerImage>();
    photo->SetPlacement(PlacementResizeToFit);
    photo->SetMargins(QMargins(12, 12, 12, 40));
    // A negative rotation turns clockwise, the opposite of the rotation test above.
    photo->SetRotation(-0.08f);
    photo->AddEffect(Shadow(0xFF303030));
    root.AddLayer(std::move(photo));

    auto badge = std::make_unique<CGreLayerGroup>();
    auto stamp = ImageLayer(QStringLiteral("stamp"), QMargins(0, 8, 8, 0), PlacementTopRight);
    // Opacity 200 of 255 leaves the stamp partly see-through; it also sits inside a group, top
    // right, turned counter-clockwise.
    stamp->SetOpacity(200);
    stamp->SetRotation(0.4f);
    badge->AddLayer(std::move(stamp));
    root.AddLayer(std::move(badge));

    auto caption = TextLayer(QStringLiteral("Autumn sale\nthis week only"), 15, 0xFF1F3A93);
    // A bold two-line caption, centred and placed at the bottom, with a shadow of its own.
    caption->SetBold(true);
    caption->SetAlignment(AlignCentre);
    caption->SetPlacement(PlacementBottom);
    caption->SetMargins(QMargins(8, 0, 8, 2));
    caption->AddEffect(Shadow(0xFF9090A0));
    root.AddLayer(std::move(caption));
    return pipeline;
}

CGreImage RichSource()
{
    CGreImage source;
    source.Create(QSize(180, 120));
    QImage& bitmap = source.GetBitmap();
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, qRgb(60 + x, 120 + y / 2, 200 - x / 2));
    return source;
}

GreImageMap RichImages()
{
    GreImageMap images;
    auto stamp = Picture(QSize(44, 44), Transparent);
    // A disc of radius 20 about (22, 22) on transparency, one colour for x below 22 and another
    // for the rest.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            if ((x - 22) * (x - 22) + (y - 22) * (y - 22) < 20 * 20)
                stamp->GetBitmap().setPixel(x, y, x < 22 ? 0xFFE04040 : 0xFFF0C030);
    images[QStringLiteral("stamp")] = std::move(stamp);
    return images;
}
} // namespace

// The local server renders on its connection threads. Each render works on its own copy of
// the pipeline (text layers keep their pictures), and nothing else may be shared.
TEST(GreRender, TwoThreadsAtOnceRenderIdenticalPixels)
{
    const GreImageMap images = RichImages();
    const CGreImage source = RichSource();
    // The expected picture comes from one render on this thread before the two threads start.
    const QImage expected = Render(*RichPipeline(), &images, source);

    QImage results[2][8];
    const auto renderMany = [&](QImage* out)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Each iteration builds its own pipeline and target; only the images and the source
            // are shared between the threads, and only read.
            auto pipeline = RichPipeline();
            CGreImage target;
            pipeline->Render(&images, source, target);
            out[i] = target.GetBitmap();
        }
    };
    // results[0] and results[1] decay to pointers to each thread's own eight pictures, so the
    // threads never write the same slot.
    std::thread first(renderMany, results[0]);
    std::thread second(renderMany, results[1]);
    first.join();
    second.join();
    // All 16 pictures must equal the single-thread one exactly, not just closely.
    for (const auto& thread : results)
        for (const QImage& picture : thread)
            EXPECT_EQ(picture, expected);
}

TEST(GreRender, SamplesAreWrittenForReview)
{
    const GreImageMap images = RichImages();
    const CGreImage source = RichSource();
    auto rich = RichPipeline();
    CGreImage target;
    rich->Render(&images, source, target);
    // rich.png only has to be written; none of its pixels is checked in this test.
    EXPECT_TRUE(target.SaveToFile(ArtifactPath(QStringLiteral("rich.png")), QStringLiteral("image/png")));

    // One tile per placement code, a 30 x 14 picture in a 70 x 50 box with a 5 pixel margin.
    QImage sheet(4 * 80, 4 * 60, QImage::Format_ARGB32);
    sheet.fill(White);
    GreImageMap tiles = OneImage(QStringLiteral("tile"), QSize(30, 14), 0xFF2060C0);
    tiles[QStringLiteral("tile")]->GetBitmap().fill(0xFF2060C0);
    // A red strip five pixels wide along the left edge of the blue picture, so stretching and
    // scaling show in the sheet.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 5; ++x)
            tiles[QStringLiteral("tile")]->GetBitmap().setPixel(x, y, 0xFFE04040);
    // Each code renders its own 80 x 60 pipeline, copied into the 4 x 4 sheet at column code % 4
    // and row code / 4; code 6, for one, lands at (160, 60).
    for (int code = 0; code < 16; ++code)
    {
        auto pipeline = Pipeline(QSize(80, 60), 0xFFDDDDDD);
        auto layer = ImageLayer(QStringLiteral("tile"), QMargins(5, 5, 5, 5), code);
        layer->AddEffect(Shadow());
        pipeline->GetRootGroup().AddLayer(std::move(layer));
        const QImage tile = Render(*pipeline, &tiles);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                sheet.setPixel((code % 4) * 80 + x, (code / 4) * 60 + y, tile.pixel(x, y));
    }
    EXPECT_TRUE(sheet.save(ArtifactPath(QStringLiteral("placements.png"))));
    // Each tile shows the picture (red edge and blue) where its code puts it in the 70 x 50 box at
    // (5, 5): none, the eight sides and corners, centred, or scaled to the box.
    const QRect expected[16] = {
        {},
        {5, 23, 30, 14},  // left
        {5, 5, 30, 14},   // top left
        {25, 5, 30, 14},  // top
        {45, 5, 30, 14},  // top right
        {45, 23, 30, 14}, // right
        {45, 41, 30, 14}, // bottom right
        {25, 41, 30, 14}, // bottom
        {5, 41, 30, 14},  // bottom left
        {25, 23, 30, 14}, // centre
        {5, 5, 70, 50},   // stretched
        {25, 23, 30, 14}, // smaller than the box: centred
        {25, 23, 30, 14}, // smaller than the box: centred
        {5, 14, 70, 33},  // scaled to fit
        {5, 5, 70, 50},   // scaled to cover (checked below)
        {5, 5, 70, 50},   // framed to fill
    };
    // Worked from the 70 x 50 box at (5, 5): left is x 5, y 5 + (50 - 14) / 2 = 23; right is x 5 +
    // 70 - 30 = 45; scaled to fit widens 30 to 70 and the height to 14 * 70 / 30, about 33,
    // centred at y 5 + (50 - 33) / 2, about 14.
    for (int code = 0; code < 16; ++code)
    {
        SCOPED_TRACE(code);
        const QImage tile = sheet.copy((code % 4) * 80, (code / 4) * 60, 80, 60);
        // The picture's extent is the union of the pixels within 16 per channel of its blue or its
        // red, so the grey background and the shadow are not counted.
        const QRect shown = PixelBounds(tile, 0xFF2060C0, 16) | PixelBounds(tile, 0xFFE04040, 16);
        if (expected[code].isEmpty())
        {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        // Covering may spill past the box, so for that code only containment of the box is
        // checked; every other code must match each edge within one pixel.
        if (code == PlacementResizeCrop)
        {
            EXPECT_TRUE(shown.contains(expected[code])) << "the box is covered";
            continue;
        }
        EXPECT_NEAR(shown.left(), expected[code].left(), 1);
        EXPECT_NEAR(shown.top(), expected[code].top(), 1);
        EXPECT_NEAR(shown.right(), expected[code].right(), 1);
        EXPECT_NEAR(shown.bottom(), expected[code].bottom(), 1);
    }

    // Text in the fonts, styles and alignments a caption uses.
    auto captions = Pipeline(QSize(360, 220), White);
    const struct
    {
        const char* text;
        const char* font;
        // Top margins of 4, 34, 64, 100 and 170 give each caption its own band; the two-line
        // caption at 100 runs on into the rows checked from 126.
        int top;
        bool smoothing;
        bool italic;
        int alignment;
    } lines[] = {
        {"Arial, smooth", "Arial", 4, true, false, AlignLeft},
        {"Arial, not smooth", "Arial", 34, false, false, AlignLeft},
        {"Times New Roman, italic", "Times New Roman", 64, true, true, AlignLeft},
        {"Centred over\ntwo lines", "Verdana", 100, true, false, AlignCentre},
        {"Right, shadow", "Tahoma", 170, true, false, AlignRight},
    };
    for (const auto& line : lines)
    {
        auto caption = TextLayer(QString::fromLatin1(line.text), 22, 0xFF203080);
        caption->SetFontName(QString::fromLatin1(line.font));
        caption->SetSmoothing(line.smoothing);
        caption->SetItalic(line.italic);
        caption->SetAlignment(line.alignment);
        // Right-aligned text is placed top right and the rest at the top, which the checks below
        // expect to be centred across the width; only the right one gets a shadow.
        caption->SetPlacement(line.alignment == AlignRight ? PlacementTopRight : PlacementTop);
        caption->SetMargins(QMargins(6, line.top, 6, 0));
        if (line.alignment == AlignRight)
            caption->AddEffect(Shadow());
        captions->GetRootGroup().AddLayer(std::move(caption));
    }
    CGreImage text;
    // Renders with no images and an empty source; unlike the Render helper, its return value is
    // not checked here.
    captions->Render(nullptr, CGreImage(), text);
    EXPECT_TRUE(text.SaveToFile(ArtifactPath(QStringLiteral("text.png")), QStringLiteral("image/png")));
    // Every caption is drawn in its band: placed at the top centre, the right one at the top right.
    const QImage shown = text.GetBitmap();
    // Bounds of the dark pixels, grey below 128, in the rows from top up to but not including
    // bottom, across the whole width.
    const auto inkIn = [&](int top, int bottom)
    {
        QRect ink;
        for (int y = top; y < bottom; ++y)
        {
            for (int x = 0; x < shown.width(); ++x)
            {
                if (qGray(shown.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    };
    for (const auto& line : lines)
    {
        SCOPED_TRACE(line.text);
        // Each band is 26 rows from the caption's top margin: right-aligned ink must start past
        // column 180, the middle of the 360 wide picture, and other ink be centred within 8 pixels
        // of it.
        const QRect ink = inkIn(line.top, line.top + 26);
        ASSERT_FALSE(ink.isEmpty()) << "drawn";
        if (line.alignment == AlignRight)
            EXPECT_GT(ink.left(), 180) << "at the right";
        else
            EXPECT_NEAR(ink.center().x(), 180, 8) << "centred";
    }
    // Rows 126 to 159 lie below the first band of the caption at 100, so ink there is its second
    // line.
    EXPECT_FALSE(inkIn(126, 160).isEmpty()) << "the second line of the centred caption";
}
