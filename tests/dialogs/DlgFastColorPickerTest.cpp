/*
 * Tests the fast colour popup. It has a grid of web-colour cells located by CellCentre, a column
 * of greys, a no-colour cell, an optional palette list, an eyedropper button and a More Colors
 * button that opens the full picker. The fixture fills one palette before each test and owns one
 * popup. Run hands the steps over first and then calls PopupAt, which returns only once those
 * steps have ended the popup. The tests cover hovering versus clicking, the ring around the
 * opening colour, how flags change the size and layout, palette rows taken as references, screen
 * sampling, the More Colors round trip and Tab order. A last test exercises the placement function
 * PlacePopup directly.
 */
#include "dialogs/DlgFastColorPicker.h"
#include "ColorTestSupport.h"
#include "DialogTestSupport.h"
#include "dialogs/DlgColorPicker.h"
#include "res/dialogs/ColorPicker.h"
#include "support/WindowWait.h"

#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

#include <set>

using namespace ColorTest;
using namespace DialogTest;
using namespace ndb;

namespace
{
// The fill the popup shows where no cell or ring is drawn.
constexpr QRgb Background = qRgb(0xE1, 0xE3, 0xE6);

// Centre of grey k. Rows start at y 27 and are 22 pixels apart, with the centre 10 below a row's
// top. For example, k 2 gives (40, 81).
QPoint GreyCentre(int k)
{
    return {40, 27 + 22 * k + 10};
}

class FastColorPicker : public ::testing::Test
{
protected:
    // Opens the popup at a point where it fits and runs the steps while it is up.
    INT_PTR Run(int flags, const CNdbColor& color, std::function<void(QWidget*)> steps)
    {
        // The steps are moved into the lambda, because Run's own parameter is gone by the time
        // they run inside PopupAt.
        WhenModal([this, steps = std::move(steps)] { steps(popup.GetSafeHwnd()); });
        return popup.PopupAt(flags, &palette, CPoint(20, 20), color);
    }
    QWidget* Item(UINT id) { return Widget(popup.GetDlgItem(int(id))); }

    CNdbPalette palette;
    // Google Test builds a new fixture for each test, so each test starts with an unused popup and
    // a freshly filled palette.
    CDlgFastColorPicker popup;

    void SetUp() override { FillPalette(palette); }
};
} // namespace

// Hovering changes GetColor without closing the popup. Escape, and a right-button press, both end
// it with IDCANCEL.
TEST_F(FastColorPicker, HoverShowsAColourButEscapeAndTheRightButtonCancel)
{
    const CNdbColor opened(10, 20, 30);
    CNdbColor hovered;
    EXPECT_EQ(Run(0, opened,
                  [&](QWidget* window)
                  {
                      SendMouse(window, QEvent::MouseMove, CellCentre(5));
                      // Read while the popup is still open, before Escape ends it.
                      hovered = popup.GetColor();
                      QTest::keyClick(window, Qt::Key_Escape);
                  }),
              IDCANCEL);
    EXPECT_EQ(hovered, CNdbColor(0, 0, 255)) << "cell 5 of the web grid";

    // A separate popup, so the right press is not affected by the first run.
    CDlgFastColorPicker second;
    WhenModal([&]
              { SendMouse(second.GetSafeHwnd(), QEvent::MouseButtonPress, CellCentre(0), Qt::RightButton); });
    EXPECT_EQ(second.PopupAt(0, &palette, CPoint(20, 20), opened), IDCANCEL);
}

// A left press on a cell ends the popup with IDOK and that cell's colour. A press on an empty spot
// does nothing.
TEST_F(FastColorPicker, AClickPicksTheCellUnderThePointer)
{
    struct Case
    {
        QPoint at;
        CNdbColor picked;
    };
    // The web cell numbered 36r+6g+b holds (51r, 51g, 51b). Cell 91 is r 2, g 3, b 1, which gives
    // (102, 153, 51), and cell 215 is white. The point (200, 170) is the no-colour cell, which
    // yields an empty CNdbColor.
    const Case cases[] = {
        {CellCentre(215), CNdbColor(255, 255, 255)},
        {CellCentre(36 * 2 + 6 * 3 + 1), CNdbColor(102, 153, 51)},
        {QPoint(18, 27 + 22 * 1 + 10), CNdbColor(0, 255, 255)},
        {GreyCentre(2), CNdbColor(102, 102, 102)},
        {QPoint(200, 170), CNdbColor()},
    };
    for (const Case& c : cases)
    {
        CDlgFastColorPicker picker;
        WhenModal(
            [&]
            {
                // A press between cells does nothing.
                SendMouse(picker.GetSafeHwnd(), QEvent::MouseButtonPress, QPoint(51, 100));
                // This is the press that must end the popup. Had the earlier press picked
                // something, the colour would not match the case.
                SendMouse(picker.GetSafeHwnd(), QEvent::MouseButtonPress, c.at);
            });
        // The popup opens on (1, 2, 3), a colour none of the cases picks, so the check cannot pass
        // merely by leaving the colour unchanged.
        EXPECT_EQ(picker.PopupAt(0, &palette, CPoint(20, 20), CNdbColor(1, 2, 3)), IDOK);
        EXPECT_EQ(picker.GetColor(), c.picked) << c.at.x() << "," << c.at.y();
    }
}

// White is both grey row 5 and web cell 215. The ring must go around the grey only, leaving the
// pixels just outside the web cell in the background fill.
TEST_F(FastColorPicker, OpenedOnWhiteItRingsTheGreysCellNotTheWebCell)
{
    QImage picture;
    Run(0, CNdbColor(255, 255, 255),
        [&](QWidget* window)
        {
            picture = window->grab().toImage();
            QTest::keyClick(window, Qt::Key_Escape);
        });
    // The ring is the pixel line just outside a cell.
    EXPECT_EQ(picture.pixel(29, 27 + 22 * 5 - 1), qRgb(0, 0, 0));
    // Just right of the grey cell, at the middle of row 5.
    EXPECT_EQ(picture.pixel(50, 27 + 22 * 5 + 10), qRgb(0, 0, 0));
    // The web cell's top-left corner. The two checks fall one pixel above-left of it and just past
    // its right side.
    const QPoint web = CellCentre(215) - QPoint(4, 4);
    EXPECT_EQ(picture.pixel(web.x() - 1, web.y() - 1), Background);
    EXPECT_EQ(picture.pixel(web.x() + 9, web.y() + 4), Background);
}

// Flags 0 is the full popup. Flags 1 drops the no-colour cell, so it is 20 pixels shorter and its
// buttons sit 22 higher. Flags 3 also drops the palette list, leaving a height of 193.
TEST_F(FastColorPicker, FlagsDecideTheHeightAndWhereTheLowerButtonsSit)
{
    struct Case
    {
        int flags;
        int height;
        int buttonsTop;
        bool paletteList;
        bool noColorCell;
    };
    const Case cases[] = {{0, 506, 183, true, true}, {1, 486, 161, true, false}, {3, 193, 161, false, false}};
    for (const Case& c : cases)
    {
        CDlgFastColorPicker picker;
        QSize size;
        QRect pick;
        QRect more;
        bool hasList = false;
        // Starts on the opening colour, so only a no-colour cell under the pointer can turn it
        // into kind None.
        CNdbColor underNoColor(9, 9, 9);
        WhenModal(
            [&]
            {
                size = picker.GetSafeHwnd()->size();
                pick = Widget(picker.GetDlgItem(ID_COLORPICKER_PICK))->geometry();
                more = Widget(picker.GetDlgItem(ID_COLORPICKER_MORE))->geometry();
                hasList = picker.GetDlgItem(IDC_PALETTE_LIST) != nullptr;
                // The point where the no-colour cell sits in the full layout.
                SendMouse(picker.GetSafeHwnd(), QEvent::MouseMove, QPoint(200, 170));
                underNoColor = picker.GetColor();
                QTest::keyClick(picker.GetSafeHwnd(), Qt::Key_Escape);
            });
        // With FCP_NO_PALETTE in the flags, no palette is passed at all.
        picker.PopupAt(c.flags, c.flags & FCP_NO_PALETTE ? nullptr : &palette, CPoint(20, 20),
                       CNdbColor(9, 9, 9));
        EXPECT_EQ(size, QSize(256, c.height)) << c.flags;
        EXPECT_EQ(pick, QRect(8, c.buttonsTop, 22, 22)) << c.flags;
        // More ends 8 pixels from the right edge of the 256-wide popup, mirroring Pick's left edge
        // at 8.
        EXPECT_EQ(more.right() + 1, 248) << c.flags;
        EXPECT_EQ(more.top(), c.buttonsTop) << c.flags;
        EXPECT_EQ(hasList, c.paletteList) << c.flags;
        EXPECT_EQ(underNoColor.GetKind() == NdbColorNone, c.noColorCell) << c.flags;
    }
}

// The list preselects the row matching the opening colour. Hovering a row shows its colour, and a
// click ends the popup with that row taken as a palette reference rather than plain RGB.
TEST_F(FastColorPicker, PaletteRowsShowOnHoverAndAreTakenAsReferencesOnClick)
{
    CNdbColor hovered;
    EXPECT_EQ(Run(0, CNdbColor(102, 153, 204),
                  [&](QWidget*)
                  {
                      auto* list = qobject_cast<QListWidget*>(Item(IDC_PALETTE_LIST));
                      ASSERT_TRUE(list);
                      EXPECT_EQ(list->currentRow(), 1) << "the fixed colour equal to Sky is preselected";
                      const QPoint row0 = list->visualItemRect(list->item(0)).center();
                      SendMouse(list->viewport(), QEvent::MouseMove, row0);
                      hovered = popup.GetColor();
                      const QPoint row2 = list->visualItemRect(list->item(2)).center();
                      SendMouse(list->viewport(), QEvent::MouseMove, row2);
                      // Both press and release are sent. The test expects the pair to end the
                      // popup with IDOK.
                      SendMouse(list->viewport(), QEvent::MouseButtonPress, row2);
                      SendMouse(list->viewport(), QEvent::MouseButtonRelease, row2);
                  }),
              IDOK);
    EXPECT_EQ(hovered, CNdbColor(BrandKey));
    EXPECT_EQ(popup.GetColor(), CNdbColor(PaperKey));
}

// A frameless 60-by-60 window filled with (12, 34, 56) at screen position (500, 400) is the thing
// to sample. Its centre is at (530, 430).
TEST_F(FastColorPicker, TheEyedropperSamplesTheScreenAndMatchesThePalette)
{
    QWidget target;
    target.setWindowFlags(Qt::FramelessWindowHint);
    target.setAutoFillBackground(true);
    QPalette colors = target.palette();
    colors.setColor(QPalette::Window, QColor(12, 34, 56));
    target.setPalette(colors);
    target.setGeometry(500, 400, 60, 60);
    target.show();
    ASSERT_TRUE(WaitForExposed(&target));
    const QPoint targetCentre(530, 430);

    struct Case
    {
        int flags;
        CNdbColor picked;
    };
    // With flags 0, the sampled colour comes back as the palette entry BrandKey. With flags 3 it
    // comes back as plain RGB, even though the palette is still passed.
    for (const Case& c : {Case{0, CNdbColor(BrandKey)}, Case{3, CNdbColor(12, 34, 56)}})
    {
        CDlgFastColorPicker picker;
        CNdbColor whileMoving;
        WhenModal(
            [&]
            {
                QWidget* window = picker.GetSafeHwnd();
                // Clicking Pick must route the mouse to the popup, so the next moves and presses
                // anywhere on screen reach it.
                QTest::mouseClick(Widget(picker.GetDlgItem(ID_COLORPICKER_PICK)), Qt::LeftButton);
                EXPECT_EQ(CWnd::GetCapture(), &picker);
                // Converts the screen point into popup coordinates, since SendMouse is sent to the
                // popup window.
                const QPoint local = targetCentre - window->geometry().topLeft();
                SendMouse(window, QEvent::MouseMove, local);
                // Sampling already happens while moving, before any click.
                whileMoving = picker.GetColor();
                SendMouse(window, QEvent::MouseButtonPress, local);
            });
        EXPECT_EQ(picker.PopupAt(c.flags, &palette, CPoint(20, 20), CNdbColor()), IDOK);
        EXPECT_EQ(picker.GetColor(), c.picked) << c.flags;
        EXPECT_EQ(whileMoving, c.picked) << c.flags;
        // The capture must be released once the popup has closed.
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
    }
}

// More Colors opens the full picker on the popup's colour, resolved to RGB: the palette key Sky
// gives 6699CC, and no colour gives 000000. The popup ends with whatever the full dialog returned.
TEST_F(FastColorPicker, MoreColorsStartsOnTheResolvedColourAndEndsWithItsResult)
{
    struct Case
    {
        CNdbColor opened;
        QString startHex;
        int button;
        INT_PTR result;
    };
    const Case cases[] = {
        {CNdbColor(SkyKey), QStringLiteral("6699CC"), IDOK, IDOK},
        {CNdbColor(), QStringLiteral("000000"), IDOK, IDOK},
        {CNdbColor(10, 20, 30), QStringLiteral("0A141E"), IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases)
    {
        CDlgFastColorPicker picker;
        QString startHex;
        WhenModal(
            [&]
            {
                // These steps are for the dialog that opens on top of the popup, not for the popup
                // itself.
                WhenModalAfter(picker.GetSafeHwnd(),
                               [&]
                               {
                                   QWidget* dialog = QApplication::activeModalWidget();
                                   QWidget* hex = Widget(CWnd::FromHandle(dialog)->GetDlgItem(IDC_HEX));
                                   startHex = CWnd::FromHandle(hex)->GetWindowText();
                                   TypeOver(hex, QStringLiteral("336699"));
                                   // Return confirms and Escape cancels the full dialog.
                                   QTest::keyClick(dialog,
                                                   c.button == IDOK ? Qt::Key_Return : Qt::Key_Escape);
                               });
                QTest::mouseClick(Widget(picker.GetDlgItem(ID_COLORPICKER_MORE)), Qt::LeftButton);
            });
        EXPECT_EQ(picker.PopupAt(0, &palette, CPoint(20, 20), c.opened), c.result);
        EXPECT_EQ(startHex, c.startHex);
        // After Cancel, nothing is asserted about the popup's colour.
        if (c.result == IDOK)
        {
            EXPECT_EQ(picker.GetColor(), CNdbColor(0x33, 0x66, 0x99));
        }
    }
}

// Tab reaches every control of the popup, More Colors too, and the colour typed into the dialog
// that More Colors opens is the one picked. On a screen too short for the whole popup (at twice
// the size on 1024 x 768) its palette is shorter and the popup fits, nothing under a scroll bar.
TEST_F(FastColorPicker, TabReachesMoreColorsAndItsColourIsPicked)
{
    // Control ids that held focus at some point while tabbing.
    std::set<UINT> reached;
    QRect frame;
    QRect screen;
    QStringList bars;
    WhenModal(
        [&]
        {
            QWidget* window = popup.GetSafeHwnd();
            frame = window->frameGeometry();
            screen = window->screen()->availableGeometry();
            // Only scroll bars placed directly on the popup count. A bar belonging to the list has
            // a different parent and is ignored.
            for (const QScrollBar* bar : window->findChildren<QScrollBar*>())
            {
                if (bar->isVisible() && bar->parentWidget() == window)
                    bars << QStringLiteral("bar at %1,%2").arg(bar->x()).arg(bar->y());
            }
            QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
            // The file name carries the device pixel ratio as a percentage, for example 200 at
            // twice the size.
            window->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/fast-color-picker-%1.png")
                                    .arg(qRound(window->devicePixelRatioF() * 100)));
            // Once round the popup, and on to More Colors.
            QWidget* more = Item(ID_COLORPICKER_MORE);
            const UINT start = CWnd::FromHandle(QApplication::focusWidget())->GetDlgCtrlID();
            // Stops once focus has come back around to the starting control and sits on More. The
            // 24-press cap ends a tab chain that never gets there.
            for (int press = 0; press < 24 && !(reached.count(start) && more->hasFocus()); ++press)
            {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                // A focus widget that no CWnd wraps adds no id.
                if (const CWnd* focused = CWnd::FromHandle(QApplication::focusWidget()))
                    reached.insert(focused->GetDlgCtrlID());
            }
            ASSERT_TRUE(more->hasFocus()) << "Tab never reached More Colors";
            WhenModalAfter(window,
                           [&]
                           {
                               QWidget* dialog = QApplication::activeModalWidget();
                               TypeOver(Widget(CWnd::FromHandle(dialog)->GetDlgItem(IDC_HEX)),
                                        QStringLiteral("336699"));
                               QTest::keyClick(dialog, Qt::Key_Return);
                           });
            // Space presses the focused More button, which opens the full dialog handled above.
            QTest::keyClick(more, Qt::Key_Space);
        });
    EXPECT_EQ(popup.PopupAt(0, &palette, CPoint(20, 20), CNdbColor(10, 20, 30)), IDOK);
    EXPECT_EQ(popup.GetColor(), CNdbColor(0x33, 0x66, 0x99));
    for (UINT id :
         {UINT(IDCANCEL), UINT(ID_COLORPICKER_PICK), UINT(ID_COLORPICKER_MORE), UINT(IDC_PALETTE_LIST)})
        EXPECT_TRUE(reached.count(id)) << "Tab never reached control " << id;
    // The whole frame must lie inside the screen's available area.
    EXPECT_TRUE(screen.contains(frame)) << "the popup reaches beyond the screen";
    EXPECT_EQ(bars, QStringList()) << "a scroll bar of the popup's own covers its colours";
}

// Below its opener, above it where the screen ends, shifted onto the screen.
TEST(PlacePopup, StaysOnTheScreenAboveItsOpenerOrShiftedLeft)
{
    // On an 800-by-600 screen, a 256-wide popup opens below its point, or above the opener's top
    // when it would pass the bottom. At (100, 400) with height 213, the popup would end at 613, so
    // it moves to 167..380. Past the right edge it shifts to x 544. An opener below the screen
    // gives 387..600, and a point above-left clamps to (0, 0).
    const CRect screen(0, 0, 800, 600);
    struct Case
    {
        CPoint at;
        int openerTop;
        CRect placed;
    };
    const Case cases[] = {
        {{100, 100}, 80, {100, 100, 356, 500}},
        {{100, 400}, 380, {100, 380 - 213, 356, 380}},
        {{700, 100}, 80, {544, 100, 800, 313}},
        {{700, 500}, 480, {544, 267, 800, 480}},
        // An opener on no screen, as one the toolbar had no room for.
        {{1200, 900}, 880, {544, 387, 800, 600}},
        {{-300, -50}, -70, {0, 0, 256, 213}},
    };
    // Kept parallel to the cases, index for index. Only the first case is taller.
    const int heights[] = {400, 213, 213, 213, 213, 213};
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(PlacePopup(c.at, 256, heights[i], c.openerTop, screen), c.placed) << i;
    }
}
