/*
 * Implements a scrolling list of rows whose cells show text, an icon frame or a check frame, with
 * a header strip of CKVImageButton children whose window widths are the column widths. The list
 * owns its rows through m_rows; m_visibleRows holds the filtered and sorted pointers, and every
 * row index used by painting, hit testing, marking and the keys counts visible rows only. Qt
 * events are turned into window messages in TranslateEvent and reach the handlers through the
 * message map. Mouse and key handlers change the marking, the current row and the scroll
 * positions. The parent is told through NotifyMarking, NotifyDoubleClick and NotifyRightClick, and
 * assistive technology through focus events.
 */
#include "controls/KVList.h"

#include "controls/KVListAccessible.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/ToolTipRequest.h"
#include "platform/ui/WndClass.h"

#include <QAccessible>
#include <QCollator>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <string>

namespace
{
constexpr UINT HeaderImage = 303;
constexpr UINT CheckImage = 308;
// Header buttons get control ids counting up from FirstHeaderId, so WindowProc can turn a
// WM_COMMAND id back into a column index.
constexpr UINT FirstHeaderId = 0x8000;
constexpr UINT LastHeaderId = 0x9000;
constexpr UINT ClassDoubleClicks = 0x0008;
constexpr DWORD ExStyle = 0x10200;
constexpr DWORD Style = 0x52200000;
// The narrowest a column can be made by dragging its edge.
constexpr int MinColumnWidth = 20;
// How far Left and Right scroll the columns.
constexpr int ColumnKeyStep = 40;
// A cell's tooltip shows what the cell is too narrow for, a send status's reason say; only a
// text far longer than a screen's width is cut.
constexpr int CellToolTipLimit = 300;
constexpr Gdiplus::ARGB GridColor = 0xFFD8D9DA;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_A = 0x41;

// Row colours by marked set (none, with focus, without focus), then even, odd, sort even, sort odd.
constexpr Gdiplus::ARGB Colors[3][4] = {
    {0xFFFFFFFF, 0xFFF1F3F6, 0xFFF4F6F8, 0xFFE7E9EB},
    {0xFF8690A0, 0xFF828D9E, 0xFF737F92, 0xFF707C8F},
    {0xFFB8C2D2, 0xFFB4BFD0, 0xFFA5B1C4, 0xFFA2AEC1},
};

QString& ListClassName()
{
    // One registered class name shared by all lists; it stays empty until the first Create
    // registers it.
    static QString name;
    return name;
}

// Hands the mouse presses and moves of the column headers to the list first.
class HeaderEdgeFilter : public QObject
{
public:
    // The callback decides: when it returns true, the header never sees the event.
    explicit HeaderEdgeFilter(std::function<bool(QWidget*, QMouseEvent*)> take) : m_take(std::move(take)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only presses and moves matter: a press may start a column resize and a move sets the
        // cursor. Everything else passes on to the header.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
            return false;
        // A press swallowed here never becomes a click on the header, so a press on a column edge
        // does not sort.
        return m_take(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
    }

private:
    std::function<bool(QWidget*, QMouseEvent*)> m_take;
};

} // namespace

const MessageMap* CKVList::GetMessageMap() const
{
    // Messages not listed here fall to CWnd's map, which this one chains to.
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CKVList::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CKVList::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CKVList::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CKVList::OnLButtonUp),
        OnMessage(WM_CANCELMODE, &CKVList::OnCancelMode),
        OnMessage(WM_CAPTURECHANGED, &CKVList::OnCaptureChanged),
        OnMessage(WM_SIZE, &CKVList::OnSize),
        OnMessage(WM_MOUSEWHEEL, &CKVList::OnMouseWheel),
        OnMessage(WM_LBUTTONDBLCLK, &CKVList::OnLButtonDblClk),
        OnMessage(WM_RBUTTONDOWN, &CKVList::OnRButtonDown),
        OnMessage(WM_VSCROLL, &CKVList::OnVScroll),
        OnMessage(WM_HSCROLL, &CKVList::OnHScroll),
        OnMessage(WM_SETFOCUS, &CKVList::OnSetFocus),
        OnMessage(WM_KILLFOCUS, &CKVList::OnKillFocus),
        OnMessage(WM_KEYDOWN, &CKVList::OnKeyDown),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CKVList::CKVList() = default;

CKVList::~CKVList()
{
    // The window is destroyed before the rows are deleted; the list owns those rows through
    // m_rows.
    DestroyWindow();
    DeleteAllRows();
}

bool CKVList::Create(const CRect& rect, CWnd* parent)
{
    // The class is registered on the first Create in the process, with the class style for double
    // clicks; later lists reuse its name.
    if (ListClassName().isEmpty())
        ListClassName() = AfxRegisterWndClass(ClassDoubleClicks);
    if (!CreateEx(ExStyle, ListClassName(), QString(), Style, rect, parent, ControlId))
        return false;
    QWidget* widget = GetSafeHwnd();
    WndAccessible::SetDescription(*this, &CKVListAccessible::Create);
    // Focus comes by a click only, not by Tab.
    widget->setFocusPolicy(Qt::ClickFocus);
    widget->setMouseTracking(true);
    // Qt does not clear the widget before a paint; OnPaint itself fills the header strip beside
    // the columns and every row band.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    // The marker is the line that follows the mouse while a column edge is dragged.
    m_marker.Create(this, 1);
    return true;
}

void CKVList::AddColumn(const QString& title, int width)
{
    // The header's window width is the column's width; nothing else stores it. Ids follow the
    // index, so a column's id matches its position only while columns are added in order.
    auto header = std::make_unique<CKVImageButton>();
    const UINT id = FirstHeaderId + UINT(m_headers.size());
    header->Create(HeaderImage, 0, title, 0x4A, CRect(0, 0, width, HeaderHeight), this, id, nullptr,
                   0xC0C0C0);
    header->m_textOffset = CPoint(4, 0);
    // One filter is shared by all headers and is created with the first column.
    if (!m_headerEdges)
        m_headerEdges = std::make_unique<HeaderEdgeFilter>([this](QWidget* widget, QMouseEvent* event)
                                                           { return OnHeaderMouse(widget, event); });
    // Tracking makes moves with no button held reach the filter, which switches to the sizing
    // cursor over an edge.
    header->GetSafeHwnd()->setMouseTracking(true);
    header->GetSafeHwnd()->installEventFilter(m_headerEdges.get());
    m_headers.push_back(std::move(header));
}

void CKVList::AddPictureColumn(const QString& name, int width)
{
    AddColumn(QString(), width);
    // A picture column's header shows no text, so its name is kept as the tooltip, where
    // GetColumnName reads it back.
    m_headers.back()->GetSafeHwnd()->setToolTip(name);
}

QString CKVList::GetColumnName(int column) const
{
    const CKVImageButton& header = *m_headers[size_t(column)];
    // The column must be in range; no check is made here.
    return header.GetText().isEmpty() ? header.GetSafeHwnd()->toolTip() : header.GetText();
}

void CKVList::EnableCheckBoxes()
{
    // Column 1 becomes the check column, drawn from 19-pixel frames of the check strip. If the
    // strip fails to load, the column is reset to -1 and draws its cells as text.
    m_checkColumn = 1;
    m_checkFrameWidth = 19;
    if (!m_checkImage.LoadFromResource(CheckImage))
        m_checkColumn = -1;
    Invalidate();
}

void CKVList::SetFilter(const QString& text)
{
    // m_visibleRows is rebuilt in m_rows order and then re-sorted by the current sort column. A
    // current row that is now hidden makes GetCurrentRow report -1.
    m_visibleRows.clear();
    if (text.isEmpty())
    {
        m_visibleRows = m_rows;
    }
    else
    {
        for (CKVListRow* row : m_rows)
        {
            if (row->MatchesFilter(text))
                m_visibleRows.push_back(row);
        }
    }
    SortByColumn(m_sortColumn, m_ascending);
    m_filterText = text;
    // The parent hears of the change because hidden rows drop out of GetCheckedCount.
    TellMarking();
    if (QWidget* widget = GetSafeHwnd())
    {
        const CRect client = GetListClientRect();
        // Only the rows area below the header strip is repainted; the max keeps the height at 0
        // for a window shorter than the header.
        widget->update(0, HeaderHeight, client.Width(), std::max(client.Height() - HeaderHeight, 0));
    }
}

void CKVList::SortByColumn(int column, bool ascending)
{
    if (m_visibleRows.empty())
        return;
    // Rows sort as the person's language sorts: "Å" where that language puts it, a capital beside
    // its small letter. Each cell is collated once into a key instead of once per comparison;
    // the rows themselves stay where they are, only their pointers move.
    const QCollator collator;
    std::vector<std::pair<QCollatorSortKey, CKVListRow*>> keyed;
    keyed.reserve(m_visibleRows.size());
    for (CKVListRow* row : m_visibleRows)
        keyed.emplace_back(collator.sortKey(row->CellText(column)), row);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [ascending](const auto& a, const auto& b)
                     {
                         const int result = a.first.compare(b.first);
                         // Equal cells compare 0 both ways, so they keep their order in either direction.
                         return (ascending ? result : -result) < 0;
                     });
    // Writes the sorted pointers back over m_visibleRows, index for index.
    for (size_t i = 0; i < keyed.size(); ++i)
        m_visibleRows[i] = keyed[i].second;
}

int CKVList::GetColumnWidth(int column) const
{
    const QWidget* widget = m_headers[size_t(column)]->GetSafeHwnd();
    // A header whose window is not created yet counts as width 0.
    return widget ? widget->width() : 0;
}

int CKVList::GetTotalColumnWidth() const
{
    int total = 0;
    for (int i = 0; i < GetColumnCount(); ++i)
        total += GetColumnWidth(i);
    return total;
}

int CKVList::ColumnLeft(int column) const
{
    // Starts at the horizontal scroll offset; passing GetColumnCount() gives the right edge of the
    // last column. For example, widths 100 and 80 scrolled by 30 put column 1 at -30 + 100 = 70.
    int x = -m_scrollBars.GetScrollPos(SB_HORZ);
    for (int i = 0; i < column; ++i)
        x += GetColumnWidth(i);
    return x;
}

CRect CKVList::GetCellRect(int row, int column) const
{
    const int left = ColumnLeft(column);
    // Rows are counted in visible rows and shifted up by the vertical scroll position.
    const int top = HeaderHeight + RowHeight * row - m_scrollBars.GetScrollPos(SB_VERT);
    return CRect(left, top, left + GetColumnWidth(column), top + RowHeight);
}

int CKVList::AreaHeight() const
{
    // Clamped at 0, so a window shorter than the header has an empty rows area rather than a
    // negative one.
    return std::max(GetListClientRect().Height() - HeaderHeight, 0);
}

void CKVList::UpdateScrollBars(bool repaint)
{
    if (!IsWindow())
        return;
    // Showing one bar takes room from the other direction, so the pair is settled twice.
    for (int pass = 0; pass < 2; ++pass)
    {
        const CRect client = GetListClientRect();
        // Index 0 is the horizontal size and index 1 the vertical size, in pixels.
        const int totals[2] = {GetTotalColumnWidth(), GetRowCount() * RowHeight};
        const int spaces[2] = {client.Width(), AreaHeight()};
        for (int bar : {SB_VERT, SB_HORZ})
        {
            const int total = totals[bar == SB_VERT ? 1 : 0];
            const int space = spaces[bar == SB_VERT ? 1 : 0];
            if (total > space)
            {
                SCROLLINFO info;
                info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
                info.nMin = 0;
                // With range 0 to total - 1 and a page of space, the highest thumb position is
                // total - space. For example, total 1000 and space 300 allow positions 0 to 700.
                info.nMax = total - 1;
                info.nPage = UINT(space);
                // The old position is kept but pulled back when the content shrank, so the view
                // never starts past the end.
                info.nPos = std::min(m_scrollBars.GetScrollPos(bar), total - space);
                m_scrollBars.SetScrollInfo(bar, info);
                m_scrollBars.EnableScrollBar(bar, true);
                m_scrollBars.ShowScrollBar(bar, true);
            }
            else
            {
                m_scrollBars.EnableScrollBar(bar, false);
                m_scrollBars.ShowScrollBar(bar, false);
                // A bar that is not needed resets its position to 0, so the content is shown from
                // its start.
                m_scrollBars.SetScrollPos(bar, 0);
            }
        }
    }
    if (repaint)
    {
        // When asked to repaint, the headers are moved to the new scroll position before the whole
        // list is invalidated.
        LayoutHeaders();
        Invalidate();
    }
}

void CKVList::LayoutHeaders()
{
    // Headers are laid side by side from the negative horizontal scroll offset, each keeping its
    // width. All are moved without repainting and invalidated first, then updated together.
    int x = -m_scrollBars.GetScrollPos(SB_HORZ);
    for (auto& header : m_headers)
    {
        const int width = header->GetSafeHwnd() ? header->GetSafeHwnd()->width() : 0;
        header->MoveWindow(x, 0, width, HeaderHeight, false);
        header->Invalidate();
        x += width;
    }
    for (auto& header : m_headers)
        header->UpdateWindow();
}

void CKVList::SetAllChecked(bool checked)
{
    // Only visible rows change. The parent is told once, after all rows are set.
    for (int i = 0; i < GetRowCount(); ++i)
        SetChecked(i, checked);
    TellMarking();
}

int CKVList::GetCheckedCount() const
{
    // Counts marked rows among the visible rows only.
    return int(std::count_if(m_visibleRows.begin(), m_visibleRows.end(),
                             [](const CKVListRow* row) { return row->m_checked; }));
}

void CKVList::DeleteAllRows()
{
    // The current row is cleared first. m_rows is swapped into a local, so it is already empty
    // while the rows are deleted.
    m_current = nullptr;
    m_visibleRows.clear();
    std::vector<CKVListRow*> rows;
    rows.swap(m_rows);
    for (CKVListRow* row : rows)
        delete row;
}

void CKVList::DeleteRow(CKVListRow* row)
{
    // A row the list does not hold is ignored. An owned row is removed from both vectors, then
    // deleted, so the caller's pointer is left dangling.
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it == m_rows.end())
        return;
    m_rows.erase(it);
    if (m_current == row)
        m_current = nullptr;
    m_visibleRows.erase(std::remove(m_visibleRows.begin(), m_visibleRows.end(), row), m_visibleRows.end());
    delete row;
}

int CKVList::GetCurrentRow() const
{
    const auto it = std::find(m_visibleRows.begin(), m_visibleRows.end(), m_current);
    // Returns -1 when there is no current row or the filter hides it.
    return m_current && it != m_visibleRows.end() ? int(it - m_visibleRows.begin()) : -1;
}

void CKVList::SetCurrentRow(int index)
{
    const int previous = GetCurrentRow();
    // An index out of range clears the current row. The old and new rows are repainted so the
    // focus ring moves.
    m_current = index >= 0 && index < GetRowCount() ? GetRow(index) : nullptr;
    if (previous >= 0)
        RepaintRow(previous);
    if (m_current)
    {
        RepaintRow(index);
        TellCurrent();
    }
}

int CKVList::GetSpeakingColumn(int row) const
{
    // Picks the cell that assistive technology hears for a row. It takes the name column when that
    // cell has text; otherwise the first column with text, skipping the icon and check columns;
    // otherwise the first such column even if empty; and -1 when there is none.
    if (m_nameColumn >= 0 && !GetRow(row)->CellText(m_nameColumn).isEmpty())
        return m_nameColumn;
    int first = -1;
    for (int column = 0; column < GetColumnCount(); ++column)
    {
        if (column == m_iconColumn || column == m_checkColumn)
            continue;
        if (first < 0)
            first = column;
        if (!GetRow(row)->CellText(column).isEmpty())
            return column;
    }
    return first;
}

int CKVList::RowAtPoint(const CPoint& point) const
{
    if (point.y < HeaderHeight)
        return -1;
    // For example, with a header 20 high and rows 16 high, y 60 scrolled by 8 gives (60 + 8 - 20)
    // / 16 = 3.
    const int row = (point.y + m_scrollBars.GetScrollPos(SB_VERT) - HeaderHeight) / RowHeight;
    return row >= 0 && row < GetRowCount() ? row : -1;
}

int CKVList::ColumnBorderAt(const CPoint& point) const
{
    // Matches within 2 pixels either side of a column's right edge, so an edge at 100 takes x from
    // 98 to 102. When two edges are that close, the lower column wins.
    int right = -m_scrollBars.GetScrollPos(SB_HORZ);
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        right += GetColumnWidth(i);
        if (right - 3 < point.x && point.x < right + 3)
            return i;
    }
    return -1;
}

bool CKVList::CellAtPoint(const CPoint& point, int* row, int* column, CRect* cell) const
{
    *row = RowAtPoint(point);
    if (*row < 0)
        return false;
    int left = -m_scrollBars.GetScrollPos(SB_HORZ);
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        const int right = left + GetColumnWidth(i);
        if (point.x >= left && point.x < right)
        {
            *column = i;
            const int top = HeaderHeight + RowHeight * *row - m_scrollBars.GetScrollPos(SB_VERT);
            *cell = CRect(left, top, right, top + RowHeight);
            return true;
        }
        left = right;
    }
    return false;
}

INT_PTR CKVList::OnToolHitTest(const CPoint& point, CRect* toolRect) const
{
    int row = 0;
    int column = 0;
    if (!CellAtPoint(point, &row, &column, toolRect))
        return -1;
    // The tool id is the point itself packed into an LPARAM, which GetToolTipText unpacks to find
    // the cell again.
    return INT_PTR(MAKELPARAM(point.x, point.y));
}

QString CKVList::GetToolTipText(INT_PTR toolId) const
{
    const CPoint point = MessagePoint(toolId);
    int row = 0;
    int column = 0;
    CRect cell;
    if (!CellAtPoint(point, &row, &column, &cell))
        return QString();
    return GetRow(row)->GetCellText(column).left(CellToolTipLimit);
}

bool CKVList::IsResizable(int column) const
{
    // Icon and check columns keep their width. A negative column, meaning no edge was hit, is not
    // resizable.
    return column >= 0 && column != m_iconColumn && column != m_checkColumn;
}

bool CKVList::TranslateEvent(QEvent* event, bool* result)
{
    // Turns Qt events into the window messages the handlers expect. A handled event returns true
    // with *result set; unlisted keys and other events go to CWnd.
    switch (event->type())
    {
    case QEvent::ToolTip:
    {
        AnswerToolTipRequest(GetSafeHwnd(), event,
                             [this](const CPoint& point, CRect* rect)
                             {
                                 const INT_PTR id = OnToolHitTest(point, rect);
                                 return id == -1 ? QString() : GetToolTipText(id);
                             });
        *result = true;
        return true;
    }
    case QEvent::Wheel:
    {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint global = wheel->globalPosition().toPoint();
        // The wheel's vertical delta goes in the high word of wParam, where OnMouseWheel reads
        // only its sign.
        SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, unsigned(wheel->angleDelta().y())),
                    MAKELPARAM(global.x(), global.y()));
        *result = true;
        return true;
    }
    case QEvent::MouseButtonDblClick:
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Double clicks of other buttons fall through to CWnd.
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint p = mouse->position().toPoint();
        SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x(), p.y()));
        *result = true;
        return true;
    }
    case QEvent::KeyPress:
    {
        // The keys that move the current row and act on it; the layer types a character for
        // Ctrl+A.
        auto* key = static_cast<QKeyEvent*>(event);
        static const std::pair<int, WPARAM> keys[] = {
            {Qt::Key_Up, VK_UP},         {Qt::Key_Down, VK_DOWN},   {Qt::Key_PageUp, VK_PRIOR},
            {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Home, VK_HOME},   {Qt::Key_End, VK_END},
            {Qt::Key_A, VK_A},           {Qt::Key_Space, VK_SPACE}, {Qt::Key_Return, VK_RETURN},
            {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Left, VK_LEFT},   {Qt::Key_Right, VK_RIGHT},
        };
        for (const auto& [qtKey, virtualKey] : keys)
        {
            if (key->key() != qtKey)
                continue;
            // The key's modifiers are set only for the length of the send and cleared right after.
            SetDispatchedKeyModifiers(key->modifiers());
            SendMessage(WM_KEYDOWN, virtualKey, 1);
            SetDispatchedKeyModifiers(Qt::NoModifier);
            *result = true;
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CWnd::TranslateEvent(event, result);
}

LRESULT CKVList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Header commands become a column index; for example, id FirstHeaderId + 2 sorts column 2.
    // Other messages go to CWnd.
    if (message == WM_COMMAND && LOWORD(wParam) >= FirstHeaderId && LOWORD(wParam) <= LastHeaderId)
    {
        OnHeaderClick(int(LOWORD(wParam) - FirstHeaderId));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

bool CKVList::OnHeaderMouse(QWidget* header, QMouseEvent* event)
{
    // The point is mapped from header to list coordinates, so ColumnBorderAt works in the same
    // space as the list's own mouse handlers.
    const QPoint at = header->mapTo(GetSafeHwnd(), event->position().toPoint());
    const CPoint point(at.x(), at.y());
    const bool onEdge = IsResizable(ColumnBorderAt(point));
    if (event->type() == QEvent::MouseMove)
    {
        // A move with no button held only sets the cursor and still passes on to the header.
        if (event->buttons() == Qt::NoButton)
            header->setCursor(onEdge ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return false;
    }
    if (!onEdge || event->button() != Qt::LeftButton)
        return false;
    // A left press on a resizable edge is handled as the list's own button press, which starts the
    // resize, and is swallowed.
    SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    return true;
}

void CKVList::OnHeaderClick(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // Clicking the sort column again flips its direction; a new column starts ascending.
    if (column == m_sortColumn)
    {
        m_ascending = !m_ascending;
    }
    else
    {
        m_sortColumn = column;
        m_ascending = true;
    }
    SortByColumn(column, m_ascending);
    const CRect client = GetListClientRect();
    GetSafeHwnd()->update(0, HeaderHeight, client.Width(), AreaHeight());
}

Gdiplus::ARGB CKVList::RowColor(int index, bool marked, bool sortColumn) const
{
    // For example, row 5, marked, with focus, in the sort column gives Colors[1][2 + 1]. Rows
    // alternate by index parity.
    const int set = !marked ? 0 : (m_focused ? 1 : 2);
    return Colors[set][(sortColumn ? 2 : 0) + (index % 2)];
}

LRESULT CKVList::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    PaintHeaderFill(dc);
    PaintRows(dc, HeaderHeight, HeaderHeight + AreaHeight());
    return 0;
}

void CKVList::PaintHeaderFill(CDC& dc)
{
    const CRect client = GetListClientRect();
    // Fills only the part of the header strip right of the last column; it returns when the
    // columns reach the window's right edge.
    const int left = ColumnLeft(GetColumnCount());
    if (left >= client.right)
        return;
    if (!m_headerImage.HasImage())
    {
        dc.Painter()->fillRect(QRect(left, 0, client.right - left, HeaderHeight),
                               Gdiplus::Color(m_headerFill).ToQColor());
        return;
    }
    Gdiplus::Graphics graphics(&dc);
    // With an image, copies of it are laid side by side from the last column's edge; without one,
    // m_headerFill is used.
    for (int x = left; x < client.right; x += m_headerImage.GetWidth())
        m_headerImage.Draw(graphics, x, 0);
}

void CKVList::PaintRows(CDC& dc, int top, int bottom)
{
    const int v = m_scrollBars.GetScrollPos(SB_VERT);
    // Rows touching the band from top to bottom, bottom included. Indices past the last row are
    // still painted, as empty bands.
    const int first = (std::max(top, HeaderHeight) - HeaderHeight + v) / RowHeight;
    const int last = (bottom - HeaderHeight + v) / RowHeight;
    for (int index = first; index <= last; ++index)
        PaintRow(dc, index);
}

void CKVList::PaintRow(CDC& dc, int index)
{
    const CRect client = GetListClientRect();
    const int top = HeaderHeight + RowHeight * index - m_scrollBars.GetScrollPos(SB_VERT);
    // A band wholly under the header strip or below the window is skipped.
    if (top + RowHeight <= HeaderHeight || top >= client.bottom)
        return;
    const CKVListRow* row = index >= 0 && index < GetRowCount() ? m_visibleRows[size_t(index)] : nullptr;
    const bool marked = row && row->m_checked;
    QPainter* painter = dc.Painter();
    painter->save();
    // The clip keeps a row half scrolled under the header from painting over the header strip.
    painter->setClipRect(QRect(0, HeaderHeight, client.Width(), client.Height() - HeaderHeight));
    painter->fillRect(QRect(0, top, client.Width(), RowHeight),
                      Gdiplus::Color(RowColor(index, marked, false)).ToQColor());
    std::unique_ptr<Gdiplus::Graphics> graphics;
    int left = -m_scrollBars.GetScrollPos(SB_HORZ);
    for (int column = 0; column < GetColumnCount(); ++column)
    {
        const int right = left + GetColumnWidth(column);
        const CRect cell(left, top, right, top + RowHeight);
        left = right;
        // Off-screen cells are skipped after left has moved on, so later columns keep their
        // positions.
        if (cell.right <= 0 || cell.left >= client.right)
            continue;
        if (column == m_sortColumn)
            painter->fillRect(cell.ToQRect(), Gdiplus::Color(RowColor(index, marked, true)).ToQColor());
        // Each cell gets a 1-pixel grid line on its right edge.
        painter->fillRect(QRect(cell.right - 1, top, 1, RowHeight), Gdiplus::Color(GridColor).ToQColor());
        // Bands past the last row get only their background and grid lines.
        if (!row)
            continue;
        const QString& text = row->CellText(column);
        if (text.isEmpty())
            continue;
        int frame = -1;
        const CKVImage* strip = nullptr;
        int frameWidth = 0;
        if (column == m_iconColumn && m_iconImage.HasImage())
        {
            bool ok = false;
            const int n = text.toInt(&ok);
            // An icon cell holds a frame number from 0 to 7; any other text draws nothing.
            frame = ok && n >= 0 && n <= 7 ? n : -1;
            strip = &m_iconImage;
            frameWidth = m_iconFrameWidth;
        }
        else if (column == m_checkColumn && m_checkImage.HasImage())
        {
            // Only "1" draws a frame, frame 1; any other text leaves the check cell empty.
            frame = text == QLatin1String("1") ? 1 : -1;
            strip = &m_checkImage;
            frameWidth = m_checkFrameWidth;
        }
        else
        {
            DrawCellText(dc, cell, text, marked);
            continue;
        }
        if (frame < 0)
            continue;
        // The Graphics is built at most once per row, and only when a picture is drawn.
        if (!graphics)
            graphics = std::make_unique<Gdiplus::Graphics>(&dc);
        const int height = strip->GetHeight();
        // A picture wider than its column stays in it.
        painter->save();
        painter->setClipRect(QRect(cell.left, cell.top, cell.Width() - 1, cell.Height()), Qt::IntersectClip);
        // Frame k is cut from the strip at x = k * frameWidth; for example, frame 3 at width 19
        // takes x 57 to 76.
        strip->DrawStretched(*graphics, CRect(cell.left, cell.top, cell.left + frameWidth, cell.top + height),
                             CRect(frame * frameWidth, 0, frame * frameWidth + frameWidth, height));
        painter->restore();
    }
    if (row && row == m_current && m_focused)
    {
        // The row the keys act on is ringed, as a list of the desktop rings its current item.
        QPen ring(marked ? QColor(Qt::white) : QColor(Qt::black));
        ring.setStyle(Qt::DotLine);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        // After the loop, left is the right edge of the last column, so the ring ends there or at
        // the window's edge, whichever comes first.
        painter->drawRect(QRect(0, top, std::min(client.Width(), left) - 1, RowHeight - 1));
    }
    painter->restore();
}

const QFont& CKVList::CellFont()
{
    // Built on first use from the system menu font's face, at 11 pixels without antialiasing, then
    // kept in m_font.
    if (!m_font)
    {
        NONCLIENTMETRICS metrics;
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        m_font = std::make_unique<QFont>(metrics.lfMenuFont.lfFaceName);
        m_font->setPixelSize(11);
        m_font->setStyleStrategy(QFont::NoAntialias);
    }
    return *m_font;
}

int CKVList::CellTextWidth(const QString& text)
{
    // The grid line at the cell's right and a little air beside it.
    constexpr int Margin = 6;
    return QFontMetrics(CellFont()).horizontalAdvance(text) + Margin;
}

void CKVList::DrawCellText(CDC& dc, const CRect& cell, const QString& text, bool marked)
{
    QPainter* painter = dc.Painter();
    painter->setFont(CellFont());
    // White text is used on marked rows, black on the others.
    painter->setPen(marked ? QColor(Qt::white) : QColor(Qt::black));
    // A text longer than its column ends in "..." before the grid line, never in the next column.
    constexpr int Air = 4;
    const QRect area = cell.ToQRect().adjusted(0, 0, -Air, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(CellFont()).elidedText(text, Qt::ElideRight, area.width()));
}

void CKVList::RepaintRow(int index)
{
    QWidget* widget = GetSafeHwnd();
    if (!widget)
        return;
    const int top = HeaderHeight + RowHeight * index - m_scrollBars.GetScrollPos(SB_VERT);
    // Repaints only when the row's band reaches into the rows area below the header.
    if (top + RowHeight > HeaderHeight && top < widget->height())
        widget->update(0, top, GetListClientRect().Width(), RowHeight);
}

void CKVList::SetChecked(int index, bool checked)
{
    CKVListRow* row = m_visibleRows[size_t(index)];
    // An unchanged mark neither repaints nor notifies. Callers send TellMarking once after a
    // batch.
    if (row->m_checked == checked)
        return;
    row->m_checked = checked;
    RepaintRow(index);
}

bool CKVList::SelectAt(WPARAM keys, bool right, const CPoint& point)
{
    // Returns true only for a plain left click on a row, which lets the caller start a sweep.
    const int row = RowAtPoint(point);
    bool sweep = false;
    if (row < 0)
    {
        // A click off the rows clears every mark and the anchor but keeps the current row.
        for (int i = 0; i < GetRowCount(); ++i)
            SetChecked(i, false);
        m_anchor = -1;
    }
    else if (keys & MK_CONTROL)
    {
        m_current = GetRow(row);
        // Ctrl toggles the row, or marks it on a right click, and moves the anchor there.
        SetChecked(row, right ? true : !GetRow(row)->m_checked);
        m_anchor = row;
    }
    else if (keys & MK_SHIFT)
    {
        m_current = GetRow(row);
        // Shift marks exactly the range from the anchor to the row and keeps the anchor; an
        // invalid anchor counts as row 0.
        const int anchor = m_anchor >= 0 && m_anchor < GetRowCount() ? m_anchor : 0;
        const int from = std::min(anchor, row);
        const int to = std::max(anchor, row);
        for (int i = 0; i < GetRowCount(); ++i)
            SetChecked(i, i >= from && i <= to);
    }
    else if (right && GetRow(row)->m_checked)
    {
        // A right click on a marked row keeps the whole marking for the context menu.
        m_anchor = row;
        m_current = GetRow(row);
    }
    else
    {
        // A plain click marks only this row. A left click on the one row already marked, with no
        // others marked, unmarks it instead, because the count is 1 and the toggle applies.
        SetChecked(row, right || GetCheckedCount() > 1 ? true : !GetRow(row)->m_checked);
        for (int i = 0; i < GetRowCount(); ++i)
        {
            if (i != row)
                SetChecked(i, false);
        }
        m_anchor = row;
        m_current = GetRow(row);
        sweep = !right;
    }
    TellMarking();
    TellCurrent();
    return sweep;
}

LRESULT CKVList::OnLButtonDown(WPARAM keys, LPARAM lParam)
{
    SetFocus();
    const CPoint point = MessagePoint(lParam);
    const int border = ColumnBorderAt(point);
    if (border >= 0 && IsResizable(border))
    {
        // m_resizeDistance keeps the marker at the same offset from the pointer as the press had
        // from the edge. m_resizeMinX stops the marker MinColumnWidth right of the column's left
        // edge, or at x 0 for column 0.
        const int right = ColumnLeft(border + 1);
        m_mouseMode = MouseResize;
        m_pressPoint = point;
        m_resizeDistance = point.x - right;
        m_resizeColumn = border;
        m_resizeMinX = border > 0 ? ColumnLeft(border) + MinColumnWidth : 0;
        m_marker.MoveTo(right);
        m_marker.ShowWindow(SW_SHOW);
        SetCapture();
    }
    else
    {
        const int row = RowAtPoint(point);
        // The sweep starts at the pressed row, or -1 off the rows; capture is taken only when
        // SelectAt allows a sweep on a row.
        m_sweepAnchor = row;
        m_sweepLast = row;
        if (SelectAt(keys, false, point) && row >= 0)
        {
            SetCapture();
            m_mouseMode = MouseSweep;
        }
    }
    // The default handling runs after the list's own handling.
    Default();
    return 0;
}

LRESULT CKVList::OnMouseMove(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    switch (m_mouseMode)
    {
    case MouseResize:
        m_marker.MoveTo(std::max(point.x - m_resizeDistance, m_resizeMinX));
        break;
    case MouseNone:
    {
        const bool sizing = IsResizable(ColumnBorderAt(point));
        GetSafeHwnd()->setCursor(sizing ? Qt::SizeHorCursor : Qt::ArrowCursor);
        break;
    }
    case MouseSweep:
    {
        // Outside the rows the end falls back to the anchor, leaving only the anchor row marked.
        int end = RowAtPoint(point);
        if (end < 0)
            end = m_sweepAnchor;
        // The visited range also covers the previous end, so rows a shrinking sweep leaves are
        // unmarked. For example, anchor 2, last 6 and end 4 visit rows 2 to 6, marking 2 to 4 and
        // clearing 5 and 6.
        const int from = std::min({m_sweepAnchor, end, m_sweepLast});
        const int to = std::max({m_sweepAnchor, end, m_sweepLast});
        const int low = std::min(m_sweepAnchor, end);
        const int high = std::max(m_sweepAnchor, end);
        for (int i = std::max(from, 0); i <= to && i < GetRowCount(); ++i)
            SetChecked(i, i >= low && i <= high);
        m_sweepLast = end;
        TellMarking();
        break;
    }
    }
    return 0;
}

LRESULT CKVList::OnLButtonUp(WPARAM, LPARAM lParam)
{
    const MouseMode mode = m_mouseMode;
    // The mode is reset before anything else, so no later mouse move acts on the ended drag.
    m_mouseMode = MouseNone;
    if (mode == MouseResize)
    {
        const int column = m_resizeColumn;
        const int x = MessagePoint(lParam).x;
        if (GetCapture() == this)
            ReleaseCapture();
        m_marker.ShowWindow(SW_HIDE);
        const int left = ColumnLeft(column);
        // The edge moves by the drag distance, but never closer than MinColumnWidth to the
        // column's left. For example, an edge at 300 pressed at 298 and released at 350 ends at
        // 352.
        const int right = std::max(ColumnLeft(column + 1) + (x - m_pressPoint.x), left + MinColumnWidth);
        m_headers[size_t(column)]->MoveWindow(left, 0, right - left, HeaderHeight);
        // The other headers are laid out again, and the scroll ranges follow the new total width.
        UpdateScrollBars(true);
    }
    else if (mode == MouseSweep && GetCapture() == this)
    {
        ReleaseCapture();
    }
    return 0;
}

LRESULT CKVList::OnCancelMode(WPARAM, LPARAM)
{
    // Ends any drag: capture is released, the marker hidden and the mode reset, with no width
    // changed.
    Default();
    if (GetCapture() == this)
        ReleaseCapture();
    m_marker.ShowWindow(SW_HIDE);
    m_mouseMode = MouseNone;
    return 0;
}

LRESULT CKVList::OnCaptureChanged(WPARAM, LPARAM)
{
    // Losing capture drops a resize without changing the column's width.
    m_marker.ShowWindow(SW_HIDE);
    m_mouseMode = MouseNone;
    Default();
    return 0;
}

LRESULT CKVList::OnSize(WPARAM, LPARAM)
{
    Default();
    // The scroll bars are placed first, so the client size the ranges read is final.
    m_scrollBars.Layout();
    UpdateScrollBars(false);
    Invalidate();
    UpdateWindow();
    return 0;
}

LRESULT CKVList::OnMouseWheel(WPARAM wParam, LPARAM)
{
    const auto delta = std::int16_t(HIWORD(wParam));
    // One line per wheel event, up or down by the delta's sign, whatever its size.
    ScrollByKey(delta > 0 ? SB_LINEUP : SB_LINEDOWN, true);
    return 1;
}

LRESULT CKVList::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    const int row = RowAtPoint(MessagePoint(lParam));
    if (row >= 0)
    {
        // A double click on a row sends its visible index and its row pointer; blank space sends
        // nothing.
        if (CWnd* parent = GetParent())
            parent->SendMessage(NotifyDoubleClick, WPARAM(row), LPARAM(GetRow(row)));
    }
    Default();
    return 0;
}

LRESULT CKVList::OnRButtonDown(WPARAM keys, LPARAM lParam)
{
    // The marking is settled first, so the parent's menu sees it; the notice carries the cursor's
    // screen position.
    SelectAt(keys, true, MessagePoint(lParam));
    CPoint cursor;
    GetCursorPos(&cursor);
    if (CWnd* parent = GetParent())
        parent->SendMessage(NotifyRightClick, 0, MAKELPARAM(cursor.x, cursor.y));
    Default();
    return 0;
}

bool CKVList::PreTranslateMessage(MSG* msg)
{
    // Handles only the context menu key; other messages take the usual route.
    if (!IsContextMenuKeyIn(*msg, this))
        return CWnd::PreTranslateMessage(msg);
    // Below the current row, else below the header, where the marked rows stay in sight.
    const int current = GetCurrentRow();
    if (current >= 0)
        ScrollRowIntoView(current);
    // The point is RowHeight pixels in from the left, converted to screen coordinates. The same
    // notice as a right click is sent and the key is consumed.
    CPoint point(RowHeight, current >= 0 ? GetCellRect(current, 0).bottom : HeaderHeight);
    ClientToScreen(&point);
    if (CWnd* parent = GetParent())
        parent->SendMessage(NotifyRightClick, 0, MAKELPARAM(point.x, point.y));
    return true;
}

void CKVList::ScrollByKey(UINT code, bool vertical)
{
    // Key and wheel scrolling reuse the scroll-bar handlers with the code as wParam.
    if (vertical)
        OnVScroll(code, 0);
    else
        OnHScroll(code, 0);
}

LRESULT CKVList::OnVScroll(WPARAM wParam, LPARAM)
{
    const int whole = AreaHeight() / RowHeight;
    // A page is the whole rows shown less two, or one row when fewer than 3 fit; for example, 10
    // whole rows give a page of 8. Target yields no value when there is nothing to move.
    const int page = whole < 3 ? RowHeight : (whole - 2) * RowHeight;
    if (const std::optional<int> pos =
            m_scrollBars.Target(SB_VERT, LOWORD(wParam), RowHeight, page, GetRowCount() * RowHeight))
        ScrollVertTo(*pos);
    return 0;
}

void CKVList::ScrollVertTo(int pos)
{
    const int total = GetRowCount() * RowHeight;
    const int area = AreaHeight();
    if (total <= area)
        return;
    // Clamped, so the last row can end at the area's bottom but no further; nothing happens when
    // all rows fit.
    pos = std::clamp(pos, 0, total - area);
    const int v = m_scrollBars.GetScrollPos(SB_VERT);
    if (pos == v)
        return;
    m_scrollBars.SetScrollPos(SB_VERT, pos);
    // Moves the rows already drawn; Qt paints only the band that scrolled into view.
    const CRect client = GetListClientRect();
    GetSafeHwnd()->scroll(0, v - pos, QRect(0, HeaderHeight, client.Width(), area));
}

LRESULT CKVList::OnHScroll(WPARAM wParam, LPARAM)
{
    int pos = m_scrollBars.GetScrollPos(SB_HORZ);
    switch (LOWORD(wParam))
    {
    case SB_LINELEFT:
        // A line is 1 pixel and a page 10 pixels. SB_RIGHT asks for the total width, and
        // ScrollHorzTo clamps it; other codes are ignored.
        pos -= 1;
        break;
    case SB_LINERIGHT:
        pos += 1;
        break;
    case SB_PAGELEFT:
        pos -= 10;
        break;
    case SB_PAGERIGHT:
        pos += 10;
        break;
    case SB_LEFT:
        pos = 0;
        break;
    case SB_RIGHT:
        pos = GetTotalColumnWidth();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = m_scrollBars.GetTrackPos(SB_HORZ);
        break;
    default:
        return 0;
    }
    ScrollHorzTo(pos);
    return 0;
}

void CKVList::ScrollHorzTo(int pos)
{
    const int total = GetTotalColumnWidth();
    const int width = GetListClientRect().Width();
    if (total <= width)
        return;
    pos = std::clamp(pos, 0, total - width);
    if (pos == m_scrollBars.GetScrollPos(SB_HORZ))
        return;
    m_scrollBars.SetScrollPos(SB_HORZ, pos);
    // Headers move with the columns, so they are laid out again and the whole window is repainted
    // at once.
    LayoutHeaders();
    Invalidate();
    UpdateWindow();
}

LRESULT CKVList::OnSetFocus(WPARAM, LPARAM)
{
    // Marked row colours and the focus ring depend on m_focused, so the whole list repaints.
    m_focused = true;
    Invalidate();
    TellCurrent();
    return 0;
}

LRESULT CKVList::OnKillFocus(WPARAM, LPARAM)
{
    m_focused = false;
    Invalidate();
    return 0;
}

LRESULT CKVList::OnKeyDown(WPARAM key, LPARAM)
{
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const int current = GetCurrentRow();
    // A page moves by the rows the list shows whole, less one that stays in view.
    const int page = std::max(AreaHeight() / RowHeight - 1, 1);
    // Without a current row every moving key starts at the first row.
    std::optional<int> to;
    switch (key)
    {
    case VK_UP:
        to = current < 0 ? 0 : current - 1;
        break;
    case VK_DOWN:
        to = current < 0 ? 0 : current + 1;
        break;
    case VK_PRIOR:
        to = current < 0 ? 0 : current - page;
        break;
    case VK_NEXT:
        to = current < 0 ? 0 : current + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_LEFT:
        // Left and Right scroll the columns and leave the current row and marks alone.
        ScrollHorzTo(m_scrollBars.GetScrollPos(SB_HORZ) - ColumnKeyStep);
        break;
    case VK_RIGHT:
        ScrollHorzTo(m_scrollBars.GetScrollPos(SB_HORZ) + ColumnKeyStep);
        break;
    case VK_END:
        to = GetRowCount() - 1;
        break;
    case VK_SPACE:
        // Ctrl+Space toggles the current row's mark and sets the anchor; Space alone marks only
        // it, or the range from the anchor with Shift.
        if (current >= 0 && control)
        {
            SetChecked(current, !GetRow(current)->m_checked);
            m_anchor = current;
            TellMarking();
        }
        else if (current >= 0)
        {
            MoveCurrent(current, shift, false);
        }
        break;
    case VK_RETURN:
        if (current >= 0)
        {
            // Return on the current row sends the same notice as a double click.
            if (CWnd* parent = GetParent())
                parent->SendMessage(NotifyDoubleClick, WPARAM(current), LPARAM(GetRow(current)));
        }
        break;
    case VK_A:
        // Ctrl+A marks every visible row; Ctrl+Shift+A does nothing.
        if (control && !shift)
            SetAllChecked(true);
        break;
    default:
        break;
    }
    // The target is clamped into the rows; an empty list ignores moving keys. Ctrl moves the
    // current row without changing marks.
    if (to && GetRowCount() > 0)
        MoveCurrent(std::clamp(*to, 0, GetRowCount() - 1), shift, control);
    Default();
    return 0;
}

void CKVList::MoveCurrent(int index, bool stretch, bool keepMarking)
{
    const int previous = GetCurrentRow();
    m_current = GetRow(index);
    if (stretch)
    {
        // Stretching marks from the anchor to the new row and keeps the anchor; an invalid anchor
        // starts at the row itself.
        const int anchor = m_anchor >= 0 && m_anchor < GetRowCount() ? m_anchor : index;
        const int from = std::min(anchor, index);
        const int to = std::max(anchor, index);
        for (int i = 0; i < GetRowCount(); ++i)
            SetChecked(i, i >= from && i <= to);
    }
    else if (!keepMarking)
    {
        // A plain move marks the new row alone and moves the anchor there.
        for (int i = 0; i < GetRowCount(); ++i)
            SetChecked(i, i == index);
        m_anchor = index;
    }
    ScrollRowIntoView(index);
    if (previous >= 0)
        RepaintRow(previous);
    RepaintRow(index);
    TellMarking();
    TellCurrent();
}

void CKVList::ScrollRowIntoView(int index)
{
    const int top = index * RowHeight;
    const int pos = m_scrollBars.GetScrollPos(SB_VERT);
    // Scrolls the least needed: a row above the view goes to the top and a row below goes to the
    // bottom. For example, row 12 of height 16 with pos 0 and area 160 scrolls to 12 * 16 + 16 -
    // 160 = 48.
    if (top < pos)
        ScrollVertTo(top);
    else if (top + RowHeight > pos + AreaHeight())
        ScrollVertTo(top + RowHeight - AreaHeight());
}

void CKVList::TellCurrent() const
{
    QWidget* widget = GetSafeHwnd();
    const int current = GetCurrentRow();
    // Announces only with focus, a current row and accessibility active.
    if (!widget || !widget->hasFocus() || current < 0 || !QAccessible::isActive())
        return;
    // The interface comes from the factory registered in Create; the event names the current row's
    // cell in its speaking column.
    auto* table = static_cast<CKVListAccessible*>(QAccessible::queryAccessibleInterface(widget));
    if (QAccessibleInterface* cell = table->cellAt(current, GetSpeakingColumn(current)))
    {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void CKVList::TellMarking()
{
    // No details are sent; the parent reads the marking back from the list.
    if (CWnd* parent = GetParent())
        parent->SendMessage(NotifyMarking, 0, 0);
}
