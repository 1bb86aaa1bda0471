/*
 * Checks an image preview control, sized 400 by 300 inside a shown frame, for where a picture is
 * placed, how its zoom is held and fitted, and how the mouse, extra buttons, wheel and scroll bars
 * move the view. SetPicture paints a gradient into the control's bitmap and marks its top left
 * with a 4 by 4 red square, so a grab shows where the picture landed. Zoom, offsets and scroll
 * positions are read back through the control's getters and its scroll bars.
 */
#include "controls/GreImageCtrl.h"
#include "ControlArtifacts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{
constexpr QRgb PreviewBackground = 0xFFE0E0E0;

class ImagePreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateShown(420, 320));
        ASSERT_TRUE(
            preview.CreateEx(0x200, QString(), QString(), 0x52800000, CRect(0, 0, 400, 300), &frame, 4711));
    }
    // Creates the bitmap at the given size and paints it, then ends the painter before Refresh so
    // the control works from the finished picture.
    void SetPicture(int width, int height)
    {
        ASSERT_TRUE(preview.m_image.Create(width, height));
        QPainter painter(&preview.m_image.GetBitmap());
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(0x2E, 0x6D, 0xB4));
        gradient.setColorAt(1, QColor(0xF2, 0xA9, 0x3B));
        painter.fillRect(0, 0, width, height, gradient);
        painter.fillRect(0, 0, 4, 4, Qt::red);
        painter.end();
        preview.Refresh();
    }
    // Sends the press and the release straight to the control, so both are handled before this
    // returns.
    void XButton(Qt::MouseButton button)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), button, button, {});
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), button, {}, {});
        QApplication::sendEvent(Widget(), &press);
        QApplication::sendEvent(Widget(), &release);
    }
    void Wheel(int delta)
    {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget(), &wheel);
    }
    QWidget* Widget() { return preview.GetSafeHwnd(); }
    int Pos(int bar) { return preview.ScrollBars().GetScrollPos(bar); }

    CCommandRecorder frame;
    CGreImageCtrl preview;
};
} // namespace

TEST_F(ImagePreview, SmallPictureIsCentredWithoutBars)
{
    Grab(preview); // nothing to draw without a picture
    SetPicture(100, 50);
    // 400 - 100 = 300 and 300 - 50 = 250 leave margins that are halved to 150 and 125, so the red
    // corner lands at (150, 125).
    EXPECT_EQ(preview.GetOffsetX(), 150);
    EXPECT_EQ(preview.GetOffsetY(), 125);
    EXPECT_FALSE(preview.ScrollBars().IsShown(SB_HORZ));
    EXPECT_FALSE(preview.ScrollBars().IsShown(SB_VERT));
    const QImage image = Grab(preview);
    EXPECT_EQ(image.pixel(150, 125), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(149, 125), PreviewBackground);
    EXPECT_EQ(image.pixel(150, 124), PreviewBackground);
}

TEST_F(ImagePreview, ZoomIsClampedAndFitsThePicture)
{
    struct Case
    {
        double factor;
        double stored;
        bool inRange;
    };
    // Out-of-range factors return false yet are still stored, held to 0.1..7: 8 becomes 7 and 0.05
    // becomes 0.1.
    for (const Case& c : {Case{8, 7, false}, Case{0.05, 0.1, false}, Case{2.5, 2.5, true}, Case{7, 7, true}})
    {
        EXPECT_EQ(preview.SetZoom(c.factor), c.inRange) << c.factor;
        EXPECT_DOUBLE_EQ(preview.GetZoom(), c.stored) << c.factor;
    }

    struct Fit
    {
        int width;
        int height;
        double zoom;
    };
    preview.MoveWindow(0, 0, 500, 400);
    // In a 500 by 400 window the fit takes the smaller ratio: 1000 by 600 gives min(0.5, 0.667) =
    // 0.5 and 600 by 1600 gives min(0.833, 0.25) = 0.25, while 300 by 200 already fits and stays
    // at 1.0. Zoom 3 is set first so that each fit must replace it.
    for (const Fit& f : {Fit{1000, 600, 0.5}, Fit{300, 200, 1.0}, Fit{600, 1600, 0.25}})
    {
        SetPicture(f.width, f.height);
        preview.SetZoom(3);
        preview.ZoomToFit();
        EXPECT_DOUBLE_EQ(preview.GetZoom(), f.zoom) << f.width << " x " << f.height;
        EXPECT_LE(preview.GetScaledWidth(), 500);
        EXPECT_LE(preview.GetScaledHeight(), 400);
    }
}

TEST_F(ImagePreview, ExtraButtonsStepTheZoomWithinItsLimits)
{
    SetPicture(100, 50);
    // XButton1 raises and XButton2 lowers the zoom, held to 0.1..7: 6.9 rises to 7 and stays
    // there, 0.2 falls to the floor of 0.1, and one step up from the floor reaches 0.3.
    preview.SetZoom(6.9);
    XButton(Qt::XButton1);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 7);
    XButton(Qt::XButton1);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 7);
    preview.SetZoom(0.2);
    XButton(Qt::XButton2);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 0.1);
    XButton(Qt::XButton1);
    // 0.3 has no exact double, so a tolerance is used here.
    EXPECT_NEAR(preview.GetZoom(), 0.3, 1e-9);
    // A wheel notch is consumed without zooming or scrolling.
    preview.SetZoom(4);
    Wheel(-120);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 4);
    EXPECT_EQ(Pos(SB_VERT), 0);
}

TEST_F(ImagePreview, DraggingMovesTheViewOppositeToThePointer)
{
    SetPicture(100, 50);
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(Widget(), QPoint(150, 100));
    QTest::mouseMove(Widget(), QPoint(100, 80));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(100, 80));
    EXPECT_EQ(Pos(SB_HORZ), 0) << "a picture that fits does not move";
    EXPECT_EQ(Pos(SB_VERT), 0);

    preview.SetZoom(7); // 700 x 350 in a window less its bars
    ASSERT_TRUE(preview.ScrollBars().IsShown(SB_HORZ));
    ASSERT_TRUE(preview.ScrollBars().IsShown(SB_VERT));
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(Widget(), QPoint(190, 150)); // the first move only starts the drag
    QTest::mouseMove(Widget(), QPoint(150, 130));
    // From (190, 150) to (150, 130) the pointer moves 40 left and 20 up, so the view scrolls 40
    // right and 20 down.
    EXPECT_EQ(Pos(SB_HORZ), 40);
    EXPECT_EQ(Pos(SB_VERT), 20);
    // A move far past the corner asks for more than the range, so each position stops at the
    // scaled size less the visible client area.
    QTest::mouseMove(Widget(), QPoint(-2000, -2000));
    const CRect client = preview.ScrollBars().GetClientRect();
    EXPECT_EQ(Pos(SB_HORZ), 700 - client.Width()) << "held to the scroll range";
    EXPECT_EQ(Pos(SB_VERT), 350 - client.Height());
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(-2000, -2000));
    QTest::mouseMove(Widget(), QPoint(300, 300));
    EXPECT_EQ(Pos(SB_HORZ), 700 - client.Width()) << "the drag ends with the button";

    // The picture's top left corner follows the scroll position.
    preview.ScrollBars().SetScrollPos(SB_HORZ, 0);
    preview.ScrollBars().SetScrollPos(SB_VERT, 0);
    // At zoom 7 the 4-pixel red square is 28 pixels across, so (10, 10) falls inside it once both
    // positions are 0.
    EXPECT_EQ(Grab(preview).pixel(10, 10), qRgb(255, 0, 0));
}

TEST_F(ImagePreview, ScrollBarArrowsAndPagesMoveByLineSteps)
{
    // 200 by 200 at zoom 5 is 1000 by 1000, so both bars are shown. A line step is 20 and a page
    // step 80: 0 + 20 = 20, + 80 = 100, - 20 = 80, and the end of the range is 1000 less the
    // client height.
    SetPicture(200, 200);
    preview.SetZoom(5);
    QScrollBar* vertical = preview.ScrollBars().Bar(SB_VERT);
    ASSERT_NE(vertical, nullptr);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Pos(SB_VERT), 20);
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Pos(SB_VERT), 100);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Pos(SB_VERT), 80);
    vertical->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Pos(SB_VERT), 1000 - preview.ScrollBars().GetClientRect().Height());
    QScrollBar* horizontal = preview.ScrollBars().Bar(SB_HORZ);
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Pos(SB_HORZ), 80);
    horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Pos(SB_HORZ), 0);
}

TEST_F(ImagePreview, FittedPictureArtifact)
{
    // 640 by 400 in the 400 by 300 preview fits at min(0.625, 0.75) = 0.625.
    SetPicture(640, 400);
    {
        QPainter painter(&preview.m_image.GetBitmap());
        painter.setPen(QPen(Qt::white, 6));
        painter.drawEllipse(QRect(170, 50, 300, 300));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        painter.drawText(QRect(0, 0, 640, 400), Qt::AlignCenter, QStringLiteral("Spring offers"));
    }
    preview.ZoomToFit();
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 400.0 / 640);
    SaveControlArtifact(preview, "image-preview.png");
    // The circle, the whitest of the picture, drawn at that zoom in the middle of the preview.
    const QImage shown = Grab(preview);
    QRect white;
    // A pixel counts only if all three channels exceed 230, so the E0 grey background (224) and
    // every gradient pixel, whose green stays between 0x6D and 0xA9, are left out.
    for (int y = 0; y < shown.height(); ++y)
    {
        for (int x = 0; x < shown.width(); ++x)
        {
            if (qRed(shown.pixel(x, y)) > 230 && qGreen(shown.pixel(x, y)) > 230 &&
                qBlue(shown.pixel(x, y)) > 230)
                white |= QRect(x, y, 1, 1);
        }
    }
    // The 300-pixel circle with its 6-pixel pen spans 306 pixels, about 191 after the fit. Its
    // centre (320, 200) is the picture's centre, so it should sit at the preview's centre.
    EXPECT_NEAR(white.height(), 306 * 400.0 / 640, 4) << "the circle and its pen, fitted";
    EXPECT_NEAR(white.center().x(), shown.width() / 2, 3);
    EXPECT_NEAR(white.center().y(), shown.height() / 2, 3);
}
