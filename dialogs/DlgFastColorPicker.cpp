/*
 * A modal colour popup that opens beside a point and offers several sources: a 216-cell web grid,
 * six primaries, six greys, an optional "no colour" strip, an optional palette list, a screen pick
 * button and a More Colors button that opens the full dialog. PopupAt records the flags, palette
 * and colour, sizes and places the popup on the screen, then runs it. OnInitDialog builds the
 * cells before the list, grid and buttons, because all of them read the cells or the layout.
 * Hovering, selecting a list row and sampling only change the preview colour m_color, while
 * m_initialColor keeps the opening colour. Clicking a cell or row, a sampling click, Enter or More
 * Colors ends the dialog.
 */
#include "dialogs/DlgFastColorPicker.h"

#include "dialogs/ColorPainting.h"
#include "dialogs/DlgColorPicker.h"
#include "ndb/NdbPalette.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/ScreenPixel.h"
#include "res/dialogs/FastColorPicker.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace ndb;

namespace
{
constexpr int PopupWidth = 256;
// Upward shift that LowerOffset applies to the pick and More buttons, the separator and the
// palette frame when FCP_NO_NOCOLOR leaves out the no-colour strip.
constexpr int NoColorGap = 22;

constexpr quint32 MoreColorsTextId = 10500;
constexpr quint32 NoColorTextId = 10501;
constexpr quint32 NoColorHeaderId = 10502;
constexpr quint32 PickTextId = 10503;
constexpr quint32 PopupNameId = 10504;
constexpr quint32 PaletteNameId = 10507;
constexpr quint32 CloseTextId = 2;
// Child id of the keyboard grid made in CreateGrid, which spans the same area as the painted
// cells.
constexpr UINT IDC_COLOR_GRID = 7341;

constexpr UINT CloseImageId = 346;
constexpr UINT PickImageId = 214;
constexpr UINT MoreImageId = 217;
constexpr DWORD MoreButtonStyle = 0x108;
constexpr COLORREF ButtonBackground = 0xC0C0C0;

constexpr COLORREF Border = 0x4D433E;
constexpr COLORREF Shadow = 0xB2B2B2;
constexpr COLORREF PaletteFrame = 0x878787;
constexpr COLORREF CaptionText = 0x202020;

// Layout in client coordinates: PickRect, PaletteFrameRect and the separator move up by
// LowerOffset, while the header, close button and no-colour strip stay where they are.
const CRect HeaderStrip(8, 8, 248, 27);
const CRect PreviewBox(8, 8, 50, 22);
const CRect HeaderTextRect(59, 8, 248, 21);
const CRect CloseRect(233, 8, 248, 23);
const CRect NoColorRect(8, 159, 248, 179);
const CRect PickRect(8, 183, 30, 205);
const CRect PaletteFrameRect(8, 221, 248, 498);
constexpr int MoreRight = 248;
// The palette's list keeps at least this height when the screen is too short for the whole popup.
constexpr int MinPaletteHeight = 64;
constexpr int SeparatorTop = 208;

// Swatches drawn top to bottom in the left column at x 8, each 20 by 20 on a 22-pixel pitch.
constexpr quint8 Primaries[6][3] = {{0, 0, 255}, {0, 255, 255}, {255, 0, 255},
                                    {0, 255, 0}, {255, 255, 0}, {255, 0, 0}};

// Takes the rectangle by value, so the caller's constant is left unshifted.
CRect Moved(CRect rect, int up)
{
    rect.OffsetRect(0, -up);
    return rect;
}
} // namespace

const MessageMap* CDlgFastColorPicker::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CDlgFastColorPicker::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CDlgFastColorPicker::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CDlgFastColorPicker::OnMouseMove),
        OnMessage(WM_CANCELMODE, &CDlgFastColorPicker::OnCancelMode),
        OnMessage(WM_RBUTTONDOWN, &CDlgFastColorPicker::OnRButtonDown),
        OnCommand(ID_COLORPICKER_PICK, &CDlgFastColorPicker::OnPick),
        OnCommand(ID_COLORPICKER_MORE, &CDlgFastColorPicker::OnMoreColors),
        OnControl(LBN_SELCHANGE, IDC_PALETTE_LIST, &CDlgFastColorPicker::OnPaletteSelChange),
        OnControl(0, IDC_PALETTE_LIST, &CDlgFastColorPicker::OnPaletteClick),
    };
    // Built once and chained to CDialog's map, so messages not listed here fall through; list code
    // 0 commits through OnPaletteClick, while LBN_SELCHANGE only previews.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgFastColorPicker::CDlgFastColorPicker(CWnd* parent) : CDialog(IDD_FAST_COLOR_PICKER, parent) {}

CDlgFastColorPicker::~CDlgFastColorPicker()
{
    // Destroys the window here, while this class's members still exist.
    DestroyWindow();
}

// Heights for the four flag mixes: neither flag 213+293=506, FCP_NO_NOCOLOR alone 193+293=486,
// FCP_NO_PALETTE alone 213, both 193.
int CDlgFastColorPicker::PopupHeight(int flags)
{
    return ((flags & FCP_NO_NOCOLOR) ? 193 : 213) + ((flags & FCP_NO_PALETTE) ? 0 : 293);
}

// Keeps the popup inside area; if it would run past the bottom it is moved to end at openerTop
// instead. Example: area 0..768, point.y 700, height 506, openerTop 680 gives y = max(0, 680-506)
// = 174; point.x 1200 with right edge 1280 gives x = 1280-256 = 1024.
CRect PlacePopup(const CPoint& point, int width, int height, int openerTop, const CRect& area)
{
    int y = std::max(point.y, int(area.top));
    if (y + height > area.bottom)
        y = std::max(area.top, std::min(openerTop, area.bottom) - height);
    int x = std::max(point.x, int(area.left));
    if (x + width > area.right)
        x = std::max(area.left, area.right - width);
    return CRect(x, y, x + width, y + height);
}

INT_PTR CDlgFastColorPicker::PopupAt(int flags, CNdbPalette* palette, CPoint point, const CNdbColor& color,
                                     const CRect* opener)
{
    m_flags = flags;
    m_palette = palette;
    m_initialColor = color;
    m_color = color;
    int height = PopupHeight(flags);
    // Reset on each call, because PaletteListFrame reads it and a previous popup may have set it.
    m_paletteCut = 0;
    // Used unchanged only when no screen at all can be found.
    m_popupRect = CRect(point.x, point.y, point.x + PopupWidth, point.y + height);
    // A point on no screen (an opener the toolbar had no room for) opens on the main screen.
    const QScreen* screen = QGuiApplication::screenAt(point.ToQPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
    {
        // On a short screen the palette's list is shorter, scrolling its own rows, so that the
        // popup fits whole and none of its colours lies under a scroll bar of the popup's own.
        if (!(flags & FCP_NO_PALETTE))
        {
            // Example: height 506 on a 400-pixel screen cuts 106; the cut is capped at 277-64 =
            // 213, so on a 200-pixel screen the popup stays 293 high and PlacePopup pins it to the
            // top.
            m_paletteCut = std::clamp(height - screen->availableGeometry().height(), 0,
                                      PaletteFrameRect.Height() - MinPaletteHeight);
            height -= m_paletteCut;
        }
        // With no opener, a popup that has to move up ends at the point itself.
        const int openerTop = opener ? opener->top : point.y;
        m_popupRect =
            PlacePopup(point, PopupWidth, height, openerTop, CRect::FromQRect(screen->availableGeometry()));
    }
    // Returns IDOK or IDCANCEL, or whatever the full dialog returned when More Colors was used.
    return DoModal();
}

bool CDlgFastColorPicker::OnInitDialog()
{
    CDialog::OnInitDialog();
    MoveWindow(m_popupRect);
    // Must come before the search below, CreateGrid and painting, all of which index m_cells.
    BuildCells();
    m_hoveredCell = -1;
    // Only a fixed colour can equal a cell; a palette colour is shown through the list instead.
    if (m_color.GetKind() == NdbColorFixed)
    {
        // From the end, so that white and black ring in the greys rather than in the web grid.
        for (int i = int(m_cells.size()) - 1; i >= 0; --i)
        {
            if (m_cells[std::size_t(i)].color == m_color)
            {
                m_hoveredCell = i;
                break;
            }
        }
    }
    if (!(m_flags & FCP_NO_PALETTE))
        FillPaletteList();
    CreateGrid();
    CreateButtons();
    FocusCurrentColor();
    // False because FocusCurrentColor has already given the focus away, and the default focus must
    // not override it.
    return false;
}

void CDlgFastColorPicker::CreateGrid()
{
    QRect area;
    for (const ColorGridCell& cell : m_cells)
        area |= cell.rect.ToQRect();
    const QString name = m_name.isEmpty() ? LoadAppString(PopupNameId) : m_name;
    GetSafeHwnd()->setAccessibleName(name);
    m_grid.Create(name, CRect::FromQRect(area), this, IDC_COLOR_GRID);
    int current = m_hoveredCell;
    // The no-colour strip is pushed last in BuildCells, so the last index is that strip, but only
    // when the flag has not left it out.
    if (current < 0 && m_color.GetKind() == NdbColorNone && !(m_flags & FCP_NO_NOCOLOR))
        current = int(m_cells.size()) - 1;
    // With nothing matched the grid starts at index 0, the first web cell.
    m_grid.SetCurrent(std::max(current, 0));
}

void CDlgFastColorPicker::FocusCurrentColor()
{
    // A palette colour whose key is still in the palette selects and focuses its row; any other
    // case gives the keys to the grid.
    if (m_color.GetKind() == NdbColorPalette && m_palette && m_paletteList.GetSafeHwnd())
    {
        const int index = m_palette->IndexOfKey(m_color.GetKey());
        if (index >= 0)
        {
            m_paletteList.SetCurSel(index);
            m_paletteList.SetFocus();
            return;
        }
    }
    m_grid.SetFocus();
}

// Previews only: the colour changes and the ring moves, but the popup stays open.
void CDlgFastColorPicker::CellMoved(int cell)
{
    m_color = m_cells[std::size_t(cell)].color;
    m_hoveredCell = cell;
    Invalidate();
}

// Fills indices in a fixed order: 0 to 215 web grid, then 6 primaries, 6 greys, and the no-colour
// strip last if allowed. Web cells are 9 pixels on an 11-pixel pitch, 18 per row; e = 43 gives x =
// 52+7*11 = 129, y = 27+2*11 = 49 and colour (51, 51, 51).
void CDlgFastColorPicker::BuildCells()
{
    m_cells.clear();
    for (int e = 0; e < 216; ++e)
    {
        const int x = 52 + (e % 18) * 11;
        const int y = 27 + (e / 18) * 11;
        m_cells.push_back({CRect(x, y, x + 9, y + 9),
                           CNdbColor(quint8(51 * (e / 36)), quint8(51 * ((e / 6) % 6)), quint8(51 * (e % 6))),
                           QString()});
    }
    for (int k = 0; k < 6; ++k)
    {
        const int y = 27 + 22 * k;
        m_cells.push_back({CRect(8, y, 28, y + 20),
                           CNdbColor(Primaries[k][0], Primaries[k][1], Primaries[k][2]), QString()});
    }
    for (int k = 0; k < 6; ++k)
    {
        const int y = 27 + 22 * k;
        const auto grey = quint8(51 * k);
        m_cells.push_back({CRect(30, y, 50, y + 20), CNdbColor(grey, grey, grey), QString()});
    }
    if (!(m_flags & FCP_NO_NOCOLOR))
        m_cells.push_back({NoColorRect, CNdbColor(), LoadAppString(NoColorTextId)});
}

void CDlgFastColorPicker::FillPaletteList()
{
    // The list sits one pixel inside the painted frame, which OnPaint draws around it.
    CRect rect = PaletteListFrame();
    rect.DeflateRect(1, 1);
    m_paletteList.CreateEx(0, QStringLiteral("listbox"), QString(),
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT |
                               LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY,
                           rect, this, IDC_PALETTE_LIST);
    // Heard beside the grid as the newsletter's own colours.
    if (QWidget* list = m_paletteList.GetSafeHwnd())
        list->setAccessibleName(LoadAppString(PaletteNameId));
    // Without a palette the list still exists, but it stays empty.
    if (!m_palette)
        return;
    for (int i = 0; i < m_palette->GetColorCount(); ++i)
    {
        CNdbPaletteColor* color = m_palette->GetColorAt(i);
        const int row = m_paletteList.AddString(color->GetName());
        // Item data is a raw pointer into the palette, read back by TakeSelectedPaletteColor, so
        // the palette has to outlive the popup.
        m_paletteList.SetItemData(row, UINT_PTR(color));
        // The last equal entry stays selected.
        if (m_color.GetKind() == NdbColorFixed && color->GetKind() == NdbColorFixed &&
            color->GetRgba() == m_color.GetRgba())
            m_paletteList.SetCurSel(row);
    }
}

void CDlgFastColorPicker::CreateButtons()
{
    const int up = LowerOffset();
    m_closeButton.Create(CloseImageId, 0, QString(), 0, CloseRect, this, IDCANCEL, nullptr, ButtonBackground);
    m_pickButton.Create(PickImageId, 0, QString(), 0, Moved(PickRect, up), this, ID_COLORPICKER_PICK, nullptr,
                        ButtonBackground);
    // Created one pixel wide at the right edge, then widened below to its preferred width plus 20,
    // keeping its right side at MoreRight; a preferred width of 80 puts its left side at 148.
    const CRect moreRect = Moved(CRect(MoreRight - 1, 183, MoreRight, 205), up);
    m_moreButton.Create(MoreImageId, 0, LoadAppString(MoreColorsTextId), MoreButtonStyle, moreRect, this,
                        ID_COLORPICKER_MORE, nullptr, ButtonBackground);
    const int width = m_moreButton.GetPreferredSize().cx + 20;
    m_moreButton.MoveWindow(MoreRight - width, moreRect.top, width, moreRect.Height());
    // Every button exists by now, so Tab reaches More Colors too.
    // The two picture buttons are named by their tooltips, for the mouse and the ear alike.
    const std::pair<CKVImageButton*, quint32> named[] = {
        {&m_closeButton, CloseTextId}, {&m_pickButton, PickTextId}, {&m_moreButton, 0}};
    for (const auto& [button, text] : named)
    {
        // A button whose creation failed is skipped.
        if (!button->GetSafeHwnd())
            continue;
        // More Colors has id 0 here, so it gets no tooltip and is named by its own label.
        if (text)
            button->GetSafeHwnd()->setToolTip(LoadAppString(text));
        button->TakeFocusByKeys();
    }
}

CRect CDlgFastColorPicker::PaletteListFrame() const
{
    CRect frame = Moved(PaletteFrameRect, LowerOffset());
    // Example: with FCP_NO_NOCOLOR and a cut of 50 the frame runs from 199 down to 498-22-50 =
    // 426.
    frame.bottom -= m_paletteCut;
    return frame;
}

int CDlgFastColorPicker::LowerOffset() const
{
    return (m_flags & FCP_NO_NOCOLOR) ? NoColorGap : 0;
}

// Returns the first cell whose rectangle holds the point, or -1 when none does.
int CDlgFastColorPicker::CellAt(const CPoint& point) const
{
    for (std::size_t i = 0; i < m_cells.size(); ++i)
    {
        if (m_cells[i].rect.PtInRect(point))
            return int(i);
    }
    return -1;
}

LRESULT CDlgFastColorPicker::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Painting order: fill, dark outer border, then a white and shadow inner border, then the
    // palette frame and separator, the header, and last the cells.
    dc.FillSolidRect(client, PickerBackground);
    dc.Draw3dRect(client, Border, Border);
    client.DeflateRect(1, 1);
    dc.Draw3dRect(client, WhiteColor, Shadow);
    if (!(m_flags & FCP_NO_PALETTE))
    {
        const int up = LowerOffset();
        dc.Draw3dRect(PaletteListFrame(), PaletteFrame, PaletteFrame);
        // Adds back the two pixels that DeflateRect removed, so the shadow and white separator
        // lines run from x 1 to the inner edge of the border.
        const int width = client.Width() + 2;
        dc.FillSolidRect(CRect(1, SeparatorTop - up, width - 2, SeparatorTop - up + 1), Shadow);
        dc.FillSolidRect(CRect(1, SeparatorTop + 1 - up, width - 2, SeparatorTop + 2 - up), WhiteColor);
    }
    PaintHeader(dc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CaptionText);
    for (std::size_t i = 0; i < m_cells.size(); ++i)
    {
        const ColorGridCell& cell = m_cells[i];
        PaintColorRect(dc, cell.rect, cell.color, int(i) == m_hoveredCell, true, false);
        // Only the no-colour strip has a caption.
        if (!cell.caption.isEmpty())
        {
            const CRect text(cell.rect.left + 4, cell.rect.top, cell.rect.right, cell.rect.bottom);
            m_font.DrawTextCentered(&dc, text, cell.caption, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    return 0;
}

void CDlgFastColorPicker::PaintColorRect(CDC& dc, CRect rect, const CNdbColor& color, bool ring, bool frame,
                                         bool noOuter)
{
    // The one-pixel ring around a cell is black when hovered and background otherwise, which also
    // erases the ring of the previous hovered cell.
    if (!noOuter)
    {
        CRect outer = rect;
        outer.InflateRect(1, 1);
        dc.FillSolidRect(outer, ring ? BlackColor : PickerBackground);
    }
    if (frame)
    {
        dc.FillSolidRect(rect, BlackColor);
        rect.DeflateRect(1, 1);
    }
    if (color.GetKind() == NdbColorNone)
    {
        DrawNoColorChecker(dc, rect);
        return;
    }
    // Palette colours are resolved through the palette, and anything that does not resolve to a
    // fixed colour is filled white.
    const CNdbColor shown = m_palette ? m_palette->ResolveColor(color) : color;
    dc.FillSolidRect(rect, shown.GetKind() == NdbColorFixed ? ColorRefOf(shown.GetRgba()) : WhiteColor);
}

void CDlgFastColorPicker::PaintHeader(CDC& dc)
{
    dc.FillSolidRect(HeaderStrip, PickerBackground);
    dc.Draw3dRect(PreviewBox, BlackColor, BlackColor);
    // Old colour on the left half and new colour on the right, inside the border of PreviewBox.
    PaintColorRect(dc, CRect(9, 9, 29, 21), m_initialColor, false, false, true);
    PaintColorRect(dc, CRect(29, 9, 49, 21), m_color, false, false, true);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Border);
    m_font.DrawTextCentered(&dc, HeaderTextRect, HeaderText(), DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

QString CDlgFastColorPicker::HeaderText() const
{
    const auto hex = [](const CNdbRgba& c) { return QLatin1Char('#') + RgbHexText(c); };
    switch (m_color.GetKind())
    {
    case NdbColorNone:
        return LoadAppString(NoColorHeaderId);
    case NdbColorFixed:
        return hex(m_color.GetRgba());
    case NdbColorPalette:
        // A palette colour reads as its name plus its hex value, and a key the palette does not
        // know gives an empty header.
        if (const CNdbPaletteColor* entry = m_palette ? m_palette->FindColorByKey(m_color.GetKey()) : nullptr)
            return QStringLiteral("%1 (%2)").arg(entry->GetName(), hex(entry->GetRgba()));
        return QString();
    default:
        return QString();
    }
}

LRESULT CDlgFastColorPicker::OnMouseMove(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    // In pick mode the pixel under the pointer is sampled on every move, updating only the
    // preview.
    if (GetCapture() == this)
    {
        SampleScreen(point);
        Invalidate();
        return 0;
    }
    const int cell = CellAt(point);
    if (cell < 0)
        return 0;
    // Keeps the grid's keyboard current in step with the mouse; off the cells the last preview
    // stays.
    CellMoved(cell);
    m_grid.SetCurrent(cell);
    return 0;
}

LRESULT CDlgFastColorPicker::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    if (GetCapture() == this)
    {
        // Capture is released before the dialog ends, so it does not outlast the popup.
        ReleaseCapture();
        SampleScreen(point);
        EndDialog(IDOK);
        return 0;
    }
    const int cell = CellAt(point);
    // Outside the cells a click does nothing.
    if (cell >= 0)
    {
        m_color = m_cells[std::size_t(cell)].color;
        EndDialog(IDOK);
    }
    return 0;
}

void CDlgFastColorPicker::SampleScreen(const CPoint& clientPoint)
{
    CPoint point = clientPoint;
    ClientToScreen(&point);
    COLORREF pixel = 0;
    // If the pixel cannot be read, m_color keeps its previous value.
    if (GetScreenPixel(point, &pixel))
        m_color = CNdbColor(quint8(GetRValue(pixel)), quint8(GetGValue(pixel)), quint8(GetBValue(pixel)));
    // Only a sampled (fixed) colour is matched: the default bytes of "no colour" are no pixel.
    if (!m_palette || (m_flags & FCP_NO_PALETTE) || m_color.GetKind() != NdbColorFixed)
        return;
    // The first palette entry with the same RGBA turns the sampled colour into a reference to that
    // entry.
    for (int i = 0; i < m_palette->GetColorCount(); ++i)
    {
        const CNdbPaletteColor* entry = m_palette->GetColorAt(i);
        if (entry->GetRgba() == m_color.GetRgba())
        {
            m_color = CNdbColor(entry->GetKey());
            return;
        }
    }
}

LRESULT CDlgFastColorPicker::OnCancelMode(WPARAM, LPARAM)
{
    // Default handling runs first, then the popup closes as cancelled.
    Default();
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CDlgFastColorPicker::OnRButtonDown(WPARAM, LPARAM)
{
    OnCancel();
    return 0;
}

void CDlgFastColorPicker::OnOK()
{
    // Enter presses the picture button that has the keys, or chooses the colour under them: the
    // palette's row while the list has them.
    for (CKVImageButton* button : {&m_closeButton, &m_pickButton, &m_moreButton})
    {
        if (button->GetSafeHwnd() && button->GetSafeHwnd()->hasFocus())
        {
            button->Click();
            return;
        }
    }
    if (m_paletteList.GetSafeHwnd() && m_paletteList.GetSafeHwnd()->hasFocus())
    {
        // Enter on the list with no row selected does nothing and the popup stays open.
        if (m_paletteList.GetCurSel() < 0)
            return;
        TakeSelectedPaletteColor();
    }
    EndDialog(IDOK);
}

void CDlgFastColorPicker::OnCancel()
{
    if (GetCapture() == this)
        ReleaseCapture();
    CDialog::OnCancel();
}

LRESULT CDlgFastColorPicker::OnPick(WPARAM, LPARAM)
{
    // Pick mode: moves sample the screen, a left click commits, and a right click or cancel mode
    // leaves it.
    SetCapture();
    SetCursor(LoadCursorResource(QStringLiteral("IDC_PICKER")));
    return 0;
}

LRESULT CDlgFastColorPicker::OnMoreColors(WPARAM, LPARAM)
{
    // The full dialog starts from the opening colour, not the hovered one, and "no colour" starts
    // it at opaque black.
    const CNdbColor start = m_palette ? m_palette->ResolveColor(m_initialColor) : m_initialColor;
    CDlgColorPicker dialog(this);
    dialog.SetColor(start.GetKind() == NdbColorNone ? CNdbRgba(0, 0, 0, 255) : start.GetRgba());
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK)
        m_color = CNdbColor(dialog.GetColor());
    // The popup ends with the full dialog's result, so cancelling there also cancels here.
    EndDialog(int(result));
    return 0;
}

void CDlgFastColorPicker::TakeSelectedPaletteColor()
{
    // The pointer stored in FillPaletteList.
    const auto* entry =
        reinterpret_cast<const CNdbPaletteColor*>(m_paletteList.GetItemData(m_paletteList.GetCurSel()));
    if (entry)
        m_color = CNdbColor(entry->GetKey());
}

LRESULT CDlgFastColorPicker::OnPaletteSelChange(WPARAM, LPARAM)
{
    if (m_paletteList.GetCurSel() < 0)
        return 0;
    TakeSelectedPaletteColor();
    // The colour no longer comes from the grid, so no cell keeps the ring.
    m_hoveredCell = -1;
    Invalidate();
    return 0;
}

LRESULT CDlgFastColorPicker::OnPaletteClick(WPARAM, LPARAM)
{
    if (m_paletteList.GetCurSel() < 0)
        return 0;
    // A click on a row commits it, while a selection change alone only previews.
    TakeSelectedPaletteColor();
    EndDialog(IDOK);
    return 0;
}
