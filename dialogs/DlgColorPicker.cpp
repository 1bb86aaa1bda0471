/*
 * Modal colour picker with a saturation/value field, a hue bar, HSV, RGB and hex edits, a
 * web-colour option and a two-part preview. m_color is the single current colour. Dragging sets
 * bar and field positions, and the colour is computed from them. Typing in a focused edit sets the
 * colour directly, and the positions follow from it. Either way WriteEdits brings the other edits
 * into line, and m_writingEdits keeps those programmatic writes from counting as typing. The field
 * bitmap depends on the hue position, so it is rebuilt when the hue changes; both bitmaps are
 * rebuilt when the web option changes.
 */
#include "dialogs/DlgColorPicker.h"

#include "base/TextHelpers.h"
#include "dialogs/ColorPainting.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbHsv.h"
#include "platform/ui/Button.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "res/dialogs/ColorPicker.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

using namespace ndb;

namespace
{
constexpr int ClientWidth = 520;
constexpr int ClientHeight = 350;

struct Placement
{
    UINT id;
    int x;
    int y;
    int width;
    int height;
};

// Fixed positions for the labels and edits, applied by PlaceControls; an id without a control in
// the dialog is skipped.
constexpr Placement Placements[] = {
    {IDC_H_LABEL, 320, 35, 30, 24},
    {IDC_H, 354, 32, 50, 24},
    {IDC_S_LABEL, 320, 61, 30, 24},
    {IDC_S, 354, 58, 50, 24},
    {IDC_S_PERCENT, 408, 61, 20, 24},
    {IDC_V_LABEL, 320, 87, 30, 24},
    {IDC_V, 354, 84, 50, 24},
    {IDC_V_PERCENT, 408, 87, 20, 24},
    {IDC_R_LABEL, 320, 126, 30, 24},
    {IDC_R, 354, 123, 50, 24},
    {IDC_G_LABEL, 320, 152, 30, 24},
    {IDC_G, 354, 149, 50, 24},
    {IDC_B_LABEL, 320, 178, 30, 24},
    {IDC_B, 354, 175, 50, 24},
    {IDC_HEX_LABEL, 320, 217, 30, 24},
    {IDC_HEX, 354, 214, 60, 24},
    {IDC_WEB_COLORS, 354, 256, 120, 24},
};

quint8 WebSnap(int channel)
{
    // Rounds a channel to a multiple of 51 between 0 and 255: 100 gives 124 / 51 * 51 = 102, and
    // 255 stays 255.
    return quint8((channel + 24) / 51 * 51);
}

QRgb PixelOf(float r, float g, float b, bool web)
{
    // Truncates, so 254.9 becomes 254.
    const int red = int(r);
    const int green = int(g);
    const int blue = int(b);
    return web ? qRgb(WebSnap(red), WebSnap(green), WebSnap(blue)) : qRgb(red, green, blue);
}

COLORREF SystemColor(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace

const MessageMap* CDlgColorPicker::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CDlgColorPicker::OnPaint),
        OnControl(EN_CHANGE, IDC_H, &CDlgColorPicker::OnHsvChange),
        OnControl(EN_CHANGE, IDC_S, &CDlgColorPicker::OnHsvChange),
        OnControl(EN_CHANGE, IDC_V, &CDlgColorPicker::OnHsvChange),
        OnControl(EN_CHANGE, IDC_R, &CDlgColorPicker::OnRgbChange),
        OnControl(EN_CHANGE, IDC_G, &CDlgColorPicker::OnRgbChange),
        OnControl(EN_CHANGE, IDC_B, &CDlgColorPicker::OnRgbChange),
        OnControl(EN_CHANGE, IDC_HEX, &CDlgColorPicker::OnHexChange),
        OnControl(BN_CLICKED, IDC_WEB_COLORS, &CDlgColorPicker::OnWebColors),
        OnMessage(WM_LBUTTONDOWN, &CDlgColorPicker::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CDlgColorPicker::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CDlgColorPicker::OnLButtonUp),
        OnMessage(WM_CANCELMODE, &CDlgColorPicker::OnCancelMode),
        OnMessage(WM_CAPTURECHANGED, &CDlgColorPicker::OnCaptureChanged),
        OnCommand(IDC_HELP, &CDlgColorPicker::OnHelp),
    };
    // Chained to CDialog's map, so unlisted messages and commands get the dialog's handling.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgColorPicker::CDlgColorPicker(CWnd* parent) : CDialog(IDD_COLOR_PICKER, parent) {}

CDlgColorPicker::~CDlgColorPicker()
{
    DestroyWindow();
}

void CDlgColorPicker::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_H, m_editH);
    DDX_Control(dx, IDC_S, m_editS);
    DDX_Control(dx, IDC_V, m_editV);
    DDX_Control(dx, IDC_R, m_editR);
    DDX_Control(dx, IDC_G, m_editG);
    DDX_Control(dx, IDC_B, m_editB);
    DDX_Control(dx, IDC_HEX, m_editHex);
    DDX_Check(dx, IDC_WEB_COLORS, m_onlyWebColors);
}

bool CDlgColorPicker::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Hexadecimal mode with six characters lets the hex edit hold exactly RRGGBB.
    m_editHex.m_hexadecimal = true;
    m_editHex.SetLimitText(6);
    // Sized only: a dialog that was not placed is centred over its owner when it is shown.
    SetWindowPos(nullptr, 0, 0, ClientWidth, ClientHeight, SWP_NOMOVE | SWP_NOZORDER);
    PlaceControls();
    // Spin ranges: hue 0 to 360, saturation and value 0 to 100 percent, and RGB channels 0 to 255;
    // three digits cover each maximum.
    const std::pair<CNumberEditCtrl*, int> ranges[] = {{&m_editH, 360}, {&m_editS, 100}, {&m_editV, 100},
                                                       {&m_editR, 255}, {&m_editG, 255}, {&m_editB, 255}};
    for (const auto& [edit, maximum] : ranges)
    {
        edit->SetLimitText(3);
        edit->SetupSpin(0, maximum);
    }
    // Kept for the upper half of the preview, so the colour the dialog opened with stays visible
    // next to the new one.
    m_openingColor = m_color;
    // The positions must be set before the bitmaps are built, because the field is drawn for the
    // bar's hue.
    PositionsFromColor();
    WriteEdits(false);
    BuildFieldBitmap();
    BuildBarBitmap();
    Invalidate();
    return true;
}

void CDlgColorPicker::PlaceControls()
{
    for (const Placement& p : Placements)
    {
        if (CWnd* control = GetDlgItem(int(p.id)))
            control->MoveWindow(p.x, p.y, p.width, p.height, false);
    }
    if (CWnd* separator = GetDlgItem(IDC_COLOR_PICKER_SEPARATOR))
    {
        CRect rect;
        separator->GetClientRect(&rect);
        // The separator keeps its own height and is only moved and widened.
        separator->MoveWindow(10, 310, 500, rect.Height(), false);
    }
    CRect help;
    if (CWnd* button = GetDlgItem(IDC_HELP))
        button->GetClientRect(&help);
    const int w = help.Width();
    const int h = help.Height();
    // The buttons take the Help button's size and are right-aligned with 10-pixel gaps: with w =
    // 75, OK starts at 255, Cancel at 340 and Help at 425, ending at 500.
    const std::pair<int, int> buttons[] = {{IDOK, 480 - 3 * w}, {IDCANCEL, 490 - 2 * w}, {IDC_HELP, 500 - w}};
    for (const auto& [id, x] : buttons)
    {
        if (CWnd* button = GetDlgItem(id))
            button->MoveWindow(x, 320, w, h, false);
    }
}

void CDlgColorPicker::PositionsFromColor()
{
    const CNdbHsv hsv(m_color);
    // Hue 0..360 and saturation and value 0..1 become 0..255, truncated: hue 180 gives 127.
    // Converting back gives about 179.3, so the positions can be slightly off from the colour.
    m_barPosition = int(std::trunc(hsv.hue * 255 / 360));
    m_fieldX = int(std::trunc(hsv.saturation * 255));
    m_fieldY = int(std::trunc(hsv.value * 255));
}

void CDlgColorPicker::ColorFromPositions()
{
    // Positions map back to hue 0..360 and to saturation and value 0..1, opaque.
    m_color = CNdbRgba(CNdbHsv(m_barPosition * 360.0 / 255, m_fieldX / 255.0, m_fieldY / 255.0, 255));
}

void CDlgColorPicker::WriteEdits(bool skipFocused)
{
    // With skipFocused, the group holding the focused edit is left alone, so the text being typed
    // is not overwritten by its own result.
    const auto focused = [skipFocused](std::initializer_list<const CWnd*> group)
    {
        return skipFocused && std::any_of(group.begin(), group.end(),
                                          [](const CWnd* e) { return e->GetSafeHwnd()->hasFocus(); });
    };
    // Raised around the writes, so the EN_CHANGE they cause fails AcceptsTyping and sets off no
    // new colour.
    m_writingEdits = true;
    if (!focused({&m_editHex}))
        m_editHex.SetWindowText(RgbHexText(m_color));
    if (!focused({&m_editH, &m_editS, &m_editV}))
    {
        const CNdbHsv hsv(m_color);
        m_editH.SetValue(int(std::trunc(hsv.hue)));
        m_editS.SetValue(int(std::trunc(hsv.saturation * 100)));
        m_editV.SetValue(int(std::trunc(hsv.value * 100)));
    }
    if (!focused({&m_editR, &m_editG, &m_editB}))
    {
        m_editR.SetValue(m_color.red);
        m_editG.SetValue(m_color.green);
        m_editB.SetValue(m_color.blue);
    }
    m_writingEdits = false;
}

bool CDlgColorPicker::AcceptsTyping(WPARAM command) const
{
    // LOWORD of the command is the sending control's id; only a focused edit outside WriteEdits
    // counts as typed.
    const CWnd* edit = GetDlgItem(LOWORD(command));
    return !m_writingEdits && edit && edit->GetSafeHwnd() && edit->GetSafeHwnd()->hasFocus();
}

// A number out of range is put back by its field in a moment; the colour waits for that text
// instead of taking a wrapped-around channel.
bool CDlgColorPicker::InRange(std::initializer_list<const CNumberEditCtrl*> edits)
{
    return std::all_of(edits.begin(), edits.end(),
                       [](const CNumberEditCtrl* e) { return e->IsValueInRange(); });
}

void CDlgColorPicker::TakeTypedColor(const CNdbRgba& typed)
{
    // An unchanged colour stops here, so nothing is rebuilt or rewritten.
    if (typed == m_color)
        return;
    m_color = typed;
    // The typed colour is kept as given, and the positions are derived from it afterwards; only
    // the other edit groups are rewritten.
    WriteEdits(true);
    PositionsFromColor();
    BuildFieldBitmap();
    BuildBarBitmap();
    Invalidate();
}

LRESULT CDlgColorPicker::OnHsvChange(WPARAM wParam, LPARAM)
{
    if (AcceptsTyping(wParam) && InRange({&m_editH, &m_editS, &m_editV}))
        TakeTypedColor(CNdbRgba(
            CNdbHsv(m_editH.GetValue(), m_editS.GetValue() / 100.0, m_editV.GetValue() / 100.0, 255)));
    return 0;
}

LRESULT CDlgColorPicker::OnRgbChange(WPARAM wParam, LPARAM)
{
    if (AcceptsTyping(wParam) && InRange({&m_editR, &m_editG, &m_editB}))
        TakeTypedColor(CNdbRgba(quint8(m_editR.GetValue()), quint8(m_editG.GetValue()),
                                quint8(m_editB.GetValue()), 255));
    return 0;
}

LRESULT CDlgColorPicker::OnHexChange(WPARAM wParam, LPARAM)
{
    if (!AcceptsTyping(wParam))
        return 0;
    // A short text counts from the right: "ff" is blue.
    const QString text = (QStringLiteral("000000") + m_editHex.GetWindowText()).right(6).toLower();
    // From the padded text, "ff" becomes "0000ff", so channels 0, 2 and 4 read 00, 00 and ff.
    const auto channel = [&text](int i)
    { return quint8(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1])); };
    TakeTypedColor(CNdbRgba(channel(0), channel(2), channel(4), 255));
    return 0;
}

LRESULT CDlgColorPicker::OnWebColors(WPARAM, LPARAM)
{
    // Reads the check into m_onlyWebColors; the colour itself is not changed, only how the field
    // and bar are drawn.
    UpdateData(true);
    BuildFieldBitmap();
    BuildBarBitmap();
    Invalidate();
    return 0;
}

void CDlgColorPicker::BuildFieldBitmap()
{
    const bool web = m_onlyWebColors != 0;
    // Full saturation and value at the bar's hue, used as the colour of the field's top-right
    // corner.
    const CNdbRgba hue(CNdbHsv(m_barPosition * 360.0 / 255, 1, 1));
    m_fieldBitmap = QImage(256, 256, QImage::Format_RGB32);
    // Each row runs from its left colour to its right one; both columns run down to black.
    float left[3] = {255, 255, 255};
    float right[3] = {float(hue.red), float(hue.green), float(hue.blue)};
    const float leftStep[3] = {-255.0f / 256, -255.0f / 256, -255.0f / 256};
    const float rightStep[3] = {-right[0] / 256, -right[1] / 256, -right[2] / 256};
    for (int y = 0; y < 256; ++y)
    {
        float c[3] = {left[0], left[1], left[2]};
        // Columns step by 1/256 of the difference, so the last column reaches 255/256 of the way
        // to the right edge's colour.
        const float step[3] = {(right[0] - left[0]) / 256, (right[1] - left[1]) / 256,
                               (right[2] - left[2]) / 256};
        auto* line = reinterpret_cast<QRgb*>(m_fieldBitmap.scanLine(y));
        for (int x = 0; x < 256; ++x)
        {
            line[x] = PixelOf(c[0], c[1], c[2], web);
            for (int k = 0; k < 3; ++k)
                c[k] += step[k];
        }
        for (int k = 0; k < 3; ++k)
        {
            left[k] += leftStep[k];
            right[k] += rightStep[k];
        }
    }
}

void CDlgColorPicker::BuildBarBitmap()
{
    const bool web = m_onlyWebColors != 0;
    m_barBitmap = QImage(30, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
    {
        // Each row is one hue from 0 toward 360; the row index matches m_barPosition on the line
        // drawn in OnPaint.
        const CNdbRgba c(CNdbHsv(y * 360.0 / 256, 1, 1));
        const QRgb pixel = PixelOf(c.red, c.green, c.blue, web);
        auto* line = reinterpret_cast<QRgb*>(m_barBitmap.scanLine(y));
        std::fill(line, line + 30, pixel);
    }
}

LRESULT CDlgColorPicker::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, PickerBackground);
    DrawField(dc);
    QPainter* painter = dc.Painter();
    painter->drawImage(BarRect.left, BarRect.top, m_barBitmap);
    painter->setPen(Qt::black);
    // The marker line is drawn across the bar at the hue position.
    painter->drawLine(BarRect.left, BarRect.top + m_barPosition, BarRect.right - 1,
                      BarRect.top + m_barPosition);
    const int half = PreviewRect.Height() / 2;
    // Upper half shows the opening colour, lower half the current one.
    dc.FillSolidRect(CRect(PreviewRect.left, PreviewRect.top, PreviewRect.right, PreviewRect.top + half),
                     ColorRefOf(m_openingColor));
    dc.FillSolidRect(CRect(PreviewRect.left, PreviewRect.top + half, PreviewRect.right, PreviewRect.bottom),
                     ColorRefOf(m_color));
    return 0;
}

void CDlgColorPicker::DrawField(CDC& dc)
{
    // Two rings, one and two pixels outside the field, in the system dark and light colours.
    for (int inflate = 1; inflate <= 2; ++inflate)
    {
        CRect frame = FieldRect;
        frame.InflateRect(inflate, inflate);
        dc.Draw3dRect(frame, SystemColor(QPalette::Dark), SystemColor(QPalette::Light));
    }
    QPainter* painter = dc.Painter();
    painter->drawImage(FieldRect.left, FieldRect.top, m_fieldBitmap);
    const int x = FieldRect.left + m_fieldX;
    // Value grows upward, so position 255 is the top row; the crosshair reads the pixel under it
    // at the same inverted row.
    const int y = FieldRect.top + (255 - m_fieldY);
    const QRgb under = m_fieldBitmap.pixel(m_fieldX, 255 - m_fieldY);
    // For a grey of 120, (360 + 20) / 3 = 126 is not above 128, so the cross is drawn white.
    const bool light = (qRed(under) + qGreen(under) + qBlue(under) + 20) / 3 > 128;
    painter->save();
    // Clipping keeps the 10-pixel arms of the cross inside the field near its edges.
    painter->setClipRect(FieldRect.ToQRect());
    painter->setPen(light ? Qt::black : Qt::white);
    painter->drawLine(x - 10, y, x + 10, y);
    painter->drawLine(x, y - 10, x, y + 10);
    painter->restore();
}

LRESULT CDlgColorPicker::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    if (FieldRect.PtInRect(point))
        m_dragState = FieldDrag;
    else if (BarRect.PtInRect(point))
        m_dragState = BarDrag;
    else
        return Default();
    // Capture keeps the drag going outside the dialog, and the first DragTo makes a plain click
    // pick a colour.
    SetCapture();
    DragTo(point);
    return 0;
}

LRESULT CDlgColorPicker::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (m_dragState != NoDrag)
        DragTo(MessagePoint(lParam));
    return 0;
}

void CDlgColorPicker::DragTo(const CPoint& point)
{
    if (m_dragState == FieldDrag)
    {
        // Positions are clamped to 0..255, so dragging past an edge holds at it.
        m_fieldX = std::clamp(point.x - FieldRect.left, 0, 255);
        m_fieldY = 255 - std::clamp(point.y - FieldRect.top, 0, 255);
    }
    else
    {
        const int position = std::clamp(point.y - BarRect.top, 0, 255);
        // An unchanged hue returns before the costly field rebuild.
        if (position == m_barPosition)
            return;
        m_barPosition = position;
        BuildFieldBitmap();
    }
    ColorFromPositions();
    // No edit keeps its text during a drag; all three groups are rewritten.
    WriteEdits(false);
    Invalidate();
}

LRESULT CDlgColorPicker::OnLButtonUp(WPARAM, LPARAM)
{
    // A button release without a drag of this dialog's own is ignored.
    if (GetCapture() != this)
        return 0;
    m_dragState = NoDrag;
    ReleaseCapture();
    Invalidate();
    return 0;
}

LRESULT CDlgColorPicker::OnCancelMode(WPARAM, LPARAM)
{
    m_dragState = NoDrag;
    return Default();
}

LRESULT CDlgColorPicker::OnCaptureChanged(WPARAM, LPARAM lParam)
{
    // lParam is the window that gains the capture; losing capture to another window ends the drag.
    if (reinterpret_cast<CWnd*>(lParam) != this)
        m_dragState = NoDrag;
    return 0;
}

LRESULT CDlgColorPicker::OnHelp(WPARAM, LPARAM)
{
    // The request carries this dialog's id.
    PostHelpRequest(IDD_COLOR_PICKER);
    return 0;
}
