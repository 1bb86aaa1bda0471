#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

// How often a 20 ms timer of the window's thread fired while the event loop turned for the
// milliseconds: about one each 20 ms when the thread is free, none when a call holds it.
inline int TimerTicksDuring(int milliseconds)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ticks;
}
