/*
 * Draws an owner-drawn list of palette colors, each row showing a framed swatch and a numbered
 * name, and can optionally follow the mouse. With m_hoverTracking set to 1, hovering selects the
 * row under the pointer and tells the parent, and a click posts a WM_COMMAND with the control id
 * to the parent. Any other value leaves mouse handling to the default list box.
 */
#include "dialogs/PaletteListbox.h"

#include "dialogs/ColorPainting.h"
#include "ndb/NdbPaletteColor.h"
#include "platform/ui/MessagePoint.h"

using namespace ndb;

namespace
{
constexpr COLORREF Selected = 0xC0C0C0;
constexpr COLORREF Unselected = 0xFFFFFF;
constexpr COLORREF RowLine = 0xFFE0E0;
constexpr COLORREF SwatchFrame = 0x404040;
constexpr int MeasuredWidth = 300;
} // namespace

const MessageMap* CPaletteListbox::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_MOUSEMOVE, &CPaletteListbox::OnMouseMove),
        OnMessage(WM_LBUTTONDOWN, &CPaletteListbox::OnLButtonDown),
    };
    static const MessageMap map{CListBox::GetMessageMap(), entries};
    return &map;
}

CPaletteListbox::CPaletteListbox(int hoverTracking) : m_hoverTracking(hoverTracking) {}

CPaletteListbox::~CPaletteListbox()
{
    DestroyWindow();
}

void CPaletteListbox::MeasureItem(MEASUREITEMSTRUCT* measure)
{
    measure->itemWidth = MeasuredWidth;
    measure->itemHeight = UINT(m_rowHeight);
}

void CPaletteListbox::DrawItem(DRAWITEMSTRUCT* draw)
{
    CDC& dc = *draw->pDC;
    const CRect& row = draw->rcItem;
    dc.FillSolidRect(row, (draw->itemState & ODS_SELECTED) ? Selected : Unselected);
    if (draw->itemID < 0)
        return;
    dc.FillSolidRect(CRect(row.left, row.bottom - 1, row.right - 1, row.bottom), RowLine);

    // itemData holds the row's palette color pointer; when it is null, the row shows a white
    // swatch and an empty name.
    const auto* color = reinterpret_cast<const CNdbPaletteColor*>(draw->itemData);
    // The swatch is square, inset by 2 at the top and 3 at the bottom; for a row from 0 to 20 the
    // size is 15, and after the frame 13 by 13 is filled.
    const int size = (row.bottom - 3) - (row.top + 2);
    CRect swatch(row.left + 2, row.top + 2, row.left + 2 + size, row.bottom - 3);
    dc.Draw3dRect(swatch, SwatchFrame, SwatchFrame);
    swatch.DeflateRect(1, 1);
    const bool fixed = color && color->GetKind() == NdbColorFixed;
    // Only fixed colors show their RGBA; other kinds get a white swatch.
    dc.FillSolidRect(swatch, fixed ? ColorRefOf(color->GetRgba()) : Unselected);

    // Rows are numbered from 1, so item 0 shows as "1. " followed by its name.
    const QString text =
        QStringLiteral("%1. %2").arg(draw->itemID + 1).arg(color ? color->GetName() : QString());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0x000000);
    const CRect textRect(row.left + 2 + size + 8, row.top + 2, row.right - 2, row.bottom - 3);
    m_font.DrawTextCentered(&dc, textRect, text, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT CPaletteListbox::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (m_hoverTracking != 1)
        return Default();
    const CPoint point = MessagePoint(lParam);
    bool outside = true;
    const int row = ItemFromPoint(point, outside);
    // The selection changes only for a point inside a row that is not already selected, and the
    // parent gets the same LBN_SELCHANGE it would get from a user selection.
    if (!outside && row != GetCurSel())
    {
        SetCurSel(row);
        NotifyParent(LBN_SELCHANGE);
    }
    return Default();
}

LRESULT CPaletteListbox::OnLButtonDown(WPARAM, LPARAM)
{
    if (m_hoverTracking == 1)
    {
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
    }
    return Default();
}
