#include "platform/ui/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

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

QRect FitOnScreen(const QRect& window)
{
    return FitInto(window, ScreenArea::At(window.center()).available);
}
