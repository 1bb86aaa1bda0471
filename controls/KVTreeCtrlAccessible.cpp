/*
 * Exposes the navigation tree to assistive technology as a Tree whose children are its rows.
 * CKVTreeCtrlAccessible reports one part per row from CountRows and builds a CTreeRowAccessible
 * for a row index. Each row looks its item up again through ItemAtRow on every query, so after a
 * rebuild or a scroll it describes whatever now sits at that index. Actions never act on the spot:
 * they queue a click that finds the item again by its record.
 */
#include "controls/KVTreeCtrlAccessible.h"

#include "controls/KVTreeCtrl.h"

namespace
{
// Action names offered for folders; a row without children offers the standard press action
// instead.
const QString ExpandAction = QStringLiteral("Expand");
const QString CollapseAction = QStringLiteral("Collapse");

// A row: a folder expands or collapses, a newsletter or mailing list opens, each as a click on it
// does.
class CTreeRowAccessible : public CWndPartAccessible, public QAccessibleActionInterface
{
public:
    CTreeRowAccessible(CKVTreeCtrlAccessible* tree, int index) : CWndPartAccessible(tree, index), m_tree(tree)
    {
    }

    // A row index past the tree's current row count turns invalid once the tree shrinks.
    bool isValid() const override { return CWndPartAccessible::isValid() && Item() != nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text kind) const override
    {
        const CKVTreeItem* item = Item();
        // Only the Name text is given; every other text kind is empty.
        return kind == QAccessible::Name && item ? item->m_text : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const CKVTreeItem* item = Item();
        if (!item)
            return state;
        state.invisible = !Tree().GetSafeHwnd()->isVisible();
        // Offscreen when the scrolled row rectangle lies outside the widget, e.g. row 0 with a
        // scroll offset of 40 spans -40 to -21.
        state.offscreen = !Tree().GetSafeHwnd()->rect().intersects(ClientRect());
        state.selectable = true;
        state.selected = item == Tree().m_selected;
        // Expandable follows having children, and only such rows carry expanded or collapsed.
        state.expandable = !item->m_children.empty();
        state.expanded = state.expandable && item->m_expanded;
        state.collapsed = state.expandable && !item->m_expanded;
        return state;
    }

    QRect rect() const override { return OnScreen(Tree().GetSafeHwnd(), ClientRect()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is the only extra interface a row offers.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        const CKVTreeItem* item = Item();
        if (!item)
            return {};
        // A folder offers just the action that flips its current state, so a request for Expand on
        // an open folder is ignored by doAction.
        if (item->m_children.empty())
            return {pressAction()};
        return {item->m_expanded ? CollapseAction : ExpandAction};
    }

    void doAction(const QString& actionName) override
    {
        // actionNames is empty when the row has no item, so this test also keeps Item() from being
        // dereferenced for a vanished row.
        if (actionNames().contains(actionName))
            ClickLater(Item()->m_data);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // From the event loop: opening a newsletter may ask a question in a window of its own while
    // the screen reader that asked for the action still waits for its answer. The row is found
    // again by its record, as the tree may have been rebuilt meanwhile.
    void ClickLater(void* record) const
    {
        CKVTreeCtrl* tree = &Tree();
        QMetaObject::invokeMethod(
            tree->GetSafeHwnd(),
            [tree, record]
            {
                // Null when the record is gone from the tree, and then the click is dropped.
                if (CKVTreeItem* item = tree->m_root.FindByData(record))
                    tree->Click(item);
            },
            Qt::QueuedConnection);
    }

    CKVTreeCtrl& Tree() const { return m_tree->Tree(); }
    CKVTreeItem* Item() const { return Tree().ItemAtRow(Index()); }
    QRect ClientRect() const
    {
        // Row 2 with a scroll offset of 10 starts at 2*19-10 = 28 and spans the widget's full
        // width.
        const int top = Index() * CKVTreeCtrl::RowHeight - Tree().GetScrollOffset();
        return QRect(0, top, Tree().GetSafeHwnd()->width(), CKVTreeCtrl::RowHeight);
    }

    CKVTreeCtrlAccessible* m_tree;
};
} // namespace

QAccessibleInterface* CKVTreeCtrlAccessible::Create(QWidget* widget)
{
    return new CKVTreeCtrlAccessible(widget);
}

CKVTreeCtrlAccessible::CKVTreeCtrlAccessible(QWidget* widget) : CWndPartsAccessible(widget, QAccessible::Tree)
{
}

CKVTreeCtrl& CKVTreeCtrlAccessible::Tree() const
{
    // The widget must be a CKVTreeCtrl; the cast is not checked.
    return *static_cast<CKVTreeCtrl*>(Wnd());
}

int CKVTreeCtrlAccessible::PartCount() const
{
    return Tree().CountRows();
}

QAccessibleInterface* CKVTreeCtrlAccessible::MakePart(int index)
{
    return new CTreeRowAccessible(this, index);
}

QAccessibleInterface* CKVTreeCtrlAccessible::childAt(int x, int y) const
{
    // x and y are screen coordinates; HitTest gives null below the last row, and then there is no
    // child.
    const CKVTreeItem* item = Tree().HitTest(CPoint(widget()->mapFromGlobal(QPoint(x, y))));
    return item ? child(Tree().GetRowOf(item)) : nullptr;
}
