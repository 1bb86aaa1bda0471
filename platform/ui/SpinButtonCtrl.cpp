/*
 * Implements a spin control, drawn as two arrow halves, that steps an integer position within a
 * range and can mirror it into a buddy window's text. The public setters send messages to handlers
 * in the message map, which store the buddy, the range and the position. Clicks, the repeat timer
 * and the buddy's Up and Down keys all end in Step, which moves one unit and writes the result
 * back to the buddy under UDS_SETBUDDYINT. A press captures the mouse and starts a timer that
 * waits the repeat delay once and then the repeat interval, until a button release or cancel mode
 * stops it. Painting, the timer and StopRepeat share m_pressedArrow: +1 for up, -1 for down, 0 for
 * none.
 */
#include "platform/ui/SpinButtonCtrl.h"

#include "platform/ui/KeyboardRepeat.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WndAccessible.h"

#include <QKeyEvent>
#include <QPolygon>
#include <functional>

namespace
{
// Width the arrows take from the buddy under UDS_ALIGNRIGHT; a narrower buddy gives up all of its
// width.
constexpr int ArrowsWidth = 16;

// Lets the Up and Down keys of the buddy step the number.
class ArrowKeyFilter : public QObject
{
public:
    explicit ArrowKeyFilter(std::function<void(int)> step) : m_step(std::move(step)) {}

    // Up and Down presses are consumed, so the buddy does not handle them as well: Up steps +1 and
    // Down -1. Every other event passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
            {
                m_step(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_step;
};

// The arrows are heard as a spin button named as the number they step, which its field's label
// names.
class CSpinButtonAccessible : public CWndAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget) { return new CSpinButtonAccessible(widget); }

    // Fills in only the Name, and only when the base gives none and the buddy has a widget; the
    // name is then the buddy's accessible name.
    QString text(QAccessible::Text kind) const override
    {
        QString text = CWndAccessible::text(kind);
        const auto* spin = dynamic_cast<const CSpinButtonCtrl*>(Wnd());
        const CWnd* buddy = spin ? spin->GetBuddy() : nullptr;
        if (kind != QAccessible::Name || !text.isEmpty() || !buddy || !buddy->GetSafeHwnd())
            return text;
        const QAccessibleInterface* field = QAccessible::queryAccessibleInterface(buddy->GetSafeHwnd());
        return field ? field->text(QAccessible::Name) : text;
    }

private:
    explicit CSpinButtonAccessible(QWidget* widget) : CWndAccessible(widget, QAccessible::SpinBox) {}
};

// Paints one arrow button: the background (darker when pressed), the frame, then a filled triangle
// whose half-width s is a quarter of the half's smaller side, at least 2. Example: a 16x20 half
// gives s = 4.
void DrawArrowHalf(QPainter* painter, const QRect& half, bool up, bool pressed, bool enabled)
{
    painter->fillRect(half, pressed ? QColor(0xC4, 0xD6, 0xEA) : QColor(0xEE, 0xF1, 0xF5));
    // The frame only: the brush of the other half's arrow would fill this half over its arrow.
    painter->setPen(QColor(0x8E, 0x9B, 0xAA));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(half.adjusted(0, 0, -1, -1));
    const QPoint c = half.center();
    const int s = std::max(2, std::min(half.width(), half.height()) / 4);
    QPolygon arrow;
    if (up)
        arrow << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2)
              << QPoint(c.x(), c.y() - s / 2 - 1);
    else
        arrow << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2)
              << QPoint(c.x(), c.y() + s / 2 + 1);
    // Pen off so that the triangle is drawn with no outline.
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? QColor(0x2E, 0x4A, 0x66) : QColor(0xA0, 0xA0, 0xA0));
    painter->drawPolygon(arrow);
}
} // namespace

const MessageMap* CSpinButtonCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CSpinButtonCtrl::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CSpinButtonCtrl::OnLButtonDown),
        OnMessage(WM_LBUTTONUP, &CSpinButtonCtrl::OnLButtonUp),
        OnMessage(WM_TIMER, &CSpinButtonCtrl::OnTimer),
        OnMessage(WM_CANCELMODE, &CSpinButtonCtrl::OnCancelMode),
        OnMessage(UDM_SETBUDDY, &CSpinButtonCtrl::OnSetBuddy),
        OnMessage(UDM_SETRANGE32, &CSpinButtonCtrl::OnSetRange32),
        OnMessage(UDM_SETPOS32, &CSpinButtonCtrl::OnSetPos32),
        OnMessage(UDM_GETPOS32, &CSpinButtonCtrl::OnGetPos32),
    };
    // Chains to CWnd's map, so messages not listed here reach the base handlers.
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CSpinButtonCtrl::CSpinButtonCtrl() = default;

// Qt forgets a deleted event filter by itself.
CSpinButtonCtrl::~CSpinButtonCtrl() = default;

bool CSpinButtonCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(QString(), QString(), style, rect, parent, id))
        return false;
    // The accessible description is set only after the window exists.
    WndAccessible::SetDescription(*this, &CSpinButtonAccessible::Create);
    return true;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    // Goes through UDM_SETBUDDY so that OnSetBuddy moves the windows and the key filter; the
    // previous buddy comes back as the result.
    return reinterpret_cast<CWnd*>(SendMessage(UDM_SETBUDDY, WPARAM(buddy), 0));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    SendMessage(UDM_SETRANGE32, WPARAM(lower), LPARAM(upper));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

int CSpinButtonCtrl::SetPos32(int position)
{
    return int(SendMessage(UDM_SETPOS32, 0, LPARAM(position)));
}

// Takes the key filter off the previous buddy's widget. A null buddy, or one with no widget, is
// stored with no other change; otherwise the windows may be moved and a new filter installed.
LRESULT CSpinButtonCtrl::OnSetBuddy(WPARAM buddyParam, LPARAM)
{
    CWnd* previous = m_buddy;
    if (previous && previous->GetSafeHwnd() && m_keyFilter)
        previous->GetSafeHwnd()->removeEventFilter(m_keyFilter.get());
    m_buddy = reinterpret_cast<CWnd*>(buddyParam);
    if (!m_buddy || !m_buddy->GetSafeHwnd())
        return LRESULT(previous);
    QWidget* buddy = m_buddy->GetSafeHwnd();
    if (GetStyle() & UDS_ALIGNRIGHT)
    {
        // The arrows take the right end of the buddy's place.
        const QRect place = buddy->geometry();
        const int width = std::min(ArrowsWidth, place.width());
        m_buddy->MoveWindow(place.x(), place.y(), place.width() - width, place.height());
        MoveWindow(place.x() + place.width() - width, place.y(), width, place.height());
    }
    if (GetStyle() & UDS_ARROWKEYS)
    {
        // Replacing m_keyFilter deletes the previous filter, which was already taken off the old
        // buddy above.
        m_keyFilter = std::make_unique<ArrowKeyFilter>([this](int direction) { Step(direction); });
        buddy->installEventFilter(m_keyFilter.get());
    }
    return LRESULT(previous);
}

// Stored as given: lower may exceed upper, which Step treats as a reversed range. The current
// position is not clamped again here.
LRESULT CSpinButtonCtrl::OnSetRange32(WPARAM lower, LPARAM upper)
{
    m_lower = int(lower);
    m_upper = int(upper);
    return 0;
}

LRESULT CSpinButtonCtrl::OnSetPos32(WPARAM, LPARAM position)
{
    const int previous = m_position;
    // The range is taken in either order. For example, range 10..0 with position 15 gives 10.
    m_position = std::clamp(int(position), std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    return previous;
}

LRESULT CSpinButtonCtrl::OnGetPos32(WPARAM, LPARAM)
{
    return m_position;
}

// Does nothing while disabled. Under UDS_SETBUDDYINT, buddy text that parses as an integer becomes
// the starting value, so stepping continues from a typed number; text that does not parse falls
// back to m_position.
void CSpinButtonCtrl::Step(int direction)
{
    if (!IsWindowEnabled())
        return;
    const bool buddyInt = m_buddy && m_buddy->IsWindow() && (GetStyle() & UDS_SETBUDDYINT);
    int current = m_position;
    if (buddyInt)
    {
        bool ok = false;
        const int typed = m_buddy->GetWindowText().trimmed().toInt(&ok);
        if (ok)
            current = typed;
    }
    // A range given upside down steps the other way.
    const int delta = m_upper >= m_lower ? direction : -direction;
    // The sum is taken as long long so that INT_MAX + 1 cannot overflow before it is clamped.
    const long long next = std::clamp<long long>(static_cast<long long>(current) + delta,
                                                 std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    m_position = int(next);
    // At a range end the clamped value can equal the buddy's text, and the buddy is then left
    // untouched.
    if (buddyInt && m_buddy->GetWindowText() != QString::number(m_position))
        m_buddy->SetWindowText(QString::number(m_position));
}

LRESULT CSpinButtonCtrl::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The lower half takes the odd pixel: a height of 21 gives an up half 10 tall and a down half
    // 11 tall.
    const int middle = client.Height() / 2;
    const bool enabled = IsWindowEnabled();
    DrawArrowHalf(dc.Painter(), QRect(0, 0, client.Width(), middle), true, m_pressedArrow > 0, enabled);
    DrawArrowHalf(dc.Painter(), QRect(0, middle, client.Width(), client.Height() - middle), false,
                  m_pressedArrow < 0, enabled);
    return 0;
}

// The upper half of the client area picks +1 and the lower half -1. The control steps once at
// once, captures the mouse so the release arrives even off the control, and arms the timer with
// the initial delay.
LRESULT CSpinButtonCtrl::OnLButtonDown(WPARAM, LPARAM lParam)
{
    CRect client;
    GetClientRect(&client);
    m_pressedArrow = MessagePoint(lParam).y < client.Height() / 2 ? 1 : -1;
    SetCapture();
    Step(m_pressedArrow);
    SetTimer(RepeatTimer, UINT(CurrentRepeatDelayMs()));
    Invalidate();
    return 0;
}

LRESULT CSpinButtonCtrl::OnLButtonUp(WPARAM, LPARAM)
{
    if (GetCapture() == this)
        ReleaseCapture();
    StopRepeat();
    return 0;
}

// Each tick steps again and re-arms with the repeat interval, so only the first wait uses the
// delay. A tick that arrives after StopRepeat cleared the arrow does nothing.
LRESULT CSpinButtonCtrl::OnTimer(WPARAM, LPARAM)
{
    if (m_pressedArrow == 0)
        return 0;
    Step(m_pressedArrow);
    SetTimer(RepeatTimer, UINT(CurrentRepeatIntervalMs()));
    return 0;
}

LRESULT CSpinButtonCtrl::OnCancelMode(WPARAM, LPARAM)
{
    // Default runs the base handling first; the release then matches a button-up.
    Default();
    if (GetCapture() == this)
        ReleaseCapture();
    StopRepeat();
    return 0;
}

// Clears the pressed arrow and repaints, so both halves are drawn unpressed.
void CSpinButtonCtrl::StopRepeat()
{
    KillTimer(RepeatTimer);
    m_pressedArrow = 0;
    Invalidate();
}
