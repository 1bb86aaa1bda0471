/*
 * Implements a button drawn from a picture that stacks four equal frames vertically: normal,
 * hover, pressed and disabled, in that order. Mouse, timer, check and enable messages update the
 * hover, pressed and tracking flags. UpdateState repaints only when the computed frame changes. A
 * click sends WM_COMMAND with the control id to the notify window: on release inside for ordinary
 * buttons, or at once and then on a timer for auto-repeat ones. Optional text, an icon with its
 * own four frames and a colour swatch are drawn over the frame.
 */
#include "controls/KVImageButton.h"

#include "controls/KVImageButtonAccessible.h"
#include "controls/LabelTextFormat.h"
#include "platform/ui/FocusFrame.h"
#include "platform/ui/KeyboardRepeat.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WndClass.h"

namespace
{
QString& ButtonClassName()
{
    // Shared by every button; registered by the first Create and reused afterwards.
    static QString name;
    return name;
}
} // namespace

const MessageMap* CKVImageButton::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CKVImageButton::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CKVImageButton::OnLButtonDown),
        OnMessage(WM_LBUTTONUP, &CKVImageButton::OnLButtonUp),
        OnMessage(WM_MOUSEMOVE, &CKVImageButton::OnMouseMove),
        OnMessage(WM_TIMER, &CKVImageButton::OnTimer),
        OnMessage(WM_GETDLGCODE, &CKVImageButton::OnGetDlgCode),
        OnMessage(BM_SETCHECK, &CKVImageButton::OnSetCheck),
        OnMessage(WM_CANCELMODE, &CKVImageButton::OnCancelMode),
        OnMessage(WM_ENABLE, &CKVImageButton::OnEnable),
        OnMessage(WM_CHAR, &CKVImageButton::OnChar),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CKVImageButton::CKVImageButton() = default;

CKVImageButton::CKVImageButton(UINT stateImageId, CWnd* parent, UINT id)
{
    Create(stateImageId, 0, QString(), 0x0001, CRect(0, 0, 1, 1), parent, id, nullptr, 0xC0C0C0);
}

CKVImageButton::~CKVImageButton()
{
    DestroyWindow();
}

bool CKVImageButton::Create(UINT stateImageId, UINT iconImageId, const QString& text, DWORD style,
                            const CRect& rect, CWnd* parent, UINT id, CWnd* notifyWnd, COLORREF background)
{
    if (ButtonClassName().isEmpty())
        ButtonClassName() = AfxRegisterWndClass(0);
    if (stateImageId != 0)
        m_stateImage.LoadFromResource(stateImageId);
    if (iconImageId != 0)
        m_iconImage.LoadFromResource(iconImageId);
    if (!CWnd::Create(ButtonClassName(), QString(), WS_CHILD | WS_VISIBLE, rect, parent, id))
        return false;
    // A font is made only for labelled buttons, and both GetPreferredSize and OnPaint skip the
    // text without one.
    if (!text.isEmpty())
        m_font = std::make_unique<CKVSystemFont>(0, 0);
    m_text = text;
    m_style = style;
    m_parent = parent;
    m_id = id;
    // Commands go to the parent unless a separate notify window is given.
    m_notifyWnd = notifyWnd ? notifyWnd : parent;
    m_background = background;
    WndAccessible::SetDescription(*this, &CKVImageButtonAccessible::Create);
    return true;
}

CSize CKVImageButton::GetImageSize() const
{
    // The width is the whole picture and the height is one of the four frames.
    return {m_stateImage.GetWidth(), m_stateImage.GetHeight() / 4};
}

CSize CKVImageButton::GetPreferredSize()
{
    if (m_text.isEmpty() || !m_font)
        return GetImageSize();
    // For example, a 16-pixel icon, 50 pixels of text and a 40-pixel-wide state picture give 16 +
    // 50 + 10 = 76.
    const int width = m_iconImage.GetWidth() + m_font->GetTextExtent(m_text).cx + m_stateImage.GetWidth() / 4;
    return {width, m_stateImage.GetHeight() / 4};
}

int CKVImageButton::ComputeState() const
{
    // Disabled wins over everything. Hover comes before pressed, which is why a press clears the
    // hover flag.
    if (!IsWindowEnabled())
        return 3;
    if (m_hover)
        return 1;
    return m_pressed ? 2 : 0;
}

void CKVImageButton::UpdateState()
{
    const int state = ComputeState();
    if (state == m_state)
        return;
    m_state = state;
    // The immediate UpdateWindow shows the new frame during a press, before the message loop would
    // repaint.
    Invalidate(true);
    UpdateWindow();
}

void CKVImageButton::Click()
{
    // Disabled buttons ignore both keyboard clicks and programmatic clicks.
    if (IsWindowEnabled())
        SendCommand();
}

void CKVImageButton::TakeFocusByKeys()
{
    GetSafeHwnd()->setFocusPolicy(Qt::TabFocus);
    CFocusFrame::Attach(GetSafeHwnd());
}

void CKVImageButton::SendCommand()
{
    // The id goes in the low word with a notification code of 0.
    if (m_notifyWnd)
        m_notifyWnd->SendMessage(WM_COMMAND, MAKEWPARAM(m_id, 0), 0);
}

LRESULT CKVImageButton::OnPaint(WPARAM, LPARAM)
{
    // The frame is recomputed on paint, so a repaint triggered elsewhere still shows the current
    // state.
    m_state = ComputeState();
    const int frame = m_state;
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int saved = dc.SaveDC();
    if (m_style & StyleFillBackground)
        dc.FillSolidRect(client, m_background);
    {
        Gdiplus::Graphics graphics(&dc);
        DrawFace(graphics, frame, client.Width());
        if (m_iconImage.HasImage())
        {
            const int iw = m_iconImage.GetWidth();
            const int ih = m_iconImage.GetHeight();
            // The icon picture also holds four stacked frames; the one matching the button's state
            // is drawn at the top left.
            const int top = ih * frame / 4;
            m_iconImage.DrawStretched(graphics, CRect(0, 0, iw, ih / 4), CRect(0, top, iw, top + ih / 4));
        }
    }
    if (m_font && !m_text.isEmpty())
    {
        CRect textRect = client;
        textRect.left += m_iconImage.GetWidth();
        textRect.OffsetRect(m_textOffset.x, m_textOffset.y);
        dc.SetBkMode(TRANSPARENT);
        // m_textColors is indexed by frame, so it needs four entries.
        dc.SetTextColor(m_textColors[frame]);
        m_font->DrawTextCentered(&dc, textRect, m_text,
                                 LabelTextFormat | ((m_style & StyleCenterText) ? DT_CENTER : 0));
    }
    if (m_style & StyleSwatch)
    {
        Gdiplus::Graphics graphics(&dc);
        Gdiplus::Color color;
        color.SetFromCOLORREF(m_swatchColor);
        const Gdiplus::SolidBrush brush(color);
        graphics.FillRectangle(&brush, Gdiplus::RectF(Gdiplus::REAL(m_swatchRect.left),
                                                      Gdiplus::REAL(m_swatchRect.top),
                                                      Gdiplus::REAL(m_swatchRect.Width()),
                                                      Gdiplus::REAL(m_swatchRect.Height())));
    }
    dc.RestoreDC(saved);
    return 0;
}

void CKVImageButton::DrawFace(Gdiplus::Graphics& graphics, int frame, int clientWidth)
{
    const int w = m_stateImage.GetWidth();
    const int fh = m_stateImage.GetHeight() / 4;
    const int y0 = fh * frame;
    if (m_style & StyleThreeSlice)
    {
        // In three-slice mode the left and right halves keep their size and the middle column is
        // stretched. For w=20 and a 100-pixel client, columns 10 to 90 repeat source column 10 and
        // the right half fills 90 to 100.
        const int half = w / 2;
        m_stateImage.DrawStretched(graphics, CRect(0, 0, half, fh), CRect(0, y0, half, y0 + fh));
        for (int x = half; x <= half + clientWidth - w; ++x)
            m_stateImage.DrawStretched(graphics, CRect(x, 0, x + 1, fh), CRect(half, y0, half + 1, y0 + fh));
        m_stateImage.DrawStretched(graphics, CRect(clientWidth - half, 0, clientWidth, fh),
                                   CRect(w - half, y0, w, y0 + fh));
        return;
    }
    m_stateImage.DrawStretched(graphics, CRect(0, 0, w, fh), CRect(0, y0, w, y0 + fh));
    if (m_style & StyleRepeatLastColumn)
    {
        // Widens the face by copying the picture's last column out to the client's right edge.
        for (int x = w; x < clientWidth; ++x)
            m_stateImage.DrawStretched(graphics, CRect(x, 0, x + 1, fh), CRect(w - 1, y0, w, y0 + fh));
    }
}

LRESULT CKVImageButton::OnLButtonDown(WPARAM, LPARAM)
{
    if (!IsWindowEnabled())
        return 0;
    SetCapture();
    m_tracking = true;
    m_pressed = true;
    m_hover = false;
    UpdateState();
    // An auto-repeat button fires once on press and again after the system repeat delay. The
    // release then only stops the timer.
    if ((m_style & StyleAutoRepeat) && m_notifyWnd)
    {
        SendCommand();
        SetTimer(RepeatTimer, UINT(CurrentRepeatDelayMs()));
    }
    return Default();
}

LRESULT CKVImageButton::OnLButtonUp(WPARAM, LPARAM lParam)
{
    if (!m_tracking)
        return Default();
    m_pressed = false;
    m_tracking = false;
    ReleaseCapture();
    UpdateState();
    if (m_style & StyleAutoRepeat)
    {
        KillTimer(RepeatTimer);
    }
    else
    {
        CRect client;
        GetClientRect(&client);
        // An ordinary button fires only when released inside, so dragging off before release
        // cancels the click.
        if (client.PtInRect(MessagePoint(lParam)))
            SendCommand();
    }
    return Default();
}

LRESULT CKVImageButton::OnMouseMove(WPARAM, LPARAM lParam)
{
    CRect client;
    GetClientRect(&client);
    const bool inside = client.PtInRect(MessagePoint(lParam));
    if (m_tracking)
    {
        // While the button is held, moving outside shows the normal frame and moving back shows
        // the pressed frame again.
        m_pressed = inside;
    }
    else
    {
        m_hover = inside;
        if (inside)
            SetTimer(HoverTimer, 50);
    }
    UpdateState();
    return 0;
}

LRESULT CKVImageButton::OnTimer(WPARAM timerId, LPARAM)
{
    if (timerId == HoverTimer)
    {
        // Catches the pointer leaving without a further mouse message.
        CPoint cursor;
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        CRect client;
        GetClientRect(&client);
        const bool inside = client.PtInRect(cursor);
        if (!inside)
        {
            m_hover = false;
            m_pressed = false;
            UpdateState();
        }
        // The timer also stops once a press is tracked, since capture then delivers every move.
        if (m_tracking || !inside)
        {
            m_hover = false;
            KillTimer(HoverTimer);
        }
    }
    else if (timerId == RepeatTimer)
    {
        SendCommand();
        // After the first delay the timer is re-armed at the shorter repeat interval.
        KillTimer(RepeatTimer);
        SetTimer(RepeatTimer, UINT(CurrentRepeatIntervalMs()));
    }
    return 0;
}

LRESULT CKVImageButton::OnGetDlgCode(WPARAM, LPARAM)
{
    return DLGC_BUTTON;
}

LRESULT CKVImageButton::OnSetCheck(WPARAM check, LPARAM)
{
    // A check change during a mouse press is ignored, so it cannot override the pressed state the
    // mouse controls.
    if (GetCapture() == this)
        return 0;
    m_pressed = check == BST_CHECKED;
    UpdateState();
    return 0;
}

LRESULT CKVImageButton::OnCancelMode(WPARAM, LPARAM)
{
    Default();
    m_pressed = false;
    m_tracking = false;
    // Cancel mode stops auto-repeat and drops capture, so the button shows the normal or hover
    // frame again.
    KillTimer(RepeatTimer);
    if (GetCapture() == this)
        ReleaseCapture();
    UpdateState();
    return 0;
}

LRESULT CKVImageButton::OnEnable(WPARAM, LPARAM)
{
    Default();
    // The disabled frame comes from IsWindowEnabled at paint time, so a forced repaint is enough
    // to show it.
    Invalidate(true);
    UpdateWindow();
    return 0;
}

LRESULT CKVImageButton::OnChar(WPARAM character, LPARAM)
{
    // Only the space character clicks; every other character goes to default handling.
    if (character != u' ')
        return Default();
    Click();
    return 0;
}
