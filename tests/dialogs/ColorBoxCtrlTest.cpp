/*
 * Tests the colour swatch control and the picker popup it opens. The fixture's host window records
 * the wParam of each UM_COLORBOX_CHANGED message. Swatches are created over hidden static
 * placeholders on that host. A click or key on a swatch opens the popup, and the popup's steps are
 * queued with WhenModal before that input is sent, because the swatch's colour is only read back
 * after the popup has closed. The cases check painted pixels, accessible names and descriptions,
 * keyboard walks through the grid and the palette list, cancelling, disabled swatches and the
 * popup's size for each set of flags.
 */
#include "dialogs/ColorBoxCtrl.h"
#include "ColorTestSupport.h"
#include "DialogTestSupport.h"
#include "QueuedEvents.h"
#include "controls/KVImageButton.h"
#include "dialogs/DlgFastColorPicker.h"
#include "platform/ui/Static.h"
#include "support/WindowWait.h"

#include <QAccessible>
#include <QColor>
#include <QListWidget>
#include <QTest>

using namespace ColorTest;
using namespace DialogTest;
using namespace ndb;

namespace
{
// A window holding swatches; it records what they tell it.
class CSwatchHost : public CWnd
{
public:
    // The wParam of each change message in the order it arrived; the cases compare it with the
    // swatch's control id, so one entry stands for one notification from that swatch.
    std::vector<WPARAM> changes;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_COLORBOX_CHANGED)
        {
            changes.push_back(wParam);
            // The message is answered here and not passed to the base class, so only this vector
            // sees it.
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ColorBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Filled before any swatch is made, since every swatch is built with a pointer to this
        // palette.
        FillPalette(palette);
        // The host's client area is where the swatches sit, so the pixel positions the cases check
        // are host coordinates.
        ASSERT_TRUE(host.Create(QString(), QString(), WS_VISIBLE, CRect(100, 100, 400, 160), nullptr, 0));
        // Grab needs a painted window, which a window that is not yet exposed may not have.
        ASSERT_TRUE(WaitForExposed(host.GetSafeHwnd()));
    }
    // A swatch over a hidden placeholder 30 wide and 20 high at x.
    std::unique_ptr<CColorBoxCtrl> MakeSwatch(int x, UINT id, const CNdbColor& color, int flags = 0)
    {
        // Each placeholder is moved into m_placeholders at the end, so it lives as long as the
        // fixture and not just until this method returns.
        auto placeholder = std::make_unique<CStatic>();
        placeholder->CreateEx(0, QStringLiteral("static"), QString(), WS_CHILD, CRect(x, 10, x + 30, 30),
                              &host, id);
        auto swatch = std::make_unique<CColorBoxCtrl>(&palette);
        // The swatch takes the placeholder's place and is made square on its shorter side. For
        // example, a 30 by 20 placeholder at x 10 gives QRect(10, 10, 20, 20), as
        // PaintsEachKindOfColour checks.
        EXPECT_TRUE(swatch->CreateFromPlaceholder(placeholder.get(), flags));
        SetColorBoxColor(color, swatch.get());
        // Forces a repaint in the new colour before any later Grab.
        swatch->Invalidate();
        m_placeholders.push_back(std::move(placeholder));
        return swatch;
    }
    // Clicks the swatch and runs the steps in the popup it opens.
    void ClickAndThen(CColorBoxCtrl& swatch, std::function<void(QWidget*)> steps)
    {
        // Queued before the press, because the press opens the popup; the steps then run on the
        // active modal widget, which is the popup.
        WhenModal([steps = std::move(steps)] { steps(QApplication::activeModalWidget()); });
        SendMouse(swatch.GetSafeHwnd(), QEvent::MouseButtonPress, QPoint(5, 5));
    }

    CNdbPalette palette;
    CSwatchHost host;
    std::vector<std::unique_ptr<CStatic>> m_placeholders;
};

// Counts exact matches only, so antialiased edges in a similar shade are not counted.
int CountPixels(const QImage& image, QRgb value)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == value ? 1 : 0;
    }
    return count;
}
} // namespace

TEST_F(ColorBox, PaintsEachKindOfColour)
{
    auto none = MakeSwatch(10, 1001, CNdbColor());
    auto fixed = MakeSwatch(40, 1002, CNdbColor(200, 30, 40));
    auto reference = MakeSwatch(70, 1003, CNdbColor(SkyKey));
    auto missing = MakeSwatch(100, 1004, CNdbColor(QStringLiteral("{NOT-IN-PALETTE}")));
    auto disabled = MakeSwatch(130, 1005, CNdbColor(200, 30, 40));
    auto dark = MakeSwatch(160, 1006, CNdbColor(BrandKey));
    // Disabled after creation; processEvents lets the grey frame be painted before the grab.
    disabled->EnableWindow(false);
    QCoreApplication::processEvents();
    const QImage picture = Grab(host);
    picture.save(ArtifactPath(QStringLiteral("swatch_kinds.png")));

    EXPECT_EQ(none->GetSafeHwnd()->geometry(), QRect(10, 10, 20, 20)) << "made square";
    // Pixel (10, 10) is the top-left corner of the first swatch, so this checks the enabled frame,
    // in contrast with the disabled swatch's frame at (130, 10).
    EXPECT_EQ(picture.pixel(10, 10), Rgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(13, 13), Rgb(255, 255, 255)) << "no colour: white quadrant";
    EXPECT_EQ(picture.pixel(26, 13), Rgb(0xD2, 0xD2, 0xD2)) << "no colour: grey quadrant";
    EXPECT_EQ(picture.pixel(50, 20), Rgb(200, 30, 40));
    EXPECT_EQ(picture.pixel(130, 10), Rgb(0x80, 0x80, 0x80)) << "a disabled swatch has a grey frame";
    // A key the palette lacks is not kept as a reference: the swatch stores plain white.
    EXPECT_EQ(missing->GetColor(), CNdbColor(255, 255, 255)) << "an unknown key is stored as white";
    EXPECT_EQ(reference->GetColor(), CNdbColor(SkyKey)) << "a known key stays a reference";
    // The palette number: dark text on the light Sky, light text on the dark Brand.
    const QImage skyBox = picture.copy(72, 12, 16, 16);
    const QImage brandBox = picture.copy(162, 12, 16, 16);
    bool darkInk = false;
    bool lightInk = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            darkInk = darkInk || qGray(skyBox.pixel(x, y)) < 60;
            lightInk = lightInk || qGray(brandBox.pixel(x, y)) > 200;
        }
    EXPECT_TRUE(darkInk);
    EXPECT_TRUE(lightInk);
}

TEST_F(ColorBox, APickChangesTheColourAndTellsTheParentEvenWhenItIsTheSame)
{
    auto swatch = MakeSwatch(10, 1001, CNdbColor(0, 0, 255));
    // Cell 5 holds the same blue the swatch already has, yet the parent is still told.
    ClickAndThen(*swatch, [](QWidget* popup) { SendMouse(popup, QEvent::MouseButtonPress, CellCentre(5)); });
    EXPECT_EQ(swatch->GetColor(), CNdbColor(0, 0, 255));
    EXPECT_EQ(host.changes, std::vector<WPARAM>{1001});

    // A different cell also notifies, which makes two entries in all.
    ClickAndThen(*swatch, [](QWidget* popup) { SendMouse(popup, QEvent::MouseButtonPress, CellCentre(24)); });
    EXPECT_EQ(swatch->GetColor(), CNdbColor(0, 204, 0));
    EXPECT_EQ(host.changes.size(), 2u);
}

// A screen reader hears the colour a swatch shows: set by the dialog, a palette colour by its
// value, and picked by the person.
TEST_F(ColorBox, TheSwatchSaysItsColour)
{
    // The Description text is what the checks below compare with the colour's spelling.
    const auto heard = [](CColorBoxCtrl& swatch)
    { return QAccessible::queryAccessibleInterface(swatch.GetSafeHwnd())->text(QAccessible::Description); };
    auto none = MakeSwatch(10, 1001, CNdbColor());
    auto fixed = MakeSwatch(40, 1002, CNdbColor(200, 30, 40));
    auto reference = MakeSwatch(70, 1003, CNdbColor(SkyKey));
    EXPECT_EQ(heard(*none), QStringLiteral("No Color"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(none->GetSafeHwnd())->role(), QAccessible::Button)
        << "heard as a button that opens the chooser";
    // A fixed colour is spoken as hex: 200, 30, 40 becomes C8, 1E, 28.
    EXPECT_EQ(heard(*fixed), QStringLiteral("#C81E28"));
    // A palette reference is spoken as its number, its name and its hex value.
    EXPECT_EQ(heard(*reference), QStringLiteral("2. Sky (#6699CC)"));

    ClickAndThen(*fixed, [](QWidget* popup) { SendMouse(popup, QEvent::MouseButtonPress, CellCentre(24)); });
    EXPECT_EQ(heard(*fixed), QStringLiteral("#00CC00"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(fixed->GetSafeHwnd())->text(QAccessible::Name),
              QStringLiteral("Color: #00CC00"))
        << "named by its purpose and its colour";
}

namespace
{
QString NameOf(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// The grid's cell a screen reader finds focused, by its name; empty when none is.
QString FocusedCell(QWidget* popup)
{
    QWidget* focus = QApplication::focusWidget();
    // A sentinel string rather than an empty one, so a lost focus shows up in the failure message
    // as something different from a grid with no focused cell.
    if (!focus || !popup->isAncestorOf(focus))
        return QStringLiteral("(the focus is outside the popup)");
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(focus);
    // The focused widget is the grid, and its interface reports which cell holds the focus.
    QAccessibleInterface* cell = grid->focusChild();
    return cell && cell->state().focused ? cell->text(QAccessible::Name) : QString();
}
} // namespace

// The keys alone choose a colour: Space, Enter or Alt+Down on the focused swatch opens the
// popup, named by the swatch's purpose, with the focus on the swatch's colour; the arrows walk the
// grid, each cell heard by its value; Escape leaves the colour, Enter takes the cell. On a palette
// colour the popup opens in the palette's list, where the arrows and Enter choose a row. Its
// picture buttons are named.
TEST_F(ColorBox, KeysOpenTheGridWalkItAndChooseAColourHeardOnTheWay)
{
    auto swatch = MakeSwatch(10, 1001, CNdbColor(0, 0, 255));
    QWidget* square = swatch->GetSafeHwnd();
    const auto openWith = [&](int key, Qt::KeyboardModifiers modifiers, std::function<void(QWidget*)> steps)
    {
        // The swatch holds the focus when the key arrives, as it would for a user pressing the
        // key.
        square->setFocus();
        WhenModal([steps = std::move(steps)] { steps(QApplication::activeModalWidget()); });
        QTest::keyClick(square, Qt::Key(key), modifiers);
    };
    QStringList walked;
    openWith(Qt::Key_Space, Qt::NoModifier,
             [&](QWidget* popup)
             {
                 EXPECT_EQ(NameOf(popup), "Color");
                 walked << FocusedCell(popup);
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                 walked << FocusedCell(popup);
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             });
    // The popup opens on the swatch's own blue, and Right moves from it to black.
    EXPECT_EQ(walked, (QStringList{"#0000FF", "#000000"})) << "from the primaries to the greys";
    EXPECT_EQ(swatch->GetColor(), CNdbColor(0, 0, 255)) << "Escape keeps the colour";
    EXPECT_TRUE(host.changes.empty());

    QStringList buttons;
    openWith(Qt::Key_Return, Qt::NoModifier,
             [&](QWidget* popup)
             {
                 for (QWidget* child : popup->findChildren<QWidget*>())
                 {
                     // CWnd::FromHandle maps each child widget to its wrapper, so that only image
                     // buttons are named.
                     if (dynamic_cast<CKVImageButton*>(CWnd::FromHandle(child)))
                         buttons << NameOf(child);
                 }
                 QWidget* grid = QApplication::focusWidget();
                 for (const Qt::Key key : {Qt::Key_End, Qt::Key_Up, Qt::Key_Home, Qt::Key_Down})
                 {
                     QTest::keyClick(grid, key);
                     walked << FocusedCell(popup);
                 }
                 QTest::keyClick(grid, Qt::Key_Escape);
             });
    EXPECT_EQ(buttons, (QStringList{"Close", "Pick a Color from the Screen", "More Colors"}));
    // walked is shared with the first opening, so its first two entries are skipped.
    EXPECT_EQ(walked.mid(2), (QStringList{"No Color", "#FFCC00", "#000000", "#009900"}))
        << "End, Up, Home and Down";

    openWith(Qt::Key_Down, Qt::AltModifier,
             [&](QWidget*)
             {
                 QWidget* grid = QApplication::focusWidget();
                 QTest::keyClick(grid, Qt::Key_Down);
                 QTest::keyClick(grid, Qt::Key_Return);
             });
    // Alt+Down opens the popup, and Down then moves from blue's cell to the cell below it before
    // Enter takes that cell.
    EXPECT_EQ(swatch->GetColor(), CNdbColor(0, 255, 255)) << "the primary under blue";
    EXPECT_EQ(host.changes, std::vector<WPARAM>{1001});
    EXPECT_EQ(NameOf(square), "Color: #00FFFF");

    // Once the swatch holds a palette reference, the popup opens with the palette list in the
    // focus instead of the grid.
    SetColorBoxColor(CNdbColor(SkyKey), swatch.get());
    QString row;
    openWith(Qt::Key_Space, Qt::NoModifier,
             [&](QWidget* popup)
             {
                 auto* list = qobject_cast<QListWidget*>(QApplication::focusWidget());
                 ASSERT_NE(list, nullptr) << "the palette's list has the keys";
                 ASSERT_TRUE(popup->isAncestorOf(list));
                 EXPECT_EQ(NameOf(list), "Palette");
                 // Read before any key is pressed, so it names the row of the swatch's current
                 // colour.
                 row = list->currentItem() ? list->currentItem()->text() : QString();
                 QTest::keyClick(list, Qt::Key_Down);
                 QTest::keyClick(list, Qt::Key_Return);
             });
    EXPECT_EQ(row, "Sky");
    // Down moves from Sky, entry 2, to Paper, entry 3, and the swatch keeps it as a reference.
    EXPECT_EQ(swatch->GetColor(), CNdbColor(PaperKey));
    EXPECT_EQ(NameOf(square), "Color: 3. Paper (#FFFFFF)");
}

TEST_F(ColorBox, HoveringThenEscapeOrRightButtonKeepsTheColourAndSaysNothing)
{
    auto swatch = MakeSwatch(10, 1001, CNdbColor(SkyKey));
    ClickAndThen(*swatch,
                 [](QWidget* popup)
                 {
                     // Hovering previews a cell but does not choose it; Escape then leaves the
                     // colour as it was.
                     SendMouse(popup, QEvent::MouseMove, CellCentre(100));
                     QTest::keyClick(popup, Qt::Key_Escape);
                 });
    ClickAndThen(*swatch,
                 [](QWidget* popup)
                 {
                     SendMouse(popup, QEvent::MouseMove, CellCentre(7));
                     // A right-button press also closes the popup without taking the hovered cell.
                     SendMouse(popup, QEvent::MouseButtonPress, QPoint(120, 60), Qt::RightButton);
                 });
    EXPECT_EQ(swatch->GetColor(), CNdbColor(SkyKey));
    EXPECT_TRUE(host.changes.empty());
}

TEST_F(ColorBox, ADisabledSwatchIgnoresClicks)
{
    auto swatch = MakeSwatch(10, 1001, CNdbColor(1, 2, 3));
    swatch->EnableWindow(false);
    bool opened = false;
    // Queued before the press: if the press had opened a popup, its modal loop would run this
    // check while the popup was up.
    QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
    SendMouse(swatch->GetSafeHwnd(), QEvent::MouseButtonPress, QPoint(5, 5));
    AwaitQueuedEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(host.changes.empty());
}

TEST_F(ColorBox, TheSwatchsFlagsReachItsPopup)
{
    // These flags are passed through CreateFromPlaceholder and must reach the popup, which the
    // fixed size checks.
    auto swatch = MakeSwatch(10, 1001, CNdbColor(1, 2, 3), FCP_NO_NOCOLOR | FCP_NO_PALETTE);
    QSize size;
    ClickAndThen(*swatch,
                 [&](QWidget* popup)
                 {
                     size = popup->size();
                     QTest::keyClick(popup, Qt::Key_Escape);
                 });
    EXPECT_EQ(size, QSize(256, 193));
}

// The popup as each set of flags shows it, with the pointer over a cell of the grid: the cell's
// colour shows in the preview beside the grid's cell, "No Color" takes a row unless left out, and
// the palette's list takes the most room.
TEST_F(ColorBox, PopupPicturesForEachFlagSet)
{
    const QRgb hovered = qRgb(0x66, 0x33, 0x66);
    std::map<int, QSize> sizes;
    // The heights compared at the end step down from set 0 to set 1 to set 3.
    for (const int flags : {0, 1, 3})
    {
        SCOPED_TRACE(flags);
        CDlgFastColorPicker popup;
        int hoveredPixels = 0;
        WhenModal(
            [&]
            {
                // Grabbed before hovering, so the difference in counts is what hovering added.
                const QImage plain = Grab(popup);
                SendMouse(popup.GetSafeHwnd(), QEvent::MouseMove, CellCentre(8 + 18 * 4));
                QCoreApplication::processEvents();
                SaveArtifact(popup, QStringLiteral("popup_grid_flags_%1.png").arg(flags));
                const QImage picture = Grab(popup);
                sizes[flags] = picture.size();
                hoveredPixels = CountPixels(picture, hovered) - CountPixels(plain, hovered);
                QTest::keyClick(popup.GetSafeHwnd(), Qt::Key_Escape);
            });
        // PopupAt runs the popup modally, which is when the queued steps run; a palette is passed
        // only when FCP_NO_PALETTE is clear.
        popup.PopupAt(flags, flags & FCP_NO_PALETTE ? nullptr : &palette, CPoint(20, 20), CNdbColor(SkyKey));
        EXPECT_GT(hoveredPixels, 100) << "the preview shows the colour under the pointer";
    }
    ASSERT_EQ(sizes.size(), 3u);
    // Both the No Color row and the palette list change only the height, never the width.
    EXPECT_EQ(sizes[0].width(), sizes[3].width());
    EXPECT_GT(sizes[0].height(), sizes[1].height()) << "the row of No Color";
    EXPECT_GT(sizes[1].height(), sizes[3].height() + 100) << "the palette's list";
}
