/*
 * Shows one picture in a scrollable window at a zoom factor kept between MinZoom and MaxZoom. Each
 * change of zoom ends in Refresh, which rebuilds the scroll bars from the scaled size and
 * repaints. Paint reads the scroll positions back to place the picture, and centres it on any axis
 * where it fits. Scroll positions change through scroll-bar messages, left-button drags and
 * resizing. TranslateEvent turns the extra mouse buttons and the smallest wheel deltas into zoom
 * steps before the message itself is dispatched.
 */
#include "controls/GreImageCtrl.h"

#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace
{
// These equal MAKEWPARAM(0, 1) and MAKEWPARAM(0, 2), so a wheel delta of 1 packed as in
// TranslateEvent matches ZoomInParam and a delta of 2 matches ZoomOutParam.
constexpr WPARAM ZoomInParam = 0x10000;
constexpr WPARAM ZoomOutParam = 0x20000;
} // namespace

// Messages missing from this table fall through to the CWnd map chained below.
const MessageMap* CGreImageCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CGreImageCtrl::OnPaint),
        OnMessage(WM_SIZE, &CGreImageCtrl::OnSize),
        OnMessage(WM_LBUTTONDOWN, &CGreImageCtrl::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CGreImageCtrl::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CGreImageCtrl::OnLButtonUp),
        OnMessage(WM_CANCELMODE, &CGreImageCtrl::OnCancelMode),
        OnMessage(WM_MOUSEWHEEL, &CGreImageCtrl::OnMouseWheel),
        OnMessage(WM_VSCROLL, &CGreImageCtrl::OnVScroll),
        OnMessage(WM_HSCROLL, &CGreImageCtrl::OnHScroll),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CGreImageCtrl::CGreImageCtrl() = default;

CGreImageCtrl::~CGreImageCtrl()
{
    // The pixel data is released before the window is destroyed.
    m_image.GetBitmap() = QImage();
    DestroyWindow();
}

// Out-of-range factors are clamped rather than rejected; the false result only reports that
// clamping happened. For example, a factor above MaxZoom still zooms, but to MaxZoom.
bool CGreImageCtrl::SetZoom(double factor)
{
    bool inRange = true;
    if (factor > MaxZoom)
    {
        factor = MaxZoom;
        inRange = false;
    }
    else if (factor < MinZoom)
    {
        factor = MinZoom;
        inRange = false;
    }
    m_zoom = factor;
    Refresh();
    return inRange;
}

void CGreImageCtrl::ZoomToFit()
{
    // Starting from 1.0 means a picture that already fits is shown at its natural size, not
    // enlarged.
    m_zoom = 1.0;
    // The whole window: a fitted picture needs no bars, so the ones shown now give their room back.
    CRect client;
    GetClientRect(&client);
    const int width = m_image.GetWidth();
    const int height = m_image.GetHeight();
    if (width > client.Width() || height > client.Height())
    {
        // The axis that overflows by more pixels sets the factor. With a 400x300 client and an
        // 800x400 picture, the overflows are 100 < 400, so the factor is 400/800 = 0.5, which
        // gives 400x200.
        const double factor = (height - client.Height()) < (width - client.Width())
                                  ? double(client.Width()) / width
                                  : double(client.Height()) / height;
        SetZoom(factor);
    }
    Refresh();
}

void CGreImageCtrl::Refresh()
{
    // Before the window exists there are no bars to set or area to invalidate; the new zoom still
    // applies at the next paint.
    if (!IsWindow())
        return;
    UpdateScrollBars();
    Invalidate();
}

int CGreImageCtrl::GetScaledWidth() const
{
    return int(m_zoom * m_image.GetWidth());
}

int CGreImageCtrl::GetScaledHeight() const
{
    return int(m_zoom * m_image.GetHeight());
}

int CGreImageCtrl::GetOffsetX() const
{
    const int client = m_scrollBars.GetClientRect().Width();
    // Centres a picture that fits, for example (400/2) - (300/2) = 50 for a 300-pixel picture in
    // 400 pixels. A larger picture starts at 0 and is shifted by the scroll position instead.
    return GetScaledWidth() <= client ? client / 2 - GetScaledWidth() / 2 : 0;
}

int CGreImageCtrl::GetOffsetY() const
{
    const int client = m_scrollBars.GetClientRect().Height();
    return GetScaledHeight() <= client ? client / 2 - GetScaledHeight() / 2 : 0;
}

void CGreImageCtrl::UpdateScrollBars()
{
    if (m_image.IsEmpty())
        return;
    // A bar takes room from the other direction, so the pair is settled twice.
    for (int pass = 0; pass < 2; ++pass)
    {
        const CRect client = m_scrollBars.GetClientRect();
        for (int bar : {SB_HORZ, SB_VERT})
        {
            // Each axis is handled alone: a bar appears only when the scaled size exceeds the room
            // on that axis.
            const int scaled = bar == SB_HORZ ? GetScaledWidth() : GetScaledHeight();
            const int space = bar == SB_HORZ ? client.Width() : client.Height();
            if (scaled > space)
            {
                SCROLLINFO info;
                info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
                info.nMin = 0;
                // The range covers every scaled pixel and the page covers the visible part. The
                // thumb can therefore reach scaled - space, for example 1000 - 400 = 600.
                info.nMax = scaled - 1;
                info.nPage = UINT(space);
                // Clamping keeps the view inside the picture after a zoom out or a resize has
                // shrunk the range.
                info.nPos = std::min(m_scrollBars.GetScrollPos(bar), scaled - space);
                m_scrollBars.SetScrollInfo(bar, info);
                m_scrollBars.SetScrollPos(bar, info.nPos);
                m_scrollBars.EnableScrollBar(bar, true);
                m_scrollBars.ShowScrollBar(bar, true);
            }
            else
            {
                m_scrollBars.EnableScrollBar(bar, false);
                m_scrollBars.ShowScrollBar(bar, false);
                // A hidden bar is reset to 0 so OnPaint's offset arithmetic uses only the centring
                // offset.
                m_scrollBars.SetScrollPos(bar, 0);
            }
        }
    }
}

bool CGreImageCtrl::Fits() const
{
    const CRect client = m_scrollBars.GetClientRect();
    // Compares against the area that the scroll bars leave, so a shown bar can make a picture stop
    // fitting.
    return GetScaledWidth() <= client.Width() && GetScaledHeight() <= client.Height();
}

void CGreImageCtrl::PreTranslateMessage(WPARAM wParam)
{
    if (wParam != ZoomInParam && wParam != ZoomOutParam)
        return;
    // Each step adds or subtracts ZoomStep and clamps, so repeated steps stop at MinZoom or
    // MaxZoom instead of failing.
    const double step = wParam == ZoomInParam ? ZoomStep : -ZoomStep;
    m_zoom = std::clamp(m_zoom + step, MinZoom, MaxZoom);
    Refresh();
}

bool CGreImageCtrl::TranslateEvent(QEvent* event, bool* result)
{
    // The extra mouse buttons and the finest wheel steps zoom before the message is handled.
    if (event->type() == QEvent::MouseButtonRelease)
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A click with another button held or with a modifier key falls through to normal
        // handling.
        const bool alone = mouse->buttons() == Qt::NoButton && mouse->modifiers() == Qt::NoModifier;
        if (alone && (mouse->button() == Qt::XButton1 || mouse->button() == Qt::XButton2))
        {
            const WPARAM wParam = mouse->button() == Qt::XButton1 ? ZoomInParam : ZoomOutParam;
            PreTranslateMessage(wParam);
            SendMessage(WM_XBUTTONUP, wParam, 0);
            *result = true;
            return true;
        }
    }
    if (event->type() == QEvent::Wheel)
    {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        const bool alone = wheel->buttons() == Qt::NoButton && wheel->modifiers() == Qt::NoModifier;
        // The delta goes into the high word, as in a Windows wheel message, so only deltas of 1
        // and 2 match a zoom parameter. The wheel message is sent whatever the delta.
        const WPARAM wParam = MAKEWPARAM(0, unsigned(delta));
        if (alone)
            PreTranslateMessage(wParam);
        SendMessage(WM_MOUSEWHEEL, wParam, 0);
        *result = true;
        return true;
    }
    return CWnd::TranslateEvent(event, result);
}

LRESULT CGreImageCtrl::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    if (m_image.IsEmpty())
        return 0;
    const CRect client = m_scrollBars.GetClientRect();
    gre::CGreImage frame;
    // The frame is at least 1x1, so a collapsed client still gets a valid target. If creation
    // fails, nothing is drawn.
    if (!frame.Create(std::max(client.Width(), 1), std::max(client.Height(), 1)))
        return 0;
    {
        // This block ends the painter before the frame is drawn to the screen.
        QPainter painter(&frame.GetBitmap());
        painter.fillRect(frame.GetBitmap().rect(), QColor::fromRgba(m_background));
        const int v = m_scrollBars.GetScrollPos(SB_VERT);
        const int h = m_scrollBars.GetScrollPos(SB_HORZ);
        // The whole picture is scaled into a rectangle moved by the centring offset minus the
        // scroll position. A thumb at 600 draws the picture starting 600 pixels to the left.
        m_image.DrawRegion(painter, QRect(0, 0, m_image.GetWidth(), m_image.GetHeight()),
                           QRect(GetOffsetX() - h, GetOffsetY() - v, GetScaledWidth(), GetScaledHeight()));
    }
    frame.Draw(*dc.Painter(), QPoint(0, 0));
    return 0;
}

LRESULT CGreImageCtrl::OnSize(WPARAM, LPARAM)
{
    // Bars are laid out for the new size before their ranges are rebuilt from it.
    Default();
    m_scrollBars.Layout();
    UpdateScrollBars();
    return 0;
}

LRESULT CGreImageCtrl::OnLButtonDown(WPARAM, LPARAM)
{
    SetCapture();
    GetSafeHwnd()->setCursor(Qt::PointingHandCursor);
    Default();
    return 0;
}

LRESULT CGreImageCtrl::OnMouseMove(WPARAM, LPARAM lParam)
{
    // Dragging scrolls only while this control holds capture from OnLButtonDown and the picture
    // overflows.
    if (GetCapture() == this && !Fits())
    {
        const CPoint point = MessagePoint(lParam);
        // The first move of a drag only records the anchor, so the view does not jump toward the
        // press point.
        if (!m_dragging)
        {
            m_dragging = true;
            m_lastDrag = point;
        }
        const CRect client = m_scrollBars.GetClientRect();
        if (GetScaledWidth() > client.Width())
            m_scrollBars.SetScrollPos(SB_HORZ, m_scrollBars.GetScrollPos(SB_HORZ) + m_lastDrag.x - point.x);
        if (GetScaledHeight() > client.Height())
            m_scrollBars.SetScrollPos(SB_VERT, m_scrollBars.GetScrollPos(SB_VERT) + m_lastDrag.y - point.y);
        m_lastDrag = point;
        Invalidate();
    }
    Default();
    return 0;
}

LRESULT CGreImageCtrl::OnLButtonUp(WPARAM, LPARAM)
{
    if (GetCapture() == this)
        ReleaseCapture();
    GetSafeHwnd()->unsetCursor();
    Default();
    m_dragging = false;
    return 0;
}

LRESULT CGreImageCtrl::OnCancelMode(WPARAM, LPARAM)
{
    Default();
    m_dragging = false;
    return 0;
}

// Returns 1 without scrolling, so the wheel zooms through TranslateEvent and does not move the
// view.
LRESULT CGreImageCtrl::OnMouseWheel(WPARAM, LPARAM)
{
    return 1;
}

void CGreImageCtrl::Scroll(int bar, UINT code)
{
    const CRect client = m_scrollBars.GetClientRect();
    const double natural = bar == SB_HORZ ? m_image.GetWidth() : m_image.GetHeight();
    const int space = bar == SB_HORZ ? client.Width() : client.Height();
    // A picture that fits on this axis ignores scroll requests, which keeps it centred.
    if (m_zoom * natural <= space)
        return;
    const int step = bar == SB_HORZ ? m_lineStepH : m_lineStepV;
    const int scaled = bar == SB_HORZ ? GetScaledWidth() : GetScaledHeight();
    const int current = m_scrollBars.GetScrollPos(bar);
    // Lines move by the per-axis step and pages by four steps, capped at scaled - space. A code
    // that yields no target leaves the position where it is.
    int pos = m_scrollBars.Target(bar, code, step, 4 * step, scaled - space).value_or(current);
    // The final clamp keeps the position between 0 and the bar's nMax, whatever Target returned.
    pos = std::max(std::min(pos, m_scrollBars.GetScrollInfo(bar).nMax), 0);
    if (pos != current)
        m_scrollBars.SetScrollPos(bar, pos);
    Invalidate();
}

LRESULT CGreImageCtrl::OnVScroll(WPARAM wParam, LPARAM)
{
    Scroll(SB_VERT, LOWORD(wParam));
    return 0;
}

LRESULT CGreImageCtrl::OnHScroll(WPARAM wParam, LPARAM)
{
    Scroll(SB_HORZ, LOWORD(wParam));
    return 0;
}
