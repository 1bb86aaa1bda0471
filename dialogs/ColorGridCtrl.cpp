/*
 * Gives keyboard and screen-reader access to a colour popup's cells, which the popup draws itself.
 * The control holds a reference to the popup's cell list. It tracks the current cell, moves it
 * with the arrow keys by geometric nearness and with Home and End by index, and reports moves and
 * choices through two callbacks. Two accessible classes show it as a list and each cell as a list
 * item. A cell reads its name from CellName, takes its screen rectangle from CellOnScreen, and
 * takes its focused and selected state from the grid's current cell.
 */
#include "dialogs/ColorGridCtrl.h"

#include "dialogs/ColorPainting.h"
#include "platform/ui/WndAccessible.h"
#include "platform/ui/WndClass.h"

#include <cstdlib>
#include <limits>

namespace
{
class CColorGridAccessible;

class CColorCellAccessible : public CWndPartAccessible
{
public:
    CColorCellAccessible(QAccessibleInterface* grid, int index) : CWndPartAccessible(grid, index) {}

    bool isValid() const override
    {
        // Also checks the index against the cell count, so an item past the end of the list is
        // invalid.
        return CWndPartAccessible::isValid() && Index() < int(Grid().Cells().size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? CColorGridCtrl::CellName(Grid().Cells()[std::size_t(Index())])
                                         : QString();
    }
    QAccessible::State state() const override
    {
        // Starts from the list's state, then marks the current cell as selected, and as focused
        // only while the grid widget has the keyboard focus.
        QAccessible::State state = parent()->state();
        const bool current = Index() == Grid().Current();
        state.focusable = true;
        state.focused = current && Grid().GetSafeHwnd()->hasFocus();
        state.selectable = true;
        state.selected = current;
        return state;
    }
    QRect rect() const override { return Grid().CellOnScreen(Index()); }

private:
    CColorGridCtrl& Grid() const
    {
        // Gets the grid back from the parent interface's widget, because the item itself keeps
        // only its index.
        return *static_cast<CColorGridCtrl*>(CWnd::FromHandle(static_cast<QWidget*>(parent()->object())));
    }
};

class CColorGridAccessible : public CWndPartsAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget) { return new CColorGridAccessible(widget); }
    explicit CColorGridAccessible(QWidget* widget) : CWndPartsAccessible(widget, QAccessible::List) {}

    QAccessibleInterface* focusChild() const override
    {
        // When the grid lacks focus no child is reported, matching the focused state the items
        // give.
        return widget()->hasFocus() ? child(Grid().Current()) : nullptr;
    }

protected:
    int PartCount() const override { return int(Grid().Cells().size()); }
    QAccessibleInterface* MakePart(int index) override { return new CColorCellAccessible(this, index); }

private:
    CColorGridCtrl& Grid() const { return *static_cast<CColorGridCtrl*>(Wnd()); }
};
} // namespace

const MessageMap* CColorGridCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_KEYDOWN, &CColorGridCtrl::OnKeyDown),
        OnMessage(WM_CHAR, &CColorGridCtrl::OnChar),
        OnMessage(WM_SETFOCUS, &CColorGridCtrl::OnSetFocus),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CColorGridCtrl::CColorGridCtrl(const std::vector<ColorGridCell>& cells, CellHandler moved, CellHandler chosen)
    : m_cells(cells), m_moved(std::move(moved)), m_chosen(std::move(chosen))
{
}

CColorGridCtrl::~CColorGridCtrl()
{
    DestroyWindow();
}

bool CColorGridCtrl::Create(const QString& name, const CRect& rect, CWnd* parent, UINT id)
{
    // WS_TABSTOP together with the strong focus policy below lets Tab reach the grid.
    if (!CreateEx(0, AfxRegisterWndClass(0), name, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
        return false;
    QWidget* widget = GetSafeHwnd();
    // The popup under it paints the cells and takes the mouse.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::StrongFocus);
    // Registers the factory, so the screen reader sees CColorGridAccessible for this widget.
    WndAccessible::SetDescription(*this, &CColorGridAccessible::Create);
    return true;
}

QString CColorGridCtrl::CellName(const ColorGridCell& cell)
{
    // A caption wins; without one the cell is named by its colour, as in "#FF8000".
    if (!cell.caption.isEmpty())
        return cell.caption;
    return QLatin1Char('#') + RgbHexText(cell.color.GetRgba());
}

QRect CColorGridCtrl::CellOnScreen(int cell) const
{
    const QWidget* popup = GetSafeHwnd()->parentWidget();
    // Cell rectangles are in the popup's client coordinates, so they are mapped from the popup
    // widget rather than from the grid. The index is not checked here.
    return CWndPartAccessible::OnScreen(popup, m_cells[std::size_t(cell)].rect.ToQRect());
}

int CColorGridCtrl::Neighbour(const std::vector<ColorGridCell>& cells, int from, int dx, int dy)
{
    // Only one of dx and dy is used: with dx nonzero, dy is ignored.
    const QPoint start = cells[std::size_t(from)].rect.ToQRect().center();
    int best = -1;
    long long bestScore = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const QPoint at = cells[i].rect.ToQRect().center();
        const int along = dx != 0 ? (at.x() - start.x()) * dx : (at.y() - start.y()) * dy;
        const int across = dx != 0 ? std::abs(at.y() - start.y()) : std::abs(at.x() - start.x());
        // Across counts thrice: the next cell of the row before a nearer one of another row.
        const long long score = along + 3LL * across;
        // A cell must lie strictly ahead (along > 0). Moving right from a centre at (10,10), a
        // cell at (30,10) scores 20 + 0 = 20 and one at (20,25) scores 10 + 45 = 55, so the first
        // wins. Because the test is a strict <, a tie keeps the lower index. With nothing ahead
        // the result stays -1.
        if (along > 0 && score < bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

void CColorGridCtrl::SetCurrent(int cell)
{
    // Out-of-range indexes and the current cell are ignored, so no repeated focus event is raised.
    if (cell < 0 || cell >= int(m_cells.size()) || cell == m_current)
        return;
    m_current = cell;
    TellFocus();
}

void CColorGridCtrl::TellFocus() const
{
    QWidget* widget = GetSafeHwnd();
    // An event is raised only when a screen reader is active and the grid has focus.
    if (!widget || !widget->hasFocus() || !QAccessible::isActive())
        return;
    if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget)->child(m_current))
    {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

LRESULT CColorGridCtrl::OnKeyDown(WPARAM key, LPARAM)
{
    int to = -1;
    switch (key)
    {
    case VK_LEFT:
        to = Neighbour(m_cells, m_current, -1, 0);
        break;
    case VK_RIGHT:
        to = Neighbour(m_cells, m_current, 1, 0);
        break;
    case VK_UP:
        to = Neighbour(m_cells, m_current, 0, -1);
        break;
    case VK_DOWN:
        to = Neighbour(m_cells, m_current, 0, 1);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        // With no cells this gives -1, which the check below rejects.
        to = int(m_cells.size()) - 1;
        break;
    case VK_RETURN:
        // Enter chooses the current cell without moving it.
        m_chosen(m_current);
        return 0;
    default:
        return Default();
    }
    if (to >= 0 && to != m_current)
    {
        // The new cell is made current before m_moved runs, so the handler sees it through
        // Current().
        SetCurrent(to);
        m_moved(to);
    }
    return 0;
}

LRESULT CColorGridCtrl::OnChar(WPARAM character, LPARAM)
{
    if (character != u' ')
        return Default();
    m_chosen(m_current);
    return 0;
}

LRESULT CColorGridCtrl::OnSetFocus(WPARAM, LPARAM)
{
    Default();
    // Announces the current cell once focus arrives, because SetCurrent alone announces only while
    // focused.
    TellFocus();
    return 0;
}
