#pragma once

#include "support/CaseBound.h"

#include <gtest/gtest.h>

#include <source_location>

namespace CaseBound
{
// Fails the case once where a wait ended at the case's bound, naming the wait; cut says that the
// wait's own time was longer than what was left of the bound, so that a wait that ended at its
// own time is not taken for one the bound ended.
inline void FailAtBound(bool cut, std::source_location where)
{
    if (cut && RemainingMs() == 0 && !BoundReported().exchange(true))
    {
        TimeUp();
        GTEST_FAIL_AT(where.file_name(), int(where.line()))
            << "the case's bound of " << Bound().count() / 1000 << " s passed while waiting here";
    }
}
} // namespace CaseBound
