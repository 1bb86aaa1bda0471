/*
 * Implements an owner-drawn vertical scroll bar: image buttons at the top and bottom step the
 * position by one, and a stretched thumb image shows m_pos within m_min to m_max for a page of
 * m_page. Presses in the track move by a page, and dragging the thumb under mouse capture moves it
 * proportionally. Every change of position goes through SetPos, which clamps the value, repaints
 * at once and sends m_notifyMessage to the parent. Create must run first: it registers the window
 * class, makes both buttons and loads the thumb image.
 */
#include "controls/KVScrollBar.h"

#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WndClass.h"

#include <algorithm>

namespace
{
constexpr UINT UpImage = 295;
constexpr UINT DownImage = 291;
constexpr UINT ThumbImage = 293;
constexpr DWORD ArrowStyle = 6;

// The class name is registered once and shared by every scroll bar.
QString& ScrollBarClassName()
{
    static QString name;
    return name;
}
} // namespace

const MessageMap* CKVScrollBar::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CKVScrollBar::OnCreate),
        OnMessage(WM_PAINT, &CKVScrollBar::OnPaint),
        OnMessage(WM_SIZE, &CKVScrollBar::OnSize),
        OnMessage(WM_LBUTTONDOWN, &CKVScrollBar::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CKVScrollBar::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CKVScrollBar::OnLButtonUp),
        OnCommand(UpButtonId, &CKVScrollBar::OnLineUp),
        OnCommand(DownButtonId, &CKVScrollBar::OnLineDown),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

bool CKVScrollBar::Create(const CRect& rect, CWnd* parent)
{
    if (ScrollBarClassName().isEmpty())
        ScrollBarClassName() = AfxRegisterWndClass(0);
    if (!CWnd::Create(ScrollBarClassName(), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent,
                      ControlId))
        return false;
    // The buttons start at 1×1 pixels; OnSize gives them their real size and place.
    const CRect tiny(0, 0, 1, 1);
    m_upButton.Create(UpImage, 0, QString(), ArrowStyle, tiny, this, UpButtonId, nullptr, 0xC0C0C0);
    m_downButton.Create(DownImage, 0, QString(), ArrowStyle, tiny, this, DownButtonId, nullptr, 0xC0C0C0);
    m_thumbImage.LoadFromResource(ThumbImage);
    // The parent receives ControlId both as the message and as its wParam.
    m_notifyMessage = ControlId;
    m_notifyWParam = int(ControlId);
    m_notifyWnd = parent;
    // The buttons were made after the first WM_SIZE; place them now.
    CRect client;
    GetClientRect(&client);
    OnSize(0, MAKELPARAM(client.Width(), client.Height()));
    return true;
}

int CKVScrollBar::Clamped(int value) const
{
    // The last page should end at m_max; for example, min 0, max 99 and page 10 give upper 90, so
    // 120 becomes 90 and -5 becomes 0. If the page exceeds the range, the result is m_min.
    const int upper = m_max - std::max(m_page - 1, 0);
    if (upper < m_min)
        return m_min;
    return std::clamp(value, m_min, upper);
}

void CKVScrollBar::ClampPos(int value)
{
    // Unlike SetPos, this neither repaints nor notifies the parent.
    m_pos = Clamped(value);
}

void CKVScrollBar::SetPos(int value)
{
    const int pos = Clamped(value);
    // An unchanged position causes no repaint and no notification, so clicks at either end stay
    // silent.
    if (pos == m_pos)
        return;
    m_pos = pos;
    Invalidate();
    // Painting at once lets the thumb move before the parent reacts to the message.
    UpdateWindow();
    if (m_notifyWnd)
        m_notifyWnd->SendMessage(m_notifyMessage, WPARAM(m_notifyWParam), 0);
}

CRect CKVScrollBar::GetTrackRect() const
{
    CRect rect;
    GetClientRect(&rect);
    rect.left += 1;
    rect.right -= 1;
    // The track lies between the two arrow images, 2 pixels beyond each, with a 1-pixel margin at
    // the sides.
    rect.top += m_upButton.GetImageSize().cy + 2;
    rect.bottom -= m_downButton.GetImageSize().cy + 2;
    return rect;
}

CRect CKVScrollBar::GetThumbRect() const
{
    const CRect track = GetTrackRect();
    const double range = double(m_max) - m_min + 1;
    // For example, a 200-pixel track, a range of 100 and a page of 10 give a 20-pixel thumb.
    const int height = range > 0 ? int(double(track.Height()) * m_page / range) : track.Height();
    const double span = double(m_max) - std::max(m_page - 1, 0);
    // With the same numbers and m_min 0, the span is 90, so position 45 puts the top (200 − 20) ×
    // 45 / 90 = 90 pixels into the track.
    const int top = track.top + (span != 0 ? int(double(track.Height() - height) * m_pos / span) : 0);
    return {track.left, top, track.right, top + height};
}

LRESULT CKVScrollBar::OnCreate(WPARAM, LPARAM)
{
    Default();
    return 0;
}

LRESULT CKVScrollBar::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, m_background);
    if (m_thumbImage.HasImage())
    {
        const CRect thumb = GetThumbRect();
        Gdiplus::Graphics graphics(&dc);
        // The image is drawn at its own width, stretched to the thumb's height, using the top
        // quarter of the image as the source.
        m_thumbImage.DrawStretched(
            graphics, CRect(thumb.left, thumb.top, thumb.left + m_thumbImage.GetWidth(), thumb.bottom),
            CRect(0, 0, m_thumbImage.GetWidth(), m_thumbImage.GetHeight() / 4));
    }
    return 0;
}

LRESULT CKVScrollBar::OnSize(WPARAM, LPARAM lParam)
{
    Default();
    const int height = HIWORD(lParam);
    if (m_upButton.IsWindow())
    {
        const CSize size = m_upButton.GetPreferredSize();
        m_upButton.MoveWindow(1, 1, size.cx, size.cy);
    }
    if (m_downButton.IsWindow())
    {
        const CSize size = m_downButton.GetPreferredSize();
        m_downButton.MoveWindow(1, height - size.cy - 1, size.cx, size.cy);
    }
    return 0;
}

LRESULT CKVScrollBar::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    const CRect track = GetTrackRect();
    CRect thumb = GetThumbRect();
    // A press on the thumb captures the mouse and remembers the point and position that dragging
    // is measured from.
    if (thumb.PtInRect(point))
    {
        SetCapture();
        m_dragX = point.x;
        m_dragY = point.y;
        m_dragPos = m_pos;
    }
    if (point.x >= thumb.left && point.x < thumb.right && point.y >= track.top && point.y < thumb.top)
        SetPos(m_pos - m_page);
    // The thumb is recomputed so the test below uses its place after any page up.
    thumb = GetThumbRect();
    if (point.x >= thumb.left && point.x < thumb.right && point.y >= thumb.bottom && point.y < track.bottom)
        SetPos(m_pos + m_page);
    Default();
    return 0;
}

LRESULT CKVScrollBar::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (GetCapture() != this)
        return 0;
    const CRect track = GetTrackRect();
    // The thumb can travel this many pixels; zero means it fills the track and cannot be dragged.
    const int free = std::max(track.Height() - GetThumbRect().Height(), 0);
    if (free == 0)
        return 0;
    const int y = MessagePoint(lParam).y;
    const double span = double(m_max) - m_min - std::max(m_page - 1, 0) + 1;
    // The drag distance is scaled to positions per pixel; for example, min 0, max 99 and page 10
    // give a span of 91, so over 180 free pixels a 90-pixel drag adds 45.
    SetPos(int(double(y - m_dragY) * (span / free) + m_dragPos));
    return 0;
}

LRESULT CKVScrollBar::OnLButtonUp(WPARAM, LPARAM)
{
    if (GetCapture() == this)
        ReleaseCapture();
    return 0;
}

LRESULT CKVScrollBar::OnLineUp(WPARAM, LPARAM)
{
    // The arrow buttons step by one through SetPos, so the position stops at either end.
    SetPos(m_pos - 1);
    return 0;
}

LRESULT CKVScrollBar::OnLineDown(WPARAM, LPARAM)
{
    SetPos(m_pos + 1);
    return 0;
}
