#include "platform/ui/DialogScroll.h"

#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace
{
constexpr int ScrollMargin = 6;
constexpr int ScrollWheelStep = 40;
} // namespace

CDialogScroll::CDialogScroll(QWidget* dialog)
    : QObject(dialog), m_dialog(dialog), m_full(dialog->size()),
      m_horizontal(new QScrollBar(Qt::Horizontal, dialog)), m_vertical(new QScrollBar(Qt::Vertical, dialog))
{
    for (QObject* child : dialog->children())
    {
        auto* control = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
        if (control && !control->isWindow() && control != m_horizontal && control != m_vertical)
            m_places.push_back({control, control->geometry(), false});
    }
    FindButtonRow();
    for (QScrollBar* bar : {m_horizontal, m_vertical})
    {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [this] { Arrange(); });
    }
    dialog->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ShowFocused(now); });
    Arrange();
}

void CDialogScroll::FindButtonRow()
{
    // The row of push buttons lowest in the dialog, which ends it.
    int rowTop = -1;
    for (const Place& place : m_places)
    {
        if (qobject_cast<QPushButton*>(place.control))
            rowTop = std::max(rowTop, place.rect.top());
    }
    for (Place& place : m_places)
    {
        place.inButtonRow = rowTop >= 0 && qobject_cast<QPushButton*>(place.control) &&
                            std::abs(place.rect.top() - rowTop) < place.rect.height() / 2;
        if (place.inButtonRow)
            m_buttonRow |= place.rect;
        else
            m_body |= place.rect;
    }
}

QRect CDialogScroll::View() const
{
    QRect view = m_dialog->rect();
    if (m_vertical->isVisibleTo(m_dialog))
        view.setRight(m_vertical->x() - 1);
    if (m_horizontal->isVisibleTo(m_dialog))
        view.setBottom(m_horizontal->y() - 1);
    return view;
}

void CDialogScroll::Arrange()
{
    if (m_arranging)
        return;
    m_arranging = true;
    const QSize size = m_dialog->size();
    const bool full = size.width() >= m_full.width() && size.height() >= m_full.height();
    // The row's height stays below the body: the body scrolls in what is left above it.
    const int rowHeight = m_buttonRow.isEmpty() ? 0 : m_full.height() - m_buttonRow.top();
    const int extent = m_vertical->sizeHint().width();
    const int bodyBottom = m_body.bottom() + ScrollMargin;
    bool needsV = !full && bodyBottom > size.height() - rowHeight;
    bool needsH = !full && m_body.right() + ScrollMargin > size.width() - (needsV ? extent : 0);
    needsV = needsV || (!full && bodyBottom > size.height() - rowHeight - (needsH ? extent : 0));
    m_vertical->setVisible(needsV);
    m_horizontal->setVisible(needsH);
    const int viewWidth = size.width() - (needsV ? extent : 0);
    const int viewHeight = size.height() - (needsH ? extent : 0);
    m_vertical->setGeometry(viewWidth, 0, extent, viewHeight);
    m_horizontal->setGeometry(0, viewHeight, viewWidth, extent);
    m_vertical->setRange(0, needsV ? std::max(0, bodyBottom - (viewHeight - rowHeight)) : 0);
    m_vertical->setPageStep(std::max(1, viewHeight - rowHeight));
    m_horizontal->setRange(0, needsH ? std::max(0, m_body.right() + ScrollMargin - viewWidth) : 0);
    m_horizontal->setPageStep(std::max(1, viewWidth));
    m_vertical->setSingleStep(ScrollWheelStep / 2);
    m_horizontal->setSingleStep(ScrollWheelStep / 2);
    const QPoint scroll(m_horizontal->value(), m_vertical->value());
    // The buttons keep their order and gaps at the view's bottom right, from its left edge on
    // where the row is wider than the view.
    const int rowShiftX = full ? 0
                               : std::max(ScrollMargin - m_buttonRow.left(),
                                          viewWidth - ScrollMargin - 1 - m_buttonRow.right());
    const int rowShiftY = full ? 0 : viewHeight - m_full.height();
    for (const Place& place : m_places)
    {
        if (!place.control)
            continue;
        const QRect rect =
            place.inButtonRow ? place.rect.translated(rowShiftX, rowShiftY) : place.rect.translated(-scroll);
        if (place.control->geometry() != rect)
            place.control->setGeometry(rect);
        if (place.inButtonRow)
            place.control->raise();
    }
    m_vertical->raise();
    m_horizontal->raise();
    m_arranging = false;
}

void CDialogScroll::ScrollTo(int x, int y)
{
    m_horizontal->setValue(x);
    m_vertical->setValue(y);
}

void CDialogScroll::ShowFocused(QWidget* focus)
{
    if (!focus || !m_dialog->isAncestorOf(focus) || (!m_vertical->isVisible() && !m_horizontal->isVisible()))
        return;
    QWidget* control = focus;
    while (control->parentWidget() != m_dialog)
        control = control->parentWidget();
    const auto place =
        std::find_if(m_places.begin(), m_places.end(), [&](const Place& p) { return p.control == control; });
    if (place == m_places.end() || place->inButtonRow)
        return;
    const QRect view = View();
    const int rowHeight = m_buttonRow.isEmpty() ? 0 : m_full.height() - m_buttonRow.top();
    const int visibleHeight = view.height() - rowHeight;
    const QRect& rect = place->rect;
    int x = m_horizontal->value();
    int y = m_vertical->value();
    if (rect.left() - ScrollMargin < x)
        x = rect.left() - ScrollMargin;
    else if (rect.right() + ScrollMargin > x + view.width())
        x = rect.right() + ScrollMargin - view.width();
    if (rect.top() - ScrollMargin < y)
        y = rect.top() - ScrollMargin;
    else if (rect.bottom() + ScrollMargin > y + visibleHeight)
        y = rect.bottom() + ScrollMargin - visibleHeight;
    ScrollTo(x, y);
}

bool CDialogScroll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_dialog)
        return false;
    if (event->type() == QEvent::Resize)
        Arrange();
    if (event->type() == QEvent::Wheel && m_vertical->isVisible())
    {
        const QPoint notches = static_cast<QWheelEvent*>(event)->angleDelta() / 120;
        ScrollTo(m_horizontal->value() - notches.x() * ScrollWheelStep,
                 m_vertical->value() - notches.y() * ScrollWheelStep);
        return true;
    }
    return false;
}
