#pragma once

#include "support/BoundFailure.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <source_location>

// The wait of every case for a state: the program's events run until the state holds, the wait's
// own time ends or the case's bound ends, whichever comes first. At the bound the case fails
// once, naming the wait it was in, and ends there (support/CaseBound.h); a case that already
// failed fatally waits for nothing, so the loop around a failed helper ends at once instead of
// failing step after step.
inline bool WaitFor(const std::function<bool()>& state, int timeoutMs = CaseBound::UntilBound,
                    std::source_location where = std::source_location::current())
{
    if (testing::Test::HasFatalFailure())
        return false;
    const CaseBound::WaitNote note(where);
    const bool cut = CaseBound::RemainingMs() < timeoutMs;
    const bool reached = QTest::qWaitFor([&] { return testing::Test::HasFatalFailure() || state(); },
                                         CaseBound::Share(timeoutMs));
    if (reached)
        return !testing::Test::HasFatalFailure();
    CaseBound::FailAtBound(cut, where);
    return false;
}

// The wait of a helper, at the place of the case's step that called it.
inline bool WaitFor(const std::function<bool()>& state, std::source_location where)
{
    return WaitFor(state, CaseBound::UntilBound, where);
}
