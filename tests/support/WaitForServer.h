#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Waits for a server that a test started: true once up() holds; false after the time, or as soon
// as ended() says the server's process is gone, as it is when the port was taken before the
// server could bind it.
inline bool WaitForServer(const std::function<bool()>& up, const std::function<bool()>& ended,
                          std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (up())
            return true;
        if (ended())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
