#include "platform/ui/ScreenArea.h"

#include "platform/ui/Wnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

ScreenArea ScreenArea::At(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()};
}

QRect FitInto(const QRect& rect, const QRect& area)
{
    QRect fitted(rect.topLeft(), rect.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}

void FitOnScreen(CWnd& window)
{
    const QWidget* widget = window.GetSafeHwnd();
    const QRect frame = widget->frameGeometry();
    const QRect fitted = FitInto(frame, ScreenArea::At(frame.center()).available);
    if (fitted == frame)
        return;
    window.MoveWindow(CRect::FromQRect(
        widget->geometry().adjusted(fitted.left() - frame.left(), fitted.top() - frame.top(),
                                    fitted.right() - frame.right(), fitted.bottom() - frame.bottom())));
}
