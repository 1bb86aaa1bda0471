#pragma once

#include <QPoint>
#include <QRect>

// A screen as a window that opens on it sees it, in logical pixels (those the windows are
// measured in at the desktop's scale): the whole of it, the part windows may cover, without the
// desktop's panels, and how many device pixels one logical pixel takes.
struct ScreenArea
{
    QRect whole;
    QRect available;
    qreal pixelRatio = 1;

    // The screen that holds the point, else the primary one.
    static ScreenArea At(const QPoint& point);
    // The same for a point in device pixels, such as a placement saved at another scale.
    static ScreenArea AtDevicePoint(const QPoint& point);

    // A rectangle on this screen between device and logical pixels. A screen keeps its corner
    // where it is in device pixels at any scale; only the distances from that corner scale.
    QRect ToLogical(const QRect& device) const;
    QRect ToDevice(const QRect& logical) const;
};

// The rectangle within the area: kept where it fits, else shrunk to the area's size where it is
// larger and moved in where it lies out.
QRect FitInto(const QRect& rect, const QRect& area);
