#include "platform/ui/WheelDistance.h"

#include <QWheelEvent>

namespace
{
// A notch of a wheel, in the eighths of a degree that wheel events count in.
constexpr int Notch = 120;
} // namespace

QPoint CWheelDistance::Take(const QWheelEvent& event)
{
    if (!event.pixelDelta().isNull())
        return event.pixelDelta();
    m_rest += event.angleDelta() * m_pixelsPerNotch;
    // Division truncates toward zero, so what is left keeps its sign for the next event.
    const QPoint whole(m_rest.x() / Notch, m_rest.y() / Notch);
    m_rest -= whole * Notch;
    return whole;
}
