#pragma once

// A smoke run shows that a bench still measures, not what it measures: the build's bench-smoke
// tests set KV_BENCH_SMOKE, and every benchmark then runs one round where it would run several.
// Read while the benchmarks are registered, before main.

#include <cstdlib>

namespace Bench
{
inline bool IsSmokeRun()
{
    static const bool smoke = std::getenv("KV_BENCH_SMOKE") != nullptr;
    return smoke;
}

// The rounds a benchmark runs: one in a smoke run.
inline int Rounds(int rounds)
{
    return IsSmokeRun() ? 1 : rounds;
}
} // namespace Bench
