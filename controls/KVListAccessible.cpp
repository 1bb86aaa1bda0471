/*
 * Presents the multi-column list to screen readers as a table whose children are numbered: indexes
 * 0 to columns-1 are the column headers, then each shown row's cells follow in order. PartCount
 * gives the base class the number of children, and MakePart builds the cell object for an index.
 * Each cell reads its text, rectangle and state from the list through List() at the moment it is
 * asked, so sorting, filtering and scrolling are reflected without notice. A row counts as
 * selected when its m_checked flag is set, and the focused cell is the current row's speaking
 * cell.
 */
#include "controls/KVListAccessible.h"

#include "controls/KVList.h"

namespace
{
// A header (row -1) or a cell of the table; child index = (row + 1) * columns + column.
class CCellAccessible : public CWndPartAccessible, public QAccessibleTableCellInterface
{
public:
    // The table is kept as its concrete type so that a cell can reach both the list and the
    // table's selection rule.
    CCellAccessible(CKVListAccessible* table, int index) : CWndPartAccessible(table, index), m_table(table) {}

    // A cell object can outlive a shrinking of the list; once its index reaches the table's child
    // count, every reader below returns an empty value.
    bool isValid() const override { return CWndPartAccessible::isValid() && Index() < m_table->childCount(); }
    QAccessible::Role role() const override
    {
        return rowIndex() < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return QString();
        // Only the speaking cell of the current row carries the description, so the description is
        // heard once, from the focused cell.
        if (kind == QAccessible::Description)
            return rowIndex() >= 0 && IsSpeaking() ? DescriptionText() : QString();
        if (kind != QAccessible::Name)
            return QString();
        if (rowIndex() < 0)
            return List().GetColumnName(columnIndex());
        if (!IsCheckCell())
            return Text();
        // A check cell is named by m_checkName, or by its column's name when m_checkName is empty;
        // its tick is reported through state(), not as text.
        return List().m_checkName.isEmpty() ? List().GetColumnName(columnIndex()) : List().m_checkName;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QRect shown = List().GetListClientRect().ToQRect();
        state.invisible = !List().GetSafeHwnd()->isVisible();
        // The cell is offscreen when its client rectangle misses the list's client area, for
        // example for rows scrolled above the top.
        state.offscreen = !shown.intersects(ClientRect());
        // Headers stop here: they are neither selectable nor focusable.
        if (rowIndex() < 0)
            return state;
        state.selectable = true;
        state.selected = isSelected();
        // The keys reach a row through the cell that speaks for it; the other cells are read, not
        // focused, so an empty one is no nameless stop.
        state.focusable = IsSpeaking();
        state.focused = state.focusable && List().GetSafeHwnd()->hasFocus();
        state.checkable = IsCheckCell();
        // The box counts as ticked only when the cell text is exactly "1"; any other text,
        // including an empty one, reads as unchecked.
        state.checked = state.checkable && Text() == QLatin1String("1");
        return state;
    }

    QRect rect() const override { return OnScreen(List().GetSafeHwnd(), ClientRect()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    bool isSelected() const override { return m_table->isRowSelected(rowIndex()); }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        // The header of column c is child c, in the first row of children.
        return {m_table->child(columnIndex())};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return Index() % List().GetColumnCount(); }
    // For example, with 4 columns, index 9 gives column 9 % 4 = 1 and row 9 / 4 - 1 = 1, and index
    // 2 gives row -1, a header.
    int rowIndex() const override { return Index() / List().GetColumnCount() - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table; }

private:
    CKVList& List() const { return m_table->List(); }
    QString Text() const
    {
        return isValid() ? List().GetRow(rowIndex())->GetCellText(columnIndex()) : QString();
    }
    bool IsCheckCell() const { return columnIndex() == List().GetCheckColumn(); }
    // What the current row says after its name: the text of the description column.
    QString DescriptionText() const
    {
        const int column = List().m_descriptionColumn;
        // When the description column is this cell's own column, the text is already the name, so
        // nothing is repeated.
        return column >= 0 && column != columnIndex() ? List().GetRow(rowIndex())->GetCellText(column)
                                                      : QString();
    }
    // The cell of the current row that speaks for it.
    bool IsSpeaking() const
    {
        return rowIndex() == List().GetCurrentRow() && columnIndex() == List().GetSpeakingColumn(rowIndex());
    }
    QRect ClientRect() const
    {
        if (rowIndex() >= 0)
            return List().GetCellRect(rowIndex(), columnIndex()).ToQRect();
        // A header takes its x and width from row 0's cell and spans 0 to HeaderHeight vertically,
        // ignoring the vertical scroll.
        const CRect first = List().GetCellRect(0, columnIndex());
        return QRect(first.left, 0, first.Width(), CKVList::HeaderHeight);
    }

    CKVListAccessible* m_table;
};
} // namespace

QAccessibleInterface* CKVListAccessible::Create(QWidget* widget)
{
    return new CKVListAccessible(widget);
}

CKVListAccessible::CKVListAccessible(QWidget* widget) : CWndPartsAccessible(widget, QAccessible::Table) {}

CKVList& CKVListAccessible::List() const
{
    return *static_cast<CKVList*>(Wnd());
}

void* CKVListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return CWndPartsAccessible::interface_cast(type);
}

int CKVListAccessible::PartCount() const
{
    // One row of headers plus one row per shown row; for example, 5 rows and 3 columns give 18
    // children.
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface* CKVListAccessible::MakePart(int index)
{
    return new CCellAccessible(this, index);
}

QAccessibleInterface* CKVListAccessible::childAt(int x, int y) const
{
    // The coordinates arrive in screen terms and are mapped into the widget before the list's hit
    // test.
    const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
    int row = 0;
    int column = 0;
    CRect cell;
    if (!List().CellAtPoint(CPoint(point), &row, &column, &cell))
        return nullptr;
    return cellAt(row, column);
}

QAccessibleInterface* CKVListAccessible::focusChild() const
{
    const int current = List().GetCurrentRow();
    // There is no focus child while the list lacks the keyboard focus or has no current row.
    if (!widget()->hasFocus() || current < 0)
        return nullptr;
    return cellAt(current, List().GetSpeakingColumn(current));
}

QAccessibleInterface* CKVListAccessible::cellAt(int row, int column) const
{
    // This is the inverse of columnIndex and rowIndex; row -1 gives a header.
    return child((row + 1) * columnCount() + column);
}

int CKVListAccessible::columnCount() const
{
    return List().GetColumnCount();
}

int CKVListAccessible::rowCount() const
{
    return List().GetRowCount();
}

QString CKVListAccessible::columnDescription(int column) const
{
    return List().GetColumnName(column);
}

QList<QAccessibleInterface*> CKVListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows())
    {
        for (int column = 0; column < columnCount(); ++column)
            cells << cellAt(row, column);
    }
    return cells;
}

QList<int> CKVListAccessible::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
    {
        if (isRowSelected(row))
            rows << row;
    }
    return rows;
}

bool CKVListAccessible::isRowSelected(int row) const
{
    // Rows out of range, including -1 for the headers, count as unselected, so GetRow is never
    // called with them.
    return row >= 0 && row < rowCount() && List().GetRow(row)->m_checked;
}
