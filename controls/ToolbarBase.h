#pragma once

#include "controls/KVImageButton.h"
#include "controls/ToolbarFieldKeys.h"
#include "controls/ToolbarItem.h"
#include "platform/ui/IdleLoop.h"
#include "platform/ui/Notify.h"

#include <QHash>
#include <QPointer>

#include <vector>

class QComboBox;

// The self-drawn toolbar: one or two rows of one item set at a time, left- and right-aligned
// items, tooltips from the string resources of the command ids, and item states refreshed by the
// main window's command-update handlers on the first idle pass. Derived toolbars add their items
// in WM_CREATE; buttons send their commands straight to the main window.
// Items that do not fit in the width hide behind a "More" button at the end of the first row that
// is too short, whose menu offers them. The toolbar is one stop of Tab, as a tab strip is: Tab
// lands on the control the keys last used (the first at the start, or when that one is gone),
// Left and Right go along the toolbar (round from the last item to the first) from any of its
// controls, a text field too while nobody types in it, Home and End to its ends. A control that a command
// hides with its set hands the focus to the set shown next.
class CToolbarBase : public CWnd
{
public:
    static constexpr COLORREF BackgroundColor = 0xE6E3E1;
    static constexpr COLORREF LineColor = 0xADAAA9;
    static constexpr UINT TextButtonBackgroundId = 139;
    // The picture of the line between groups of items, added as a button without a command.
    static constexpr UINT DividerImageId = 347;
    // The "More" button's control id, and the string of its text and tooltip.
    static constexpr UINT MoreButtonId = 15810;

    CToolbarBase();
    ~CToolbarBase() override;

    CKVImageButton* AddButton(UINT stateImageId, UINT commandId, int set, int row, BYTE update,
                              int rightAligned);
    // Always row 0.
    CKVImageButton* AddTextButton(UINT iconImageId, UINT commandId, const QString& text, int set,
                                  int rightAligned, BYTE update);
    // Always set 1, row 0, left-aligned, no idle update.
    CKVImageButton* AddSwatchButton(UINT stateImageId, UINT commandId);

    int CalcHeight() const;
    void HideItemWindows();
    // Places the row's items, leaving room for a button of that width at its right end; returns
    // the items that do not fit, hidden, in the order they stand.
    std::vector<CToolbarItem*> LayoutRow(int set, int row, int reserve = 0);
    virtual void SetEditMode();
    // Tooltips on, every item hidden, rows 0 and 1 of the current set laid out.
    void ShowCurrentSet();
    // The name a screen reader hears for the toolbar while the set is shown (from the next
    // ShowCurrentSet on): the string of that id.
    void NameSet(int set, UINT nameStringId);

    const std::vector<CToolbarItem>& GetItems() const { return m_items; }
    // The items of the shown set that the width leaves out, and the button that offers them
    // (shown only while there are any).
    const std::vector<CToolbarItem*>& GetHiddenItems() const { return m_hiddenItems; }
    CKVImageButton* GetMoreButton() const { return m_moreButton.get(); }
    // The menu of the "More" button at the screen point; the chosen item acts as if pressed.
    void ShowMoreMenu(CPoint at);

    bool PreTranslateMessage(MSG* msg) override;
    // Keeps the control (or the widget it hands its focus to) right after the toolbar's Tab stop
    // in the window's Tab order.
    void SetTabSuccessor(QWidget* next);

    // The tooltip text of a TTN_NEEDTEXTW or TTN_NEEDTEXTA: the string resource of the tool's
    // command id (the control id of a tool given by its window), cut to 79 characters. The tab strip and the
    // tree-in-tab panel answer their tooltips with it too.
    static LRESULT FillToolTipText(NMHDR* header);
    // The parts of it: the tool's command id, and the answer put into the request's own buffer
    // (in the ANSI code page for TTN_NEEDTEXTA).
    static UINT_PTR ToolTipToolId(const NMHDR* header);
    static void WriteToolTipText(NMHDR* header, const QString& text);

    int m_leftMargin = 5;
    int m_topMargin = 1;
    int m_rightMargin = 5;
    int m_bottomMargin = 0;
    int m_gap = 3;
    int m_separatorWidth = 10;
    int m_rowHeight = 24;
    int m_rowPadding = 3;
    int m_rowPitch = 31;
    // Owners may store a set here and then call ShowCurrentSet.
    int m_currentSet = 0;

protected:
    const MessageMap* GetMessageMap() const override;
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnIdle(WPARAM, LPARAM count);
    LRESULT OnToolTipText(WPARAM, LPARAM header);
    LRESULT OnMore(WPARAM, LPARAM);

    CKVImageButton* AddButtonItem(std::unique_ptr<CKVImageButton> button, int set, int row, BYTE update,
                                  int rightAligned);

    std::vector<CToolbarItem> m_items;

private:
    CKVImageButton& MoreButton();
    // The list of a box that the width left out, shown where the "More" button stands.
    void OpenHiddenBox(CToolbarItem& item, QComboBox& box);
    // The focus policy a control of the toolbar has while Tab stops at it; the others keep only
    // what a click gives them.
    void AddKeyControl(QWidget* control);
    // Makes the control the one Tab stops at in its set.
    void SetKeyStop(QWidget* control);
    // The stop of the shown set where it still takes keys, else its first control; only that one
    // is reached by Tab.
    QWidget* UpdateKeyStop();
    void KeepTabOrder();
    // The shown controls that the keys stop at, in the order they stand.
    std::vector<QWidget*> KeyStops() const;
    bool MoveFocusAlong(const MSG& msg);
    // The item's state from the main window's update handler, if it has one.
    void UpdateItem(CToolbarItem& item);

    std::unique_ptr<CKVImageButton> m_moreButton;
    std::vector<CToolbarItem*> m_hiddenItems;
    QHash<QWidget*, Qt::FocusPolicy> m_keyPolicies;
    // Per item set, the control Tab stops at.
    QPointer<QWidget> m_keyStops[2];
    QString m_setNames[2];
    QPointer<QWidget> m_tabSuccessor;
    CToolbarFieldKeys m_fieldKeys;
};
