#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Waits for a server that a test started: true once up() holds; false after the time, or as soon
// as ended() says the server's process is gone, as it is when the port was taken before the
// server could bind it. A server in another process sends no signal when it starts listening, so
// its state is looked at again and again; the pause between looks only spares the processor and
// decides nothing.
inline bool WaitForServer(const std::function<bool()>& up, const std::function<bool()>& ended,
                          std::chrono::milliseconds limit)
{
    constexpr std::chrono::milliseconds PauseBetweenLooks{20};
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (up())
            return true;
        if (ended())
            return false;
        std::this_thread::sleep_for(PauseBetweenLooks);
    }
    return false;
}
