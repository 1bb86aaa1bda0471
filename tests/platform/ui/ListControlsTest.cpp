/*
 * Tests the list box and list view controls by reaching their underlying QListWidget and
 * QTreeWidget through GetSafeHwnd, then driving them with direct calls, synthetic clicks and keys.
 * The fixture creates a visible parent with a sorted list box and a sorted single-selection report
 * view. The parent records WM_COMMAND codes, and for WM_NOTIFY it also records the view's
 * selection at the moment each notification arrives. The cases check sort order, which changes are
 * reported, the order of key and click notifications relative to the selection, scroll bars when
 * the columns fill the client area, and check-box changes.
 */
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "support/CaseWait.h"
#include "support/WindowWait.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{
constexpr UINT ListBoxId = 31;
constexpr UINT ListViewId = 32;

// A parent that records its controls' notifications: WM_COMMAND codes and WM_NOTIFY codes with
// the selection the list view had when it sent them.
class CListNotificationParent : public CWnd
{
public:
    std::vector<UINT> commands;
    // Each WM_NOTIFY other than LVN_ITEMCHANGED, paired with the selected row; the row is -1 when
    // nothing is selected or no view is set.
    std::vector<std::pair<UINT, int>> notes;
    // The selected row at each LVN_ITEMCHANGED.
    std::vector<int> changes;
    CListCtrl* view = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
        {
            // For WM_COMMAND the notification code is in the high word of wParam.
            commands.push_back(HIWORD(wParam));
            return 0;
        }
        if (message == WM_NOTIFY)
        {
            const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
            // The selection is read while the notification is being delivered, which shows whether
            // it was sent before or after the selection moved.
            const int selected = view ? view->GetNextItem(-1, LVNI_SELECTED) : -1;
            if (code == LVN_ITEMCHANGED)
                changes.push_back(selected);
            else
                notes.emplace_back(code, selected);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The press and the release go straight to the viewport through sendEvent, so selection and
// notifications are handled before Press returns. The release carries no held buttons.
void Press(QWidget* viewport, const QPoint& at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

class ListControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(box.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT,
                               CRect(0, 0, 150, 200), &parent, ListBoxId));
        ASSERT_TRUE(view.Create(QString(), QString(),
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING,
                                CRect(200, 0, 390, 200), &parent, ListViewId));
        // The view is set only once it exists, so the parent can read its selection.
        parent.view = &view;
        ASSERT_TRUE(WaitForExposed(parent.GetSafeHwnd()));
    }

    CListNotificationParent parent;
    CListBox box;
    CListCtrl view;
};
} // namespace

TEST_F(ListControls, AListBoxSortsItsRowsAndReportsOnlyTheUsersChoices)
{
    for (const char* text : {"delta", "Alpha", "charlie", "Bravo"})
        box.AddString(QString::fromLatin1(text));
    // LBS_SORT orders the rows without regard to case: Alpha, Bravo, charlie, delta.
    EXPECT_EQ(box.GetText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(box.GetText(3), QStringLiteral("delta"));
    box.SetCurSel(2);
    box.DeleteString(0);
    // Worked trace: charlie is selected at 2. Deleting Alpha leaves Bravo, charlie, delta, and
    // inserting zulu at 0 gives zulu, Bravo, charlie, delta, so the selection is at 2 again.
    box.InsertString(0, QStringLiteral("zulu"));
    EXPECT_TRUE(parent.commands.empty()) << "changes by calls send nothing";
    EXPECT_EQ(box.GetCurSel(), 2);

    auto* list = qobject_cast<QListWidget*>(box.GetSafeHwnd());
    // Row 3 is delta; this single user click must give exactly one LBN_SELCHANGE.
    Press(list->viewport(), list->visualItemRect(list->item(3)).center());
    EXPECT_EQ(box.GetCurSel(), 3);
    EXPECT_EQ(parent.commands, std::vector<UINT>{LBN_SELCHANGE});
    box.SetCurSel(-1);
    // Clearing the selection with -1 makes GetCurSel report LB_ERR.
    EXPECT_EQ(box.GetCurSel(), LB_ERR);
}

TEST_F(ListControls, AListViewInsertsInOrderAndTellsOfKeysBeforeTheyMoveTheSelection)
{
    view.InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 120);
    view.InsertColumn(1, QStringLiteral("System"), LVCFMT_LEFT, 60);
    for (const char* text : {"Normal", "heading 2", "Heading 1", "Boxed"})
    {
        // Each row is appended at the end, but LVS_SORTASCENDING places it in order without regard
        // to case, as the expected rows show.
        const int item = view.InsertItem(view.GetItemCount(), QString::fromLatin1(text));
        view.SetItemText(item, 1, QStringLiteral("x"));
    }
    QStringList rows;
    for (int i = 0; i < view.GetItemCount(); ++i)
        rows << view.GetItemText(i, 0);
    EXPECT_EQ(rows, (QStringList{"Boxed", "Heading 1", "heading 2", "Normal"}));

    view.SetSelectionMark(1);
    // Row 1, Heading 1, is selected before the key is pressed.
    view.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(view.GetSelectionMark(), 1);
    auto* tree = qobject_cast<QTreeWidget*>(view.GetSafeHwnd());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(view.GetNextItem(-1, LVNI_SELECTED), 2);
    Press(tree->viewport(), tree->visualItemRect(tree->topLevelItem(3)).center());
    // LVN_KEYDOWN arrives while row 1 is still selected; NM_CLICK arrives once row 3 already is.
    const std::vector<std::pair<UINT, int>> expected = {{LVN_KEYDOWN, 1}, {NM_CLICK, 3}};
    EXPECT_EQ(parent.notes, expected) << "the key is told before it moves, the click after it selects";
    ASSERT_FALSE(parent.changes.empty());
    // The key's move to row 2 is reported, and the click's move to row 3 comes last.
    EXPECT_NE(std::find(parent.changes.begin(), parent.changes.end(), 2), parent.changes.end());
    EXPECT_EQ(parent.changes.back(), 3) << "each move of the selection is told";

    view.DeleteItem(3);
    EXPECT_EQ(view.GetItemCount(), 3);
}

TEST_F(ListControls, ColumnsSizedToAListViewsClientAreaNeedNoScrollBar)
{
    auto* tree = qobject_cast<QTreeWidget*>(view.GetSafeHwnd());
    view.InsertColumn(0, QStringLiteral("Name"));
    view.InsertColumn(1, QStringLiteral("System"));
    // Three rows fit in the 200-pixel view without a vertical scroll bar; forty do not.
    for (const int rows : {3, 40})
    {
        SCOPED_TRACE(rows);
        view.DeleteAllItems();
        for (int i = 0; i < rows; ++i)
            view.InsertItem(i, QStringLiteral("Style %1").arg(i));
        // The view lays its rows out a moment later.
        EXPECT_TRUE(WaitFor([&] { return tree->verticalScrollBar()->isVisible() == (rows > 3); }));

        CRect client;
        view.GetClientRect(&client);
        // The client width must match the viewport, so that columns summing to it fit exactly.
        EXPECT_EQ(client.Width(), tree->viewport()->width())
            << "the frame and a shown scroll bar are left out";
        // The two widths add up to the client width, so no horizontal scroll bar may appear.
        view.SetColumnWidth(0, client.Width() - 60);
        view.SetColumnWidth(1, 60);
        EXPECT_TRUE(WaitFor([&] { return !tree->horizontalScrollBar()->isVisible(); }));
    }
}

TEST_F(ListControls, CheckBoxChangesAreToldWithTheirRowButTextChangesAreNot)
{
    std::vector<std::pair<int, UINT>> checks;
    struct CheckRecorder : CWnd
    {
        std::vector<std::pair<int, UINT>>* checks = nullptr;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ITEMCHANGED)
            {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
                // Only changes that touch the state are recorded, with the row and just its
                // state-image bits.
                if (change->uChanged & LVIF_STATE)
                    checks->emplace_back(change->iItem, change->uNewState & LVIS_STATEIMAGEMASK);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } owner;
    owner.checks = &checks;
    ASSERT_TRUE(owner.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    CListCtrl checked;
    ASSERT_TRUE(checked.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | LVS_REPORT,
                               CRect(0, 0, 190, 190), &owner, ListViewId));
    checked.SetExtendedStyle(LVS_EX_CHECKBOXES);
    checked.InsertColumn(0, QStringLiteral("Layer"), LVCFMT_LEFT, 150);
    checked.InsertItem(0, QStringLiteral("a"));
    checked.InsertItem(1, QStringLiteral("b"));
    EXPECT_TRUE(checks.empty()) << "a new row's cleared box is no change";
    checked.SetCheck(1, true);
    checked.SetItemText(1, 0, QStringLiteral("B"));
    checked.SetCheck(1, true);
    auto* tree = qobject_cast<QTreeWidget*>(checked.GetSafeHwnd());
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked); // as a click on the box does
    checked.SetCheck(1, false);
    // Worked trace: the first SetCheck on row 1 reports the checked bits. The text change and the
    // repeated SetCheck report nothing. Checking row 0 through the widget reports it too, and
    // clearing row 1 reports the cleared bits.
    const std::vector<std::pair<int, UINT>> expected = {{1, 0x2000}, {0, 0x2000}, {1, 0x1000}};
    EXPECT_EQ(checks, expected);
    EXPECT_TRUE(checked.GetCheck(0));
}
