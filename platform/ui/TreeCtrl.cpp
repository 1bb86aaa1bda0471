/*
 * Implements a tree control on a QTreeWidget subclass in which each HTREEITEM is the
 * QTreeWidgetItem pointer itself. Each item keeps its data value and its normal and selected image
 * indexes in user roles of column 0, and ShowImages builds the item's icon from those indexes and
 * the image list. TreeWidget also holds the drag state (insert mark, drop target, pressed item)
 * and the label editor, which LabelDelegate records. Label edits and drag starts reach the parent
 * as WM_NOTIFY through Notify. These fields are raw pointers, so Forget must clear those into a
 * subtree before that subtree is deleted.
 */
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/WndHost.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace
{
// Roles in column 0: the item's data value, its normal image index and its selected image index.
constexpr int DataRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int SelectedImageRole = Qt::UserRole + 2;
// Thickness in pixels of the insert mark's line and of its end ticks.
constexpr int InsertMarkWidth = 2;
// Room left and right of a label's text, inside the label.
constexpr int LabelMargin = 3;

// True when ancestor is the item itself or one of its parents; a null item gives false.
bool IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
    {
        if (i == ancestor)
            return true;
    }
    return false;
}

class TreeWidget : public QTreeWidget
{
public:
    explicit TreeWidget(QWidget* parent);

    // Not owned; set by SetImageList.
    CImageList* images = nullptr;
    // The open label editor; the QPointer becomes null when Qt deletes it.
    QPointer<QLineEdit> editor;
    // The item whose label is being edited; the delegate sets it together with editor, and
    // closeEditor clears both.
    QTreeWidgetItem* edited = nullptr;
    QTreeWidgetItem* insertMark = nullptr;
    // Places the mark below insertMark's row when true and above it when false.
    bool insertAfter = true;
    // The item the delegate paints as selected while a drag hovers over it.
    QTreeWidgetItem* dropTarget = nullptr;
    COLORREF insertMarkColor = 0;

    void ShowImages(QTreeWidgetItem* item) const;
    void ShowImagesOfAll();
    // Drops every reference to the item and its subtree before it goes; null: to every item.
    void Forget(const QTreeWidgetItem* item);
    // Where the label and the icon of the row are, in viewport coordinates.
    QRect LabelRect(QTreeWidgetItem* item);
    QRect IconRect(QTreeWidgetItem* item) const;
    // Sends TVN_ENDLABELEDITW; true when the parent takes the label.
    bool EndLabelEdit(QTreeWidgetItem* item, const QString* text);
    QTreeWidgetItem* ItemOf(const QModelIndex& index) const { return itemFromIndex(index); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    LRESULT Notify(NMHDR* header);

    // The item under the last left press and the press point in viewport coordinates, used to
    // detect the start of a drag.
    QTreeWidgetItem* m_pressed = nullptr;
    QPoint m_pressPoint;
};

class LabelDelegate : public QStyledItemDelegate
{
public:
    explicit LabelDelegate(TreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // Records the editor and its item so that EditLabel can return the editor and closeEditor can
    // report a cancelled edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_tree->editor = qobject_cast<QLineEdit*>(editor);
        m_tree->edited = m_tree->ItemOf(index);
        return editor;
    }
    // The parent's answer to TVN_ENDLABELEDITW decides whether the typed text is stored; on a zero
    // answer the item keeps its old text.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        const QString text = edit ? edit->text() : QString();
        if (m_tree->EndLabelEdit(m_tree->ItemOf(index), &text))
            model->setData(index, text, Qt::EditRole);
    }

protected:
    // Paints the drop target as selected without changing the real selection.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_tree->dropTarget && m_tree->ItemOf(index) == m_tree->dropTarget)
            option->state |= QStyle::State_Selected;
    }

private:
    TreeWidget* m_tree;
};

TreeWidget::TreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    // One column, no header, single selection and scrolling by whole items. Qt's own dragging is
    // off because TVN_BEGINDRAGW hands drags to the parent.
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(false);
    setItemDelegate(new LabelDelegate(this));
}

// With no image list the icon is cleared. Each state's index is looked up, and a state whose index
// gives a null image is left out of the icon.
void TreeWidget::ShowImages(QTreeWidgetItem* item) const
{
    if (!images)
    {
        item->setIcon(0, QIcon());
        return;
    }
    const QImage normal = images->GetImage(item->data(0, ImageRole).toInt());
    const QImage selected = images->GetImage(item->data(0, SelectedImageRole).toInt());
    QIcon icon;
    if (!normal.isNull())
        icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    if (!selected.isNull())
        icon.addPixmap(QPixmap::fromImage(selected), QIcon::Selected);
    item->setIcon(0, icon);
}

void TreeWidget::ShowImagesOfAll()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        ShowImages(*it);
}

// A null item clears all four fields. Otherwise a field is cleared when it points at the item or
// anywhere below it, so deleting a folder also clears a drop target inside it. A field that is
// already null stays null, because IsInBranch gives false for it.
void TreeWidget::Forget(const QTreeWidgetItem* item)
{
    for (QTreeWidgetItem** held : {&insertMark, &dropTarget, &m_pressed, &edited})
    {
        if (!item || IsInBranch(*held, item))
            *held = nullptr;
    }
}

// Without an icon, a zero-width rect at the cell's left; otherwise an iconSize box, LabelMargin in
// from the left and centred vertically.
QRect TreeWidget::IconRect(QTreeWidgetItem* item) const
{
    const QRect cell = visualItemRect(item);
    if (item->icon(0).isNull())
        return QRect(cell.left(), cell.top(), 0, cell.height());
    const QSize size = iconSize();
    return QRect(cell.left() + LabelMargin, cell.top() + (cell.height() - size.height()) / 2, size.width(),
                 size.height());
}

// The label starts just after the icon, or at the cell's left when there is none, and covers the
// text plus LabelMargin on each side, not the whole row. Example: an icon covering 23..38 and a
// text 50 wide give a label from 39, 56 wide.
QRect TreeWidget::LabelRect(QTreeWidgetItem* item)
{
    const QRect cell = visualItemRect(item);
    const QRect icon = IconRect(item);
    const int left = icon.width() > 0 ? icon.right() + 1 : cell.left();
    const int width = fontMetrics().horizontalAdvance(item->text(0)) + 2 * LabelMargin;
    return QRect(left, cell.top(), width, cell.height());
}

// A null text reports a cancelled edit. lParam carries the item's data value, and the result is
// true when the parent returns non-zero.
bool TreeWidget::EndLabelEdit(QTreeWidgetItem* item, const QString* text)
{
    NMTVDISPINFO info;
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.hItem = item;
    // Points into the caller's string, so it is valid only during the SendMessage inside Notify.
    info.item.pszText = text ? reinterpret_cast<const char16_t*>(text->utf16()) : nullptr;
    info.item.lParam = item ? LPARAM(item->data(0, DataRole).toULongLong()) : 0;
    return Notify(&info.hdr) != 0;
}

// Fills in the sender and its control ID and sends WM_NOTIFY to the parent; returns 0 when the
// tree has no CWnd or no parent.
LRESULT TreeWidget::Notify(NMHDR* header)
{
    CWnd* tree = CWnd::FromHandle(this);
    CWnd* parent = tree ? tree->GetParent() : nullptr;
    if (!parent)
        return 0;
    header->hwndFrom = tree;
    header->idFrom = tree->GetDlgCtrlID();
    return parent->SendMessage(WM_NOTIFY, WPARAM(header->idFrom), LPARAM(header));
}

// After the normal paint, draws the insert mark over the viewport: a line at the row's bottom
// (after) or top, from the row's left to the viewport's right edge, with a 7-pixel tick at each
// end. An item with no visual rect draws nothing.
void TreeWidget::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (!insertMark)
        return;
    const QRect row = visualItemRect(insertMark);
    if (!row.isValid())
        return;
    const int y = insertAfter ? row.bottom() : row.top();
    QPainter painter(viewport());
    const QColor color(GetRValue(insertMarkColor), GetGValue(insertMarkColor), GetBValue(insertMarkColor));
    const int left = row.left();
    const int right = viewport()->width() - 1;
    // Example: y 40 gives a line over rows 39 and 40, and ticks from 37 to 43.
    painter.fillRect(QRect(left, y - InsertMarkWidth / 2, right - left + 1, InsertMarkWidth), color);
    painter.fillRect(QRect(left, y - 3, InsertMarkWidth, 7), color);
    painter.fillRect(QRect(right - InsertMarkWidth + 1, y - 3, InsertMarkWidth, 7), color);
}

void TreeWidget::mousePressEvent(QMouseEvent* event)
{
    // Only a left press records an item; other buttons clear it.
    m_pressed = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    m_pressPoint = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

// Once the left button has moved at least the start-drag distance after pressing on an item, sends
// one TVN_BEGINDRAGW for that press, with the item, its data value and the press point.
void TreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) ||
        (point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
    {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The parent runs the drag from here; the view forgets the press so that it does not go on
    // selecting rows under the pointer.
    NMTREEVIEW info;
    info.hdr.code = TVN_BEGINDRAGW;
    info.itemNew.hItem = m_pressed;
    info.itemNew.lParam = LPARAM(m_pressed->data(0, DataRole).toULongLong());
    // The press point is mapped from viewport to widget coordinates, the same coordinates
    // GetItemRect and HitTest use.
    info.ptDrag = CPoint(viewport()->mapTo(this, m_pressPoint));
    m_pressed = nullptr;
    setState(QAbstractItemView::NoState);
    Notify(&info.hdr);
}

void TreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = nullptr;
    QTreeWidget::mouseReleaseEvent(event);
}

// RevertModelCache is the hint for a cancelled edit, so the parent gets TVN_ENDLABELEDITW with a
// null text; a committed edit has already notified through setModelData.
void TreeWidget::closeEditor(QWidget* closing, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache)
        EndLabelEdit(edited, nullptr);
    // The fields are cleared only when the closing editor is the recorded one.
    if (editor == closing)
    {
        editor = nullptr;
        edited = nullptr;
    }
    QTreeWidget::closeEditor(closing, hint);
}

TreeWidget* TreeOf(const CWnd* wnd)
{
    // Null when the window has no widget yet or its widget is of another kind.
    return dynamic_cast<TreeWidget*>(wnd->GetSafeHwnd());
}

// Viewport and window coordinates of the tree differ by its frame.
QPoint ViewportOffset(const TreeWidget* tree)
{
    return tree->viewport()->geometry().topLeft();
}
} // namespace

QWidget* CTreeCtrl::CreateHostWidget(QWidget* parent, DWORD style, DWORD)
{
    auto* tree = new CWndHost<TreeWidget>(this, parent);
    // Either style shows the branch decorations of top-level items.
    tree->setRootIsDecorated((style & (TVS_LINESATROOT | TVS_HASBUTTONS)) != 0);
    // Under TVS_EDITLABELS, editing starts with a click on an item that is already selected.
    tree->setEditTriggers((style & TVS_EDITLABELS) ? QAbstractItemView::SelectedClicked
                                                   : QAbstractItemView::NoEditTriggers);
    tree->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return tree;
}

// Only SB_LINEUP and SB_LINEDOWN scroll, one item each under per-item scrolling; every other
// WM_VSCROLL code returns 0 without scrolling.
LRESULT CTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    TreeWidget* tree = TreeOf(this);
    if (message == WM_VSCROLL && tree)
    {
        if (wParam == SB_LINEUP)
            tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (wParam == SB_LINEDOWN)
            tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// TVI_ROOT or a null parent inserts at the top level. TVI_FIRST puts the item first; TVI_LAST, or
// an insertAfter that is not a child of the parent, puts it last; otherwise it goes right after
// insertAfter. Example: among A, B, C, inserting after B gives index 2.
HTREEITEM CTreeCtrl::InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM insertAfter)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree)
        return nullptr;
    QTreeWidgetItem* holder = parent == TVI_ROOT || !parent ? tree->invisibleRootItem() : parent;
    auto* item = new QTreeWidgetItem({text});
    // New items are editable, but editing starts only under the edit triggers set in
    // CreateHostWidget.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    item->setData(0, DataRole, 0ULL);
    const int after =
        insertAfter == TVI_FIRST || insertAfter == TVI_LAST ? -1 : holder->indexOfChild(insertAfter);
    if (insertAfter == TVI_FIRST)
        holder->insertChild(0, item);
    else if (after >= 0)
        holder->insertChild(after + 1, item);
    else
        holder->addChild(item);
    tree->ShowImages(item);
    return item;
}

bool CTreeCtrl::DeleteItem(HTREEITEM item)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return false;
    // Forget runs before the delete, because deleting the item also deletes its subtree, and the
    // tree's raw pointers would otherwise dangle.
    tree->Forget(item);
    delete item;
    return true;
}

void CTreeCtrl::DeleteAllItems()
{
    if (TreeWidget* tree = TreeOf(this))
    {
        // Every held pointer is cleared before clear() deletes all items.
        tree->Forget(nullptr);
        tree->clear();
    }
}

QString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item ? item->text(0) : QString();
}

bool CTreeCtrl::SetItemText(HTREEITEM item, const QString& text)
{
    if (!item)
        return false;
    item->setText(0, text);
    return true;
}

bool CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (!item)
        return false;
    image = item->data(0, ImageRole).toInt();
    selectedImage = item->data(0, SelectedImageRole).toInt();
    return true;
}

UINT_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    return item ? UINT_PTR(item->data(0, DataRole).toULongLong()) : 0;
}

bool CTreeCtrl::SetItemData(HTREEITEM item, UINT_PTR data)
{
    if (!item)
        return false;
    item->setData(0, DataRole, qulonglong(data));
    return true;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    TreeWidget* tree = TreeOf(this);
    // The first top-level item, or null for an empty tree.
    return tree ? tree->topLevelItem(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    return item ? item->parent() : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    TreeWidget* tree = TreeOf(this);
    // TVI_ROOT or null asks for the first top-level item.
    QTreeWidgetItem* holder = item == TVI_ROOT || !item ? (tree ? tree->invisibleRootItem() : nullptr) : item;
    return holder ? holder->child(0) : nullptr;
}

namespace
{
QTreeWidgetItem* Sibling(QTreeWidget* tree, QTreeWidgetItem* item, int step)
{
    if (!tree || !item)
        return nullptr;
    QTreeWidgetItem* holder = item->parent() ? item->parent() : tree->invisibleRootItem();
    // child() gives null for an index out of range, so the first item has no previous sibling and
    // the last item has no next one.
    return holder->child(holder->indexOfChild(item) + step);
}
} // namespace

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    return Sibling(TreeOf(this), item, 1);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    return Sibling(TreeOf(this), item, -1);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    TreeWidget* tree = TreeOf(this);
    // value(0) gives null when nothing is selected.
    return tree ? tree->selectedItems().value(0) : nullptr;
}

bool CTreeCtrl::SelectItem(HTREEITEM item)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree)
        return false;
    // Null clears both the current item and the selection; otherwise making the item current
    // selects it under single selection.
    if (!item)
    {
        tree->setCurrentItem(nullptr);
        tree->clearSelection();
        return true;
    }
    tree->setCurrentItem(item);
    return true;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return 0;
    UINT state = 0;
    if (item->isSelected())
        state |= TVIS_SELECTED;
    if (item == tree->dropTarget)
        state |= TVIS_DROPHILITED;
    if (item->isExpanded())
        state |= TVIS_EXPANDED;
    // Reports only the selected, drop-highlighted and expanded flags, filtered by mask.
    return state & mask;
}

bool CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return false;
    if (mask & TVIS_SELECTED)
        item->setSelected((state & TVIS_SELECTED) != 0);
    // Setting the flag makes the item the drop target. Clearing it removes the target only if this
    // item holds it, and leaves another item's highlight in place.
    if (mask & TVIS_DROPHILITED)
        SelectDropTarget(
            (state & TVIS_DROPHILITED) ? item : (item == tree->dropTarget ? nullptr : tree->dropTarget));
    if (mask & TVIS_EXPANDED)
        item->setExpanded((state & TVIS_EXPANDED) != 0);
    return true;
}

bool CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (!item)
        return false;
    if (code == TVE_EXPAND)
        item->setExpanded(true);
    else if (code == TVE_COLLAPSE)
        item->setExpanded(false);
    else if (code == TVE_TOGGLE)
        item->setExpanded(!item->isExpanded());
    else
        return false;
    return true;
}

bool CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return false;
    // Opens every ancestor, then scrolls the item into view.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree->scrollToItem(item);
    return true;
}

// Rectangles are in widget coordinates, that is, viewport rects shifted by the frame. Full rows
// span the viewport's width, and textOnly gives the label's rect. Returns false for an item with
// no visual rect.
bool CTreeCtrl::GetItemRect(HTREEITEM item, CRect* rect, bool textOnly) const
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return false;
    QRect area = tree->visualItemRect(item);
    if (!area.isValid())
        return false;
    if (textOnly)
        area = tree->LabelRect(item);
    else
        area = QRect(0, area.top(), tree->viewport()->width(), area.height());
    *rect = CRect::FromQRect(area.translated(ViewportOffset(tree)));
    return true;
}

// The point is in widget coordinates. Outside the viewport it gets ABOVE or BELOW and TOLEFT or
// TORIGHT flags (possibly one of each) and no item. Inside, an item's row splits left to right
// into indent, icon, label and the rest; an empty spot gives TVHT_NOWHERE. Example: with the icon
// at 23..38 and the label ending at 94, x 10 is indent, 30 icon, 60 label and 120 right.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    UINT where = 0;
    HTREEITEM found = nullptr;
    if (TreeWidget* tree = TreeOf(this))
    {
        const QPoint p = point.ToQPoint() - ViewportOffset(tree);
        const QSize size = tree->viewport()->size();
        if (p.y() < 0)
            where |= TVHT_ABOVE;
        else if (p.y() >= size.height())
            where |= TVHT_BELOW;
        if (p.x() < 0)
            where |= TVHT_TOLEFT;
        else if (p.x() >= size.width())
            where |= TVHT_TORIGHT;
        if (!where)
            found = tree->itemAt(p);
        if (found)
        {
            const QRect icon = tree->IconRect(found);
            const QRect label = tree->LabelRect(found);
            // Without an icon the icon rect has zero width, so a point at or past its left goes
            // straight to the label test.
            if (p.x() < icon.left())
                where = TVHT_ONITEMINDENT;
            else if (p.x() <= icon.right())
                where = TVHT_ONITEMICON;
            else if (p.x() <= label.right())
                where = TVHT_ONITEMLABEL;
            else
                where = TVHT_ONITEMRIGHT;
        }
        else if (!where)
        {
            where = TVHT_NOWHERE;
        }
    }
    if (flags)
        *flags = where;
    return found;
}

// Makes the item current and opens Qt's editor; returns the editor the delegate recorded, or null
// when none opened.
QLineEdit* CTreeCtrl::EditLabel(HTREEITEM item)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return nullptr;
    tree->setCurrentItem(item);
    tree->editItem(item, 0);
    return tree->editor;
}

QLineEdit* CTreeCtrl::GetEditControl() const
{
    TreeWidget* tree = TreeOf(this);
    return tree ? tree->editor.data() : nullptr;
}

bool CTreeCtrl::SetInsertMark(HTREEITEM item, bool after)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree)
        return false;
    // A null item removes the mark; the viewport is repainted either way.
    tree->insertMark = item;
    tree->insertAfter = after;
    tree->viewport()->update();
    return true;
}

COLORREF CTreeCtrl::SetInsertMarkColor(COLORREF color)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree)
        return 0;
    const COLORREF previous = tree->insertMarkColor;
    tree->insertMarkColor = color;
    tree->viewport()->update();
    return previous;
}

COLORREF CTreeCtrl::GetInsertMarkColor() const
{
    TreeWidget* tree = TreeOf(this);
    return tree ? tree->insertMarkColor : 0;
}

bool CTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree)
        return false;
    // A null item clears the drop highlight.
    tree->dropTarget = item;
    tree->viewport()->update();
    return true;
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const
{
    TreeWidget* tree = TreeOf(this);
    return tree ? tree->dropTarget : nullptr;
}

// Only TVSIL_NORMAL is supported; other types return null and change nothing. The icon size
// follows the list's image size, and every item's icon is rebuilt from the new list, or cleared
// when the list is null.
CImageList* CTreeCtrl::SetImageList(CImageList* imageList, int type)
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || type != TVSIL_NORMAL)
        return nullptr;
    CImageList* previous = tree->images;
    tree->images = imageList;
    if (imageList)
        tree->setIconSize(QSize(imageList->GetWidth(), imageList->GetHeight()));
    tree->ShowImagesOfAll();
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int type) const
{
    TreeWidget* tree = TreeOf(this);
    return tree && type == TVSIL_NORMAL ? tree->images : nullptr;
}

// Builds a one-image list holding the item's normal icon and its text side by side on a
// transparent background. Example: a 16x16 icon, a text 50 wide and a font 15 high give a 72x16
// image.
std::unique_ptr<CImageList> CTreeCtrl::CreateDragImage(HTREEITEM item) const
{
    TreeWidget* tree = TreeOf(this);
    if (!tree || !item)
        return nullptr;
    const QSize iconSize = tree->images ? tree->iconSize() : QSize(0, 0);
    const QFontMetrics metrics = tree->fontMetrics();
    const int width = iconSize.width() + metrics.horizontalAdvance(item->text(0)) + 2 * LabelMargin;
    const int height = std::max(iconSize.height(), metrics.height());
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    if (tree->images)
        painter.drawImage(0, (height - iconSize.height()) / 2,
                          tree->images->GetImage(item->data(0, ImageRole).toInt()));
    painter.setFont(tree->font());
    painter.setPen(tree->palette().color(QPalette::Text));
    // The text starts LabelMargin after the icon, or LabelMargin from the left when there is no
    // image list.
    painter.drawText(QRect(iconSize.width() + LabelMargin, 0, width, height),
                     Qt::AlignLeft | Qt::AlignVCenter, item->text(0));
    // Painting ends before the picture is copied into the list.
    painter.end();
    auto list = std::make_unique<CImageList>();
    list->Create(width, height, ILC_COLOR32, 1, 0);
    list->Add(picture, 0);
    return list;
}
