/*
 * Tests a combo box wrapper under Qt through a parent window that holds a drop-down list box, a
 * drop-down box with an edit field, and a plain edit control. CNotifyParent sends each WM_COMMAND
 * through its message map: focus notifications of the two boxes land in notes, and every other
 * command lands in others. SetUp creates and activates the parent before creating its children,
 * then fills both boxes with the same three entries. Click closes any popup it opened, so the next
 * click reaches its own target.
 */
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageMap.h"
#include "support/WindowWait.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
constexpr UINT ListId = 21;
constexpr UINT DropDownId = 22;
constexpr UINT EditId = 23;

// A parent whose message map takes the combo boxes' focus notifications and records the rest.
class CNotifyParent : public CWnd
{
public:
    std::vector<std::pair<UINT, UINT>> notes; // control id, code
    std::vector<std::pair<UINT, UINT>> others;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
        {
            // A command with no matching map entry (OnCmdMsg returns false) is kept in others,
            // such as the edit control's notifications.
            if (!OnCmdMsg(LOWORD(wParam), HIWORD(wParam)))
                others.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnControl(CBN_SETFOCUS, ListId, &CNotifyParent::OnNote),
            OnControl(CBN_KILLFOCUS, ListId, &CNotifyParent::OnNote),
            OnControl(CBN_SETFOCUS, DropDownId, &CNotifyParent::OnNote),
            OnControl(CBN_KILLFOCUS, DropDownId, &CNotifyParent::OnNote),
        };
        // Chains to CWnd's map so unmatched entries fall through to the base; static, so it is
        // built once.
        static const MessageMap map{CWnd::GetMessageMap(), entries};
        return &map;
    }
    LRESULT OnNote(WPARAM wParam, LPARAM)
    {
        notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
};

class ComboBoxNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0));
        parent.GetSafeHwnd()->activateWindow();
        // The parent must be the active window before the children take focus from clicks.
        ASSERT_TRUE(WaitForActive(parent.GetSafeHwnd()));
        ASSERT_TRUE(list.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                                CRect(10, 10, 110, 200), &parent, ListId));
        ASSERT_TRUE(dropDown.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | CBS_DROPDOWN,
                                    CRect(150, 10, 250, 200), &parent, DropDownId));
        ASSERT_TRUE(edit.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(10, 100, 110, 120),
                                &parent, EditId));
        for (const char* text : {"alpha", "beta", "gamma"})
        {
            list.AddString(QString::fromLatin1(text));
            dropDown.AddString(QString::fromLatin1(text));
        }
    }
    static void Click(CWnd& wnd)
    {
        QTest::mouseClick(wnd.GetSafeHwnd(), Qt::LeftButton, {}, QPoint(5, 5));
        // Clicking a box can drop its list as a popup; Escape closes each popup until none remain.
        while (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    }

    CNotifyParent parent;
    CComboBox list;
    CComboBox dropDown;
    CEdit edit;
};
} // namespace

TEST_F(ComboBoxNotes, FocusEnteringAndLeavingABoxIsReportedOnceEach)
{
    Click(list);
    Click(list); // the dropped list belongs to the box: no notes while it opens and closes
    Click(dropDown);
    // Focus moving to the edit gives the drop-down box its CBN_KILLFOCUS; the edit's own notes go
    // to others, not notes.
    Click(edit);
    const std::vector<std::pair<UINT, UINT>> expected = {{ListId, CBN_SETFOCUS},
                                                         {ListId, CBN_KILLFOCUS},
                                                         {DropDownId, CBN_SETFOCUS},
                                                         {DropDownId, CBN_KILLFOCUS}};
    EXPECT_EQ(parent.notes, expected);
}

TEST_F(ComboBoxNotes, WindowTextIsTheEditFieldOrTheSelectedEntry)
{
    // With nothing selected the list box has no text; index 1 is "beta" by the order added in
    // SetUp.
    EXPECT_EQ(list.GetWindowText(), QString());
    list.SetCurSel(1);
    EXPECT_EQ(list.GetWindowText(), QStringLiteral("beta"));

    dropDown.SetCurSel(2);
    EXPECT_EQ(dropDown.GetWindowText(), QStringLiteral("gamma"));
    // Setting the edit field's text leaves the selection alone.
    dropDown.SetWindowText(QStringLiteral("13"));
    EXPECT_EQ(dropDown.GetWindowText(), QStringLiteral("13"));
    EXPECT_EQ(dropDown.GetCurSel(), 2);
    // Ctrl+A selects "13" so the typed "x9" replaces it rather than appending.
    QTest::keyClick(dropDown.GetSafeHwnd(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dropDown.GetSafeHwnd(), QStringLiteral("x9"));
    EXPECT_EQ(dropDown.GetWindowText(), QStringLiteral("x9"));
    EXPECT_EQ(dropDown.GetCurSel(), 2);
    // Typing changes only the text, so the first other command, if any, must not be a selection
    // change.
    EXPECT_TRUE(parent.others.empty() || parent.others.front().second != CBN_SELCHANGE);
}
