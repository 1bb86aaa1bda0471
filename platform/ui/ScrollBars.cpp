/*
 * Pairs each owner window with a horizontal and a vertical QScrollBar and the scroll state the
 * window last set, and passes the user's slider actions to the owner as WM_HSCROLL or WM_VSCROLL.
 * Ensure builds the bar widgets lazily once the owner has a widget. SetScrollInfo stores and
 * clamps the state, and Sync then writes it into the widget while a flag keeps the signals this
 * causes from being passed back. After each passed action the thumb is put back at the stored
 * position, so the window's own SetScrollInfo or SetScrollPos calls decide where the bar sits.
 * Layout and GetClientRect share one rule: shown bars take their room from the right and bottom
 * edges.
 */
#include "platform/ui/ScrollBars.h"

#include "platform/ui/Wnd.h"

#include <QPointer>
#include <QScrollBar>
#include <algorithm>

// Holds one bar's widget, the last SCROLLINFO the owner set (kept clamped by SetScrollInfo),
// whether the owner asked for the bar to be shown, and a guard used during Sync.
struct CScrollBars::BarState
{
    // Deleted with the owner's widget; a window made again gets new bars.
    QPointer<QScrollBar> widget;
    SCROLLINFO info;
    bool shown = false;
    // True only while Sync writes into the widget, so the actionTriggered handler ignores the
    // changes that Sync itself causes.
    bool syncing = false;
};

namespace
{
// Maps a Qt slider action to the SB_ code sent with the scroll message; any other action,
// including a drag of the thumb, is reported as SB_THUMBTRACK.
UINT CodeOf(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    default:
        return SB_THUMBTRACK;
    }
}
} // namespace

CScrollBars::CScrollBars(CWnd* owner) : m_owner(owner) {}

CScrollBars::~CScrollBars() = default;

// Creates missing bar states and widgets, and does nothing until the owner has a widget. New
// widgets start hidden; ShowScrollBar and Layout decide whether they show.
void CScrollBars::Ensure()
{
    QWidget* parent = m_owner->GetSafeHwnd();
    if (!parent)
        return;
    for (int bar : {SB_HORZ, SB_VERT})
    {
        if (!m_bars[bar])
            m_bars[bar] = std::make_unique<BarState>();
        BarState& b = *m_bars[bar];
        if (b.widget)
            continue;
        // The bar is a child of the owner's widget, so Qt deletes it with that widget and the
        // QPointer in BarState becomes null.
        b.widget = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, parent);
        b.widget->hide();
        QScrollBar* widget = b.widget;
        const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        // Using the widget as the connection's context ends the connection when the widget is
        // deleted.
        QObject::connect(widget, &QAbstractSlider::actionTriggered, widget,
                         [this, bar, widget, message](int action)
                         {
                             BarState& state = *m_bars[bar];
                             if (state.syncing || action == QAbstractSlider::SliderNoAction)
                                 return;
                             // When actionTriggered fires, sliderPosition already holds where the
                             // action would move the thumb, so the owner is told the target.
                             // MAKEWPARAM keeps only its low 16 bits; GetTrackPos gives the full
                             // value.
                             const int track = widget->sliderPosition();
                             m_owner->SendMessage(message, MAKEWPARAM(CodeOf(action), unsigned(track)), 0);
                             // The window chose the position; Qt applies the slider position after this
                             // signal.
                             if (m_bars[bar])
                                 widget->setSliderPosition(m_bars[bar]->info.nPos);
                         });
        // On release the owner gets SB_THUMBPOSITION with the final thumb position and then
        // SB_ENDSCROLL. Sync then sets the widget to whatever position the owner stored in the
        // meantime.
        QObject::connect(widget, &QAbstractSlider::sliderReleased, widget,
                         [this, message, bar, widget]
                         {
                             m_owner->SendMessage(
                                 message, MAKEWPARAM(SB_THUMBPOSITION, unsigned(widget->sliderPosition())),
                                 0);
                             m_owner->SendMessage(message, SB_ENDSCROLL, 0);
                             if (m_bars[bar])
                                 Sync(bar);
                         });
    }
}

QScrollBar* CScrollBars::Bar(int bar) const
{
    return m_bars[bar] ? m_bars[bar]->widget : nullptr;
}

// Qt's maximum is the last position the thumb's start can reach, which is nMax less (page - 1).
// For example, nMin 0, nMax 99 and nPage 10 give a Qt range of 0..90 with a page step of 10. A
// page of 0 still gives a page step of 1.
void CScrollBars::Sync(int bar)
{
    BarState& b = *m_bars[bar];
    if (!b.widget)
        return;
    b.syncing = true;
    const int page = int(b.info.nPage);
    b.widget->setRange(b.info.nMin, std::max(b.info.nMin, b.info.nMax - std::max(page - 1, 0)));
    b.widget->setPageStep(std::max(page, 1));
    b.widget->setSingleStep(1);
    b.widget->setValue(b.info.nPos);
    b.syncing = false;
}

// Copies only the fields named by fMask into the stored state, then clamps the position whatever
// the mask says, so a smaller range or a larger page can also move the position.
void CScrollBars::SetScrollInfo(int bar, const SCROLLINFO& info, bool)
{
    Ensure();
    // Before the owner has a widget, Ensure makes no state and the call is dropped.
    if (!m_bars[bar])
        return;
    SCROLLINFO& own = m_bars[bar]->info;
    if (info.fMask & SIF_RANGE)
    {
        own.nMin = info.nMin;
        own.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        own.nPage = info.nPage;
    if (info.fMask & SIF_POS)
        own.nPos = info.nPos;
    // Example: nMin 0, nMax 99 and nPage 10 give upper 90, so a position of 95 becomes 90. The
    // outer max keeps upper at least nMin, so the clamp bounds stay in order.
    const int upper = std::max(own.nMin, own.nMax - std::max(int(own.nPage) - 1, 0));
    own.nPos = std::clamp(own.nPos, own.nMin, upper);
    Sync(bar);
}

SCROLLINFO CScrollBars::GetScrollInfo(int bar) const
{
    // Returns a zeroed SCROLLINFO until the bar's state exists.
    return m_bars[bar] ? m_bars[bar]->info : SCROLLINFO{};
}

int CScrollBars::GetScrollPos(int bar) const
{
    return m_bars[bar] ? m_bars[bar]->info.nPos : 0;
}

int CScrollBars::GetTrackPos(int bar) const
{
    const QScrollBar* widget = Bar(bar);
    // Falls back to the stored position when no widget exists.
    return widget ? widget->sliderPosition() : GetScrollPos(bar);
}

// Line and page steps start from the stored position. SB_TOP goes to 0, not to nMin, and SB_BOTTOM
// goes to the caller's end. SB_ENDSCROLL gives nothing.
std::optional<int> CScrollBars::Target(int bar, UINT code, int line, int page, int end) const
{
    const int pos = GetScrollPos(bar);
    switch (code)
    {
    case SB_LINEUP:
        return pos - line;
    case SB_LINEDOWN:
        return pos + line;
    case SB_PAGEUP:
        return pos - page;
    case SB_PAGEDOWN:
        return pos + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return GetTrackPos(bar);
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return end;
    default:
        return std::nullopt;
    }
}

// Passes through SetScrollInfo with only SIF_POS, so the new position gets the same clamping and
// widget update. The previous position is read before the change.
int CScrollBars::SetScrollPos(int bar, int pos, bool redraw)
{
    const int previous = GetScrollPos(bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(bar, info, redraw);
    return previous;
}

void CScrollBars::EnableScrollBar(int bar, bool enable)
{
    Ensure();
    if (m_bars[bar] && m_bars[bar]->widget)
        m_bars[bar]->widget->setEnabled(enable);
}

void CScrollBars::ShowScrollBar(int bar, bool show)
{
    Ensure();
    // Only a change of the shown flag lays the bars out again; Layout is where the visibility is
    // applied.
    if (!m_bars[bar] || m_bars[bar]->shown == show)
        return;
    m_bars[bar]->shown = show;
    Layout();
}

bool CScrollBars::IsShown(int bar) const
{
    // A shown flag counts only while its widget still exists.
    return m_bars[bar] && m_bars[bar]->shown && m_bars[bar]->widget;
}

CRect CScrollBars::GetClientRect() const
{
    CRect rect;
    m_owner->GetClientRect(&rect);
    if (IsShown(SB_VERT))
        rect.right = std::max(rect.left, rect.right - m_bars[SB_VERT]->widget->sizeHint().width());
    if (IsShown(SB_HORZ))
        rect.bottom = std::max(rect.top, rect.bottom - m_bars[SB_HORZ]->widget->sizeHint().height());
    return rect;
}

// The vertical bar fills the strip right of the client area down to the client's bottom, and the
// horizontal bar fills the strip below it as far as the client's right, so the corner stays empty
// when both show. Example: a 200-wide window with a vertical bar hint of 16 puts that bar at x
// 184, 16 wide.
void CScrollBars::Layout()
{
    const CRect client = GetClientRect();
    CRect window;
    m_owner->GetClientRect(&window);
    if (m_bars[SB_VERT] && m_bars[SB_VERT]->widget)
    {
        QScrollBar* v = m_bars[SB_VERT]->widget;
        v->setGeometry(client.right, 0, window.right - client.right, client.bottom);
        v->setVisible(m_bars[SB_VERT]->shown);
    }
    if (m_bars[SB_HORZ] && m_bars[SB_HORZ]->widget)
    {
        QScrollBar* h = m_bars[SB_HORZ]->widget;
        h->setGeometry(0, client.bottom, client.right, window.bottom - client.bottom);
        h->setVisible(m_bars[SB_HORZ]->shown);
    }
}
