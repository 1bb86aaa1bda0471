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
      m_horizontal(new QScrollBar(Qt::Horizontal, dialog)), m_vertical(new QScrollBar(Qt::Vertical, dialog)),
      m_corner(new QWidget(dialog)), m_rowBackdrop(new QWidget(dialog)), m_wheel(ScrollWheelStep)
{
    for (QObject* child : dialog->children())
    {
        auto* control = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
        if (control && !control->isWindow() && control != m_horizontal && control != m_vertical &&
            control != m_corner && control != m_rowBackdrop)
            m_places.push_back({control, control->geometry(), false});
    }
    FindButtonRow();
    for (QScrollBar* bar : {m_horizontal, m_vertical})
    {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [this] { Arrange(); });
    }
    for (QWidget* cover : {m_corner, m_rowBackdrop})
    {
        cover->setAutoFillBackground(true);
        cover->hide();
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

int CDialogScroll::RowHeight() const
{
    // From the row's top to the dialog's bottom edge, its margin below included.
    return m_buttonRow.isEmpty() ? 0 : m_full.height() - m_buttonRow.top();
}

void CDialogScroll::Arrange()
{
    if (m_arranging)
        return;
    m_arranging = true;
    const QSize size = m_dialog->size();
    const bool full = size.width() >= m_full.width() && size.height() >= m_full.height();
    // The body scrolls in what the row leaves above it; the row keeps its height below.
    const int room = size.height() - RowHeight();
    const int extent = m_vertical->sizeHint().width();
    const int bodyRight = m_body.right() + ScrollMargin;
    const int bodyBottom = m_body.bottom() + ScrollMargin;
    bool needsV = !full && bodyBottom > room;
    const bool needsH = !full && bodyRight > size.width() - (needsV ? extent : 0);
    needsV = needsV || (!full && bodyBottom > room - (needsH ? extent : 0));
    m_view = QRect(0, 0, size.width() - (needsV ? extent : 0), room - (needsH ? extent : 0));
    m_vertical->setVisible(needsV);
    m_horizontal->setVisible(needsH);
    m_corner->setVisible(needsV && needsH);
    m_rowBackdrop->setVisible(!full);
    m_vertical->setGeometry(m_view.width(), 0, extent, m_view.height());
    m_horizontal->setGeometry(0, m_view.height(), m_view.width(), extent);
    m_corner->setGeometry(m_view.width(), m_view.height(), extent, extent);
    m_rowBackdrop->setGeometry(0, room, size.width(), size.height() - room);
    m_vertical->setRange(0, needsV ? std::max(0, bodyBottom - m_view.height()) : 0);
    m_vertical->setPageStep(std::max(1, m_view.height()));
    m_horizontal->setRange(0, needsH ? std::max(0, bodyRight - m_view.width()) : 0);
    m_horizontal->setPageStep(std::max(1, m_view.width()));
    m_vertical->setSingleStep(ScrollWheelStep / 2);
    m_horizontal->setSingleStep(ScrollWheelStep / 2);
    const QPoint scroll(m_horizontal->value(), m_vertical->value());
    // The buttons keep their order, their gaps and their distance from the right and bottom
    // edges; a row wider than the dialog starts at its left edge.
    const QPoint rowShift =
        full ? QPoint()
             : QPoint(std::max(ScrollMargin - m_buttonRow.left(), size.width() - m_full.width()),
                      size.height() - m_full.height());
    for (const Place& place : m_places)
    {
        if (!place.control)
            continue;
        const QRect rect =
            place.inButtonRow ? place.rect.translated(rowShift) : place.rect.translated(-scroll);
        if (place.control->geometry() != rect)
            place.control->setGeometry(rect);
    }
    // What scrolls lies beneath the bars and the row's backdrop, which hide its parts outside the view.
    for (QWidget* cover :
         {static_cast<QWidget*>(m_vertical), static_cast<QWidget*>(m_horizontal), m_corner, m_rowBackdrop})
        cover->raise();
    for (const Place& place : m_places)
    {
        if (place.control && place.inButtonRow)
            place.control->raise();
    }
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
    int x = m_horizontal->value();
    int y = m_vertical->value();
    // The focused field itself, where it lies in the full layout: inside a page of a sheet it is
    // not the page, which may be taller than the view.
    const QRect rect(focus->mapTo(m_dialog, QPoint(0, 0)) + QPoint(x, y), focus->size());
    // The margin around the field shrinks where the view has no room for it, and a field larger
    // than the view shows its top left corner, where its text begins.
    const int marginX = std::clamp((m_view.width() - rect.width()) / 2, 0, ScrollMargin);
    const int marginY = std::clamp((m_view.height() - rect.height()) / 2, 0, ScrollMargin);
    if (rect.right() + marginX > x + m_view.width())
        x = rect.right() + marginX - m_view.width();
    if (rect.left() - marginX < x)
        x = rect.left() - marginX;
    if (rect.bottom() + marginY > y + m_view.height())
        y = rect.bottom() + marginY - m_view.height();
    if (rect.top() - marginY < y)
        y = rect.top() - marginY;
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
        const QPoint distance = m_wheel.Take(*static_cast<QWheelEvent*>(event));
        ScrollTo(m_horizontal->value() - distance.x(), m_vertical->value() - distance.y());
        return true;
    }
    return false;
}
