/*
 * Tests two stacked tree tab panels inside a group. The fixture builds a visible 300x600 pane, a
 * group in it and two panels. Each panel has one command button and a two-row tree that notifies
 * the pane, and draws with images loaded from a resource module. The tests check the panels'
 * geometry and drawing, where presses and commands arrive, and the button and row tooltips. They
 * also check grip drags limited by the free height and by a panel's minimum, how shrinking and
 * regrowing the group shares height between the panels, and what happens when a drag loses the
 * mouse capture. Panels are pushed into m_panels in order, so index 0 is the upper panel.
 */
#include "controls/TreeTabGroupCtrl.h"
#include "ControlArtifacts.h"
#include "support/WindowWait.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{
// Resource ids of the header image and the icon strip the fixture adds; each panel is created with
// HeaderImage, and its button uses Icon.
constexpr UINT HeaderImage = 900;
constexpr UINT Icon = 901;

// The images a panel draws, from the program's own set, plus a header and an icon of the test's.
class PanelImages : public ScopedResourceModule
{
public:
    PanelImages()
    {
        // Copies those program images that the Qt resource holds; an id whose file does not open
        // is skipped without failing the fixture.
        for (const char* id : {"255", "281", "287", "247", "291", "293", "295"})
        {
            QFile file(QStringLiteral(":/images/%1.png").arg(QLatin1String(id)));
            if (file.open(QIODevice::ReadOnly))
                AddFile(QStringLiteral("images/%1.png").arg(QLatin1String(id)), file.readAll());
        }
        // The header is 215 wide and 30 high, the header height the geometry test expects. Its
        // fill is the colour the pixel check reads back at x 150.
        QImage header(215, 30, QImage::Format_ARGB32);
        header.fill(QColor(0x4A, 0x50, 0x5C));
        QPainter painter(&header);
        painter.fillRect(0, 28, 215, 2, QColor(0x2C, 0x30, 0x38));
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 0, 200, 28), Qt::AlignVCenter, QStringLiteral("Newsletters"));
        painter.end();
        AddImage(HeaderImage, header, "PNG");
        // A vertical strip of four 24x24 frames, each with the same square at offset 7, so every
        // frame of the icon looks alike.
        QImage icon(24, 96, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter iconPainter(&icon);
        for (int frame = 0; frame < 4; ++frame)
            iconPainter.fillRect(7, frame * 24 + 7, 10, 10, QColor(0xF2, 0xA9, 0x3B));
        iconPainter.end();
        AddImage(Icon, icon, "PNG");
        // The upper panel's command has a string, the lower panel's has none.
        AddFile(QStringLiteral("strings/panels.txt"), "700\tCreate a new newsletter\n");
    }
};

// The navigation pane: holds the group and records what reaches it.
class CPane : public CWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> notes;
    // Only grip notifications, tree left presses and WM_COMMAND are recorded, with their wParam;
    // every message still goes on to CWnd for its default handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CKVTreeTabCtrl::NotifyGripPressed || message == CKVTreeCtrl::NotifyLeftDown ||
            message == WM_COMMAND)
            notes.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TreeTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resource module is loaded before the panels below ask for HeaderImage and Icon.
        ASSERT_TRUE(images.Load());
        ASSERT_TRUE(pane.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 300, 600), nullptr, 0));
        // Waits until the pane is shown on screen, so later grabs and mouse events reach a mapped
        // window.
        ASSERT_TRUE(WaitForExposed(pane.GetSafeHwnd()));
        // The group is allocated here and deleted in TearDown; the panels are created with the
        // group as parent and handed to it through m_panels.
        group = new CTreeTabGroupCtrl;
        ASSERT_TRUE(group->Create(&pane));
        for (int i = 0; i < 2; ++i)
        {
            auto* panel = new CKVTreeTabCtrl;
            // Panel ids are 50 and 51 and their button commands 700 and 701; the pane sees 50 as
            // the wParam of a tree press and 700 as that of WM_COMMAND.
            ASSERT_TRUE(panel->Create(CRect(0, 0, 200, 200), 50 + UINT(i), group, HeaderImage, "Panel"));
            panel->AddTabButton(700 + UINT(i), Icon, QStringLiteral("New newsletter"), &pane);
            group->m_panels.push_back(panel);
            // Tree notifications go straight to the pane rather than to the panel, which is why
            // the pane records NotifyLeftDown.
            panel->GetTree().m_notifyWnd = &pane;
            auto* item = new CKVTreeItem(QStringLiteral("Spring offers"), 0, 2, 0);
            panel->GetTree().m_root.m_children.push_back(item);
            panel->GetTree().m_root.m_children.push_back(new CKVTreeItem(QStringLiteral("Summer"), 1, 0, 0));
            // Called after both rows are added, so the scroll range counts them.
            panel->GetTree().UpdateScrollRange();
        }
        // After this resize the panels lie from x 20 to 280, the upper from y 40, each 200 high
        // with 4 between them, as the first test checks.
        group->MoveWindow(0, 0, 280, 600);
        upper = group->m_panels[0];
        lower = group->m_panels[1];
    }
    void TearDown() override { delete group; }

    static CRect Geometry(CWnd* wnd) { return CRect::FromQRect(wnd->GetSafeHwnd()->geometry()); }
    static int Height(CWnd* wnd) { return wnd->GetSafeHwnd()->height(); }
    QPoint GripPoint(CKVTreeTabCtrl* panel)
    {
        const CRect grip = panel->GetGripRect();
        // Presses 10 in from the grip's left edge and 1 below its top, inside the 50x4 grip
        // rectangle.
        return QPoint(grip.left + 10, grip.top + 1);
    }
    // Presses the grip, moves the pointer by dy on the group and, unless told, releases.
    void DragGrip(CKVTreeTabCtrl* panel, int dy, bool release = true)
    {
        const QPoint press = GripPoint(panel);
        QTest::mousePress(panel->GetSafeHwnd(), Qt::LeftButton, {}, press);
        // The move and the release go to the group rather than the panel, since the group tracks
        // the drag. The press point is mapped into group coordinates and then offset by dy.
        const QPoint inGroup = panel->GetSafeHwnd()->mapTo(group->GetSafeHwnd(), press) + QPoint(0, dy);
        QTest::mouseMove(group->GetSafeHwnd(), inGroup);
        if (release)
            QTest::mouseRelease(group->GetSafeHwnd(), Qt::LeftButton, {}, inGroup);
    }

    PanelImages images;
    CPane pane;
    CTreeTabGroupCtrl* group = nullptr;
    CKVTreeTabCtrl* upper = nullptr;
    CKVTreeTabCtrl* lower = nullptr;
};
} // namespace

TEST_F(TreeTabs, PanelsStackAndPlaceTheirButtonsAndTree)
{
    // The lower panel starts 4 below the upper one's bottom: 240 + 4 = 244.
    EXPECT_EQ(Geometry(upper), CRect(20, 40, 280, 240));
    EXPECT_EQ(Geometry(lower), CRect(20, 244, 280, 444));
    // Header 30, one button of 24 + 1, the tree below down to the footer of 23.
    EXPECT_EQ(Geometry(upper->GetButton(0)), CRect(4, 31, 260, 55));
    // The tree's height is 200 - 23 - 55 - 2 = 120, ending above the footer of 23.
    EXPECT_EQ(Geometry(&upper->GetTree()), CRect(4, 56, 260, 56 + 200 - 23 - 55 - 2));
    // 30 + 25 + 2 * 19 + 1 + 2 + 23 = 119: the header, the button with its gap, 2 * 19, then 1, 2
    // and the footer.
    EXPECT_EQ(upper->GetMinHeight(), 30 + 25 + 2 * 19 + 1 + 2 + 23);
    // The grip spans x 103 to 153 and y 185 to 189, ending 11 above the panel's bottom at 200.
    EXPECT_EQ(upper->GetGripRect(), CRect(103, 200 - 11 - 4, 153, 200 - 11));

    const QImage image = Grab(*upper);
    EXPECT_EQ(image.pixel(150, 10), qRgb(0x4A, 0x50, 0x5C)) << "the header, its last column repeated";
    EXPECT_EQ(image.pixel(2, 100), qRgb(0x3E, 0x43, 0x4D)) << "the inner colour left of the tree";
    SaveControlArtifact(*group, "tree-tabs.png");
}

TEST_F(TreeTabs, PressesReachTheirOwnReceivers)
{
    // As the desktop delivers them: to the window under the pointer.
    const auto click = [](QWidget* window, QPoint point)
    {
        // childAt finds the child under the point, so the button and the tree receive their own
        // presses in their own coordinates.
        QWidget* target = window->childAt(point) ? window->childAt(point) : window;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, point));
    };
    // The three clicks hit the tree's first row at y 65, the button at (20, 40), and x 2 left of
    // the tree; only the first two reach the pane.
    click(upper->GetSafeHwnd(), QPoint(150, 56 + 9));
    click(upper->GetSafeHwnd(), QPoint(20, 40));
    click(upper->GetSafeHwnd(), QPoint(2, 190));
    ASSERT_EQ(pane.notes.size(), 2u) << "a press outside the grip sends nothing";
    EXPECT_EQ(pane.notes[0], std::make_pair(CKVTreeCtrl::NotifyLeftDown, WPARAM(50)));
    EXPECT_EQ(pane.notes[1], std::make_pair(UINT(WM_COMMAND), WPARAM(700)));

    pane.notes.clear();
    upper->SetFocus();
    // The lower grip is pressed while the upper panel holds the focus.
    QTest::mousePress(lower->GetSafeHwnd(), Qt::LeftButton, {}, GripPoint(lower));
    EXPECT_TRUE(group->IsResizing());
    // The release goes to the group at a point outside the grip, and IsResizing turning false
    // shows the group ended the drag.
    QTest::mouseRelease(group->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(50, 400));
    EXPECT_FALSE(group->IsResizing());
    EXPECT_TRUE(pane.notes.empty()) << "the grip reports to the group, its parent";
}

TEST_F(TreeTabs, ButtonsShowTheStringOfTheirCommandAsTooltip)
{
    // A row with a record shows its own text, not the panel's.
    int record = 0;
    // Giving the first row a data pointer makes the tree show that row's own text as its tooltip.
    upper->GetTree().m_root.m_children[0]->m_data = &record;
    struct Case
    {
        CKVTreeTabCtrl* panel;
        QPoint point;
        QString tip;
    };
    // y 43 lies inside each panel's button (31 to 55), y 65 in the tree's first row, and y 10 in
    // the header, which shows no tip.
    const Case cases[] = {
        {upper, QPoint(150, 31 + 12), QStringLiteral("Create a new newsletter")},
        {lower, QPoint(150, 31 + 12), QString()},
        {upper, QPoint(150, 56 + 9), QStringLiteral("Spring offers")},
        {upper, QPoint(150, 10), QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tip.toStdString());
        EXPECT_EQ(ToolTipAt(c.panel->GetSafeHwnd(), c.point), c.tip);
    }
}

TEST_F(TreeTabs, GripDragStopsAtTheFreeSpaceAndTheMinimum)
{
    // Dragging down by 60 grows the upper panel from 200 to 260 and pushes the lower one to 40 +
    // 260 + 4 = 304.
    DragGrip(upper, 60);
    EXPECT_EQ(Height(upper), 260);
    EXPECT_EQ(Geometry(lower).top, 40 + 260 + 4) << "the panels below move down";

    DragGrip(upper, 500);
    EXPECT_EQ(Height(upper), group->GetFreeHeight(upper));
    // 600 - 60 - 204 = 336, where 204 is the lower panel with its gap of 4.
    EXPECT_EQ(Height(upper), 600 - 60 - (200 + 4));

    // Dragging the lower panel far up stops at its minimum, not at zero.
    DragGrip(lower, -500);
    EXPECT_EQ(Height(lower), lower->GetMinHeight());
}

TEST_F(TreeTabs, ShrinkingTakesFromTheLowerPanelFirstAndRegrowsTheUpperFirst)
{
    const int minimum = upper->GetMinHeight();
    // 600 - 60 - 2 * 204 = 132 to spare; 132 + 60 too little shrinks only the lower panel.
    group->MoveWindow(0, 0, 280, 600 - 132 - 60);
    // Falling 60 short beyond the 132 spare shrinks only the lower panel, from 200 to 140.
    EXPECT_EQ(Height(upper), 200);
    EXPECT_EQ(Height(lower), 140);
    // The lower panel gives up all it can down to its minimum, and the remaining 40 comes from the
    // upper one: 200 - 40 = 160.
    group->MoveWindow(0, 0, 280, 600 - 132 - (200 - minimum) - 40);
    EXPECT_EQ(Height(lower), minimum);
    EXPECT_EQ(Height(upper), 160);

    // Giving back 30 goes to the upper panel first: 160 + 30 = 190.
    group->MoveWindow(0, 0, 280, 600 - 132 - (200 - minimum) - 10);
    EXPECT_EQ(Height(upper), 190) << "the upper panel regrows first";
    EXPECT_EQ(Height(lower), minimum);
    // At 700 there is room for both, so each returns to 200.
    group->MoveWindow(0, 0, 280, 700);
    EXPECT_EQ(Height(upper), 200);
    EXPECT_EQ(Height(lower), 200) << "both back to the heights they had";
    EXPECT_EQ(Geometry(lower).top, 244);
}

TEST_F(TreeTabs, ACompletedDragIsTheHeightToKeep)
{
    // 20 short of the spare leaves the lower panel at 180 before the drag.
    group->MoveWindow(0, 0, 280, 600 - 132 - 20);
    EXPECT_EQ(Height(lower), 180);
    // The completed drag sets m_rememberedHeight to -1, so the later regrowth returns to 140 and
    // not to the 200 the panel had before shrinking.
    DragGrip(lower, -40);
    EXPECT_EQ(Height(lower), 140);
    EXPECT_EQ(lower->m_rememberedHeight, -1);
    // Shrinking by another 100 and then growing to 700 shows which height is restored.
    group->MoveWindow(0, 0, 280, 600 - 132 - 20 - 100);
    group->MoveWindow(0, 0, 280, 700);
    EXPECT_EQ(Height(lower), 140) << "regrows to the dragged height, not the older one";
}

TEST_F(TreeTabs, LosingTheCaptureMidDragPutsThePanelBack)
{
    // The button stays held, so the drag remains open with the upper panel at 250.
    DragGrip(upper, 50, false);
    EXPECT_EQ(Height(upper), 250);
    CWnd other;
    ASSERT_TRUE(other.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &pane, 9));
    // Another window taking the capture ends the drag, puts the upper panel back to 200 and the
    // lower top back to 244.
    other.SetCapture();
    EXPECT_FALSE(group->IsResizing());
    EXPECT_EQ(Height(upper), 200);
    EXPECT_EQ(Geometry(lower).top, 244);
    // Releases the capture so that the next drag can take it.
    CWnd::ReleaseCapture();

    DragGrip(upper, 30, false);
    // WM_CANCELMODE ends an open drag the same way, and leaves no window holding the capture.
    group->SendMessage(WM_CANCELMODE);
    EXPECT_EQ(Height(upper), 200);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}
