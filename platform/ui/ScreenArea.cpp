/*
 * Reads Qt's screens into ScreenArea values, falling back to the primary screen. Rectangles are
 * converted by scaling their offset and size from the screen's top-left corner by the pixel ratio.
 * FitInto moves and shrinks a rectangle into an area.
 */
#include "platform/ui/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace
{
ScreenArea AreaOf(const QScreen* screen)
{
    if (!screen)
        return {};
    return {screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()};
}

QRect Scaled(const QRect& rect, const QPoint& origin, qreal factor)
{
    // A screen at 1920, 0 with a ratio of 1.5 maps a logical rect at 2020, 100 of 200 by 100 to a
    // device rect at 2070, 150 of 300 by 150.
    const QPoint offset = rect.topLeft() - origin;
    return QRect(origin + QPoint(qRound(offset.x() * factor), qRound(offset.y() * factor)),
                 QSize(qRound(rect.width() * factor), qRound(rect.height() * factor)));
}
} // namespace

ScreenArea ScreenArea::At(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    return AreaOf(screen ? screen : QGuiApplication::primaryScreen());
}

ScreenArea ScreenArea::AtDevicePoint(const QPoint& point)
{
    for (const QScreen* screen : QGuiApplication::screens())
    {
        const ScreenArea area = AreaOf(screen);
        if (area.ToDevice(area.whole).contains(point))
            return area;
    }
    return AreaOf(QGuiApplication::primaryScreen());
}

QRect ScreenArea::ToLogical(const QRect& device) const
{
    return Scaled(device, whole.topLeft(), 1 / pixelRatio);
}

QRect ScreenArea::ToDevice(const QRect& logical) const
{
    return Scaled(logical, whole.topLeft(), pixelRatio);
}

QRect FitInto(const QRect& rect, const QRect& area)
{
    QRect fitted(rect.topLeft(), rect.size().boundedTo(area.size()));
    // The size is bounded first so the clamp has a valid range: in an area 0 to 999 wide, a
    // 300-wide rect at 900 moves to 700.
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}
