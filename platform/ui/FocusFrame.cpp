#include "platform/ui/FocusFrame.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

void CFocusFrame::Attach(QWidget* control)
{
    if (control)
        new CFocusFrame(control);
}

// Qt's focus frame is only borrowed for its place outside the accessibility tree and its
// transparency to the mouse: it is given no widget to follow, it lies on the control itself.
CFocusFrame::CFocusFrame(QWidget* control) : QFocusFrame(control), m_control(control)
{
    hide();
    control->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
}

bool CFocusFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::Resize)
        FitControl();
    return QFocusFrame::eventFilter(watched, event);
}

void CFocusFrame::Follow(QWidget* focus)
{
    const bool inControl = focus && (focus == m_control || m_control->isAncestorOf(focus));
    if (!inControl || !m_control->window()->testAttribute(Qt::WA_KeyboardFocusChange))
    {
        hide();
        return;
    }
    FitControl();
    // The control's own children (the engine's drawing surface) may have come after the frame.
    raise();
    show();
}

void CFocusFrame::FitControl()
{
    setGeometry(m_control->rect());
    setMask(QRegion(rect()) - QRegion(rect().adjusted(Width, Width, -Width, -Width)));
}

void CFocusFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}
