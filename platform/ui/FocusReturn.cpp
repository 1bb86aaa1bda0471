#include "platform/ui/FocusReturn.h"

#include <QApplication>

CFocusReturn::CFocusReturn(QWidget* fallback) : m_control(QApplication::focusWidget())
{
    if (!m_control && fallback)
    {
        QWidget* window = fallback->window();
        m_control = window->focusWidget() ? window->focusWidget() : window;
    }
}

void CFocusReturn::Return() const
{
    QWidget* control = m_control.data();
    if (!control || !control->isVisible())
        return;
    QWidget* window = control->window();
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return;
    window->activateWindow();
    control->setFocus(Qt::ActiveWindowFocusReason);
}
