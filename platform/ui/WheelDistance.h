#pragma once

#include <QPoint>

class QWheelEvent;

// How far a wheel event scrolls a window that moves by a fixed distance a notch: a touchpad's
// pixels as they come, and a wheel's parts of a notch kept until they make a pixel, so the many
// small steps of a fine wheel or a touchpad scroll as far as whole notches would.
class CWheelDistance
{
public:
    explicit CWheelDistance(int pixelsPerNotch) : m_pixelsPerNotch(pixelsPerNotch) {}

    // The distance to scroll the content by: positive when the wheel turned away from the person.
    QPoint Take(const QWheelEvent& event);

private:
    int m_pixelsPerNotch;
    // Eighths of a degree times pixels a notch, not yet a whole pixel.
    QPoint m_rest;
};
