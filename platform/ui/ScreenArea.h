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
};

// The rectangle within the area: kept where it fits, else shrunk to the area's size where it is
// larger and moved in where it lies out.
QRect FitInto(const QRect& rect, const QRect& area);

class CWnd;

// Moves the top-level window, its frame included, into the free area of the screen that holds
// its centre, shrinking it where it is larger; a window that lies within is left alone.
void FitOnScreen(CWnd& window);
