/*
 * Tests the tab strip by clicking, pressing keys and grabbing its pixels. The fixture creates a
 * 400x28 strip on a shown parent that records commands, loads the tab image and makes the parent
 * the notify window. It then adds three tabs, with Layout made current. The tests check tab
 * layout, which tab a click in an overlap acts on, that only user input sends commands, drawing
 * with and without an image, tooltip text and keyboard selection.
 */
#include "controls/KVTabButtonList.h"
#include "ControlTestSupport.h"
#include "controls/CommandIds.h"
#include "support/WindowWait.h"

#include <gtest/gtest.h>

namespace
{
constexpr UINT TabImageId = 275;
constexpr UINT LayoutId = ID_VIEW_EMAIL;
constexpr UINT RecipientsId = ID_VIEW_SUBSCRIBERS;
constexpr UINT ReportsId = ID_VIEW_STATISTICS;
// Colour the strip shows wherever no tab is drawn.
constexpr QRgb StripBackground = qRgb(0x3E, 0x43, 0x4D);

class TabStrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateShown(420, 80));
        ASSERT_TRUE(strip.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                 CRect(0, 0, 400, 28), &parent, 4711));
        // With the image loaded the tab height is 28; the bare strip without an image reports 0.
        ASSERT_TRUE(strip.m_tabImage.LoadFromResource(TabImageId));
        // Commands from clicks and keys go to the recording parent.
        strip.m_notifyWnd = &parent;
        strip.EnableToolTips(true);
        // The record returned by AddTab is made current directly, not through a click, so no
        // command is recorded.
        strip.m_currentTab = strip.AddTab(QStringLiteral("Layout"), LayoutId);
        strip.AddTab(QStringLiteral("Recipients"), RecipientsId);
        strip.AddTab(QStringLiteral("Reports"), ReportsId);
    }
    // Clicks at row 14, the middle of the 28-pixel strip.
    void Click(int x) { QTest::mouseClick(strip.GetSafeHwnd(), Qt::LeftButton, {}, QPoint(x, 14)); }
    // Command id of the current tab, or 0 when no tab is current.
    UINT Current() const { return strip.m_currentTab ? strip.m_currentTab->commandId : 0; }
    const CRect& Rect(int index) const { return strip.GetTab(index)->rect; }

    CCommandRecorder parent;
    CKVTabButtonList strip;
};
} // namespace

// Each tab is its text width plus 40 and starts 10 pixels before the previous one ends. For text
// widths 50 and 70, tab 0 spans 0..90 and tab 1 spans 80..190.
TEST_F(TabStrip, TabsAreTheirTextWidePlus40AndOverlapBy10)
{
    EXPECT_EQ(strip.GetTabHeight(), 28);
    ASSERT_EQ(strip.GetTabCount(), 3);
    // The font the test expects the strip to measure with: 11 pixels, normal weight.
    CKVSystemFont font(-11, 0);
    int x = 0;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const int w = font.GetTextExtent(strip.GetTab(i)->text).cx;
        EXPECT_EQ(strip.GetTab(i)->textWidth, w);
        EXPECT_EQ(Rect(i), CRect(x, 0, x + w + 40, 28));
        x += w + 30;
    }
}

TEST_F(TabStrip, ClickOnAnotherTabSendsItsCommandOnce)
{
    // Twenty pixels in lies past the 10-pixel overlap with Recipients, so only Reports is hit.
    Click(Rect(2).left + 20);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], (std::pair<WPARAM, LPARAM>(ReportsId, 0)));
    EXPECT_EQ(Current(), ReportsId);

    // A click on the now current tab, and one at 390 past the last tab, send nothing.
    Click(Rect(2).left + 25);
    Click(390);
    EXPECT_EQ(parent.commands.size(), 1u) << "the current tab and the empty strip send nothing";
}

TEST_F(TabStrip, ClickInAnOverlapActsOnTheTabDrawnOnTop)
{
    // Layout is current and lies above Recipients: the overlap belongs to it.
    Click(Rect(1).left + 3);
    // Nothing is sent, because the overlap is Layout's and Layout is already current.
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_EQ(Current(), LayoutId);

    // Between Recipients and Reports, the earlier tab lies above: one command, for Recipients.
    Click(Rect(2).left + 3);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].first, WPARAM(RecipientsId));
    EXPECT_EQ(Current(), RecipientsId);
}

TEST_F(TabStrip, SelectTabByCommandIdKeepsTheCurrentTabForAnUnknownId)
{
    strip.SelectTab(ReportsId);
    EXPECT_EQ(Current(), ReportsId);
    strip.SelectTab(12345);
    EXPECT_EQ(Current(), ReportsId);
    EXPECT_TRUE(parent.commands.empty()) << "selecting from the program sends nothing";
}

TEST_F(TabStrip, DrawsTheCurrentTabAboveTheOthersOnTheDarkBackground)
{
    const QImage image = Grab(strip);
    // Column 395 lies past the last tab, so only background shows there.
    EXPECT_EQ(image.pixel(395, 14), StripBackground);
    // The current tab's face is the light frame; a tab in the back is darker.
    const QRgb current = image.pixel(Rect(0).left + 25, 20);
    const QRgb back = image.pixel(Rect(2).left + 25, 20);
    EXPECT_GT(qGray(current), qGray(back));
    // In the overlap of Layout and Recipients, the current tab's right cap is drawn.
    EXPECT_EQ(image.pixel(Rect(0).right - 12, 20), current);
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    image.save(QStringLiteral(KV_ARTIFACT_DIR "/tabstrip.png"));

    // A strip with no image has tab height 0, and nothing is drawn but the background.
    CKVTabButtonList bare;
    ASSERT_TRUE(bare.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 40, 200, 68), &parent, 1));
    bare.AddTab(QStringLiteral("Layout"), LayoutId);
    EXPECT_EQ(bare.GetTabHeight(), 0);
    const QImage plain = Grab(bare);
    EXPECT_EQ(plain.pixel(10, 10), StripBackground) << "without image only the background";
    EXPECT_EQ(plain.pixel(100, 20), StripBackground);
}

TEST_F(TabStrip, TooltipIsTheStringOfTheTabsCommand)
{
    // The tooltip over Layout is the string for ID_VIEW_EMAIL.
    EXPECT_EQ(ToolTipAt(strip.GetSafeHwnd(), QPoint(Rect(0).left + 20, 10)),
              QStringLiteral("Email Layout And Settings"));
}

TEST_F(TabStrip, MiddleIsRepeatedWholeAndOnlyTheRestIsSqueezed)
{
    // Every column of the image has a colour of its own.
    CKVTabButtonList plain;
    ASSERT_TRUE(plain.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 40, 200, 68), &parent, 1));
    // 57 columns, read as three 19-column pieces: left cap, middle and right cap. Each column's
    // red value is 4 times its index, so a drawn pixel tells which source column it came from.
    ASSERT_TRUE(plain.m_tabImage.CreateBlank(57, 112));
    QImage& image = plain.m_tabImage.GetBitmap()->Image();
    auto column = [](int x) { return qRgb(x * 4, 100, 200); };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, column(x));
    CKVTabButtonList::TabRecord* tab = plain.AddTab(QString(), 1);

    tab->rect = CRect(0, 0, 4 * 19, 28);
    QImage drawn = Grab(plain);
    for (int x = 0; x < 4 * 19; ++x)
    {
        SCOPED_TRACE(x);
        // For a 76-wide tab, columns 0..18 copy the left cap and 19..56 repeat the middle, from
        // source 19 + (x-19) mod 19. Columns 57..75 copy the right cap, starting at source 38.
        const int source = x < 19 ? x : (x >= 3 * 19 ? x - 19 : 19 + (x - 19) % 19);
        ASSERT_EQ(drawn.pixel(x, 25), column(source));
    }
    // Column 76 is the first one past the tab.
    EXPECT_EQ(drawn.pixel(4 * 19, 25), StripBackground);

    // At width 80, the 42 columns between the caps hold two whole middles, and the remaining 4
    // columns are squeezed.
    tab->rect = CRect(0, 0, 4 * 19 + 4, 28);
    plain.Invalidate();
    drawn = Grab(plain);
    for (int x = 3 * 19; x < 3 * 19 + 4; ++x)
    {
        SCOPED_TRACE(x);
        const int red = qRed(drawn.pixel(x, 25));
        // Red between 72 and 152 means source columns 18 to 38, the range a squeezed middle can be
        // drawn from.
        EXPECT_GE(red, 19 * 4 - 4);
        EXPECT_LE(red, 38 * 4);
    }
    EXPECT_EQ(drawn.pixel(3 * 19 + 4, 25), column(38)) << "the right cap follows the squeezed piece";
}

// By the keys: Tab reaches the strip, the arrows choose the tab beside the current one (and stop
// at the ends), Home and End the first and last, each sending its command as a click does; the
// current tab wears the focus mark while the focus came by the keyboard.
TEST_F(TabStrip, ArrowsChooseTheTabsAndTheCurrentOneShowsTheFocus)
{
    QWidget* widget = strip.GetSafeHwnd();
    // TabFocus means the strip takes focus from the Tab key only, not from a click.
    EXPECT_EQ(widget->focusPolicy(), Qt::TabFocus);
    widget->window()->activateWindow();
    ASSERT_TRUE(WaitForActive(widget->window()));
    const QImage unfocused = widget->grab().toImage();
    // A keyboard focus reason, so the focus mark is drawn.
    widget->setFocus(Qt::ShortcutFocusReason);
    ASSERT_TRUE(widget->hasFocus());
    EXPECT_NE(widget->grab().toImage(), unfocused) << "no focus mark";
    const QRgb mark = widget->palette().color(QPalette::Highlight).rgb();
    // The mark is in the highlight colour along tab 0's left edge.
    EXPECT_EQ(widget->grab().toImage().pixel(Rect(0).left, Rect(0).top + 10), mark);

    struct Step
    {
        Qt::Key key;
        UINT current;
    };
    // Left at the first tab and Right at the last both stay put. Each step gives the tab expected
    // to be current after its key.
    const Step steps[] = {{Qt::Key_Left, LayoutId},   {Qt::Key_Right, RecipientsId},
                          {Qt::Key_Right, ReportsId}, {Qt::Key_Right, ReportsId},
                          {Qt::Key_Home, LayoutId},   {Qt::Key_End, ReportsId}};
    for (const Step& step : steps)
    {
        QTest::keyClick(widget, step.key);
        EXPECT_EQ(Current(), step.current) << step.key;
    }
    // Only the four keys that changed the tab sent a command, in order.
    EXPECT_EQ(parent.commands, (std::vector<std::pair<WPARAM, LPARAM>>{
                                   {RecipientsId, 0}, {ReportsId, 0}, {LayoutId, 0}, {ReportsId, 0}}));
}
