#pragma once

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Waits for the state in a blocking event loop, as the program's own loop runs. QTest::qWaitFor
// never lets the loop block and sleeps between its turns: the idle pass never runs there, and the
// engine's work that goes one item per turn crawls (keys the page hands back to the window come
// at about 30 a second there, against over a thousand in the program's loop).
inline bool WaitInEventLoop(const std::function<bool()>& state, int timeoutMs)
{
    if (state())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (state())
                             loop.quit();
                     });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
    return state();
}

// The wait of a case: the state within the time, or a failure that names what never came, for
// ASSERT_TRUE or EXPECT_TRUE. A wait whose failure only returns would let the case go on and pass.
inline testing::AssertionResult Eventually(const std::function<bool()>& state, int timeoutMs,
                                           const std::string& what)
{
    if (WaitInEventLoop(state, timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << what << " never came within " << timeoutMs << " ms";
}
