// How far wheel events scroll a window that moves a fixed distance a notch.
#include "platform/ui/WheelDistance.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

namespace
{
QWheelEvent Wheel(QPoint pixels, QPoint angle)
{
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), pixels, angle, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}
} // namespace

// A whole notch moves the window's distance; a fine wheel's or a touchpad's eighths of a notch
// add up to as much, each step moving what it has made whole; a touchpad's pixels come as they
// are.
TEST(WheelDistance, FineStepsAddUpToWholeNotchesAndPixelsComeAsTheyAre)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<QPoint, QPoint>> events;
        QPoint total;
    } cases[] = {
        {"one notch down", {{{}, {0, -120}}}, {0, -40}},
        {"eight eighths of a notch", std::vector<std::pair<QPoint, QPoint>>(8, {{}, {0, 15}}), {0, 40}},
        {"a third of a pixel three times", std::vector<std::pair<QPoint, QPoint>>(3, {{}, {1, 1}}), {1, 1}},
        {"there and back", {{{}, {0, 60}}, {{}, {0, -60}}}, {0, 0}},
        {"a touchpad's pixels", {{{3, -7}, {0, -120}}, {{0, 2}, {0, 15}}}, {3, -5}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CWheelDistance distance(40);
        QPoint total;
        for (const auto& [pixels, angle] : test.events)
        {
            const QWheelEvent event = Wheel(pixels, angle);
            total += distance.Take(event);
        }
        EXPECT_EQ(total, test.total);
    }
}
