#pragma once

#include "support/CaseBound.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace CaseBound
{
inline bool SamePlace(const std::source_location& a, const std::source_location& b)
{
    return a.line() == b.line() && std::string_view(a.file_name()) == b.file_name();
}

// The step of the case that a wait at the place ran in: the innermost wait under way that the
// case's own source asked for, else the outermost, where a helper's waits lie inside each other.
inline std::source_location StepOf(std::source_location where)
{
    std::vector<std::source_location> places = WaitPlaces();
    if (places.empty() || !SamePlace(places.back(), where))
        places.push_back(where);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string_view caseFile = test && test->file() ? test->file() : "";
    for (auto place = places.rbegin(); place != places.rend(); ++place)
    {
        if (place->file_name() == caseFile)
            return *place;
    }
    return places.front();
}

// Fails the case once where a wait ended at the case's bound, naming the case's step it ran in and
// the wait; cut says that the wait's own time was longer than what was left of the bound, so that
// a wait that ended at its own time is not taken for one the bound ended.
inline void FailAtBound(bool cut, std::source_location where)
{
    if (cut && RemainingMs() == 0 && !BoundReported().exchange(true))
    {
        TimeUp();
        const std::source_location step = StepOf(where);
        std::string inner;
        if (!SamePlace(step, where))
            inner = std::string(" (in the wait at ") + where.file_name() + ":" +
                    std::to_string(where.line()) + ")";
        GTEST_FAIL_AT(step.file_name(), int(step.line()))
            << "the case's bound of " << Bound().count() / 1000 << " s passed while waiting here" << inner;
    }
}
} // namespace CaseBound
