/*
 * Shows a tree of CKVTreeItem nodes under m_root, which is never drawn. The rows are the items
 * reached depth-first through expanded items. Row counts, row lookups and row positions are
 * recomputed by ForEachRow on each use, and a row's pixel top is its index times RowHeight minus
 * the scroll offset. The control does not select or expand anything itself. Clicks, keys, drags
 * and the context menu send notifications to m_notifyWnd, which acts on them. The keyboard row is
 * kept as item data in m_keyData and looked up again each time.
 */
#include "controls/KVTreeCtrl.h"

#include "controls/KVTreeCtrlAccessible.h"
#include "controls/LabelTextFormat.h"
#include "platform/ui/FocusFrame.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/ToolTipRequest.h"
#include "platform/ui/WndClass.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
constexpr UINT IconImage = 255;
constexpr UINT ScrolledMessage = 0x40A;
constexpr COLORREF Background = 0x4D433E;
constexpr COLORREF FrameColor = 0x908987;
constexpr COLORREF LineColor = 0xA19B99;
constexpr COLORREF SelectionColor = 0x806B5D;
constexpr COLORREF TextColor = 0xFFFFFF;
// Item tooltips are cut to at most this many characters.
constexpr int ItemToolTipLimit = 79;

QString& TreeClassName()
{
    // The class name is shared by every tree and registered once, on the first Create.
    static QString name;
    return name;
}

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Visits the displayed rows in order until the visitor returns false.
void ForEachRow(const CKVTreeItem& root, const std::function<bool(CKVTreeItem*)>& visit)
{
    // Visiting is pre-order: each child is visited, then its subtree if it is expanded. A false
    // return from the visitor stops the whole walk, and the root itself is never visited.
    std::function<bool(const CKVTreeItem&)> walk = [&](const CKVTreeItem& item)
    {
        for (CKVTreeItem* child : item.m_children)
        {
            if (!visit(child))
                return false;
            if (child->m_expanded && !walk(*child))
                return false;
        }
        return true;
    };
    walk(root);
}
} // namespace

const MessageMap* CKVTreeCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CKVTreeCtrl::OnPaint),
        OnMessage(WM_SIZE, &CKVTreeCtrl::OnSize),
        OnMessage(ScrolledMessage, &CKVTreeCtrl::OnScrolled),
        OnMessage(WM_LBUTTONDOWN, &CKVTreeCtrl::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CKVTreeCtrl::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CKVTreeCtrl::OnLButtonUp),
        OnMessage(WM_RBUTTONUP, &CKVTreeCtrl::OnRButtonUp),
        OnMessage(WM_CANCELMODE, &CKVTreeCtrl::OnCancelMode),
        OnMessage(WM_KEYDOWN, &CKVTreeCtrl::OnKeyDown),
        OnMessage(WM_CHAR, &CKVTreeCtrl::OnChar),
        OnMessage(WM_SETFOCUS, &CKVTreeCtrl::OnFocusChange),
        OnMessage(WM_KILLFOCUS, &CKVTreeCtrl::OnFocusChange),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CKVTreeCtrl::CKVTreeCtrl()
{
    // The root must be expanded, or ForEachRow would still list its children but PaintItem would
    // draw none of them.
    m_root.m_expanded = true;
}

CKVTreeCtrl::~CKVTreeCtrl()
{
    DestroyWindow();
}

bool CKVTreeCtrl::Create(const CRect& rect, CWnd* parent, UINT id)
{
    if (TreeClassName().isEmpty())
        TreeClassName() = AfxRegisterWndClass(0);
    if (!CWnd::Create(TreeClassName(), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
        return false;
    // Every notification goes to the parent given here.
    m_notifyWnd = parent;
    WndAccessible::SetDescription(*this, &CKVTreeCtrlAccessible::Create);
    // The scroll bar starts at 1 by 1 pixel; UpdateScrollRange sizes and places it.
    m_scrollBar.Create(CRect(0, 0, 1, 1), this);
    GetSafeHwnd()->setMouseTracking(true);
    // Tab reaches the list; a click opens what it names and leaves the focus where it was.
    GetSafeHwnd()->setFocusPolicy(Qt::TabFocus);
    CFocusFrame::Attach(GetSafeHwnd());
    UpdateScrollRange();
    return true;
}

bool CKVTreeCtrl::LoadIcons()
{
    return m_icons.LoadFromResource(IconImage);
}

int CKVTreeCtrl::CountRows() const
{
    int rows = 0;
    ForEachRow(m_root,
               [&](CKVTreeItem*)
               {
                   ++rows;
                   return true;
               });
    return rows;
}

CKVTreeItem* CKVTreeCtrl::ItemAtRow(int row) const
{
    CKVTreeItem* found = nullptr;
    if (row < 0)
        return nullptr;
    int index = 0;
    ForEachRow(m_root,
               [&](CKVTreeItem* item)
               {
                   if (index++ != row)
                       return true;
                   found = item;
                   return false;
               });
    return found;
}

// An item that is not shown, whether absent or inside a closed folder, gets the row count, one
// past the last row.
int CKVTreeCtrl::GetRowOf(const CKVTreeItem* item) const
{
    int index = 0;
    ForEachRow(m_root,
               [&](CKVTreeItem* row)
               {
                   if (row == item)
                       return false;
                   ++index;
                   return true;
               });
    return index;
}

bool CKVTreeCtrl::IsScrollBarShown() const
{
    return m_scrollBar.IsWindow() && !m_scrollBar.GetSafeHwnd()->isHidden();
}

int CKVTreeCtrl::GetScrollOffset() const
{
    // When the bar is hidden the offset is 0, even if its position was left non-zero.
    return IsScrollBarShown() ? m_scrollBar.m_pos : 0;
}

CKVTreeItem* CKVTreeCtrl::HitTest(const CPoint& point) const
{
    const int offsetY = point.y + GetScrollOffset();
    if (offsetY < 0)
        return nullptr;
    // For example, with a RowHeight of 20, point.y 30 and offset 45 give pixel 75, which is row 3.
    return ItemAtRow(offsetY / RowHeight);
}

void CKVTreeCtrl::UpdateScrollRange()
{
    if (!m_scrollBar.IsWindow())
        return;
    CRect client;
    GetClientRect(&client);
    m_scrollBar.m_min = 0;
    // The range is the height of all rows, and the page is the client height inside the one-pixel
    // frame, capped at the range. For example, 10 rows of 20 in a client 150 high give range 200
    // and page 148, so the bar shows.
    m_scrollBar.m_max = std::max(CountRows() * RowHeight - 1, 0);
    const int range = m_scrollBar.m_max - m_scrollBar.m_min + 1;
    m_scrollBar.m_page = std::max(std::min(range, client.Height() - 2), 0);
    m_scrollBar.ClampPos(m_scrollBar.m_pos);
    m_scrollBar.ShowWindow(m_scrollBar.m_page < range ? SW_SHOW : SW_HIDE);
    // The bar is 11 pixels wide and sits inside the frame on the right, from width-12 to width-1.
    m_scrollBar.MoveWindow(client.Width() - 12, 1, 11, client.Height() - 2);
}

void CKVTreeCtrl::EnsureVisible(CKVTreeItem* item)
{
    // Every ancestor below the root is opened, so the item becomes a row. The loop stops when
    // FindParent finds no parent.
    for (CKVTreeItem* parent = m_root.FindParent(item); parent && parent != &m_root;
         parent = m_root.FindParent(parent))
        parent->m_expanded = true;
    UpdateScrollRange();
    CRect client;
    GetClientRect(&client);
    const int offset = GetScrollOffset();
    // top is the row at the scroll offset, or 0 when the offset is past every row.
    const int top = ItemAtRow(offset / RowHeight) ? offset / RowHeight : 0;
    const int row = GetRowOf(item);
    const int snapped = RowHeight * (offset / RowHeight);
    int newOffset = 0;
    // There are three cases. A row above the view scrolls up to its top. A row whose top falls
    // inside the client only has the offset snapped to a whole row. A row below scrolls down until
    // its bottom plus 2 pixels fits.
    if (row < top)
    {
        // For example, with RowHeight 20, offset 45 (top 2, snapped 40) and row 0, the new offset
        // is 40-40 = 0.
        newOffset = snapped - RowHeight * (top - row);
    }
    else if (RowHeight * (row - top) < client.Height())
    {
        m_scrollBar.ClampPos(snapped);
        m_scrollBar.Invalidate();
        Invalidate();
        UpdateScrollRange();
        return;
    }
    else
    {
        // For example, with RowHeight 20, offset 45 (top 2, snapped 40), a client 100 high and row
        // 8, the new offset is 40+(7*20+2-100) = 82.
        newOffset = snapped + ((row - top + 1) * RowHeight + 2 - client.Height());
    }
    newOffset = std::max(newOffset, 0);
    const int last = CountRows() * RowHeight - 1;
    // The offset is held to the last pixel of the rows before it reaches the bar.
    if (newOffset >= last)
        newOffset = last;
    m_scrollBar.ClampPos(newOffset);
    m_scrollBar.Invalidate();
    Invalidate();
}

INT_PTR CKVTreeCtrl::OnToolHitTest(const CPoint& point, CRect* toolRect) const
{
    CKVTreeItem* item = HitTest(point);
    if (!item)
        return -1;
    CRect client;
    GetClientRect(&client);
    // The tool rect is the band of client pixels around the point, from point.y rounded down to a
    // multiple of RowHeight, cut at the client's bottom.
    const int top = std::max(point.y - point.y % RowHeight, 0);
    *toolRect = CRect(client.left, top, client.right, std::min(top + RowHeight, client.bottom));
    // The item's data is the tool id, and GetToolTipText finds the item by it again.
    return INT_PTR(item->m_data);
}

QString CKVTreeCtrl::GetToolTipText(INT_PTR toolId)
{
    const CKVTreeItem* item = m_root.FindByData(reinterpret_cast<const void*>(toolId));
    // An id whose item is gone gives empty text.
    return item ? item->m_text.left(ItemToolTipLimit) : QString();
}

bool CKVTreeCtrl::TranslateEvent(QEvent* event, bool* result)
{
    // Only tooltip events are handled here; every other event goes to CWnd.
    if (event->type() != QEvent::ToolTip)
        return CWnd::TranslateEvent(event, result);
    AnswerToolTipRequest(GetSafeHwnd(), event,
                         [this](const CPoint& point, CRect* rect)
                         {
                             const INT_PTR id = OnToolHitTest(point, rect);
                             return id == -1 ? QString() : GetToolTipText(id);
                         });
    *result = true;
    return true;
}

LRESULT CKVTreeCtrl::OnPaint(WPARAM, LPARAM)
{
    // The layer paints into an off-screen image and copies it in one block, so the rows are
    // drawn straight into the paint context.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, Background);
    // Rows start one pixel in, inside the frame, and are shifted up by the scroll offset.
    PaintItem(dc, &m_root, 1, 1 - GetScrollOffset());
    QPainter* painter = dc.Painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(ToQColor(FrameColor), 0));
    painter->setBrush(Qt::NoBrush);
    // The frame is drawn after the rows, so it stays on top of any row that reaches the edge.
    painter->drawRect(client.left, client.top, client.Width() - 1, client.Height() - 1);
    if (IsScrollBarShown())
        painter->drawLine(client.Width() - 13, 0, client.Width() - 13, client.bottom - 1);
    painter->restore();
    return 0;
}

// Returns the height this item and its open subtree took up. It draws the item's row, then each
// child indented by IconWidth, then the connector lines.
int CKVTreeCtrl::PaintItem(CDC& dc, CKVTreeItem* item, int x, int y)
{
    const int startY = y;
    const int rowX = x;
    const int rowY = y;
    const bool isRoot = item == &m_root;
    QPainter* painter = dc.Painter();
    if (!isRoot)
    {
        CRect client;
        GetClientRect(&client);
        // The row stops 14 pixels short of the right edge when the bar shows, keeping clear of the
        // bar and its separator.
        CRect row(client.left + 2, y + 1, client.right - (IsScrollBarShown() ? 14 : 2), y + RowHeight - 1);
        if (item == m_selected)
            dc.FillSolidRect(CRect(row.left, y + 1, row.right, y + RowHeight), SelectionColor);
        // The key row's frame is drawn only while the tree has focus.
        if (GetSafeHwnd()->hasFocus() && item == GetKeyItem())
        {
            // The key row's frame, as wide as the selection's fill.
            const CRect mark(row.left, y + 1, row.right, y + RowHeight);
            dc.FillSolidRect(CRect(mark.left, mark.top, mark.right, mark.top + 1), TextColor);
            dc.FillSolidRect(CRect(mark.left, mark.bottom - 1, mark.right, mark.bottom), TextColor);
            dc.FillSolidRect(CRect(mark.left, mark.top, mark.left + 1, mark.bottom), TextColor);
            dc.FillSolidRect(CRect(mark.right - 1, mark.top, mark.right, mark.bottom), TextColor);
        }
        // An open item with children uses icon 1, and any other item uses its own m_image. Icons
        // are IconWidth-wide cells in one strip.
        const int icon = !item->m_children.empty() && item->m_expanded ? 1 : item->m_image;
        if (m_icons.HasImage())
        {
            Gdiplus::Graphics graphics(&dc);
            m_icons.DrawStretched(graphics, CRect(x, y, x + IconWidth, y + RowHeight),
                                  CRect(IconWidth * icon, 0, IconWidth * icon + IconWidth, RowHeight));
        }
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(TextColor);
        m_font.DrawTextCentered(&dc, CRect(x + IconWidth, y + 1, row.right, y + RowHeight - 1), item->m_text,
                                LabelTextFormat);
        x += IconWidth;
        y += RowHeight;
    }
    // A closed item reports only its own row height.
    if (!isRoot && !item->m_expanded)
        return y - startY;
    // Each child gets a horizontal line from lineX to its icon, at the middle of its row. The
    // vertical line then runs from just below the item's row to the middle of the last child's
    // row.
    const int lineX = rowX + IconWidth / 2;
    int lastChildMiddle = 0;
    for (CKVTreeItem* child : item->m_children)
    {
        const int childTop = y;
        y += PaintItem(dc, child, x, y);
        // Top-level rows have no connector lines.
        if (isRoot)
            continue;
        lastChildMiddle = childTop + RowHeight / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(ToQColor(LineColor), 0));
        painter->drawLine(lineX, lastChildMiddle, rowX + IconWidth, lastChildMiddle);
        painter->restore();
    }
    if (!isRoot && !item->m_children.empty())
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(ToQColor(LineColor), 0));
        painter->drawLine(lineX, rowY + RowHeight + 1, lineX, lastChildMiddle);
        painter->restore();
    }
    return y - startY;
}

LRESULT CKVTreeCtrl::OnSize(WPARAM, LPARAM)
{
    Default();
    // A new size changes the page and the place of the bar.
    UpdateScrollRange();
    return 0;
}

LRESULT CKVTreeCtrl::OnScrolled(WPARAM, LPARAM)
{
    // The tree repaints at once at the new offset.
    Invalidate();
    UpdateWindow();
    return 0;
}

LRESULT CKVTreeCtrl::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    CKVTreeItem* item = HitTest(point);
    // A press counts only on an item, and only such a press can later become a drag.
    m_pressed = item != nullptr;
    m_dragging = false;
    m_pressPoint = point;
    m_pressData = item ? item->m_data : nullptr;
    Click(item);
    Default();
    return 0;
}

void CKVTreeCtrl::Click(CKVTreeItem* item)
{
    // Only an item that is not already selected is notified. A click on empty space sends a null
    // item, unless nothing is selected.
    if (item != m_selected)
        Notify(NotifyLeftDown, item);
}

CKVTreeItem* CKVTreeCtrl::GetKeyItem()
{
    // A missing or hidden key item falls back to the selection, then to the first row.
    CKVTreeItem* item = m_keyData ? m_root.FindByData(m_keyData) : nullptr;
    // A row inside a closed folder is not shown: the keys go on from the selection.
    if (item && GetRowOf(item) >= CountRows())
        item = nullptr;
    if (!item)
        item = m_selected ? m_selected : ItemAtRow(0);
    return item;
}

LRESULT CKVTreeCtrl::OnKeyDown(WPARAM key, LPARAM)
{
    CKVTreeItem* item = GetKeyItem();
    if (!item)
        return Default();
    const bool folder = item->m_folder != 0;
    const int row = GetRowOf(item);
    CKVTreeItem* next = nullptr;
    switch (key)
    {
    case VK_UP:
        // At either end ItemAtRow gives null, and the key row stays where it is.
        next = ItemAtRow(row - 1);
        break;
    case VK_DOWN:
        next = ItemAtRow(row + 1);
        break;
    case VK_HOME:
        next = ItemAtRow(0);
        break;
    case VK_END:
        next = ItemAtRow(CountRows() - 1);
        break;
    case VK_RIGHT:
        // Right on a closed folder is reported as a left press; the receiver decides what opens.
        if (folder && !item->m_expanded)
            Notify(NotifyLeftDown, item);
        break;
    case VK_LEFT:
        if (folder && item->m_expanded)
            Notify(NotifyLeftDown, item);
        else if (CKVTreeItem* parent = m_root.FindParent(item); parent && parent != &m_root)
            next = parent;
        break;
    default:
        return Default();
    }
    if (next)
    {
        // Only the key row moves; the selection changes only through a notification such as Space
        // or Return.
        m_keyData = next->m_data;
        EnsureVisible(next);
    }
    // The repaint happens even when nothing moved.
    Invalidate();
    return 0;
}

LRESULT CKVTreeCtrl::OnChar(WPARAM character, LPARAM)
{
    // Return types a character too.
    if (character != u' ' && character != u'\r')
        return Default();
    if (CKVTreeItem* item = GetKeyItem())
        Click(item);
    return 0;
}

LRESULT CKVTreeCtrl::OnFocusChange(WPARAM, LPARAM)
{
    Invalidate();
    return Default();
}

LRESULT CKVTreeCtrl::OnMouseMove(WPARAM keys, LPARAM lParam)
{
    Default();
    // A dialog that the click opened may have taken the release.
    if (!(keys & MK_LBUTTON))
    {
        if (m_dragging)
            EndDrag(nullptr);
        m_pressed = false;
        return 0;
    }
    const CPoint point = MessagePoint(lParam);
    if (m_pressed && !m_dragging)
    {
        // The distance is horizontal plus vertical movement, measured against Qt's drag distance.
        const int distance = std::abs(point.x - m_pressPoint.x) + std::abs(point.y - m_pressPoint.y);
        if (distance < QApplication::startDragDistance())
            return 0;
        m_pressed = false;
        // The source is found by its data. If it is gone, the press ends without a drag.
        CKVTreeItem* source = m_pressData ? m_root.FindByData(m_pressData) : nullptr;
        if (!source)
            return 0;
        m_dragging = true;
        Notify(NotifyBeginDrag, source);
    }
    if (m_dragging)
        Notify(NotifyDragOver, HitTest(point));
    return 0;
}

LRESULT CKVTreeCtrl::OnLButtonUp(WPARAM, LPARAM lParam)
{
    m_pressed = false;
    // The drop target is the item under the release point.
    if (m_dragging)
        EndDrag(HitTest(MessagePoint(lParam)));
    Default();
    return 0;
}

void CKVTreeCtrl::EndDrag(CKVTreeItem* target)
{
    m_dragging = false;
    Notify(NotifyDrop, target);
}

void CKVTreeCtrl::Notify(UINT code, CKVTreeItem* item)
{
    if (m_notifyWnd)
        m_notifyWnd->SendMessage(code, GetDlgCtrlID(), LPARAM(item));
}

LRESULT CKVTreeCtrl::OnRButtonUp(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    CKVTreeItem* item = HitTest(point);
    // The menu point is stored in screen coordinates before the notification, so it is already set
    // while the receiver runs.
    m_menuPoint = point;
    ClientToScreen(&m_menuPoint);
    Notify(NotifyRightUp, item);
    Default();
    return 0;
}

bool CKVTreeCtrl::PreTranslateMessage(MSG* msg)
{
    // The context menu key is handled here and not passed on.
    if (!IsContextMenuKeyIn(*msg, this))
        return CWnd::PreTranslateMessage(msg);
    CKVTreeItem* item = GetKeyItem();
    if (item)
        EnsureVisible(item);
    const int row = item ? GetRowOf(item) : 0;
    // The point is half an icon in, at the bottom of the key row. For example, row 2 with
    // RowHeight 20 and offset 0 gives y 60.
    m_menuPoint = CPoint(IconWidth / 2, (row + 1) * RowHeight - GetScrollOffset());
    ClientToScreen(&m_menuPoint);
    Notify(NotifyRightUp, item);
    return true;
}

LRESULT CKVTreeCtrl::OnCancelMode(WPARAM, LPARAM)
{
    Default();
    // Cancelling drops any drag on no target and gives up the mouse capture.
    m_pressed = false;
    if (m_dragging)
        EndDrag(nullptr);
    if (GetCapture() == this)
        ReleaseCapture();
    return 0;
}
