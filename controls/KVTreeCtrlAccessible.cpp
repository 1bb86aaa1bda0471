#include "controls/KVTreeCtrlAccessible.h"

#include "controls/KVTreeCtrl.h"

namespace
{
class CTreeRowAccessible : public CWndPartAccessible
{
public:
    CTreeRowAccessible(CKVTreeCtrlAccessible* tree, int index) : CWndPartAccessible(tree, index), m_tree(tree)
    {
    }

    bool isValid() const override { return CWndPartAccessible::isValid() && Item() != nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text kind) const override
    {
        const CKVTreeItem* item = Item();
        return kind == QAccessible::Name && item ? item->m_text : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const CKVTreeItem* item = Item();
        if (!item)
            return state;
        state.invisible = !Tree().GetSafeHwnd()->isVisible();
        state.offscreen = !Tree().GetSafeHwnd()->rect().intersects(ClientRect());
        state.selectable = true;
        state.selected = item == Tree().m_selected;
        state.expandable = !item->m_children.empty();
        state.expanded = state.expandable && item->m_expanded;
        state.collapsed = state.expandable && !item->m_expanded;
        return state;
    }

    QRect rect() const override { return OnScreen(Tree().GetSafeHwnd(), ClientRect()); }
    void* interface_cast(QAccessible::InterfaceType) override { return nullptr; }

private:
    CKVTreeCtrl& Tree() const { return m_tree->Tree(); }
    CKVTreeItem* Item() const { return Tree().ItemAtRow(Index()); }
    QRect ClientRect() const
    {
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
    const CKVTreeItem* item = Tree().HitTest(CPoint(widget()->mapFromGlobal(QPoint(x, y))));
    return item ? child(Tree().GetRowOf(item)) : nullptr;
}
