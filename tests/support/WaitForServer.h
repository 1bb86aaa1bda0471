#pragma once

#include "support/BoundFailure.h"

#include <chrono>
#include <functional>
#include <source_location>
#include <thread>

// Waits, without turning an event loop, until state() holds; false after the time. For a state
// that sends no signal when it comes (a server in another process starts listening, a thread
// enters a system call), so it is looked at again and again; the pause between looks only
// spares the processor and decides nothing. The wait ends with the case's bound at the latest,
// failing the case there.
inline bool WaitForState(const std::function<bool()>& state,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(CaseBound::UntilBound),
                         std::source_location where = std::source_location::current())
{
    constexpr std::chrono::milliseconds PauseBetweenLooks{20};
    const bool cut = CaseBound::RemainingMs() < limit.count();
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CaseBound::Share(int(limit.count())));
    while (std::chrono::steady_clock::now() < end)
    {
        if (state())
            return true;
        std::this_thread::sleep_for(PauseBetweenLooks);
    }
    if (state())
        return true;
    CaseBound::FailAtBound(cut, where);
    return false;
}

// Waits for a server that a test started: true once up() holds; false after the time, or as soon
// as ended() says the server's process is gone, as it is when the port was taken before the
// server could bind it.
inline bool WaitForServer(const std::function<bool()>& up, const std::function<bool()>& ended,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(CaseBound::UntilBound),
                          std::source_location where = std::source_location::current())
{
    return WaitForState([&] { return up() || ended(); }, limit, where) && up();
}
