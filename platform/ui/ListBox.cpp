/*
 * Implements CListBox on a QListWidget. Rows are list items, each data value is stored under
 * ItemDataRole, and at most one row is selected. With LBS_OWNERDRAWVARIABLE a delegate routes
 * painting and sizing to the box's DrawItem and MeasureItem. A viewport filter sends mouse moves
 * and left or right presses as window messages before the list handles them. With LBS_NOTIFY, user
 * selection changes and double clicks notify the parent. Changes made through the methods block
 * the widget's signals, so they send no LBN_ notifications. Every method reaches the widget
 * through GetSafeHwnd and returns LB_ERR, 0 or an empty value when there is none.
 */
#include "platform/ui/ListBox.h"

#include "platform/ui/ItemDataRole.h"
#include "platform/ui/WndHost.h"

#include <QAbstractItemDelegate>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace
{
CListBox* ListOf(const QWidget* widget)
{
    // Null when the widget's window is not a CListBox, because dynamic_cast rejects other window
    // classes.
    return dynamic_cast<CListBox*>(CWnd::FromHandle(widget));
}

QListWidget* ListWidget(const CWnd* wnd)
{
    // Null when the window has no handle or its handle is not a QListWidget.
    return qobject_cast<QListWidget*>(wnd->GetSafeHwnd());
}

class ListOwnerDrawDelegate : public QAbstractItemDelegate
{
public:
    explicit ListOwnerDrawDelegate(QListWidget* list) : QAbstractItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The box is looked up on each paint, so nothing is drawn once the widget has no CListBox.
        CListBox* box = ListOf(m_list);
        if (!box)
            return;
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTBOX;
        draw.CtlID = box->GetDlgCtrlID();
        draw.itemID = index.row();
        // Only the selected state is passed to DrawItem, never focus or disabled.
        draw.itemState = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        draw.hwndItem = box;
        draw.itemData = box->GetItemData(index.row());
        // The painting itself goes through DrawItemByOwner, which is given a callback into the
        // box's DrawItem.
        DrawItemByOwner(painter, option.rect, m_list->font(), &draw,
                        [box](DRAWITEMSTRUCT* d) { box->DrawItem(d); });
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.itemID = index.row();
        // Font height is the default row height. Without a box, or with the empty base
        // MeasureItem, every row keeps it.
        measure.itemHeight = UINT(m_list->fontMetrics().height());
        if (CListBox* box = ListOf(m_list))
        {
            measure.CtlID = box->GetDlgCtrlID();
            measure.itemData = box->GetItemData(index.row());
            box->MeasureItem(&measure);
        }
        return {int(measure.itemWidth), int(measure.itemHeight)};
    }

private:
    QListWidget* m_list;
};

// Hands the mouse input of the list's rows to the window's procedure before the list sees it.
class ViewportMouseFilter : public QObject
{
public:
    explicit ViewportMouseFilter(QListWidget* list) : QObject(list), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only mouse moves and left or right presses are translated. Releases, other buttons and
        // other events pass through untouched.
        UINT message = 0;
        if (event->type() == QEvent::MouseMove)
            message = WM_MOUSEMOVE;
        else if (event->type() == QEvent::MouseButtonPress)
        {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            message = button == Qt::LeftButton    ? WM_LBUTTONDOWN
                      : button == Qt::RightButton ? WM_RBUTTONDOWN
                                                  : 0;
        }
        CWnd* wnd = CWnd::FromHandle(m_list);
        // A disabled list sends nothing. The event still reaches the list in every case, because
        // the filter returns the base result rather than true.
        if (message && wnd && m_list->isEnabled())
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The position is in viewport coordinates, packed as x in the low word and y in the
            // high word.
            const QPoint p = mouse->position().toPoint();
            WPARAM keys = 0;
            if (mouse->buttons() & Qt::LeftButton)
                keys |= MK_LBUTTON;
            if (mouse->buttons() & Qt::RightButton)
                keys |= MK_RBUTTON;
            wnd->SendMessage(message, keys, MAKELPARAM(p.x(), p.y()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* m_list;
};

// Returns the position before the first row whose text sorts after the new text, ignoring case, so
// equal texts go after existing equals. For example, inserting "b" into ["A", "B", "c"] compares
// greater, then equal, then less, and returns 2.
int SortedIndex(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
    {
        if (QString::compare(text, list->item(i)->text(), Qt::CaseInsensitive) < 0)
            return i;
    }
    return list->count();
}
} // namespace

// The extended style is ignored. Tab focus is given only with WS_TABSTOP, and the horizontal
// scroll bar is never shown.
QWidget* CListBox::CreateHostWidget(QWidget* parent, DWORD style, DWORD)
{
    auto* list = new CWndHost<QListWidget>(this, parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!(style & WS_BORDER))
        list->setFrameShape(QFrame::NoFrame);
    if (style & LBS_OWNERDRAWVARIABLE)
    {
        list->setItemDelegate(new ListOwnerDrawDelegate(list));
        // Non-uniform sizes make the view ask sizeHint for each row, so MeasureItem can give rows
        // different heights.
        list->setUniformItemSizes(false);
    }
    // Mouse tracking is needed so the viewport gets MouseMove without a button held.
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(new ViewportMouseFilter(list));
    if (style & LBS_NOTIFY)
    {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                         [list]
                         {
                             // The window is looked up on each signal, so nothing is sent once the
                             // widget is no longer mapped to a CWnd.
                             if (CWnd* wnd = CWnd::FromHandle(list))
                                 wnd->NotifyParent(LBN_SELCHANGE);
                         });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                         [list]
                         {
                             if (CWnd* wnd = CWnd::FromHandle(list))
                                 wnd->NotifyParent(LBN_DBLCLK);
                         });
    }
    return list;
}

int CListBox::AddString(const QString& text)
{
    const QListWidget* list = ListWidget(this);
    if (!list)
        return LB_ERR;
    // With LBS_SORT the row goes where SortedIndex puts it; otherwise -1 appends it.
    return InsertString((GetStyle() & LBS_SORT) ? SortedIndex(list, text) : -1, text);
}

int CListBox::InsertString(int index, const QString& text)
{
    QListWidget* list = ListWidget(this);
    // An index equal to the count is allowed and appends, the same as -1.
    if (!list || index < -1 || index > list->count())
        return LB_ERR;
    if (index == -1)
        index = list->count();
    const QSignalBlocker block(list);
    list->insertItem(index, text);
    return index;
}

// Returns the number of rows left. takeItem only detaches the row, so it is deleted here.
int CListBox::DeleteString(int index)
{
    QListWidget* list = ListWidget(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    const QSignalBlocker block(list);
    delete list->takeItem(index);
    return list->count();
}

void CListBox::ResetContent()
{
    if (QListWidget* list = ListWidget(this))
    {
        const QSignalBlocker block(list);
        list->clear();
    }
}

int CListBox::GetCount() const
{
    const QListWidget* list = ListWidget(this);
    return list ? list->count() : 0;
}

int CListBox::GetCurSel() const
{
    const QListWidget* list = ListWidget(this);
    if (!list)
        return LB_ERR;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // With single selection there is at most one selected row. No selection gives LB_ERR.
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

// Index -1 clears the selection and returns LB_ERR. Signals are blocked, so the parent gets no
// LBN_SELCHANGE.
int CListBox::SetCurSel(int index)
{
    QListWidget* list = ListWidget(this);
    if (!list || index < -1 || index >= list->count())
        return LB_ERR;
    const QSignalBlocker block(list);
    list->clearSelection();
    if (index < 0)
        return LB_ERR;
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    // Scrolls so the chosen row is visible.
    list->scrollToItem(list->item(index));
    return index;
}

QString CListBox::GetText(int index) const
{
    const QListWidget* list = ListWidget(this);
    return list && index >= 0 && index < list->count() ? list->item(index)->text() : QString();
}

UINT_PTR CListBox::GetItemData(int index) const
{
    const QListWidget* list = ListWidget(this);
    if (!list || index < 0 || index >= list->count())
        return 0;
    // A missing row, or a row never given data, yields 0, because an invalid QVariant converts to
    // 0.
    return UINT_PTR(list->item(index)->data(ItemDataRole).toULongLong());
}

int CListBox::SetItemData(int index, UINT_PTR data)
{
    QListWidget* list = ListWidget(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    // Stored as qulonglong so a pointer-sized value keeps all its bits.
    list->item(index)->setData(ItemDataRole, QVariant::fromValue(qulonglong(data)));
    return 0;
}

// outside stays true unless the point falls on a row. A point above the first row gives row 0, any
// other miss gives the last row, and an empty list gives 0. For example, in a 5-row list a point
// below the rows gives 4 with outside true.
int CListBox::ItemFromPoint(CPoint point, bool& outside) const
{
    const QListWidget* list = ListWidget(this);
    outside = true;
    if (!list || list->count() == 0)
        return 0;
    // indexAt takes the point in viewport coordinates.
    const QModelIndex index = list->indexAt(point.ToQPoint());
    if (index.isValid())
    {
        outside = false;
        return index.row();
    }
    const QRect first = list->visualItemRect(list->item(0));
    return point.y < first.top() ? 0 : list->count() - 1;
}

// Empty, so rows keep the font height unless a subclass overrides it.
void CListBox::MeasureItem(MEASUREITEMSTRUCT*) {}

// Empty, so an owner-draw list draws nothing unless a subclass overrides it.
void CListBox::DrawItem(DRAWITEMSTRUCT*) {}
