#pragma once

#include "support/CaseWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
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
    return WaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                   timeoutMs, where) &&
           process.canReadLine();
}

// What a program the case ran to its end gave: its exit code, -1 where it crashed or did not end
// within the case's bound, and its standard output. Its errors go to the case's output.
struct ProcessResult
{
    int exitCode{-1};
    QByteArray output;
};

inline ProcessResult RunProgram(const QString& program, const QStringList& arguments,
                                std::source_location where = std::source_location::current())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const bool ended = WaitForEnd(process, CaseBound::UntilBound, where);
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

// A program's own limit in seconds (curl's --max-time): what is left of the case's bound, so that
// on a busy machine it never gives up before the case would.
inline QString SecondsLeftOfBound()
{
    return QString::number(std::max(1, CaseBound::RemainingMs() / 1000));
}
