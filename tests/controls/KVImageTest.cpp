/*
 * Checks how CKVImage loads pictures, both from a ScopedResourceModule and from the compiled
 * resources, and how its blank buffers and three draw calls behave. Each test builds pictures in
 * memory with Solid or Canvas and registers them under numeric ids. It then loads them and reads
 * pixels back, either through GetBitmap or by drawing into a Gdiplus::Bitmap that wraps a
 * transparent QImage. Every test that uses a module calls Load() on it before any
 * LoadFromResource.
 */
#include "controls/KVImage.h"
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Opaque ARGB32 picture of one color, used as resource content whose pixels are read back.
QImage Solid(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Fully transparent target: any pixel whose alpha is still 0 afterwards proves nothing was drawn
// there.
QImage Canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}
} // namespace

TEST(KVImage, BitmapResourceWinsOverPngOfTheSameId)
{
    ScopedResourceModule resources;
    // Both formats sit under id 901, so the pixel read at 0,0 shows which one LoadFromResource
    // picks; 0xFFFF0000 is opaque red in ARGB.
    resources.AddImage(901, Solid(4, 4, qRgb(255, 0, 0)), "BMP");
    resources.AddImage(901, Solid(4, 4, qRgb(0, 0, 255)), "PNG");
    ASSERT_TRUE(resources.Load());
    CKVImage image;
    ASSERT_TRUE(image.LoadFromResource(901));
    Gdiplus::Color pixel;
    ASSERT_EQ(image.GetBitmap()->GetPixel(0, 0, &pixel), Gdiplus::Ok);
    EXPECT_EQ(pixel.GetValue(), 0xFFFF0000u);
}

TEST(KVImage, MissingAndBrokenResources)
{
    ScopedResourceModule resources;
    // Bytes that do not decode, stored at images/902.png, so the load finds a resource but gets no
    // picture.
    resources.AddFile(QStringLiteral("images/902.png"), QByteArray("not a picture"));
    ASSERT_TRUE(resources.Load());
    CKVImage image;
    // The image starts as a blank 5x5 buffer, so the failed loads below are seen to clear it:
    // HasImage turns false and the width becomes 0.
    ASSERT_TRUE(image.CreateBlank(5, 5));
    EXPECT_FALSE(image.LoadFromResource(903)) << "no resource of that id";
    EXPECT_FALSE(image.LoadFromResource(129))
        << "a language module is not completed from the built-in images";
    EXPECT_FALSE(image.HasImage());
    EXPECT_EQ(image.GetWidth(), 0);
    // True only says the resource was found; HasImage stays false because decoding failed.
    EXPECT_TRUE(image.LoadFromResource(902)) << "the resource exists, though it does not decode";
    EXPECT_FALSE(image.HasImage());

    QImage canvas = Canvas(10, 10);
    Gdiplus::Bitmap target(canvas);
    Gdiplus::Graphics graphics(&target);
    // All three draw calls on an empty image must leave the transparent canvas exactly as it was.
    image.Draw(graphics, 0, 0);
    image.DrawWithRepeatedLastColumn(graphics, 0, 0, 10);
    image.DrawStretched(graphics, CRect(0, 0, 10, 10), CRect(0, 0, 1, 1));
    EXPECT_EQ(target.Image(), canvas) << "an empty image draws nothing";
}

// Pictures are decoded once and shared: what one image draws into its own bitmap stays its own,
// and another module's picture of the same id replaces the first.
TEST(KVImage, SharedPicturesStayApartAndFollowTheModule)
{
    ScopedResourceModule redModule;
    redModule.AddImage(906, Solid(4, 4, qRgb(255, 0, 0)), "PNG");
    ASSERT_TRUE(redModule.Load());
    CKVImage drawnOn;
    CKVImage untouched;
    ASSERT_TRUE(drawnOn.LoadFromResource(906));
    ASSERT_TRUE(untouched.LoadFromResource(906));
    // Both images load the same shared picture, yet painting drawnOn's bitmap green must not reach
    // untouched or later.
    drawnOn.GetBitmap()->Image().fill(qRgb(0, 255, 0));
    CKVImage later;
    ASSERT_TRUE(later.LoadFromResource(906));
    EXPECT_EQ(untouched.GetBitmap()->Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(later.GetBitmap()->Image().pixel(0, 0), qRgb(255, 0, 0));

    // A second module loaded afterwards supplies id 906 in blue; fromBlue's pixel shows the newer
    // module's picture replaces the cached red one.
    ScopedResourceModule blueModule;
    blueModule.AddImage(906, Solid(4, 4, qRgb(0, 0, 255)), "PNG");
    ASSERT_TRUE(blueModule.Load());
    CKVImage fromBlue;
    ASSERT_TRUE(fromBlue.LoadFromResource(906));
    EXPECT_EQ(fromBlue.GetBitmap()->Image().pixel(0, 0), qRgb(0, 0, 255));
}

TEST(KVImage, ProgramImagesLoadFromTheCompiledResources)
{
    // No module is loaded here, so ids 129 and 139 come from the compiled resources.
    CKVImage grip;
    ASSERT_TRUE(grip.LoadFromResource(129));
    EXPECT_EQ(grip.GetWidth(), 18);
    EXPECT_EQ(grip.GetHeight(), 49);
    CKVImage textButton;
    ASSERT_TRUE(textButton.LoadFromResource(139));
    EXPECT_EQ(textButton.GetWidth(), 28);
    EXPECT_EQ(textButton.GetHeight(), 96);
}

TEST(KVImage, RepeatedLastColumnWidensOnlyBeyondTheImage)
{
    // A 3x2 dark picture whose last column (x = 2) is red, so a repeated column can be told apart
    // from the body.
    QImage source = Solid(3, 2, qRgb(10, 10, 10));
    source.setPixel(2, 0, qRgb(200, 0, 0));
    source.setPixel(2, 1, qRgb(200, 0, 0));
    ScopedResourceModule resources;
    resources.AddImage(904, source, "PNG");
    ASSERT_TRUE(resources.Load());
    CKVImage image;
    ASSERT_TRUE(image.LoadFromResource(904));

    // Totals of 0, 2 and 3 are no wider than the 3-pixel image: drawn at x = 1 it covers x = 1..3,
    // the red column lands at 3, and x = 4 stays transparent.
    for (const int total : {0, 2, 3})
    {
        Gdiplus::Bitmap target(Canvas(8, 2));
        Gdiplus::Graphics graphics(&target);
        image.DrawWithRepeatedLastColumn(graphics, 1, 0, total);
        EXPECT_EQ(target.Image().pixel(3, 0), qRgb(200, 0, 0)) << total;
        EXPECT_EQ(qAlpha(target.Image().pixel(4, 0)), 0)
            << "total width " << total << " draws only the image";
    }
    Gdiplus::Bitmap target(Canvas(8, 2));
    Gdiplus::Graphics graphics(&target);
    // A total of 6 from x = 1 spans x = 1..6: the image body covers 1..2 and the red last column
    // repeats over 3..6, leaving x = 7 clear.
    image.DrawWithRepeatedLastColumn(graphics, 1, 0, 6);
    for (int x = 3; x < 7; ++x)
        EXPECT_EQ(target.Image().pixel(x, 1), qRgb(200, 0, 0)) << x;
    EXPECT_EQ(qAlpha(target.Image().pixel(7, 1)), 0);
}

TEST(KVImage, StateFramesOfAStripNotDivisibleByFourAreRoundedDown)
{
    ScopedResourceModule resources;
    QImage strip = MakeStateStrip(9, 24);
    // Rows 0..95 are copied from the strip and rows 96..98 stay white, giving 99 rows: 99 / 4 =
    // 24, so four 24-row frames end at row 95.
    QImage taller(9, 99, QImage::Format_ARGB32);
    taller.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 9; ++x)
            taller.setPixel(x, y, strip.pixel(x, y));
    resources.AddImage(905, taller, "PNG");
    ASSERT_TRUE(resources.Load());
    CKVImage image;
    ASSERT_TRUE(image.LoadFromResource(905));
    EXPECT_EQ(image.GetHeight() / 4, 24);
    Gdiplus::Bitmap target(Canvas(9, 24));
    Gdiplus::Graphics graphics(&target);
    // Draws the fourth frame, rows 72..96; its bottom pixel must come from the strip, not from the
    // white rows below it.
    image.DrawStretched(graphics, CRect(0, 0, 9, 24), CRect(0, 72, 9, 96));
    EXPECT_EQ(target.Image().pixel(0, 23), StripColor(3, 0)) << "the last rows are never shown";
}

TEST(KVImage, BlankImageIsATransparentBuffer)
{
    CKVImage image;
    ASSERT_TRUE(image.CreateBlank(30, 20));
    EXPECT_TRUE(image.HasImage());
    EXPECT_EQ(image.GetBitmap()->Image().format(), QImage::Format_ARGB32);
    // A blank image is ARGB32 with alpha 0, so drawing it leaves the target showing through.
    EXPECT_EQ(qAlpha(image.GetBitmap()->Image().pixel(5, 5)), 0);
}
