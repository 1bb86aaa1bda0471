#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace Bench
{
// Turns the event loop, looking every checkMs whether done holds, until it does or the time is
// up; whether it does.
template <typename Done> bool RunEventsUntil(Done done, int milliseconds, int checkMs = 20)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (done())
                             loop.quit();
                     });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    check.start(checkMs);
    if (!done())
        loop.exec();
    return done();
}
} // namespace Bench
