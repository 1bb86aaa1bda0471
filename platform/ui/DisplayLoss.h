#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// When the connection to the X server breaks (the server ended, the session went), Qt's X
// platform ends the process with exit() from inside its event processing: no event comes, no
// aboutToQuit, and exit's handlers then destroy windows whose display is gone. It warns first, on
// the thread that found the break, and that warning is the last moment the program has: the watch
// takes it. On the window thread it calls onLost, which must touch no window and may end the
// process itself. Another thread that found the break first waits a while for the window thread,
// which finds it at its next event, to end the process. One at a time; nothing is watched on a
// platform other than X.
class CDisplayLoss
{
public:
    explicit CDisplayLoss(std::function<void()> onLost);
    ~CDisplayLoss();
    CDisplayLoss(const CDisplayLoss&) = delete;
    CDisplayLoss& operator=(const CDisplayLoss&) = delete;

    // What the watch does with a message of Qt's; runs on the thread that sent it.
    void OnMessage();

private:
    // Whether the connection to the X server is broken.
    static bool IsDisplayLost();

    static constexpr auto WindowThreadWait = std::chrono::seconds(30);

    std::function<void()> m_onLost;
    bool m_watching{false};
    std::mutex m_mutex;
    std::condition_variable m_handled;
    bool m_lost{false};
    bool m_done{false};
};
