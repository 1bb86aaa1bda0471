/*
 * Runs the intro menu: a dialog the size of its background picture, shrunk to the screen's room
 * with scroll bars where needed. It holds picture buttons for fixed commands and for recent
 * documents. Each button's place on the picture is kept in m_places, parallel to m_buttons, and
 * PlaceButton shifts it by m_scroll whenever the scroll changes, so the buttons move with the
 * picture. KeyOrder sets the Tab chain, the arrow moves and the first focus. Create, open and
 * recent-document commands end the dialog with their id, other commands go to the parent, and a
 * drag outside the buttons moves the window.
 */
#include "app/DlgIntroMenu.h"

#include "app/KVContext.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "controls/KVImageButton.h"
#include "controls/OnlinePage.h"
#include "controls/ToolbarBase.h"
#include "ndb/NdbShortcutLink.h"
#include "ndb/NdbShortcuts.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/GdiplusGraphics.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/Notify.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WheelDistance.h"
#include "res/dialogs/IntroMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace
{
constexpr COLORREF ButtonBackground = RGB(192, 192, 192);
constexpr UINT RecentRowImage = 269;
constexpr UINT NewsletterIcon = 268;
constexpr UINT MailingListIcon = 267;
constexpr DWORD RecentButtonStyle = 0x21;
constexpr int RecentLeft = 49;
constexpr int RecentTop = 309;
constexpr int VisitCommand = 1;
// How far one notch of the mouse wheel scrolls the picture.
constexpr int WheelStep = 40;

// A button that is always on the menu: its command, its picture resource, and its top left corner
// on the background picture.
struct FixedButton
{
    UINT command;
    UINT image;
    int x;
    int y;
};

constexpr FixedButton FixedButtons[] = {
    {ID_FILE_CREATE_NEWSLETTER, 266, 48, 156},
    {ID_FILE_OPEN, 264, 48, 222},
    {ID_HELP_INTRO_MOVIE, 263, 438, 156},
    {ID_HELP_TUTORIAL, 265, 438, 254},
    {ID_HELP_VISIT, 261, 438, 352},
    {IDCANCEL, 262, 597, 504},
};

// The window's wheel, over its picture or its buttons, which pass it on, scrolls the menu.
class CWheelScroll : public QObject
{
public:
    // Parented to the dialog's window, so the filter is destroyed along with it.
    explicit CWheelScroll(CDlgIntroMenu& menu) : QObject(menu.GetSafeHwnd()), m_menu(menu) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Every wheel event is consumed here; all other events pass on untouched.
        if (event->type() != QEvent::Wheel)
            return false;
        const QPoint distance = m_distance.Take(*static_cast<QWheelEvent*>(event));
        m_menu.ScrollBy(-distance.x(), -distance.y());
        return true;
    }

private:
    CDlgIntroMenu& m_menu;
    CWheelDistance m_distance{WheelStep};
};

// Once the menu is active the button takes the focus as a key gives it, its ring shown: the menu
// is the first window a newcomer meets, and Enter waits on the button.
class CFirstFocus : public QObject
{
public:
    CFirstFocus(QWidget* window, QWidget* button) : QObject(window), m_button(button) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Acts on the first activation only: deleteLater removes the filter afterwards, and
        // returning false lets the activation go on as usual.
        if (event->type() == QEvent::WindowActivate)
        {
            m_button->setFocus(Qt::ShortcutFocusReason);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_button;
};

// Drag positions are kept in screen coordinates, because the window moves under the cursor and a
// client point would shift with it.
CPoint ScreenPoint(CWnd& window, LPARAM lParam)
{
    CPoint point = MessagePoint(lParam);
    window.ClientToScreen(&point);
    return point;
}
} // namespace

const MessageMap* CDlgIntroMenu::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_FIRST + MaxRecentButtons - 1,
                       &CDlgIntroMenu::OnEndWithCommand),
        OnMessage(WM_ERASEBKGND, &CDlgIntroMenu::OnEraseBackground),
        OnMessage(WM_PAINT, &CDlgIntroMenu::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CDlgIntroMenu::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CDlgIntroMenu::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CDlgIntroMenu::OnLButtonUp),
        OnMessage(WM_CAPTURECHANGED, &CDlgIntroMenu::OnCaptureLost),
        OnMessage(WM_CANCELMODE, &CDlgIntroMenu::OnCaptureLost),
        OnCommand(ID_FILE_CREATE_NEWSLETTER, &CDlgIntroMenu::OnEndWithCommand),
        OnCommand(ID_FILE_OPEN, &CDlgIntroMenu::OnEndWithCommand),
        OnCommand(ID_HELP_VISIT, &CDlgIntroMenu::OnVisit),
        OnNotify(TTN_NEEDTEXTW, &CDlgIntroMenu::OnToolTipText),
        OnNotify(TTN_NEEDTEXTA, &CDlgIntroMenu::OnToolTipText),
        OnMessage(WM_SIZE, &CDlgIntroMenu::OnSize),
        OnMessage(WM_VSCROLL, &CDlgIntroMenu::OnVScroll),
        OnMessage(WM_HSCROLL, &CDlgIntroMenu::OnHScroll),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgIntroMenu::CDlgIntroMenu(CKVContext* context, CWnd* parent)
    : CDialog(IDD_INTRO_MENU, parent), m_context(context)
{
    // Loaded here so OnInitDialog can size the window to it; a failed load leaves width 0, which
    // skips the sizing there.
    m_background.LoadFromResource(BackgroundImage);
}

CDlgIntroMenu::~CDlgIntroMenu()
{
    // The buttons go before the window that holds them.
    m_buttons.clear();
    DestroyWindow();
}

UINT CDlgIntroMenu::Run(CKVContext* context, CWnd* parent)
{
    CDlgIntroMenu menu(context, parent);
    return UINT(menu.DoModal());
}

bool CDlgIntroMenu::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_background.GetWidth() > 0)
    {
        MoveWindow(0, 0, m_background.GetWidth(), m_background.GetHeight());
        CenterWindow();
        ShrinkToRoom();
        UpdateScrollBars();
        if (m_scrollBars.IsShown(SB_VERT))
        {
            // The bar goes beside the picture where the screen has room for it.
            CRect client;
            GetClientRect(&client);
            CRect window;
            GetWindowRect(&window);
            // Widens the window by the bar's width, the client width minus the width left beside
            // the bar (for example 800 - 783 = 17); ShrinkToRoom then cuts it back where the
            // screen lacks room.
            window.right += client.Width() - m_scrollBars.GetClientRect().Width();
            MoveWindow(window);
            ShrinkToRoom();
            m_scrollBars.Layout();
            UpdateScrollBars();
        }
        BringWindowToTop();
    }
    // Layered: only what the menu paints shows; the rounded corners and the shadow let the
    // windows behind it through, without a copy of the screen.
    ModifyStyleEx(0, WS_EX_LAYERED);
    AddFixedButtons();
    AddRecentButtons();
    TakeFocusByKeys();
    EnableToolTips(true);
    QWidget* window = GetSafeHwnd();
    window->installEventFilter(new CWheelScroll(*this));
    // The window is the context, so the connection ends with it. A button that gets the focus by
    // any means is scrolled into view, because m_places[i] belongs to m_buttons[i].
    QObject::connect(qApp, &QApplication::focusChanged, window,
                     [this](QWidget*, QWidget* now)
                     {
                         for (std::size_t i = 0; i < m_buttons.size(); ++i)
                         {
                             if (m_buttons[i]->GetSafeHwnd() == now)
                                 ScrollToShow(m_places[i]);
                         }
                     });
    // With no buttons, returning true leaves the focus to the dialog.
    if (m_buttons.empty())
        return true;
    QWidget* create = KeyOrder().front()->GetSafeHwnd();
    create->setFocus();
    window->installEventFilter(new CFirstFocus(window, create));
    // Returns false after setting the focus itself, as the dialog convention asks when
    // OnInitDialog places the focus.
    return false;
}

std::vector<CKVImageButton*> CDlgIntroMenu::KeyOrder() const
{
    std::vector<std::size_t> order(m_buttons.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    const int middle = m_background.GetWidth() / 2;
    // Stable sort on (right of the middle, top). With a picture 700 wide the middle is 350, so
    // Create (48,156), Open (48,222) and the recent rows from 309 come first, then the right
    // column at 156, 254, 352 and 504. Ties keep the order in which the buttons were added.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b)
                     {
                         return std::tuple(m_places[a].left >= middle, m_places[a].top) <
                                std::tuple(m_places[b].left >= middle, m_places[b].top);
                     });
    std::vector<CKVImageButton*> buttons;
    for (const std::size_t index : order)
        buttons.push_back(m_buttons[index].get());
    return buttons;
}

void CDlgIntroMenu::TakeFocusByKeys()
{
    const std::vector<CKVImageButton*> buttons = KeyOrder();
    for (CKVImageButton* button : buttons)
        button->TakeFocusByKeys();
    // Chains each button to the next, so Tab follows KeyOrder.
    for (std::size_t i = 1; i < buttons.size(); ++i)
        QWidget::setTabOrder(buttons[i - 1]->GetSafeHwnd(), buttons[i]->GetSafeHwnd());
}

bool CDlgIntroMenu::PreTranslateMessage(MSG* msg)
{
    const auto* key = msg->message == WM_KEYDOWN && msg->event && msg->event->type() == QEvent::KeyPress
                          ? static_cast<const QKeyEvent*>(msg->event)
                          : nullptr;
    const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
    const bool forward = msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN;
    // Only an arrow key-down with no modifier, or with the keypad modifier alone, is handled here;
    // anything else goes on to the dialog.
    if (!key || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !(back || forward))
        return CDialog::PreTranslateMessage(msg);
    const std::vector<CKVImageButton*> buttons = KeyOrder();
    const auto at = std::find_if(buttons.begin(), buttons.end(),
                                 [](CKVImageButton* button)
                                 { return button->GetSafeHwnd() == QApplication::focusWidget(); });
    // With the focus outside the menu's buttons, the arrow goes on to the dialog.
    if (at == buttons.end())
        return CDialog::PreTranslateMessage(msg);
    const auto count = std::ptrdiff_t(buttons.size());
    // Wraps at both ends: with 9 buttons, back from index 0 gives (0 + 8) % 9 = 8, the last one,
    // and forward from 8 gives 0.
    const std::ptrdiff_t next = (at - buttons.begin() + (back ? count - 1 : 1)) % count;
    // A focus moved by a key shows its ring, as after Tab.
    buttons[std::size_t(next)]->GetSafeHwnd()->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void CDlgIntroMenu::OnOK()
{
    // With no button focused, Enter does nothing, so it never closes the menu by itself.
    for (const auto& button : m_buttons)
    {
        if (button->GetSafeHwnd() == QApplication::focusWidget())
        {
            button->Click();
            return;
        }
    }
}

void CDlgIntroMenu::AddButton(std::unique_ptr<CKVImageButton> button, const CRect& place)
{
    // Both vectors grow together, so m_places[i] stays the place of m_buttons[i].
    m_buttons.push_back(std::move(button));
    m_places.push_back(place);
    // Placed at once with the current scroll, so a button added while scrolled still lines up with
    // the picture.
    PlaceButton(m_buttons.size() - 1);
}

void CDlgIntroMenu::PlaceButton(std::size_t index)
{
    CRect shown = m_places[index];
    // From picture to client coordinates: a place at top 309 with a scroll of 100 shows at 209.
    shown.OffsetRect(-m_scroll.x, -m_scroll.y);
    m_buttons[index]->MoveWindow(shown);
}

void CDlgIntroMenu::ScrollBy(int dx, int dy)
{
    ScrollTo(CPoint(m_scroll.x + dx, m_scroll.y + dy));
}

void CDlgIntroMenu::ScrollToShow(const CRect& part)
{
    const CRect client = m_scrollBars.GetClientRect();
    CPoint scroll = m_scroll;
    // Scrolls as little as needed: the max brings the far edge into view, then the min keeps the
    // near edge in view when the part is larger than the view. A part from 504 to 540 in a view
    // 400 high at scroll 0 gives max(0, 140) = 140 and min(140, 504) = 140.
    scroll.x = std::min(std::max(scroll.x, part.right - client.Width()), part.left);
    scroll.y = std::min(std::max(scroll.y, part.bottom - client.Height()), part.top);
    ScrollTo(scroll);
}

void CDlgIntroMenu::ScrollTo(CPoint scroll)
{
    const CRect client = m_scrollBars.GetClientRect();
    // The scroll stays between 0 and the picture's size minus the view; a picture no larger than
    // the view allows only 0.
    scroll.x = std::clamp(scroll.x, 0, std::max(0, m_background.GetWidth() - client.Width()));
    scroll.y = std::clamp(scroll.y, 0, std::max(0, m_background.GetHeight() - client.Height()));
    // An unchanged scroll skips the repositioning and the repaint, so OnSize's call merely
    // reclamps.
    if (scroll == m_scroll)
        return;
    m_scroll = scroll;
    m_scrollBars.SetScrollPos(SB_HORZ, scroll.x);
    m_scrollBars.SetScrollPos(SB_VERT, scroll.y);
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        PlaceButton(i);
    // OnPaint draws the picture at -m_scroll, so the whole client must repaint.
    Invalidate();
}

// The menu's size within the room of its screen, as the window fit gives it once shown: the scroll
// bars it needs are known before.
void CDlgIntroMenu::ShrinkToRoom()
{
    CRect window;
    GetWindowRect(&window);
    const QSize room = RoomOnScreen();
    // Keeps the top left corner and only ever shrinks each side to the room.
    MoveWindow(window.left, window.top, std::min(window.Width(), room.width()),
               std::min(window.Height(), room.height()));
}

void CDlgIntroMenu::UpdateScrollBars()
{
    // A bar takes room from the other direction, so the pair is settled twice.
    for (int pass = 0; pass < 2; ++pass)
    {
        const CRect view = m_scrollBars.GetClientRect();
        for (const int bar : {SB_HORZ, SB_VERT})
        {
            const int picture = bar == SB_HORZ ? m_background.GetWidth() : m_background.GetHeight();
            const int space = bar == SB_HORZ ? view.Width() : view.Height();
            SCROLLINFO info;
            info.fMask = SIF_ALL;
            // A range of 0..picture - 1 with a page the size of the view lets the position run
            // from 0 to picture - view; a picture 600 high in a view 500 high scrolls 0..100.
            info.nMax = picture - 1;
            // At least 1, so a view of no size still gives a page.
            info.nPage = UINT(std::max(space, 1));
            info.nPos = bar == SB_HORZ ? m_scroll.x : m_scroll.y;
            m_scrollBars.SetScrollInfo(bar, info);
            m_scrollBars.ShowScrollBar(bar, picture > space);
        }
    }
}

void CDlgIntroMenu::ScrollByBar(int bar, UINT code)
{
    const CRect view = m_scrollBars.GetClientRect();
    const bool across = bar == SB_HORZ;
    const std::optional<int> pos =
        m_scrollBars.Target(bar, code, WheelStep, across ? view.Width() : view.Height(),
                            across ? m_background.GetWidth() : m_background.GetHeight());
    // When Target gives no position, the code does not move the picture.
    if (pos)
        ScrollTo(across ? CPoint(*pos, m_scroll.y) : CPoint(m_scroll.x, *pos));
}

LRESULT CDlgIntroMenu::OnSize(WPARAM, LPARAM)
{
    // A new size changes the view, so the bars are reset and the scroll is reclamped against the
    // new maximum.
    m_scrollBars.Layout();
    UpdateScrollBars();
    ScrollTo(m_scroll);
    return Default();
}

LRESULT CDlgIntroMenu::OnVScroll(WPARAM code, LPARAM)
{
    ScrollByBar(SB_VERT, LOWORD(code));
    return 0;
}

LRESULT CDlgIntroMenu::OnHScroll(WPARAM code, LPARAM)
{
    ScrollByBar(SB_HORZ, LOWORD(code));
    return 0;
}

void CDlgIntroMenu::AddFixedButtons()
{
    for (const FixedButton& fixed : FixedButtons)
    {
        auto button = std::make_unique<CKVImageButton>(fixed.image, this, fixed.command);
        const CSize size = button->GetPreferredSize();
        // The button's rectangle on the picture is its preferred size placed at the table's
        // corner.
        AddButton(std::move(button), CRect(fixed.x, fixed.y, fixed.x + size.cx, fixed.y + size.cy));
    }
}

void CDlgIntroMenu::AddRecentButtons()
{
    const ndb::CNdbFolder& recent = m_context->GetShortcuts().Recent();
    int top = RecentTop;
    CKVImage row;
    row.LoadFromResource(RecentRowImage);
    // No more than MaxRecentButtons entries of the recent list are considered.
    for (int position = 0; position < std::min(recent.GetCount(), MaxRecentButtons); ++position)
    {
        const ndb::CNdbBase* entry = recent.GetItemAt(position);
        ndb::CNdbFieldValue type;
        // Entries that are not shortcut links with a type are skipped without a row, but the
        // position still advances, so each button's id keeps its entry's index in the recent list.
        if (!entry || entry->GetKind() != ndb::NdbKindShortcutLink ||
            !static_cast<const ndb::CNdbShortcutLink*>(entry)->GetField(ndb::ShortcutLinkType, type))
            continue;
        auto button = std::make_unique<CKVImageButton>();
        // Any type other than a newsletter gets the mailing-list icon.
        const UINT icon = type.GetInt() == ndb::NdbKindNewsletter ? NewsletterIcon : MailingListIcon;
        // Each row is a quarter of the row picture's height; with a picture 80 high, the first row
        // spans 309..329 and the next begins at 330.
        const CRect rect(RecentLeft, top, RecentLeft + row.GetWidth(), top + row.GetHeight() / 4);
        button->Create(RecentRowImage, icon, entry->GetName(), RecentButtonStyle, rect, this,
                       ID_FILE_MRU_FIRST + UINT(position), this, ButtonBackground);
        button->m_textOffset = CPoint(0, -1);
        top = rect.bottom + 1;
        AddButton(std::move(button), rect);
    }
}

bool CDlgIntroMenu::OnCmdMsg(UINT id, UINT code)
{
    if (CDialog::OnCmdMsg(id, code))
        return true;
    CWnd* parent = GetParent();
    // Only plain commands (code 0) are forwarded; once sent, the command counts as handled
    // whatever the parent does with it.
    if (code != 0 || !parent)
        return false;
    parent->SendMessage(WM_COMMAND, id);
    return true;
}

LRESULT CDlgIntroMenu::OnEraseBackground(WPARAM, LPARAM)
{
    // Returning 1 leaves the background unerased; OnPaint draws the picture over it instead.
    return 1;
}

LRESULT CDlgIntroMenu::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    Gdiplus::Graphics graphics(&dc);
    const CRect whole(0, 0, m_background.GetWidth(), m_background.GetHeight());
    CRect shown = whole;
    shown.OffsetRect(-m_scroll.x, -m_scroll.y);
    // Source and target are the same size, so the picture is only shifted, never scaled.
    m_background.DrawStretched(graphics, shown, whole);
    return 0;
}

LRESULT CDlgIntroMenu::OnLButtonDown(WPARAM, LPARAM point)
{
    // Clicks on the buttons go to the buttons, so a drag starts only outside them; the capture
    // keeps mouse moves coming while the cursor is outside the window.
    if (m_movable)
    {
        GetWindowRect(&m_dragStartRect);
        m_dragStartCursor = ScreenPoint(*this, point);
        SetCapture();
        SetCursor(QCursor(Qt::SizeAllCursor));
        m_dragging = true;
    }
    return Default();
}

LRESULT CDlgIntroMenu::OnMouseMove(WPARAM, LPARAM point)
{
    if (m_dragging)
        MoveWithCursor(ScreenPoint(*this, point));
    return Default();
}

LRESULT CDlgIntroMenu::OnLButtonUp(WPARAM, LPARAM point)
{
    if (m_dragging)
    {
        // Cleared first: giving up the capture reports a capture change, which is no loss here.
        // Without the capture every window shows its own cursor again.
        m_dragging = false;
        const CPoint cursor = ScreenPoint(*this, point);
        ReleaseCapture();
        MoveWithCursor(cursor);
    }
    return Default();
}

LRESULT CDlgIntroMenu::OnCaptureLost(WPARAM, LPARAM)
{
    if (m_dragging)
    {
        m_dragging = false;
        // A drag cut short by losing the capture puts the window back where it began; after
        // OnLButtonUp the flag is already false, so that release's own capture change does
        // nothing.
        MoveWindow(m_dragStartRect);
    }
    return Default();
}

void CDlgIntroMenu::MoveWithCursor(const CPoint& cursor)
{
    CRect moved = m_dragStartRect;
    // Shifted by the cursor's movement since the press: a window starting at left 100 with the
    // cursor at 150 moves to left 120 when the cursor reaches 170.
    moved.OffsetRect(cursor.x - m_dragStartCursor.x, cursor.y - m_dragStartCursor.y);
    MoveWindow(moved);
    // Repainted at once, so the picture keeps up with the cursor.
    UpdateWindow();
}

LRESULT CDlgIntroMenu::OnEndWithCommand(WPARAM id, LPARAM)
{
    // The command id is in the low word; it becomes DoModal's result and thus Run's.
    EndDialog(int(LOWORD(id)));
    return 0;
}

LRESULT CDlgIntroMenu::OnVisit(WPARAM, LPARAM)
{
    // The menu stays open, because this command does not end the dialog.
    OpenOnlinePageOrSay(VisitCommand);
    return 0;
}

LRESULT CDlgIntroMenu::OnToolTipText(WPARAM, LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The tool id selects the app string used as the tooltip.
    const UINT id = UINT(CToolbarBase::ToolTipToolId(header));
    QString text = LoadAppString(id);
    // Recent buttons show their own text instead, the entry name they were created with.
    if (id >= ID_FILE_MRU_FIRST && id < ID_FILE_MRU_FIRST + MaxRecentButtons)
    {
        if (const CWnd* button = GetDlgItem(int(id)))
            text = static_cast<const CKVImageButton*>(button)->GetText();
    }
    CToolbarBase::WriteToolTipText(header, text);
    return 0;
}
