/*
 * Checks the tree control that lays the expanded items of a CKVTreeItem hierarchy out as 19-pixel
 * rows, reports mouse presses to its owner window, walks the rows by keys and scrolls them with
 * its own bar. The fixture creates a CTreeOwner, puts the tree inside it and links the owner back
 * to the tree. owner.notes then records what the tree reports, and owner.actOnPress lets the owner
 * expand or select on a press. Items are pushed straight into m_children, so Fill and SetHeight
 * call UpdateScrollRange afterwards. Tests reach rows through RowPoint, which works from the row
 * number and the scroll offset.
 */
#include "controls/KVTreeCtrl.h"
#include "ControlArtifacts.h"
#include "TreeOwner.h"
#include "support/CaseWait.h"
#include "support/WindowWait.h"

#include <gtest/gtest.h>

namespace
{
constexpr UINT TreeId = 77;

// Creates an item with the given folder flag and image and appends it to the parent's m_children.
// Nothing tells the tree, so callers refresh the scroll range themselves.
CKVTreeItem* Add(CKVTreeItem* parent, const char* text, int folder = 0, int image = 2)
{
    auto* item = new CKVTreeItem(QString::fromLatin1(text), folder, image, 0);
    parent->m_children.push_back(item);
    return item;
}

class TreeCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The owner is shown and exposed first; only then is the 240 by 200 tree created inside
        // it.
        ASSERT_TRUE(owner.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 260, 300), nullptr, 0));
        ASSERT_TRUE(WaitForExposed(owner.GetSafeHwnd()));
        ASSERT_TRUE(tree.Create(CRect(0, 0, 240, 200), &owner, TreeId));
        ASSERT_TRUE(tree.LoadIcons());
        // Links the owner back to the tree, so that with actOnPress set the owner's handling of a
        // press can change the tree's items and selection.
        owner.tree = &tree;
    }

    // Newsletters (Spring, Summer (Draft)), Mailing lists (Customers), Recent.
    void Fill()
    {
        // The folders use image 0, except Recent with image 4; the leaf Customers uses image 3,
        // and the other leaves take the default image 2. With every folder closed, the rows are
        // Newsletters, Mailing lists and Recent.
        letters = Add(&tree.m_root, "Newsletters", 1, 0);
        spring = Add(letters, "Spring offers");
        summer = Add(letters, "Summer", 1, 0);
        draft = Add(summer, "Draft of the summer newsletter with a long name");
        lists = Add(&tree.m_root, "Mailing lists", 1, 0);
        customers = Add(lists, "Customers", 0, 3);
        recent = Add(&tree.m_root, "Recent", 1, 4);
        // The items went into m_children directly, so the tree only learns of them here.
        tree.UpdateScrollRange();
    }

    QWidget* Widget() { return tree.GetSafeHwnd(); }
    // Rows are 19 pixels high below a 1-pixel frame, and the point lies 9 pixels into the row,
    // minus the scroll offset. For row 2 with no scroll: 1 + 38 + 9 = 48.
    QPoint RowPoint(int row) { return QPoint(60, 1 + 19 * row + 9 - tree.GetScrollOffset()); }
    // Moves the tree to the new height and recomputes the scroll range, which decides whether the
    // bar shows.
    void SetHeight(int height)
    {
        tree.MoveWindow(0, 0, 240, height);
        tree.UpdateScrollRange();
    }

    CTreeOwner owner;
    CKVTreeCtrl tree;
    CKVTreeItem* letters = nullptr;
    CKVTreeItem* spring = nullptr;
    CKVTreeItem* summer = nullptr;
    CKVTreeItem* draft = nullptr;
    CKVTreeItem* lists = nullptr;
    CKVTreeItem* customers = nullptr;
    CKVTreeItem* recent = nullptr;
};
} // namespace

// The root has no record of its own, so FindByData(nullptr) returns the root itself. A record that
// no item holds gives null, and the root has no parent.
TEST(TreeItem, FindsByRecordAndParentAndDeletesItsChildren)
{
    CKVTreeItem root(QString(), 1, 0, 0);
    int records[3] = {};
    CKVTreeItem* a = Add(&root, "a");
    CKVTreeItem* b = Add(a, "b");
    CKVTreeItem* c = Add(&root, "c");
    a->m_data = &records[0];
    b->m_data = &records[1];
    c->m_data = &records[1];

    EXPECT_EQ(root.FindByData(&records[1]), b) << "pre-order: the deeper b comes before c";
    EXPECT_EQ(root.FindByData(&records[2]), nullptr);
    EXPECT_EQ(root.FindByData(nullptr), &root);
    EXPECT_EQ(root.FindParent(b), a);
    EXPECT_EQ(root.FindParent(c), &root);
    EXPECT_EQ(root.FindParent(&root), nullptr);

    // Once DeleteChildren has run, the root has no children and the records of the removed items
    // are no longer found.
    root.DeleteChildren();
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.FindByData(&records[0]), nullptr);
}

// Only open folders give rows to their children. With all closed there are three rows. Opening
// Newsletters puts Spring and Summer at rows 1 and 2 and pushes Mailing lists to 3, and row 5 is
// past the end. Opening Summer then puts Draft at row 3 and Recent at row 5.
TEST_F(TreeCtrl, RowsFollowTheExpandedFlags)
{
    Fill();
    EXPECT_EQ(tree.CountRows(), 3);
    EXPECT_EQ(tree.ItemAtRow(1), lists);
    letters->m_expanded = true;
    EXPECT_EQ(tree.CountRows(), 5);
    EXPECT_EQ(tree.ItemAtRow(2), summer);
    EXPECT_EQ(tree.ItemAtRow(3), lists);
    EXPECT_EQ(tree.ItemAtRow(5), nullptr);
    summer->m_expanded = true;
    EXPECT_EQ(tree.GetRowOf(draft), 3);
    EXPECT_EQ(tree.GetRowOf(recent), 5);
}

// Left presses send 0x5501 and right presses send 0x5505. Each carries the tree id as wParam and
// the item under the point, or null below the rows.
TEST_F(TreeCtrl, ClicksAreReportedAndChangeNothingInside)
{
    // An empty tree: a press reports only while something is selected.
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(0));
    EXPECT_TRUE(owner.notes.empty());
    Fill();
    tree.m_selected = letters;
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(0));
    EXPECT_TRUE(owner.notes.empty()) << "a press on the selected row sends nothing";

    // With every folder closed, row 1 is Mailing lists and row 2 is Recent, while rows 7 and 8 lie
    // below the last row.
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(1));
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(7));
    QTest::mouseClick(Widget(), Qt::RightButton, {}, RowPoint(2));
    QTest::mouseClick(Widget(), Qt::RightButton, {}, RowPoint(8));
    ASSERT_EQ(owner.notes.size(), 4u);
    EXPECT_EQ(owner.notes[0].message, 0x5501u);
    EXPECT_EQ(owner.notes[0].wParam, TreeId);
    EXPECT_EQ(owner.notes[0].item, lists);
    EXPECT_EQ(owner.notes[1].message, 0x5501u);
    EXPECT_EQ(owner.notes[1].item, nullptr);
    EXPECT_EQ(owner.notes[2].message, 0x5505u);
    EXPECT_EQ(owner.notes[2].item, recent);
    EXPECT_EQ(owner.notes[3].message, 0x5505u);
    EXPECT_EQ(owner.notes[3].item, nullptr);
    // actOnPress is not set in this test, so the selection and the folder's expanded flag stay as
    // they were.
    EXPECT_EQ(tree.m_selected, letters);
    EXPECT_FALSE(lists->m_expanded);
}

// The keys walk the rows: Right opens a folder and Left closes it or goes up to it, Up and Down
// and the ends move the key row, Return and Space act as a click on it; the key row shows framed.
TEST_F(TreeCtrl, KeysWalkTheRowsAndActAsClicks)
{
    Fill();
    // Each of the seven rows gets a record of its own, so no two rows share m_data.
    int records[7] = {};
    CKVTreeItem* rows[] = {letters, spring, summer, draft, lists, customers, recent};
    for (int i = 0; i < 7; ++i)
        rows[i]->m_data = &records[i];
    // With actOnPress set, the owner acts on each press the keys produce, and that is what opens
    // and closes the folders below.
    owner.actOnPress = true;
    owner.GetSafeHwnd()->activateWindow();
    // Waits for the owner to become active and the tree to take the focus before any key is sent.
    ASSERT_TRUE(WaitForActive(owner.GetSafeHwnd()));
    EXPECT_TRUE(Widget()->focusPolicy() & Qt::TabFocus) << "Tab reaches the list";
    Widget()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return Widget()->hasFocus(); }));

    struct Step
    {
        Qt::Key key;
        CKVTreeItem* keyRow;
    };
    // Trace: Right on Newsletters presses it and it opens, and Down reaches Spring, which Return
    // presses. The first Left goes up to Newsletters without a press; the second presses it and it
    // closes. End then reaches Recent, the last of three rows. Up gives Mailing lists, Home the
    // first row, Down Mailing lists again, and Space presses it.
    const Step steps[] = {{Qt::Key_Right, letters}, {Qt::Key_Down, spring},  {Qt::Key_Return, spring},
                          {Qt::Key_Left, letters},  {Qt::Key_Left, letters}, {Qt::Key_End, recent},
                          {Qt::Key_Up, lists},      {Qt::Key_Home, letters}, {Qt::Key_Down, lists},
                          {Qt::Key_Space, lists}};
    for (const Step& step : steps)
    {
        QTest::keyClick(Widget(), step.key);
        EXPECT_EQ(tree.GetKeyItem(), step.keyRow) << step.key;
    }
    EXPECT_EQ(owner.PressedRows(), (std::vector<CKVTreeItem*>{letters, spring, letters, lists}))
        << "Right opened, Return chose Spring, Left closed, Space opened the lists";
    EXPECT_FALSE(letters->m_expanded);
    EXPECT_TRUE(lists->m_expanded);
    const QImage focused = Widget()->grab().toImage();
    Widget()->clearFocus();
    EXPECT_NE(Widget()->grab().toImage(), focused) << "the key row shows while the list has the focus";
}

// With actOnPress set, the first press opens and selects Newsletters. The press on row 2 selects
// Summer and opens it, since Draft is then found at row 3.
TEST_F(TreeCtrl, OwnerExpandsAndCollapsesOnPressAndThePaintFollows)
{
    Fill();
    owner.actOnPress = true;
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(0));
    EXPECT_TRUE(letters->m_expanded);
    EXPECT_EQ(tree.m_selected, letters);
    EXPECT_EQ(tree.CountRows(), 5);
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(2));
    EXPECT_EQ(tree.m_selected, summer);
    EXPECT_EQ(tree.HitTest(CPoint(RowPoint(3))), draft);

    // The row fills are checked at x 200, away from text and lines, and the frame is checked at x
    // 0.
    const QImage image = Grab(tree);
    EXPECT_EQ(image.pixel(200, RowPoint(2).y()), PixelColor(0x806B5D)) << "the selected row is filled";
    EXPECT_EQ(image.pixel(200, RowPoint(0).y()), PixelColor(0x4D433E));
    EXPECT_EQ(image.pixel(0, 50), PixelColor(0x908987)) << "the frame";
    // Summer's child Draft starts at x 1 + 34 + 34; its connector runs from Summer's line at
    // 35 + 17 to 69 at Draft's middle, and Letters' line at 18 reaches Summer's middle.
    const int draftMiddle = 1 + 19 * 3 + 9;
    // x 60 lies on Draft's horizontal connector between 52 and 69, and x 52, five pixels above
    // Draft's middle, lies on Summer's vertical line.
    EXPECT_EQ(image.pixel(60, draftMiddle), PixelColor(0xA19B99));
    EXPECT_EQ(image.pixel(52, draftMiddle - 5), PixelColor(0xA19B99));
    // y 22 is inside Spring's row 1, where the Newsletters line at x 18 still runs down.
    EXPECT_EQ(image.pixel(18, 1 + 19 * 1 + 2), PixelColor(0xA19B99));
    // y 63 is inside Draft's row 3, below Summer, which is the last child of Newsletters.
    EXPECT_EQ(image.pixel(18, 1 + 19 * 3 + 5), PixelColor(0x4D433E)) << "no line below the last child";
    SaveControlArtifact(tree, "tree.png");

    // A second press on the open Newsletters closes it, back to three rows.
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, RowPoint(0));
    EXPECT_FALSE(letters->m_expanded);
    EXPECT_EQ(tree.CountRows(), 3);
}

// Seven rows need 7 * 19 = 133 pixels inside a 1-pixel frame on each side. A height of 135 fits
// them all; 134 leaves 132 and shows the bar. The bar's range then ends at 132, and its page is
// the 132 visible pixels. It sits inside the frame at the right edge, as tall as the visible area.
TEST_F(TreeCtrl, ScrollBarShowsExactlyWhenTheRowsDoNotFit)
{
    Fill();
    letters->m_expanded = summer->m_expanded = lists->m_expanded = true;
    ASSERT_EQ(tree.CountRows(), 7);
    SetHeight(7 * 19 + 2);
    EXPECT_FALSE(tree.IsScrollBarShown());
    SetHeight(7 * 19 + 1);
    EXPECT_TRUE(tree.IsScrollBarShown());
    CKVScrollBar& bar = tree.GetScrollBar();
    EXPECT_EQ(bar.m_max, 7 * 19 - 1);
    EXPECT_EQ(bar.m_page, 7 * 19 - 1);
    EXPECT_EQ(CRect::FromQRect(bar.GetSafeHwnd()->geometry()), CRect(228, 1, 239, 1 + 7 * 19 - 1));
}

// Fill's three top rows plus Recent's 20 children give 23 rows, or 437 pixels. A height of 100
// leaves a page of 98.
TEST_F(TreeCtrl, ThumbAndArrowsScrollTheRows)
{
    Fill();
    for (int i = 0; i < 20; ++i)
        Add(recent, "old newsletter");
    recent->m_expanded = true;
    SetHeight(100);
    CKVScrollBar& bar = tree.GetScrollBar();
    ASSERT_TRUE(tree.IsScrollBarShown());
    const int range = 23 * 19;
    ASSERT_EQ(bar.m_page, 98);

    const CRect track = bar.GetTrackRect();
    CRect thumb = bar.GetThumbRect();
    // The thumb takes the share of the track that the page takes of the range, truncated: track
    // height * 98 / 437.
    EXPECT_EQ(thumb.Height(), int(double(track.Height()) * 98 / range));
    EXPECT_EQ(thumb.top, track.top);

    // Drag the thumb by the whole free track: the position runs over the whole span.
    QWidget* barWidget = bar.GetSafeHwnd();
    const QPoint grip(5, thumb.top + 2);
    // Dragging by the free track length reaches the last position, range - 1 - 97 = 339, where the
    // page's last pixel is the range's last.
    QTest::mousePress(barWidget, Qt::LeftButton, {}, grip);
    QTest::mouseMove(barWidget, grip + QPoint(0, track.Height() - thumb.Height()));
    QTest::mouseRelease(barWidget, Qt::LeftButton, {}, grip + QPoint(0, track.Height() - thumb.Height()));
    EXPECT_EQ(bar.m_pos, range - 1 - 97);
    thumb = bar.GetThumbRect();
    EXPECT_EQ(thumb.bottom, track.bottom - (track.Height() - thumb.Height() - (thumb.top - track.top)));
    EXPECT_GE(thumb.bottom, track.bottom - 1);
    // The hit test adds the scroll position to y: (90 + 339) / 19 = 22, the last row.
    EXPECT_EQ(tree.HitTest(CPoint(60, 90)), tree.ItemAtRow((90 + bar.m_pos) / 19));

    // The up arrow repeats; its press alone moves one pixel.
    const int before = bar.m_pos;
    // The bar's point 5,5 lies on its up arrow child.
    QWidget* up = barWidget->childAt(5, 5);
    ASSERT_NE(up, nullptr);
    QTest::mousePress(up, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(bar.m_pos, before - 1);

    // A press in the track above the thumb pages up.
    QTest::mouseClick(barWidget, Qt::LeftButton, {}, QPoint(5, track.top + 1));
    EXPECT_EQ(bar.m_pos, before - 1 - 98);
    EXPECT_TRUE(owner.notes.empty()) << "presses on the bar are not the tree's";
}

// Spring and Summer get 12 children each. Deep lands at row 15: Newsletters 0, Spring 1, Summer 2,
// Summer's twelve issues 3 to 14. That is 1 + 285 pixels down, so a height of 80 forces a scroll
// to bring its whole row within 0 to 80. Spring stays closed.
TEST_F(TreeCtrl, EnsureVisibleOpensTheFoldersAndScrollsTheItemIntoView)
{
    Fill();
    for (int i = 0; i < 12; ++i)
        Add(spring, "issue");
    for (int i = 0; i < 12; ++i)
        Add(summer, "issue");
    CKVTreeItem* deep = Add(summer, "deep");
    SetHeight(80);
    tree.EnsureVisible(deep);
    EXPECT_TRUE(letters->m_expanded);
    EXPECT_TRUE(summer->m_expanded);
    EXPECT_FALSE(spring->m_expanded);
    const int top = 1 + 19 * tree.GetRowOf(deep) - tree.GetScrollOffset();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + 19, 80);

    // Back up to the first row: it becomes the top row.
    tree.EnsureVisible(letters);
    EXPECT_EQ(tree.GetScrollOffset(), 0);
}

// The tool-tip id is the address of the record under the point, and the rect spans the whole row
// width, here row 1 from y 19 to 38. The text is cut to 79 of its 100 characters, and a point
// below the last row gives -1.
TEST_F(TreeCtrl, ToolTipsShowTheTextOfTheRecordUnderThePoint)
{
    Fill();
    letters->m_expanded = true;
    int record = 0;
    spring->m_data = &record;
    spring->m_text = QString(100, QLatin1Char('x'));
    CRect rect;
    const INT_PTR id = tree.OnToolHitTest(CPoint(RowPoint(1)), &rect);
    EXPECT_EQ(id, INT_PTR(&record));
    EXPECT_EQ(rect, CRect(0, 19, 240, 38));
    EXPECT_EQ(tree.GetToolTipText(id), QString(79, QLatin1Char('x')));
    EXPECT_EQ(tree.OnToolHitTest(CPoint(60, 190), &rect), -1);
    // A row without a record finds the root, whose text is empty.
    const INT_PTR none = tree.OnToolHitTest(CPoint(RowPoint(0)), &rect);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(tree.GetToolTipText(none).isEmpty());
}
