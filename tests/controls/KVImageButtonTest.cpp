/*
 * Checks an image button that draws its face from a strip of state frames and sends commands to
 * its parent. The fixture registers a test strip from MakeStateStrip(9, 24) as a PNG resource
 * under StripId, loads it, and shows a parent that records the commands it gets. CreateButton then
 * makes a button from that strip with a style, a width and an optional text. StripColor(frame,
 * column) is the colour a frame's column was painted with, so a grabbed face pixel tells which
 * frame is shown: 0 normal, 1 hover, 2 pressed or checked, 3 disabled. Timing tests work from the
 * system keyboard repeat delay.
 */
#include "controls/KVImageButton.h"
#include "ControlTestSupport.h"
#include "QueuedEvents.h"
#include "platform/ui/KeyboardRepeat.h"
#include "support/EventLoopWait.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace
{
constexpr UINT StripId = 900;
constexpr UINT ButtonId = 4242;

class ImageButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources.AddImage(StripId, MakeStateStrip(9, 24), "PNG");
        ASSERT_TRUE(resources.Load());
        ASSERT_TRUE(parent.CreateShown(300, 120));
    }

    void CreateButton(DWORD style, int width = 60, const QString& text = QString())
    {
        // The last argument is the colour StyleFillBackground paints; the null before it sends
        // commands to the parent.
        ASSERT_TRUE(button.Create(StripId, 0, text, style, CRect(20, 20, 20 + width, 44), &parent, ButtonId,
                                  nullptr, 0xC0C0C0));
    }
    QWidget* Widget() { return button.GetSafeHwnd(); }
    // (1, 5) lies in the frame's first column, so its colour tells which frame is drawn.
    QRgb FaceColor() { return Grab(button).pixel(1, 5); }
    std::size_t Commands() const { return parent.commands.size(); }

    ScopedResourceModule resources;
    CCommandRecorder parent;
    CKVImageButton button;
};
} // namespace

TEST_F(ImageButton, ClickSendsOneCommandOnRelease)
{
    CreateButton(0);
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Commands(), 0u);
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(Commands(), 1u);
    // The command carries the button id with a zero notification code and no control handle.
    EXPECT_EQ(parent.commands[0].first, WPARAM(ButtonId));
    EXPECT_EQ(parent.commands[0].second, 0);
}

TEST_F(ImageButton, PressMovedOutAndReleasedSendsNothing)
{
    CreateButton(0);
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(FaceColor(), StripColor(2, 0));
    QTest::mouseMove(Widget(), QPoint(-15, 10));
    EXPECT_EQ(FaceColor(), StripColor(0, 0)) << "outside during the press the face is normal";
    QTest::mouseMove(Widget(), QPoint(12, 12));
    EXPECT_EQ(FaceColor(), StripColor(2, 0)) << "back inside it is pressed again";
    QTest::mouseMove(Widget(), QPoint(200, 60));
    // A release outside drops the press: no command goes out, and the capture is let go.
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_EQ(Commands(), 0u);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(ImageButton, HoverShowsAndEndsWhenThePointerLeaves)
{
    CreateButton(0);
    QTest::mouseMove(Widget(), QPoint(10, 10));
    EXPECT_EQ(FaceColor(), StripColor(1, 0));
    // Leaving onto the parent gives the button no mouse message; its hover watch notices.
    QTest::mouseMove(parent.GetSafeHwnd(), QPoint(250, 100));
    EXPECT_TRUE(Eventually([&] { return FaceColor() == StripColor(0, 0); }, "the normal face"));
}

TEST_F(ImageButton, DisabledButtonIgnoresClicksAndShowsItsDisabledFrame)
{
    CreateButton(0);
    button.EnableWindow(false);
    // Disabling redraws the face with frame 3 at once, and enabling brings back frame 0.
    EXPECT_EQ(FaceColor(), StripColor(3, 0));
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Commands(), 0u);
    button.EnableWindow(true);
    EXPECT_EQ(FaceColor(), StripColor(0, 0));
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Commands(), 1u);
}

TEST_F(ImageButton, CheckShowsPressedHoverWinsAndAClickClearsIt)
{
    CreateButton(0);
    EXPECT_EQ(button.SendMessage(BM_SETCHECK, BST_CHECKED), 0);
    EXPECT_EQ(FaceColor(), StripColor(2, 0));
    QTest::mouseMove(Widget(), QPoint(10, 10));
    EXPECT_EQ(FaceColor(), StripColor(1, 0)) << "a checked button under the pointer shows hover";
    // The click clears the check, so once the pointer leaves, the face shows the normal frame, not
    // the checked one.
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(parent.GetSafeHwnd(), QPoint(250, 100));
    EXPECT_TRUE(Eventually([&] { return FaceColor() == StripColor(0, 0); }, "the normal face"));
    button.SendMessage(BM_SETCHECK, 2);
    EXPECT_EQ(FaceColor(), StripColor(0, 0)) << "indeterminate counts as unchecked";
}

TEST_F(ImageButton, CheckIsIgnoredWhileTheButtonHoldsTheCapture)
{
    CreateButton(0);
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    // Sent while the press holds the capture, the check has no effect, so after a release outside
    // the face is the normal frame.
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    QTest::mouseMove(Widget(), QPoint(-15, 10));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(-15, 10));
    EXPECT_EQ(FaceColor(), StripColor(0, 0));
}

TEST_F(ImageButton, AnswersTheButtonDialogCode)
{
    CreateButton(0);
    EXPECT_EQ(button.SendMessage(WM_GETDLGCODE), DLGC_BUTTON);
}

TEST_F(ImageButton, AutoRepeatSendsOnPressThenRepeatsUntilRelease)
{
    CreateButton(CKVImageButton::StyleAutoRepeat);
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Commands(), 1u) << "the first command goes out with the press";
    ASSERT_TRUE(Eventually([&] { return Commands() >= 3; }, "two repeated commands"));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    const std::size_t atRelease = Commands();
    // A repeat is never further apart than the delay: one that still ran would have come by now.
    AwaitTimerPeriod(CurrentRepeatDelayMs());
    EXPECT_EQ(Commands(), atRelease) << "nothing is sent on or after release";
    // Every command, the first and each repeat, carries the button id.
    for (const auto& [wParam, lParam] : parent.commands)
        EXPECT_EQ(wParam, WPARAM(ButtonId));
}

TEST_F(ImageButton, AutoRepeatWaitsForTheKeyboardDelayBeforeTheFirstRepeat)
{
    CreateButton(CKVImageButton::StyleAutoRepeat);
    QElapsedTimer held;
    held.start();
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Commands(), 1u);
    ASSERT_TRUE(Eventually([&] { return Commands() >= 2; }, "the first repeated command"));
    // Timers never fire early by more than a few per cent; a busy machine only makes it later.
    EXPECT_GE(held.elapsed(), CurrentRepeatDelayMs() * 9 / 10);
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
}

TEST_F(ImageButton, CancelModeEndsAnAutoRepeat)
{
    CreateButton(CKVImageButton::StyleAutoRepeat);
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    // Cancel mode ends the press: the capture goes, no repeat follows within a full delay, the
    // face is normal, and the later release sends nothing.
    button.SendMessage(WM_CANCELMODE);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    AwaitTimerPeriod(CurrentRepeatDelayMs());
    EXPECT_EQ(Commands(), 1u);
    EXPECT_EQ(FaceColor(), StripColor(0, 0));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Commands(), 1u);
}

TEST(ImageButtonTiming, RepeatTimesFollowTheKeyboardSettings)
{
    // Delay settings 0 to 3 step by 250 ms, from 250 to 1000, and 7 gives the same 1000. Speed
    // settings shorten the interval from 400 ms at 0 to 32 ms at 31, and 40 gives the same 32 as
    // 31.
    const std::pair<int, int> delays[] = {{0, 250}, {1, 500}, {2, 750}, {3, 1000}, {7, 1000}};
    for (const auto& [setting, ms] : delays)
        EXPECT_EQ(RepeatDelayMs(setting), ms) << "delay " << setting;
    const std::pair<int, int> intervals[] = {{0, 400}, {1, 388}, {7, 317}, {16, 210}, {31, 32}, {40, 32}};
    for (const auto& [setting, ms] : intervals)
        EXPECT_EQ(RepeatIntervalMs(setting), ms) << "speed " << setting;
}

TEST_F(ImageButton, ThreeSliceFillsAnyWidth)
{
    CreateButton(CKVImageButton::StyleThreeSlice, 60);
    // The 60-pixel button shows the frame's first column at its left edge, the middle column at x
    // = 30 and the last column at x = 59.
    const QImage face = Grab(button);
    EXPECT_EQ(face.pixel(0, 5), StripColor(0, 0));
    EXPECT_EQ(face.pixel(30, 5), StripColor(0, 1));
    EXPECT_EQ(face.pixel(59, 5), StripColor(0, 2));
    EXPECT_NE(face.pixel(30, 24), StripColor(0, 1)) << "the face is one frame high, not stretched";
}

TEST_F(ImageButton, ThreeSliceNarrowerThanTheImageDrawsBothHalves)
{
    // At 6 pixels, narrower than the 9-pixel frame, the left half is drawn from the left edge and
    // the right half from the right edge, so from x = 2 on the right half covers the left.
    CreateButton(CKVImageButton::StyleThreeSlice, 6);
    const QImage face = Grab(button);
    EXPECT_EQ(face.pixel(0, 5), StripColor(0, 0));
    EXPECT_EQ(face.pixel(1, 5), StripColor(0, 0));
    EXPECT_EQ(face.pixel(5, 5), StripColor(0, 2)) << "the right half overlaps the left";
    EXPECT_EQ(face.pixel(2, 5), StripColor(0, 2));
}

TEST_F(ImageButton, RepeatLastColumnWidensTheFrame)
{
    // At 40 pixels the frame keeps its own width and its last column repeats to the right edge: x
    // = 4 shows the middle column, 8 and 39 the last.
    CreateButton(CKVImageButton::StyleRepeatLastColumn, 40);
    const QImage face = Grab(button);
    EXPECT_EQ(face.pixel(4, 5), StripColor(0, 1));
    EXPECT_EQ(face.pixel(8, 5), StripColor(0, 2));
    EXPECT_EQ(face.pixel(39, 5), StripColor(0, 2));
}

TEST_F(ImageButton, PlainFaceKeepsItsNaturalWidthAndFillsTheBackgroundOnlyWhenAsked)
{
    CreateButton(0, 40);
    // Without a stretch style the 9-pixel frame is drawn once; at x = 20 the pixel is neither the
    // frame nor C0C0C0, which appears only with StyleFillBackground. DestroyWindow lets the same
    // object be created again.
    EXPECT_EQ(Grab(button).pixel(8, 5), StripColor(0, 2));
    EXPECT_NE(Grab(button).pixel(20, 5), StripColor(0, 2));
    EXPECT_NE(Grab(button).pixel(20, 5), qRgb(0xC0, 0xC0, 0xC0));
    button.DestroyWindow();
    CreateButton(CKVImageButton::StyleFillBackground, 40);
    EXPECT_EQ(Grab(button).pixel(20, 5), qRgb(0xC0, 0xC0, 0xC0));
}

TEST_F(ImageButton, SwatchIsDrawnInItsColour)
{
    CreateButton(CKVImageButton::StyleSwatch, 40);
    EXPECT_EQ(Grab(button).pixel(5, 17), qRgb(255, 0, 0)) << "red until the owner sets a colour";
    button.m_swatchColor = RGB(0, 128, 255);
    button.Invalidate();
    EXPECT_EQ(Grab(button).pixel(5, 17), qRgb(0, 128, 255));
    EXPECT_EQ(Grab(button).pixel(1, 21), StripColor(0, 0)) << "only the swatch rectangle is filled";
}

TEST_F(ImageButton, TextIsDrawnInTheColourOfTheFrame)
{
    CreateButton(CKVImageButton::StyleFillBackground | CKVImageButton::StyleRepeatLastColumn, 120,
                 QStringLiteral("WWWW"));
    // Entry 0 is the normal frame's text colour and entry 3 the disabled frame's; the enabled
    // button shows only the first, the disabled button only the second.
    button.m_textColors[0] = RGB(255, 255, 0);
    button.m_textColors[3] = RGB(0, 255, 255);
    auto countColor = [](const QImage& image, QRgb color)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == color ? 1 : 0;
        return count;
    };
    EXPECT_GT(countColor(Grab(button), qRgb(255, 255, 0)), 0);
    button.EnableWindow(false);
    const QImage disabled = Grab(button);
    EXPECT_EQ(countColor(disabled, qRgb(255, 255, 0)), 0);
    EXPECT_GT(countColor(disabled, qRgb(0, 255, 255)), 0);
}

TEST_F(ImageButton, EmptyTextDrawsNoTextWhateverItsColours)
{
    CreateButton(CKVImageButton::StyleRepeatLastColumn, 120);
    const QImage before = Grab(button);
    button.m_textColors[0] = RGB(255, 255, 0);
    button.Invalidate();
    EXPECT_EQ(Grab(button), before);
}

TEST_F(ImageButton, SizesComeFromOneFrame)
{
    CreateButton(0);
    // Without text the preferred size is one frame, 9 by 24; with text the height stays one frame;
    // resource id 0 gives no image and a 0 by 0 size.
    EXPECT_EQ(button.GetImageSize(), CSize(9, 24));
    EXPECT_EQ(button.GetPreferredSize(), CSize(9, 24));
    CKVImageButton withText;
    ASSERT_TRUE(
        withText.Create(StripId, 0, QStringLiteral("Send"), 0, CRect(0, 0, 10, 10), &parent, 1, nullptr, 0));
    const CSize preferred = withText.GetPreferredSize();
    EXPECT_GT(preferred.cx, 9 / 4);
    EXPECT_EQ(preferred.cy, 24);
    CKVImageButton noImage;
    ASSERT_TRUE(noImage.Create(0, 0, QString(), 0, CRect(0, 0, 10, 10), &parent, 2, nullptr, 0));
    EXPECT_EQ(noImage.GetImageSize(), CSize(0, 0));
}

TEST_F(ImageButton, CommandsGoToTheNotifyWindowWhenOneIsGiven)
{
    CCommandRecorder other;
    ASSERT_TRUE(other.CreateShown(50, 50));
    // The eighth argument names the window that receives commands; once one is given, the parent
    // gets none.
    ASSERT_TRUE(button.Create(StripId, 0, QString(), 0, CRect(0, 0, 30, 24), &parent, ButtonId, &other, 0));
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Commands(), 0u);
    EXPECT_EQ(other.commands.size(), 1u);
}

TEST(ImageButtonArtifact, ProgramFacesInEveryState)
{
    CCommandRecorder parent;
    ASSERT_TRUE(parent.CreateShown(440, 80));
    parent.GetSafeHwnd()->setStyleSheet(QStringLiteral("background: #E9ECF0"));
    const char* const captions[] = {"Normal", "Hover", "Checked", "Disabled"};
    // Four of each put every state side by side: index 0 normal, 1 hover, 2 checked, 3 disabled,
    // as the captions say.
    std::unique_ptr<CKVImageButton> buttons[4];
    std::unique_ptr<CKVImageButton> headers[4];
    for (int i = 0; i < 4; ++i)
    {
        buttons[i] = std::make_unique<CKVImageButton>();
        // Buttons are 95 pixels wide at a 105-pixel pitch in the row y = 10..34; headers take the
        // same columns at y = 44..64.
        ASSERT_TRUE(buttons[i]->Create(139, 0, QString::fromLatin1(captions[i]),
                                       CKVImageButton::StyleThreeSlice | CKVImageButton::StyleCenterText,
                                       CRect(10 + 105 * i, 10, 105 * (i + 1), 34), &parent, UINT(100 + i),
                                       nullptr, 0xC0C0C0));
        headers[i] = std::make_unique<CKVImageButton>();
        ASSERT_TRUE(headers[i]->Create(303, 0, QStringLiteral("Column"), 0x4A,
                                       CRect(10 + 105 * i, 44, 105 * (i + 1), 64), &parent, UINT(200 + i),
                                       nullptr, 0xC0C0C0));
        headers[i]->m_textOffset = CPoint(4, 0);
    }
    // The arrays decay to pointers, so one loop checks entry 2 and disables entry 3 in both rows.
    for (auto* set : {buttons, headers})
    {
        set[2]->SendMessage(BM_SETCHECK, BST_CHECKED);
        set[3]->EnableWindow(false);
    }
    QTest::mouseMove(buttons[1]->GetSafeHwnd(), QPoint(20, 10));
    const QImage hovered = Grab(parent);
    QTest::mouseMove(headers[1]->GetSafeHwnd(), QPoint(20, 10));
    QImage image = Grab(parent);
    // The button row from the first grab, the header row from the second: one hover each.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, hovered.pixel(x, y));
    // x = 20, 125 and 230 fall in buttons 0, 1 and 2 at y = 20, inside rows 0..39 copied from the
    // grab with the button hovered, which end above the headers at 44.
    EXPECT_NE(image.pixel(20, 20), image.pixel(125, 20)) << "hover differs from normal";
    EXPECT_NE(image.pixel(125, 20), image.pixel(230, 20)) << "checked differs from hover";
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    image.save(QStringLiteral(KV_ARTIFACT_DIR "/imagebutton-states.png"));
}

TEST_F(ImageButton, DisablingAPressedButtonCancelsThePress)
{
    // A plain and an auto-repeat button are both tried; atPress is 0 for the plain one and 1 for
    // the auto-repeat one, whose first command goes out on the press.
    for (const DWORD style : {DWORD(0), CKVImageButton::StyleAutoRepeat})
    {
        SCOPED_TRACE(style);
        CreateButton(style);
        QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
        const std::size_t atPress = Commands();
        button.EnableWindow(false);
        EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a disabled window holds no capture";
        AwaitTimerPeriod(CurrentRepeatDelayMs());
        QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(Commands(), atPress) << "a disabled button sends nothing";
        EXPECT_EQ(FaceColor(), StripColor(3, 0));
        button.EnableWindow(true);
        EXPECT_EQ(FaceColor(), StripColor(0, 0)) << "the press is over";
        // Destroyed so the next pass can create the same button object again.
        button.DestroyWindow();
    }
}
