/*
 * Stacks tree-tab panels vertically in a dark body, from (20, 40), with 4 pixels between them;
 * each panel is as wide as the client area right of x 20. Pressing a panel's grip starts a drag
 * that resizes that panel within the space the others leave, and Layout moves the panels below it.
 * When the window becomes too short, ShrinkOrGrow takes height from the bottom panels first, down
 * to their minimums. It remembers their earlier heights and gives them back, top panel first, as
 * space returns. Finishing a drag forgets the remembered heights, while losing capture or a cancel
 * restores the dragged panel's rectangle from the grip press.
 */
#include "controls/TreeTabGroupCtrl.h"

#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WndClass.h"

#include <algorithm>

namespace
{
constexpr COLORREF BodyColor = 0x7B716E;
constexpr int Left = 20;
constexpr int Top = 40;
constexpr int Gap = 4;
constexpr int ReservedHeight = 60;
} // namespace

const MessageMap* CTreeTabGroupCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_SIZE, &CTreeTabGroupCtrl::OnSize),
        OnMessage(WM_PAINT, &CTreeTabGroupCtrl::OnPaint),
        OnMessage(CKVTreeTabCtrl::NotifyGripPressed, &CTreeTabGroupCtrl::OnGripPressed),
        OnMessage(WM_MOUSEMOVE, &CTreeTabGroupCtrl::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CTreeTabGroupCtrl::OnLButtonUp),
        OnMessage(WM_CAPTURECHANGED, &CTreeTabGroupCtrl::OnCaptureChanged),
        OnMessage(WM_CANCELMODE, &CTreeTabGroupCtrl::OnCancelMode),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CTreeTabGroupCtrl::CTreeTabGroupCtrl() = default;

CTreeTabGroupCtrl::~CTreeTabGroupCtrl()
{
    // The list is emptied before any panel is deleted, so a message handled during the deletions
    // finds no panels to walk.
    std::vector<CKVTreeTabCtrl*> panels;
    panels.swap(m_panels);
    for (CKVTreeTabCtrl* panel : panels)
        delete panel;
    DestroyWindow();
}

bool CTreeTabGroupCtrl::Create(CWnd* parent)
{
    m_parent = parent;
    // The 1x1 rectangle only serves creation; each later WM_SIZE fits the panels to the real
    // client size.
    return CWnd::Create(AfxRegisterWndClass(0), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        CRect(0, 0, 1, 1), parent, ControlId);
}

// A panel without a window counts as 0 high in layout and in free-space sums.
int CTreeTabGroupCtrl::HeightOf(const CKVTreeTabCtrl* panel)
{
    const QWidget* widget = panel->GetSafeHwnd();
    return widget ? widget->height() : 0;
}

// Each panel goes below the one before it at its current height. Example: heights 100 and 80 put
// the first panel at y 40 and the second at 144 (40 + 100 + 4).
void CTreeTabGroupCtrl::Layout()
{
    CRect client;
    GetClientRect(&client);
    int y = Top;
    for (CKVTreeTabCtrl* panel : m_panels)
    {
        const int height = HeightOf(panel);
        panel->MoveWindow(Left, y, client.Width() - Left, height, true);
        y += height + Gap;
    }
}

// Client height minus 60, minus each other panel's height plus its gap. Example: client 500 with
// others 100 and 80 gives 500 - 60 - 104 - 84 = 252. With nullptr, every panel is subtracted.
int CTreeTabGroupCtrl::GetFreeHeight(const CKVTreeTabCtrl* panel) const
{
    CRect client;
    GetClientRect(&client);
    int free = client.Height() - ReservedHeight;
    for (const CKVTreeTabCtrl* other : m_panels)
    {
        if (other != panel)
            free -= HeightOf(other) + Gap;
    }
    return free;
}

void CTreeTabGroupCtrl::ShrinkOrGrow()
{
    int space = GetFreeHeight(nullptr);
    if (space < 0)
    {
        // A negative space is how far the panels and their gaps overrun the client area less 60.
        int need = -space;
        // Walks bottom-up. Example: need 30, with the bottom panel at 100 and minimum 80, takes 20
        // there and the remaining 10 from the next panel up.
        for (auto it = m_panels.rbegin(); it != m_panels.rend(); ++it)
        {
            CKVTreeTabCtrl* panel = *it;
            const int height = HeightOf(panel);
            // -1 means nothing is remembered. Every panel the walk passes keeps its height from
            // before this shrink, even one that gives nothing.
            if (panel->m_rememberedHeight == -1)
                panel->m_rememberedHeight = height;
            const int canGive = height - panel->GetMinHeight();
            if (need > 0 && canGive > 0)
            {
                const int give = std::min(canGive, need);
                const QRect geometry = panel->GetSafeHwnd()->geometry();
                // Moved without a repaint; the Layout at the end moves every panel again with
                // repaint.
                panel->MoveWindow(geometry.x(), geometry.y(), geometry.width(), height - give, false);
                need -= give;
            }
        }
    }
    else
    {
        // Gives space back top-down, and only up to each panel's remembered height.
        for (CKVTreeTabCtrl* panel : m_panels)
        {
            if (space <= 0)
                break;
            const int height = HeightOf(panel);
            // A panel with nothing remembered, or already at or above that height, gets none of
            // the space.
            if (panel->m_rememberedHeight == -1 || height >= panel->m_rememberedHeight)
                continue;
            const int grow = std::min(panel->m_rememberedHeight - height, space);
            const QRect geometry = panel->GetSafeHwnd()->geometry();
            panel->MoveWindow(geometry.x(), geometry.y(), geometry.width(), height + grow, false);
            space -= grow;
        }
    }
    Layout();
}

LRESULT CTreeTabGroupCtrl::OnSize(WPARAM, LPARAM)
{
    // The default handling runs before the panels are fitted to the new client height.
    Default();
    ShrinkOrGrow();
    return 0;
}

LRESULT CTreeTabGroupCtrl::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, BodyColor);
    return 0;
}

LRESULT CTreeTabGroupCtrl::OnGripPressed(WPARAM, LPARAM lParam)
{
    auto* panel = reinterpret_cast<CKVTreeTabCtrl*>(lParam);
    // lParam carries the panel; a press from a panel outside this group is ignored.
    if (!panel || std::find(m_panels.begin(), m_panels.end(), panel) == m_panels.end())
        return 0;
    // The press point is compared with screen coordinates in OnMouseMove.
    m_dragStart = panel->GetGripPressPoint();
    m_resized = panel;
    panel->GetWindowRect(&m_dragRect);
    // Kept in this window's client coordinates, which MoveWindow of a child expects, so an aborted
    // drag can restore the panel exactly.
    ScreenToClient(&m_dragRect);
    SetCapture();
    return 0;
}

LRESULT CTreeTabGroupCtrl::OnMouseMove(WPARAM, LPARAM lParam)
{
    // The panel is resized only while a drag runs and this window still holds the capture.
    if (!m_resized || GetCapture() != this)
        return 0;
    CPoint cursor = MessagePoint(lParam);
    ClientToScreen(&cursor);
    // Example: a 120-high panel with the cursor 30 below the press point asks for 150. That is cut
    // to the free height and then raised to the minimum, so the minimum wins when the two clash.
    int height = m_dragRect.Height() + (cursor.y - m_dragStart.y);
    height = std::min(height, GetFreeHeight(m_resized));
    height = std::max(height, m_resized->GetMinHeight());
    m_resized->MoveWindow(m_dragRect.left, m_dragRect.top, m_dragRect.Width(), height, true);
    Layout();
    return 0;
}

LRESULT CTreeTabGroupCtrl::OnLButtonUp(WPARAM, LPARAM)
{
    if (!m_resized)
        return 0;
    // After a finished drag, the current heights become the new baseline; nothing remembered by an
    // earlier shrink is given back later.
    for (CKVTreeTabCtrl* panel : m_panels)
        panel->m_rememberedHeight = -1;
    // Cleared before the release, so a capture-change notice set off by it finds no drag and does
    // not undo the resize.
    m_resized = nullptr;
    if (GetCapture() == this)
        ReleaseCapture();
    return 0;
}

void CTreeTabGroupCtrl::AbortResize()
{
    // The drag is cleared first, so the same abort cannot run twice; the panel goes back to its
    // rectangle from the grip press.
    CKVTreeTabCtrl* panel = m_resized;
    m_resized = nullptr;
    panel->MoveWindow(m_dragRect, true);
    Layout();
}

LRESULT CTreeTabGroupCtrl::OnCaptureChanged(WPARAM, LPARAM)
{
    if (m_resized)
        AbortResize();
    return 0;
}

LRESULT CTreeTabGroupCtrl::OnCancelMode(WPARAM, LPARAM)
{
    Default();
    if (m_resized)
    {
        AbortResize();
        // AbortResize has already cleared the drag, so a capture change from this release does
        // nothing more.
        if (GetCapture() == this)
            ReleaseCapture();
    }
    return 0;
}
