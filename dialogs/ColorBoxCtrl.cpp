/*
 * A square colour swatch that takes the place of a dialog placeholder and draws its colour in
 * three ways: a grey checker for none, a shaded fill for a fixed colour, or the resolved palette
 * colour with its one-based palette number. A click, or Enter, Space or Alt+Down, opens
 * CDlgFastColorPicker below it. Only an OK from the picker stores the picked colour, repaints, and
 * sends UM_COLORBOX_CHANGED to the parent. Each time the colour is set, TellColor renews the
 * accessible name ("purpose: colour") and description. The purpose comes from the buddy label or
 * from the placeholder's accessible name.
 */
#include "dialogs/ColorBoxCtrl.h"

#include "dialogs/ColorPainting.h"
#include "dialogs/DlgFastColorPicker.h"
#include "ndb/NdbHsv.h"
#include "ndb/NdbPalette.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DialogLabels.h"
#include "platform/ui/FocusFrame.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WndAccessible.h"
#include "platform/ui/WndClass.h"

#include <QLabel>

using namespace ndb;

namespace
{
constexpr quint32 WindowTextId = 10002;
constexpr quint32 NoColorNameId = 10501;
constexpr quint32 PurposeId = 10505;
constexpr COLORREF DisabledFrame = 0x808080;
constexpr COLORREF NoColorLight = 0xC0C0C0;
constexpr COLORREF NoColorDark = 0x808080;

// Goes through HSV so an edge can be made lighter or darker in the swatch's own hue; saturation
// and value are shifted by the given amounts.
COLORREF Shade(const CNdbRgba& rgba, double saturationChange, double valueChange)
{
    const CNdbHsv hsv(rgba);
    return ColorRefOf(CNdbRgba(CNdbHsv(hsv.hue, hsv.saturation + saturationChange, hsv.value + valueChange)));
}
} // namespace

const MessageMap* CColorBoxCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CColorBoxCtrl::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CColorBoxCtrl::OnLButtonDown),
        OnMessage(WM_KEYDOWN, &CColorBoxCtrl::OnKeyDown),
        OnMessage(WM_CHAR, &CColorBoxCtrl::OnChar),
        OnMessage(WM_ENABLE, &CColorBoxCtrl::OnEnable),
    };
    // Chained to CWnd's map, so messages not listed here reach the base handling.
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CColorBoxCtrl::CColorBoxCtrl(CNdbPalette* palette) : m_palette(palette) {}

CColorBoxCtrl::~CColorBoxCtrl()
{
    DestroyWindow();
}

bool CColorBoxCtrl::CreateFromPlaceholder(CWnd* placeholder, int flags)
{
    // A null placeholder, or one without a parent, creates nothing and returns false.
    CWnd* parent = placeholder ? placeholder->GetParent() : nullptr;
    if (!parent)
        return false;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    // The placeholder's screen rectangle is turned into parent client coordinates; setting right
    // to left plus height makes it square at the placeholder's left edge.
    parent->ScreenToClient(&rect);
    rect.right = rect.left + rect.Height();
    m_flags = flags;
    // Read before TakeOverPlaceholder, while the placeholder still exists; Purpose falls back on
    // it when no label names the swatch.
    m_placeName = placeholder->GetSafeHwnd()->accessibleName();
    // Takes the placeholder's control id, so the dialog finds the swatch under the placeholder's
    // id.
    if (!CreateEx(0, AfxRegisterWndClass(0), LoadAppString(WindowTextId), WS_CHILD | WS_VISIBLE, rect, parent,
                  placeholder->GetDlgCtrlID()))
        return false;
    // Reached by Tab and by the letter of the label before it, with the focus to be seen.
    GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
    // Heard as what it is to a person: a button that opens the chooser.
    WndAccessible::SetRole(*this, QAccessible::Button);
    CFocusFrame::Attach(GetSafeHwnd());
    TakeOverPlaceholder(placeholder->GetSafeHwnd(), GetSafeHwnd());
    // Called last, once the window exists; before that TellColor does nothing.
    TellColor();
    return true;
}

QString CColorBoxCtrl::Purpose() const
{
    QWidget* widget = GetSafeHwnd();
    // Only direct children of the parent whose buddy is this swatch count. A label such as "&Top:"
    // gives "Top" once its key mark and trailing colon are stripped. An empty result goes on to
    // the next label.
    for (const QLabel* label : widget->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    {
        if (label->buddy() == widget)
        {
            QString text = WndAccessible::WithoutKeyMark(label->text()).trimmed();
            if (text.endsWith(u':'))
                text.chop(1);
            if (!text.isEmpty())
                return text;
        }
    }
    return m_placeName.isEmpty() ? LoadAppString(PurposeId) : m_placeName;
}

QString CColorBoxCtrl::ColorText() const
{
    // References are resolved only when there is a palette; a colour that is still not fixed is
    // read as the no-colour name.
    const CNdbColor shown =
        m_color.GetKind() == NdbColorPalette && m_palette ? m_palette->ResolveColor(m_color) : m_color;
    if (shown.GetKind() != NdbColorFixed)
        return LoadAppString(NoColorNameId);
    const QString hex = QLatin1Char('#') + RgbHexText(shown.GetRgba());
    const int index =
        m_color.GetKind() == NdbColorPalette && m_palette ? m_palette->IndexOfKey(m_color.GetKey()) : -1;
    if (index < 0)
        return hex;
    // A numbered palette colour reads, for example, "3. Name (#1A2B3C)" for index 2; the number is
    // one-based, like the one painted on the swatch.
    return QStringLiteral("%1. %2 (%3)").arg(index + 1).arg(m_palette->GetColorAt(index)->GetName(), hex);
}

void CColorBoxCtrl::TellColor()
{
    // A screen reader hears what the square is for and the colour it shows.
    QWidget* widget = GetSafeHwnd();
    if (!widget)
        return;
    const QString color = ColorText();
    widget->setAccessibleName(Purpose() + QStringLiteral(": ") + color);
    widget->setAccessibleDescription(color);
}

void SetColorBoxColor(const CNdbColor& color, CColorBoxCtrl* box)
{
    // Only a swatch with a palette can find a reference unresolvable; without a palette a
    // reference is stored as given.
    const bool unresolvable = color.GetKind() == NdbColorPalette && box->m_palette &&
                              !box->m_palette->FindColorByKey(color.GetKey());
    box->m_color = unresolvable ? CNdbColor(255, 255, 255) : color;
    box->TellColor();
}

LRESULT CColorBoxCtrl::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    dc.SaveDC();
    // The outer frame is black when enabled and grey when disabled; OnEnable repaints so it
    // follows the state.
    const COLORREF frame = IsWindowEnabled() ? BlackColor : DisabledFrame;
    dc.Draw3dRect(rect, frame, frame);
    rect.DeflateRect(1, 1);
    switch (m_color.GetKind())
    {
    case NdbColorNone:
        // "None" gets a second, two-tone frame, and the checker goes inside both.
        dc.Draw3dRect(rect, NoColorLight, NoColorDark);
        rect.DeflateRect(1, 1);
        DrawNoColorChecker(dc, rect);
        break;
    case NdbColorFixed:
        DrawShadedFill(dc, rect, m_color);
        break;
    case NdbColorPalette:
    {
        CNdbColor shown = m_palette ? m_palette->ResolveColor(m_color) : CNdbColor();
        // A reference that does not resolve to a fixed colour is painted white, the same fallback
        // SetColorBoxColor uses.
        if (shown.GetKind() != NdbColorFixed)
            shown = CNdbColor(255, 255, 255);
        DrawShadedFill(dc, rect, shown);
        DrawPaletteNumber(dc, rect, shown);
        break;
    }
    // Any other kind leaves only the outer frame.
    default:
        break;
    }
    // Pairs with SaveDC, so the text colour and background mode set by DrawPaletteNumber do not
    // outlast the paint.
    dc.RestoreDC(-1);
    return 0;
}

void CColorBoxCtrl::DrawShadedFill(CDC& dc, CRect rect, const CNdbColor& color)
{
    // The top-left edge is paler and brighter, the bottom-right edge darker, and the fill is the
    // colour itself one pixel inside.
    dc.Draw3dRect(rect, Shade(color.GetRgba(), -0.2, 0.4), Shade(color.GetRgba(), 0, -0.3));
    rect.DeflateRect(1, 1);
    dc.FillSolidRect(rect, ColorRefOf(color.GetRgba()));
}

void CColorBoxCtrl::DrawPaletteNumber(CDC& dc, const CRect& rect, const CNdbColor& shown)
{
    const int index = m_palette ? m_palette->IndexOfKey(m_color.GetKey()) : -1;
    if (index == -1)
        return;
    const CNdbRgba& rgba = shown.GetRgba();
    // Dark text on light colours: for example (200 + 200 + 0) / 3 = 133 gives black, and (100 + 50
    // + 0) / 3 = 50 gives white.
    dc.SetTextColor((rgba.red + rgba.green + rgba.blue) / 3 > 128 ? BlackColor : WhiteColor);
    dc.SetBkMode(TRANSPARENT);
    const CRect textRect(rect.left + 1, rect.top, rect.right, rect.bottom);
    m_font.DrawTextCentered(&dc, textRect, QString::number(index + 1),
                            DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT CColorBoxCtrl::OnLButtonDown(WPARAM, LPARAM lParam)
{
    CRect rect;
    GetClientRect(&rect);
    // The point is checked against the client area, and a disabled swatch ignores the click.
    if (IsWindowEnabled() && rect.PtInRect(MessagePoint(lParam)))
        OpenPopup();
    return 0;
}

LRESULT CColorBoxCtrl::OnKeyDown(WPARAM key, LPARAM)
{
    // Enter, and Alt+Down as on a drop-down list, open the grid as a click does.
    if (key == VK_RETURN || (key == VK_DOWN && GetKeyState(VK_MENU) < 0))
    {
        OpenPopup();
        return 0;
    }
    return Default();
}

LRESULT CColorBoxCtrl::OnChar(WPARAM character, LPARAM)
{
    // Enter may come typed, as a character.
    if (character != u' ' && character != u'\r')
        return Default();
    OpenPopup();
    return 0;
}

void CColorBoxCtrl::OpenPopup()
{
    // Checked here as well, because the key handlers do not check the enabled state themselves.
    if (!IsWindowEnabled())
        return;
    CRect rect;
    GetWindowRect(&rect);
    CDlgFastColorPicker popup(this);
    popup.SetName(Purpose());
    // The popup opens at the swatch's bottom-left corner, and the swatch's rectangle is passed
    // too. Any result but OK leaves the colour unchanged.
    if (popup.PopupAt(m_flags, m_palette, CPoint(rect.left, rect.bottom), m_color, &rect) != IDOK)
        return;
    m_color = popup.GetColor();
    TellColor();
    Invalidate();
    if (CWnd* parent = GetParent())
        parent->SendMessage(UM_COLORBOX_CHANGED, GetDlgCtrlID(), 0);
}

LRESULT CColorBoxCtrl::OnEnable(WPARAM, LPARAM)
{
    // Lets the default handling change the state, then repaints the frame in the matching colour.
    Default();
    Invalidate();
    return 0;
}
