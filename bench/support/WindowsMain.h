#pragma once

// The start of a bench whose benchmarks make windows: an application for them, on the offscreen
// platform unless one was chosen, around the benchmarks the command line picks.

#include "bench/support/AlternatingRatio.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

namespace Bench
{
// Runs the benchmarks; windows a bench keeps between its benchmarks go in beforeExit, while the
// application still stands, and what its windows need of the application (an answerer of its
// boxes) comes in onceStarted. The exit code tells whether every figure was measured.
inline int RunWithWindows(int argc, char** argv, const std::function<void()>& beforeExit = {},
                          const std::function<void()>& onceStarted = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (onceStarted)
        onceStarted();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return ExitCode();
}
} // namespace Bench
