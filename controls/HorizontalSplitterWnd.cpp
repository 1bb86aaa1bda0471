/*
 * Lays two panes side by side with a vertical bar between them that the user drags or clicks to
 * move or collapse. The split position and the collapsed flag decide where the bar sits.
 * RecalcLayout then sizes the panes around the bar, and paint draws the bar and its grip from the
 * same values. A drag shows a separate drag bar that follows the pointer, and the panes only move
 * when the button is released. Capture loss, cancel mode and the release all end a drag through
 * EndDrag.
 */
#include "controls/HorizontalSplitterWnd.h"

#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"

#include <algorithm>

namespace
{
constexpr Gdiplus::ARGB Teal = 0xFF008080;
constexpr int DragBarWidth = 10;
} // namespace

const MessageMap* CHorizontalSplitterWnd::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CHorizontalSplitterWnd::OnCreate),
        OnMessage(WM_PAINT, &CHorizontalSplitterWnd::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CHorizontalSplitterWnd::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CHorizontalSplitterWnd::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CHorizontalSplitterWnd::OnLButtonUp),
        OnMessage(WM_SIZE, &CHorizontalSplitterWnd::OnSize),
        OnMessage(WM_CANCELMODE, &CHorizontalSplitterWnd::OnCancelMode),
        OnMessage(WM_CAPTURECHANGED, &CHorizontalSplitterWnd::OnCaptureChanged),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CHorizontalSplitterWnd::CHorizontalSplitterWnd() = default;

CHorizontalSplitterWnd::~CHorizontalSplitterWnd()
{
    DestroyWindow();
}

int CHorizontalSplitterWnd::BarLeft() const
{
    CRect client;
    GetClientRect(&client);
    // When collapsed, the bar sits at the left edge. Otherwise the remembered split position is
    // used, never below 0 and never so far right that the bar leaves the client area.
    const int left = m_collapsed ? 0 : std::max(m_splitPos, 0);
    return std::min(left, client.Width() - m_barWidth);
}

CRect CHorizontalSplitterWnd::GetGripRect() const
{
    CRect client;
    GetClientRect(&client);
    const int gripHeight = m_gripImage.GetHeight();
    const int left = BarLeft();
    // The grip is centred vertically on the bar. For example, a 40-pixel grip in a 300-pixel
    // client has its top at 130.
    const int top = (client.Height() - gripHeight) / 2;
    return {left, top, left + m_barWidth, top + gripHeight};
}

void CHorizontalSplitterWnd::RecalcLayout()
{
    CRect client;
    GetClientRect(&client);
    const int left = BarLeft();
    // Panes are optional and are moved only once their windows exist, so layout can run before
    // they are attached.
    if (m_firstPane && m_firstPane->IsWindow())
        m_firstPane->MoveWindow(CRect(0, 0, left, client.bottom), true);
    if (m_secondPane && m_secondPane->IsWindow())
        m_secondPane->MoveWindow(CRect(left + m_barWidth, 0, client.right, client.bottom), true);
}

bool CHorizontalSplitterWnd::OnCmdMsg(UINT id, UINT code)
{
    // Commands reach the first pane, then the second, then the base class. The first handler that
    // accepts a command stops the search.
    if (m_firstPane && m_firstPane->IsWindow() && m_firstPane->OnCmdMsg(id, code))
        return true;
    if (m_secondPane && m_secondPane->IsWindow() && m_secondPane->OnCmdMsg(id, code))
        return true;
    return CWnd::OnCmdMsg(id, code);
}

LRESULT CHorizontalSplitterWnd::OnCreate(WPARAM, LPARAM)
{
    // The drag bar is made once, shown and hidden again, so a drag only has to move it. Shown
    // without activating and disabled, it never takes the keys: the splitter leaves them where the
    // window puts them, since a screen reader hears the splitter as a nameless panel.
    if (m_dragBar.Create(this, DragBarWidth))
    {
        m_dragBar.MoveTo(100);
        m_dragBar.ShowWindow(SW_SHOW);
        m_dragBar.ShowWindow(SW_HIDE);
    }
    if (m_gripImage.LoadFromResource(GripImageId) && m_gripImage.HasImage())
    {
        Gdiplus::Color corner;
        // The grip image's top-left pixel becomes the bar colour, so the bar matches the grip
        // artwork.
        if (m_gripImage.GetBitmap()->GetPixel(0, 0, &corner) == Gdiplus::Ok)
            m_barColor = corner;
        // The grip image holds two grips side by side, one for the expanded state and one for the
        // collapsed state, so the bar is half the image width.
        m_barWidth = m_gripImage.GetWidth() / 2;
    }
    RecalcLayout();
    return 0;
}

LRESULT CHorizontalSplitterWnd::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(&dc);
    const Gdiplus::SolidBrush background{Gdiplus::Color(Teal)};
    graphics.FillRectangle(&background, 0, 0, client.Width(), client.Height());
    const Gdiplus::SolidBrush bar(m_barColor);
    graphics.FillRectangle(&bar, BarLeft(), 0, m_barWidth, client.Height());
    const CRect grip = GetGripRect();
    // The left half of the grip image is drawn while expanded and the right half while collapsed.
    const int sourceX = m_collapsed ? m_barWidth : 0;
    m_gripImage.DrawStretched(graphics, grip,
                              CRect(sourceX, 0, sourceX + m_barWidth, m_gripImage.GetHeight()));
    return 0;
}

LRESULT CHorizontalSplitterWnd::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    const CRect grip = GetGripRect();
    // Only a press on the grip starts a drag; presses elsewhere on the bar or background are
    // passed on.
    if (grip.PtInRect(point))
    {
        // Keeps where inside the grip the pointer was pressed, so the drag bar keeps the same
        // offset under the pointer.
        m_dragOffset = point.x - grip.left;
        m_dragBar.MoveTo(grip.left);
        m_dragBar.ShowWindow(SW_SHOW);
        SetFocus();
        SetCapture();
        m_dragging = true;
        m_pressPoint = point;
    }
    return Default();
}

LRESULT CHorizontalSplitterWnd::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (m_dragging)
        m_dragBar.MoveTo(MessagePoint(lParam).x - m_dragOffset);
    return Default();
}

LRESULT CHorizontalSplitterWnd::OnLButtonUp(WPARAM, LPARAM lParam)
{
    if (!m_dragging)
        return Default();
    const CPoint point = MessagePoint(lParam);
    // Capture is released before EndDrag. The resulting capture-changed message then finds the
    // drag already over.
    ReleaseCapture();
    EndDrag();

    const int dropped = point.x - m_dragOffset;
    const bool clicked = point == m_pressPoint;
    const bool droppedAtLeftEdge = dropped <= 0;
    // A short move away from a grip at the left edge counts as a click. For example, with offset
    // 3, a press at x=3 and a release at x=5 toggle instead of splitting at 2.
    const bool nudgedFromLeftEdge = m_pressPoint.x - m_dragOffset == 0 && point.x - m_pressPoint.x <= 2;
    if (clicked || droppedAtLeftEdge || nudgedFromLeftEdge)
    {
        // Expanding from a click restores at least MinimumExpandedPosition, so a bar collapsed at
        // 0 does not expand to nothing.
        m_splitPos = std::max(m_splitPos, MinimumExpandedPosition);
        m_collapsed = !m_collapsed;
    }
    else
    {
        // A real drag places the left edge of the bar where the drag bar was dropped and always
        // expands.
        m_splitPos = dropped;
        m_collapsed = false;
    }
    RecalcLayout();
    Invalidate(true);
    return Default();
}

LRESULT CHorizontalSplitterWnd::OnSize(WPARAM, LPARAM)
{
    Default();
    RecalcLayout();
    return 0;
}

LRESULT CHorizontalSplitterWnd::OnCancelMode(WPARAM, LPARAM)
{
    Default();
    EndDrag();
    return 0;
}

LRESULT CHorizontalSplitterWnd::OnCaptureChanged(WPARAM, LPARAM lParam)
{
    // lParam names the window that gains capture. Losing capture to any other window abandons the
    // drag without moving the panes.
    if (reinterpret_cast<CWnd*>(lParam) != this)
        EndDrag();
    return Default();
}

void CHorizontalSplitterWnd::EndDrag()
{
    m_dragging = false;
    // The check allows EndDrag to run when the drag bar was never created or is already destroyed.
    if (m_dragBar.IsWindow())
        m_dragBar.ShowWindow(SW_HIDE);
}
