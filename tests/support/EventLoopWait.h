#pragma once

#include "support/BoundFailure.h"
#include "support/CaseBound.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <string>

namespace EventLoopWaitDetail
{
// The wait of WaitInEventLoop, which leaves it to its caller to tell of a wait that ended at the
// case's bound.
inline bool Run(const std::function<bool()>& state, int timeoutMs, std::source_location where)
{
    if (testing::Test::HasFatalFailure())
        return false;
    if (state())
        return true;
    const CaseBound::WaitNote note(where);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         // A failure in the handler of an event ends the wait with the case.
                         if (testing::Test::HasFatalFailure() || state())
                             loop.quit();
                     });
    // Precise: a coarse timer ends up to a twentieth early, the wait then ending before the bound
    // it was given, as a failure of its own without the bound's stacks.
    QTimer::singleShot(CaseBound::Share(timeoutMs), Qt::PreciseTimer, &loop,
                       [&loop]
                       {
                           loop.quit();
                           CaseBound::TimeUp();
                       });
    poll.start(20);
    loop.exec();
    return !testing::Test::HasFatalFailure() && state();
}
} // namespace EventLoopWaitDetail

// Waits for the state in a blocking event loop, as the program's own loop runs. QTest::qWaitFor
// never lets the loop block and sleeps between its turns: the idle pass never runs there, and the
// engine's work that goes one item per turn crawls (keys the page hands back to the window come
// at about 30 a second there, against over a thousand in the program's loop). The wait ends at its
// own time or at the case's bound, whichever comes first; at the bound the case fails once,
// naming the wait, as every wait of the case does (support/CaseWait.h).
inline bool WaitInEventLoop(const std::function<bool()>& state, int timeoutMs = CaseBound::UntilBound,
                            std::source_location where = std::source_location::current())
{
    const bool cut = CaseBound::RemainingMs() < timeoutMs;
    if (EventLoopWaitDetail::Run(state, timeoutMs, where))
        return true;
    CaseBound::FailAtBound(cut, where);
    return false;
}

// The wait of a case: the state within the time, or a failure that names what never came and
// what the page last answered, for ASSERT_TRUE or EXPECT_TRUE. A wait whose failure only returns
// would let the case go on and pass.
inline testing::AssertionResult Eventually(const std::function<bool()>& state, int timeoutMs,
                                           const std::string& what,
                                           std::source_location where = std::source_location::current())
{
    if (testing::Test::HasFatalFailure() || CaseBound::BoundReported())
        return testing::AssertionFailure() << what << " was not awaited: the case had already failed";
    QElapsedTimer waited;
    waited.start();
    if (EventLoopWaitDetail::Run(state, timeoutMs, where))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << what << " never came in " << waited.elapsed() << " ms";
    if (CaseBound::RemainingMs() == 0)
    {
        failure << ", the end of the case's bound";
        CaseBound::BoundReported() = true;
    }
    if (!CaseBound::LastPageAnswer().isEmpty())
        failure << "; the page last answered " << CaseBound::LastPageAnswer().toStdString();
    return failure;
}

// The wait of a case for as long as its bound lets it.
inline testing::AssertionResult Eventually(const std::function<bool()>& state, const std::string& what,
                                           std::source_location where = std::source_location::current())
{
    return Eventually(state, CaseBound::UntilBound, what, where);
}
