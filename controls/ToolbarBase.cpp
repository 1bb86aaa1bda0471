/*
 * Lays out and drives a toolbar window whose items are button windows, or separators where an item
 * has no window, each tagged with a set, a row and a side. ShowCurrentSet places set 0, or set 1
 * in edit mode, over two rows, shows what fits and gives the overflow to a "More" button whose
 * menu replays those items. For keys, only the current set's stop keeps Tab focus, arrows move
 * among the stops in row order, and KeepTabOrder puts the successor widget right after that stop.
 * At idle, and before the More menu opens, items marked for it take their state from the main
 * window's command handlers.
 */
#include "controls/ToolbarBase.h"

#include "base/AnsiCodePage.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WndAccessible.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>
#include <functional>

namespace
{
constexpr DWORD PictureButtonStyle = 0x0081;
constexpr DWORD TextButtonStyle = 0x0009;
constexpr DWORD SwatchButtonStyle = 0x0201;
constexpr COLORREF TextButtonBackground = 0xC0C0C0;
constexpr int ToolTipBufferLength = 80;

// A text as a menu item shows it: an "&" of its own is no key mark.
QString MenuText(QString text)
{
    // "Save & Close" becomes "Save && Close", which the menu shows with a literal ampersand.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

const MessageMap* CToolbarBase::GetMessageMap() const
{
    // Both the ANSI and the wide tooltip requests reach one handler, which tells them apart by the
    // notification code; unlisted messages fall through to CWnd's map, chained below.
    static const MessageMapEntry entries[] = {
        OnMessage(WM_SIZE, &CToolbarBase::OnSize),
        OnMessage(WM_PAINT, &CToolbarBase::OnPaint),
        OnMessage(UM_IDLE, &CToolbarBase::OnIdle),
        OnNotify(TTN_NEEDTEXTA, &CToolbarBase::OnToolTipText),
        OnNotify(TTN_NEEDTEXTW, &CToolbarBase::OnToolTipText),
        OnCommand(MoreButtonId, &CToolbarBase::OnMore),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CToolbarBase::CToolbarBase() = default;

CToolbarBase::~CToolbarBase()
{
    // Emptying the list here destroys the owned item windows inside the destructor body, ahead of
    // the members destroyed afterwards.
    m_items.clear();
}

// Common tail of the Add functions: the button's preferred size becomes the item's fixed width and
// height, the toolbar takes ownership and returns a raw pointer. Nothing is placed until the next
// ShowCurrentSet.
CKVImageButton* CToolbarBase::AddButtonItem(std::unique_ptr<CKVImageButton> button, int set, int row,
                                            BYTE update, int rightAligned)
{
    const CSize size = button->GetPreferredSize();
    CToolbarItem item;
    item.set = set;
    item.rightAligned = rightAligned;
    item.row = row;
    item.width = size.cx;
    item.height = size.cy;
    item.update = update;
    // TakeFocusByKeys is called only for buttons with a control id; the More menu likewise skips
    // id 0.
    if (button->GetDlgCtrlID() != 0)
        button->TakeFocusByKeys();
    CKVImageButton* result = button.get();
    item.window = std::move(button);
    m_items.push_back(std::move(item));
    // A window of buttons is heard as a toolbar.
    WndAccessible::SetRole(*this, QAccessible::ToolBar);
    return result;
}

CKVImageButton* CToolbarBase::AddButton(UINT stateImageId, UINT commandId, int set, int row, BYTE update,
                                        int rightAligned)
{
    // Position and size come later from LayoutRow, which moves every item window.
    auto button = std::make_unique<CKVImageButton>();
    button->Create(stateImageId, 0, QString(), PictureButtonStyle, CRect(0, 0, 1, 1), this, commandId,
                   AfxGetMainWnd(), BackgroundColor);
    return AddButtonItem(std::move(button), set, row, update, rightAligned);
}

CKVImageButton* CToolbarBase::AddTextButton(UINT iconImageId, UINT commandId, const QString& text, int set,
                                            int rightAligned, BYTE update)
{
    auto button = std::make_unique<CKVImageButton>();
    button->Create(TextButtonBackgroundId, iconImageId, text, TextButtonStyle, CRect(0, 0, 1, 1), this,
                   commandId, AfxGetMainWnd(), TextButtonBackground);
    return AddButtonItem(std::move(button), set, 0, update, rightAligned);
}

CKVImageButton* CToolbarBase::AddSwatchButton(UINT stateImageId, UINT commandId)
{
    auto button = std::make_unique<CKVImageButton>();
    button->Create(stateImageId, 0, QString(), SwatchButtonStyle, CRect(0, 0, 1, 1), this, commandId,
                   AfxGetMainWnd(), BackgroundColor);
    // Swatches go only into set 1, row 0, on the left, with update 0, so UpdateItem never touches
    // them.
    return AddButtonItem(std::move(button), 1, 0, 0, 0);
}

int CToolbarBase::CalcHeight() const
{
    int lastRow = 0;
    for (const CToolbarItem& item : m_items)
    {
        if (item.set == m_currentSet)
            lastRow = std::max(lastRow, item.row);
    }
    const int rows = lastRow + 1;
    // An empty set still counts as one row; each gap between rows is the padding on both sides of
    // the one-pixel line. With row height 24, padding 2 and margins 3 and 3: one row gives 30, two
    // rows 48 + 5 + 6 = 59.
    return m_rowHeight * rows + (2 * m_rowPadding + 1) * (rows - 1) + m_bottomMargin + m_topMargin;
}

void CToolbarBase::HideItemWindows()
{
    if (m_moreButton)
        m_moreButton->ShowWindow(SW_HIDE);
    for (CToolbarItem& item : m_items)
    {
        if (item.window && item.window->IsWindow())
            item.window->ShowWindow(SW_HIDE);
    }
}

// Positions one row of one set and returns the items hidden because they passed the edge. Right
// items are measured first so their block can end at the right margin; a positive reserve keeps
// room for the More button plus a gap.
std::vector<CToolbarItem*> CToolbarBase::LayoutRow(int set, int row, int reserve)
{
    CRect client;
    GetClientRect(&client);
    std::vector<CToolbarItem*> left;
    std::vector<CToolbarItem*> right;
    int rightWidth = 0;
    for (CToolbarItem& item : m_items)
    {
        if (item.set != set || item.row != row)
            continue;
        if (!item.rightAligned)
        {
            left.push_back(&item);
            continue;
        }
        if (!item.window)
        {
            rightWidth += m_separatorWidth;
        }
        else
        {
            if (!right.empty())
                rightWidth += m_gap;
            rightWidth += item.width;
        }
        right.push_back(&item);
    }

    const int top = row * m_rowPitch + m_topMargin;
    // With client.right 500, right margin 4, reserve 60 and gap 2, items must end by x 434.
    const int edge = client.right - m_rightMargin - (reserve > 0 ? reserve + m_gap : 0);
    std::vector<CToolbarItem*> cut;
    auto place = [&](CToolbarItem* item, int x, int width)
    {
        item->window->MoveWindow(x, top + item->yOffset, width, item->height, false);
        // The window is moved even when it will be hidden; a stretching item with no room left
        // gets a width of zero or less and counts as cut.
        const bool fits = width > 0 && x + width <= edge;
        item->window->ShowWindow(fits ? SW_SHOW : SW_HIDE);
        if (!fits)
            cut.push_back(item);
    };
    int x = m_leftMargin;
    for (CToolbarItem* item : left)
    {
        if (!item->window)
        {
            x += m_separatorWidth;
            continue;
        }
        // Width 0 marks an item that stretches to the edge; whatever follows it then starts past
        // the edge and is cut.
        const int width = item->width == 0 ? edge - x : item->width;
        place(item, x, width);
        x += width + m_gap;
    }
    // Right items hug the right edge while there is room and are pushed past it when the left
    // items need the space.
    x = std::max(client.right - m_rightMargin - rightWidth, x);
    // With client.right 500, margin 4, a right block of 120 and left items ending at x 300, the
    // block starts at 376; had they ended at 420, it starts at 420 and part of it is cut.
    for (CToolbarItem* item : right)
    {
        if (!item->window)
        {
            x += m_separatorWidth;
            continue;
        }
        place(item, x, item->width);
        x += item->width + m_gap;
    }
    return cut;
}

void CToolbarBase::SetEditMode()
{
    m_currentSet = 1;
    ShowCurrentSet();
}

void CToolbarBase::NameSet(int set, UINT nameStringId)
{
    m_setNames[set == 0 ? 0 : 1] = LoadAppString(nameStringId);
}

void CToolbarBase::ShowCurrentSet()
{
    EnableToolTips(true);
    const int set = m_currentSet == 0 ? 0 : 1;
    if (GetSafeHwnd()->accessibleName() != m_setNames[set])
        GetSafeHwnd()->setAccessibleName(m_setNames[set]);
    // Noted before the windows are hidden, because hiding the focused control moves the focus
    // elsewhere.
    QWidget* focus = QApplication::focusWidget();
    const bool heldFocus = focus && GetSafeHwnd()->isAncestorOf(focus);
    HideItemWindows();
    m_hiddenItems.clear();
    int moreRow = -1;
    // Only the first row that overflows gets the More button: it is laid out again with room
    // reserved, and that second pass's cut list replaces the first. Later rows get no reserve.
    for (int row = 0; row < 2; ++row)
    {
        std::vector<CToolbarItem*> cut = LayoutRow(set, row);
        if (!cut.empty() && moreRow < 0)
        {
            moreRow = row;
            cut = LayoutRow(set, row, MoreButton().GetPreferredSize().cx);
        }
        m_hiddenItems.insert(m_hiddenItems.end(), cut.begin(), cut.end());
    }
    if (moreRow >= 0)
    {
        CRect client;
        GetClientRect(&client);
        const CSize size = MoreButton().GetPreferredSize();
        // Placed at the right margin, on the row's top.
        MoreButton().MoveWindow(client.right - m_rightMargin - size.cx, moreRow * m_rowPitch + m_topMargin,
                                size.cx, size.cy, false);
        MoreButton().ShowWindow(SW_SHOW);
    }
    for (const CToolbarItem& item : m_items)
    {
        if (item.window && item.window->GetSafeHwnd())
            AddKeyControl(item.window->GetSafeHwnd());
    }
    QWidget* stop = UpdateKeyStop();
    // A command that hid the control with the focus (Save ends editing) leaves the focus on the
    // toolbar, not wherever the hiding threw it.
    if (heldFocus && stop && !GetSafeHwnd()->isAncestorOf(QApplication::focusWidget()))
        stop->setFocus(Qt::ShortcutFocusReason);
}

void CToolbarBase::AddKeyControl(QWidget* control)
{
    // The stored policy is the control's own plus TabFocus, restored whenever it becomes the stop;
    // a control with no focus policy is never registered and never becomes a stop.
    if (m_keyPolicies.contains(control) || control->focusPolicy() == Qt::NoFocus)
        return;
    m_keyPolicies.insert(control, Qt::FocusPolicy(control->focusPolicy() | Qt::TabFocus));
    m_fieldKeys.Watch(control);
}

void CToolbarBase::SetKeyStop(QWidget* control)
{
    m_keyStops[m_currentSet == 0 ? 0 : 1] = control;
    UpdateKeyStop();
}

QWidget* CToolbarBase::UpdateKeyStop()
{
    // A stop that is gone, hidden, disabled or unregistered is replaced by the first stop in row
    // order, or null when there is none.
    const std::vector<QWidget*> stops = KeyStops();
    QPointer<QWidget>& stop = m_keyStops[m_currentSet == 0 ? 0 : 1];
    if (std::find(stops.begin(), stops.end(), stop.data()) == stops.end())
        stop = stops.empty() ? nullptr : stops.front();
    // Every registered control except the stop loses TabFocus, so Tab enters the toolbar at one
    // place.
    for (auto it = m_keyPolicies.cbegin(); it != m_keyPolicies.cend(); ++it)
    {
        const Qt::FocusPolicy policy =
            it.key() == stop ? it.value() : Qt::FocusPolicy(it.value() & ~Qt::TabFocus);
        if (it.key()->focusPolicy() != policy)
            it.key()->setFocusPolicy(policy);
    }
    // Tab reaches the toolbar where the toolbar itself stands in the order, made before the
    // page; the controls of a set made later, or the "More" button, stand after the page's
    // widget, which Tab would reach first.
    if (GetSafeHwnd()->focusProxy() != stop)
        GetSafeHwnd()->setFocusProxy(stop);
    KeepTabOrder();
    return stop;
}

// Made on first use, registered for keys and hidden; ShowCurrentSet decides whether and where it
// shows.
CKVImageButton& CToolbarBase::MoreButton()
{
    if (!m_moreButton)
    {
        m_moreButton = std::make_unique<CKVImageButton>();
        m_moreButton->Create(TextButtonBackgroundId, 0, LoadAppString(MoreButtonId), TextButtonStyle,
                             CRect(0, 0, 1, 1), this, MoreButtonId, this, TextButtonBackground);
        m_moreButton->TakeFocusByKeys();
        AddKeyControl(m_moreButton->GetSafeHwnd());
        m_moreButton->ShowWindow(SW_HIDE);
    }
    return *m_moreButton;
}

// Each cut item is refreshed before its entry is made, because idle updates skip hidden windows.
void CToolbarBase::ShowMoreMenu(CPoint at)
{
    CMenu menu;
    menu.CreatePopupMenu();
    // What each menu id does: the id is its place in this list plus one.
    std::vector<std::function<void()>> actions;
    for (CToolbarItem* item : m_hiddenItems)
    {
        const UINT id = item->window->GetDlgCtrlID();
        if (id == 0)
            continue;
        UpdateItem(*item);
        const UINT grayed = item->window->IsWindowEnabled() ? 0 : MF_GRAYED;
        // A combo box entry is named by the string-table text of its id.
        if (auto* box = qobject_cast<QComboBox*>(item->window->GetSafeHwnd()))
        {
            // A box is one entry, which opens the box's own list where the "More" button stands.
            menu.AppendMenu(MF_STRING | grayed, actions.size() + 1, MenuText(LoadAppString(id)));
            actions.emplace_back([this, item, box] { OpenHiddenBox(*item, *box); });
        }
        else if (auto* button = dynamic_cast<CKVImageButton*>(item->window.get()))
        {
            // A button's own text names its entry, else its id's string; a pressed button shows a
            // check mark.
            const QString text = button->GetText().isEmpty() ? LoadAppString(id) : button->GetText();
            const UINT checked = button->IsPressed() ? MF_CHECKED : 0;
            menu.AppendMenu(MF_STRING | grayed | checked, actions.size() + 1, MenuText(text));
            actions.emplace_back([button] { button->Click(); });
        }
    }
    // TPM_RETURNCMD makes the call return the chosen id; a dismissed menu gives 0 and runs
    // nothing. With three entries, choosing id 2 runs actions[1].
    const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this);
    if (chosen >= 1 && chosen <= actions.size())
        actions[chosen - 1]();
}

// With the More button ending at x 480 and a box 150 wide, the box is moved to x 330 on the More
// button's top before its list opens.
void CToolbarBase::OpenHiddenBox(CToolbarItem& item, QComboBox& box)
{
    CRect more;
    MoreButton().GetWindowRect(&more);
    ScreenToClient(&more);
    item.window->MoveWindow(std::max(more.right - item.width, 0), more.top, item.width, item.height, false);
    box.showPopup();
}

void CToolbarBase::SetTabSuccessor(QWidget* next)
{
    m_tabSuccessor = next;
    KeepTabOrder();
}

void CToolbarBase::KeepTabOrder()
{
    // A page's widget hands the focus to the engine's, which is made anew as pages come and go.
    QWidget* next =
        m_tabSuccessor && m_tabSuccessor->focusProxy() ? m_tabSuccessor->focusProxy() : m_tabSuccessor.data();
    QWidget* stop = m_keyStops[m_currentSet == 0 ? 0 : 1];
    if (!stop || !next)
        return;
    // Skips the stop's own child widgets to find what Tab really reaches next.
    QWidget* after = stop->nextInFocusChain();
    while (after != stop && stop->isAncestorOf(after))
        after = after->nextInFocusChain();
    // The engine may put its widget back at the end of the order while keeping it.
    if (after == next)
        return;
    // Qt orders only controls that take the focus by Tab; the successor does for the call.
    const Qt::FocusPolicy policy = next->focusPolicy();
    next->setFocusPolicy(Qt::FocusPolicy(policy | Qt::TabFocus));
    QWidget::setTabOrder(stop, next);
    next->setFocusPolicy(policy);
}

bool CToolbarBase::PreTranslateMessage(MSG* msg)
{
    // Arrow, Home and End keys that move the focus are taken before the focused control sees them.
    if (msg->message == WM_KEYDOWN && MoveFocusAlong(*msg))
        return true;
    return CWnd::PreTranslateMessage(msg);
}

bool CToolbarBase::MoveFocusAlong(const MSG& msg)
{
    const auto* event = static_cast<const QKeyEvent*>(msg.event);
    const WPARAM key = msg.wParam;
    // Only plain keys count, keypad ones included; a message without an event is judged by its key
    // alone.
    if ((key != VK_LEFT && key != VK_RIGHT && key != VK_HOME && key != VK_END) ||
        (event && (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier))
        return false;
    const std::vector<QWidget*> stops = KeyStops();
    QWidget* focus = QApplication::focusWidget();
    const auto at =
        std::find_if(stops.begin(), stops.end(),
                     [focus](QWidget* stop) { return stop == focus || stop->isAncestorOf(focus); });
    // A list box keeps Home and End for its own first and last entries.
    if (at == stops.end() ||
        ((key == VK_HOME || key == VK_END) && !dynamic_cast<CKVImageButton*>(CWnd::FromHandle(*at))))
        return false;
    const auto count = std::ptrdiff_t(stops.size());
    const std::ptrdiff_t index = at - stops.begin();
    // Home keeps 0. Left and Right wrap: with four stops, Left from index 0 gives 3 and Right from
    // 3 gives 0.
    std::ptrdiff_t next = 0;
    if (key == VK_LEFT)
        next = (index + count - 1) % count;
    else if (key == VK_RIGHT)
        next = (index + 1) % count;
    else if (key == VK_END)
        next = count - 1;
    // A focus moved by a key shows its marks, as after Tab.
    stops[std::size_t(next)]->setFocus(Qt::ShortcutFocusReason);
    // The reached control becomes the set's stop, so a later Tab returns to it.
    SetKeyStop(stops[std::size_t(next)]);
    return true;
}

std::vector<QWidget*> CToolbarBase::KeyStops() const
{
    std::vector<QWidget*> stops;
    const auto take = [this, &stops](const CWnd* wnd)
    {
        QWidget* widget = wnd ? wnd->GetSafeHwnd() : nullptr;
        if (widget && widget->isVisibleTo(GetSafeHwnd()) && widget->isEnabled() &&
            m_keyPolicies.contains(widget))
            stops.push_back(widget);
    };
    for (const CToolbarItem& item : m_items)
        take(item.window.get());
    take(m_moreButton.get());
    // Row by row, each from the left.
    const auto rowOf = [this](const QWidget* widget)
    { return (widget->y() + widget->height() / 2) / m_rowPitch; };
    // Rows come from each widget's vertical centre: y 30, height 24 and a row pitch of 29 put the
    // centre at 42, row 1. The stable sort keeps list order for equal positions.
    std::stable_sort(stops.begin(), stops.end(),
                     [&](const QWidget* a, const QWidget* b)
                     { return std::pair(rowOf(a), a->x()) < std::pair(rowOf(b), b->x()); });
    return stops;
}

LRESULT CToolbarBase::OnSize(WPARAM, LPARAM)
{
    Default();
    ShowCurrentSet();
    return 0;
}

LRESULT CToolbarBase::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, BackgroundColor);
    // Drawn below the first row's padding whether or not a second row is used.
    const int y = m_topMargin + m_rowHeight + m_rowPadding;
    // A one-pixel line whose end point is left out.
    dc.FillSolidRect(CRect(0, y, std::max(client.right - 1, 0), y + 1), LineColor);
    return 0;
}

LRESULT CToolbarBase::OnIdle(WPARAM, LPARAM count)
{
    // Only the first idle pass, count 0, refreshes; later passes return at once.
    if (count != 0)
        return 0;
    for (CToolbarItem& item : m_items)
    {
        if (item.window && item.window->IsWindow() && item.window->IsWindowVisible())
            UpdateItem(item);
    }
    // A control greyed now leaves Tab to the toolbar's next one.
    UpdateKeyStop();
    return 0;
}

void CToolbarBase::UpdateItem(CToolbarItem& item)
{
    CWnd* mainWnd = AfxGetMainWnd();
    // Only items added with update 1 are refreshed, and only while a main window exists.
    if (item.update != 1 || !mainWnd || !item.window || !item.window->IsWindow())
        return;
    CCmdUI cmdUI;
    // The control id selects which of the main window's command handlers set the state CCmdUI
    // applies to the item's window.
    cmdUI.m_nID = item.window->GetDlgCtrlID();
    cmdUI.m_pOther = item.window.get();
    cmdUI.DoUpdate(mainWnd, false);
}

LRESULT CToolbarBase::OnMore(WPARAM, LPARAM)
{
    CRect place;
    MoreButton().GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, so the menu opens at the More button's lower-left
    // corner on screen.
    ShowMoreMenu(CPoint(place.left, place.bottom));
    return 0;
}

LRESULT CToolbarBase::OnToolTipText(WPARAM, LPARAM header)
{
    return FillToolTipText(reinterpret_cast<NMHDR*>(header));
}

LRESULT CToolbarBase::FillToolTipText(NMHDR* header)
{
    if (!header || (header->code != TTN_NEEDTEXTW && header->code != TTN_NEEDTEXTA))
        return 0;
    const UINT_PTR id = ToolTipToolId(header);
    WriteToolTipText(header, id != 0 ? LoadAppString(quint32(id)) : QString());
    return 0;
}

UINT_PTR CToolbarBase::ToolTipToolId(const NMHDR* header)
{
    if (!header || (header->code != TTN_NEEDTEXTW && header->code != TTN_NEEDTEXTA))
        return 0;
    const UINT flags = header->code == TTN_NEEDTEXTW ? reinterpret_cast<const TOOLTIPTEXTW*>(header)->uFlags
                                                     : reinterpret_cast<const TOOLTIPTEXTA*>(header)->uFlags;
    // Without TTF_IDISHWND, idFrom is the tool's id itself; with it, idFrom holds a window whose
    // control id is used.
    if (!(flags & TTF_IDISHWND))
        return header->idFrom;
    const auto* wnd = reinterpret_cast<const CWnd*>(header->idFrom);
    return wnd ? wnd->GetDlgCtrlID() : 0;
}

void CToolbarBase::WriteToolTipText(NMHDR* header, const QString& text)
{
    // The notification's own buffer takes 79 characters and the terminator.
    if (!header)
        return;
    if (header->code == TTN_NEEDTEXTW)
    {
        auto* notify = reinterpret_cast<TOOLTIPTEXTW*>(header);
        const qsizetype length = std::min<qsizetype>(text.size(), ToolTipBufferLength - 1);
        std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, notify->szText);
        notify->szText[length] = 0;
        notify->lpszText = nullptr;
    }
    else if (header->code == TTN_NEEDTEXTA)
    {
        auto* notify = reinterpret_cast<TOOLTIPTEXTA*>(header);
        // The ANSI form is converted first, so the 79 limit counts bytes rather than characters.
        const QByteArray bytes = AnsiCodePage::FromText(text);
        const qsizetype length = std::min<qsizetype>(bytes.size(), ToolTipBufferLength - 1);
        std::copy_n(bytes.constData(), length, notify->szText);
        notify->szText[length] = 0;
        notify->lpszText = nullptr;
    }
}
