/*
 * Checks a coloured label's drawing by rendering it into an image and reading pixels: border or
 * none, text position with padding, bold weight, eliding and line breaks. Draw builds a fresh
 * label on a shown parent for each call, sets flags and padding, then grabs it. Each image
 * therefore reflects only the arguments given.
 */
#include "controls/KVStatic.h"
#include "ControlTestSupport.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace
{
constexpr COLORREF TextColor = RGB(0x10, 0x20, 0x30);
constexpr COLORREF Back = RGB(0xF0, 0xE8, 0xE0);
constexpr COLORREF Border = RGB(0x80, 0x20, 0x20);

// The columns and rows that hold ink other than the two background colours.
QRect InkBoundsInsideTheBorder(const QImage& image)
{
    // Skips the outer one-pixel ring, where the border lies, and grows the rectangle by every
    // pixel that differs from Back. An image with no ink gives an empty rectangle.
    QRect bounds;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (image.pixel(x, y) != PixelColor(Back))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int InkCount(const QImage& image)
{
    // Same scan as above, counting differing pixels as a rough measure of how much text was drawn.
    int count = 0;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            count += image.pixel(x, y) != PixelColor(Back) ? 1 : 0;
    return count;
}

class Label : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateShown(300, 200)); }

    QImage Draw(const QString& text, DWORD flags, int padding = 0, int width = 200, int height = 22)
    {
        // The label is local, so it goes away once its image is grabbed; the next Draw starts
        // fresh.
        CKVStatic label;
        EXPECT_TRUE(label.Create(text, &parent, UINT(-1), TextColor, Back, Border));
        label.MoveWindow(10, 10, width, height);
        // Set after creation and before Grab, so they take effect when the label paints.
        label.m_flags = flags;
        label.m_padding = padding;
        return Grab(label);
    }

    CCommandRecorder parent;
};
} // namespace

TEST_F(Label, BorderUnlessAskedForTheBackgroundOnly)
{
    const QImage framed = Draw(QStringLiteral("Search:"), 0);
    // For a 200x22 label, (0,0) and (199,21) are opposite corners.
    EXPECT_EQ(framed.pixel(0, 0), PixelColor(Border));
    EXPECT_EQ(framed.pixel(199, 21), PixelColor(Border));
    EXPECT_EQ(framed.pixel(1, 1), PixelColor(Back));
    const QImage plain = Draw(QStringLiteral("Search:"), CKVStatic::FlagNoBorder);
    EXPECT_EQ(plain.pixel(0, 0), PixelColor(Back));
    EXPECT_EQ(plain.pixel(199, 21), PixelColor(Back));
}

TEST_F(Label, TextStartsAfterThePaddingCentredByTheFont)
{
    const QImage image = Draw(QStringLiteral("Filter"), CKVStatic::FlagNoBorder, 6, 200, 40);
    const QRect ink = InkBoundsInsideTheBorder(image);
    ASSERT_FALSE(ink.isEmpty());
    // With padding 6, the first ink column is 6 or later but within the next four columns.
    EXPECT_GE(ink.left(), 6);
    EXPECT_LT(ink.left(), 10);
    // A height of 40 puts the middle at row 20; the ink's midpoint must lie within 5 rows of it.
    EXPECT_LT(std::abs((ink.top() + ink.bottom()) / 2 - 20), 5) << "vertically about the middle";
}

TEST_F(Label, BoldFlagDrawsHeavierText)
{
    const QString text = QStringLiteral("Settings");
    const int normal = InkCount(Draw(text, CKVStatic::FlagNoBorder));
    const int bold = InkCount(Draw(text, CKVStatic::FlagNoBorder | CKVStatic::FlagBold));
    EXPECT_GT(bold, normal);
}

TEST_F(Label, LongTextEndsInAnEllipsisAndLineBreaksStartNewLines)
{
    const QString text = QStringLiteral("A label text much longer than the label");
    CKVSystemFont font(0, 0);
    // Qt's right-elision at 80 pixels in the default system font. The label's drawing of the full
    // text must match its drawing of this elided text pixel for pixel.
    const QString elided = QFontMetrics(font.GetFont()->ToQFont()).elidedText(text, Qt::ElideRight, 80);
    ASSERT_TRUE(elided.endsWith(QChar(0x2026)));
    EXPECT_EQ(Draw(text, 0, 0, 80), Draw(elided, 0, 0, 80));

    const QRect one = InkBoundsInsideTheBorder(Draw(QStringLiteral("First"), CKVStatic::FlagNoBorder, 0, 200, 60));
    const QRect two = InkBoundsInsideTheBorder(Draw(QStringLiteral("First\nSecond"), CKVStatic::FlagNoBorder, 0, 200, 60));
    // The second line adds more than 5 rows to the ink height.
    EXPECT_GT(two.height(), one.height() + 5);
}
