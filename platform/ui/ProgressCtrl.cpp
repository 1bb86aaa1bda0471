/*
 * Every setter runs through SendMessage to this control's own handlers. The handlers keep range,
 * position and marquee in members and then call ShowPosition to copy that state onto the hosted
 * QProgressBar. GetPos reads the member without a message. The bar starts at 0 to 100 at position
 * 0, the same as the member defaults.
 */
#include "platform/ui/ProgressCtrl.h"

#include "platform/ui/WndHost.h"

#include <QProgressBar>

const MessageMap* CProgressCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(PBM_SETRANGE, &CProgressCtrl::OnSetRange),
        OnMessage(PBM_SETRANGE32, &CProgressCtrl::OnSetRange32),
        OnMessage(PBM_SETPOS, &CProgressCtrl::OnSetPos),
        OnMessage(PBM_GETPOS, &CProgressCtrl::OnGetPos),
        OnMessage(PBM_SETMARQUEE, &CProgressCtrl::OnSetMarquee),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

QWidget* CProgressCtrl::CreateHostWidget(QWidget* parent, DWORD, DWORD)
{
    auto* bar = new CWndHost<QProgressBar>(this, parent);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

void CProgressCtrl::SetRange(short lower, short upper)
{
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    SendMessage(PBM_SETRANGE32, WPARAM(lower), LPARAM(upper));
}

int CProgressCtrl::SetPos(int position)
{
    return int(SendMessage(PBM_SETPOS, WPARAM(position), 0));
}

int CProgressCtrl::GetPos() const
{
    return m_position;
}

void CProgressCtrl::SetMarquee(bool running)
{
    SendMessage(PBM_SETMARQUEE, WPARAM(running), 0);
}

LRESULT CProgressCtrl::OnSetRange(WPARAM, LPARAM range)
{
    // The previous range comes back as two 16-bit halves, so after a 32-bit range only the low
    // bits of each end are returned.
    const LRESULT previous = MAKELPARAM(m_lower, m_upper);
    // Both ends are unsigned 16-bit values: a larger number keeps only its low 16 bits.
    ApplyRange(LOWORD(range), HIWORD(range));
    return previous;
}

LRESULT CProgressCtrl::OnSetRange32(WPARAM lower, LPARAM upper)
{
    const LRESULT previous = MAKELPARAM(m_lower, m_upper);
    ApplyRange(int(lower), int(upper));
    return previous;
}

void CProgressCtrl::ApplyRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // The position is clamped into the new range whichever end is larger: a position of 80 with a
    // new range of 0 to 50 becomes 50.
    m_position = std::clamp(m_position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    ShowPosition();
}

LRESULT CProgressCtrl::OnSetPos(WPARAM position, LPARAM)
{
    const int previous = m_position;
    // With a range of 10 to 20, a position of 5 is stored as 10; the position from before the call
    // is returned.
    m_position = std::clamp(int(position), std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    ShowPosition();
    return previous;
}

LRESULT CProgressCtrl::OnGetPos(WPARAM, LPARAM)
{
    return m_position;
}

LRESULT CProgressCtrl::OnSetMarquee(WPARAM running, LPARAM)
{
    m_marquee = running != 0;
    ShowPosition();
    return 1;
}

void CProgressCtrl::ShowPosition()
{
    // Without a created bar only the members change.
    auto* bar = qobject_cast<QProgressBar*>(GetSafeHwnd());
    if (!bar)
        return;
    // Qt runs a bar whose range is empty.
    if (m_marquee)
    {
        bar->setRange(0, 0);
        return;
    }
    // An empty range shows an empty bar (Qt would animate a busy bar instead).
    if (m_upper <= m_lower)
    {
        bar->setRange(0, 1);
        bar->setValue(0);
        return;
    }
    bar->setRange(m_lower, m_upper);
    bar->setValue(m_position);
}
