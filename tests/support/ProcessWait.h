#pragma once

#include "support/CaseWait.h"

#include <QProcess>

#include <source_location>

// The waits for a process the case runs, within the wait's time and the case's bound; the
// case's events run meanwhile, as in every wait of the case.

// Whether the process ran and ended.
inline bool WaitForEnd(QProcess& process, int timeoutMs = CaseBound::UntilBound,
                       std::source_location where = std::source_location::current())
{
    const auto ended = [&] { return process.state() == QProcess::NotRunning; };
    return (ended() || WaitFor(ended, timeoutMs, where)) && process.error() != QProcess::FailedToStart;
}

// Whether the process started (it may have ended since).
inline bool WaitForStart(QProcess& process, int timeoutMs = CaseBound::UntilBound,
                         std::source_location where = std::source_location::current())
{
    WaitFor([&] { return process.state() != QProcess::Starting; }, timeoutMs, where);
    return process.state() != QProcess::Starting && process.error() != QProcess::FailedToStart;
}

// Whether a whole line of the process's output is there to read; false when the process ended
// without one.
inline bool WaitForLine(QProcess& process, int timeoutMs = CaseBound::UntilBound,
                        std::source_location where = std::source_location::current())
{
    return WaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, timeoutMs,
                   where) &&
           process.canReadLine();
}
