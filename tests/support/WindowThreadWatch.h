#pragma once

#include "support/SilentPeer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

// Whether the window's thread keeps answering while a request waits on a silent peer. A timer of
// the thread notes every turn of its event loop from the watch's start; the check looks at the
// time from the request's arrival at the peer until it has waited there a second. A free
// thread, however busy the machine, turns many times in that second and never a whole second
// without; a thread that waits on the network, or on anything else, for a second does not. The
// request must still be waiting at the end: once the other side gave up, the silence was over.
class WindowThreadWatch
{
public:
    using Clock = SilentPeer::Clock;

    explicit WindowThreadWatch(const SilentPeer& peer) : m_peer(peer), m_begun(Clock::now())
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { m_ticks.push_back(Clock::now()); });
        m_ticker.start(TickMs);
    }

    // Turns the event loop until the peer has held a request made since the watch began for a
    // second (for at most a minute while none comes), then judges that second and what came
    // before it since the request arrived.
    testing::AssertionResult AnsweredWhileThePeerKeptSilent()
    {
        const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
        std::optional<Clock::time_point> arrived;
        while (Clock::now() < giveUp && !(arrived && Clock::now() >= *arrived + Watched))
        {
            arrived = FirstArrival();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (!arrived)
            return testing::AssertionFailure() << "no request reached the silent peer";
        const Clock::time_point end = Clock::now();
        if (!StillHeld(*arrived))
            return testing::AssertionFailure() << "the request did not wait on the silence: the other side "
                                                  "let go of it before the window was watched";
        int served = 0;
        Clock::duration longestWait{};
        Clock::time_point last = *arrived;
        for (const Clock::time_point tick : m_ticks)
        {
            if (tick < *arrived)
                continue;
            ++served;
            longestWait = std::max(longestWait, tick - last);
            last = tick;
        }
        longestWait = std::max(longestWait, end - last);
        const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestWait).count();
        const auto watchedMs = std::chrono::duration_cast<std::chrono::milliseconds>(end - *arrived).count();
        if (served < LeastServed || longestWait >= Watched)
            return testing::AssertionFailure()
                   << "the window's thread served its timer " << served << " times in the " << watchedMs
                   << " ms the peer kept silent, and once waited " << waitedMs << " ms for it";
        return testing::AssertionSuccess();
    }

private:
    static constexpr int TickMs = 20;
    static constexpr int LeastServed = 3;
    static constexpr std::chrono::seconds Watched{1};

    std::optional<Clock::time_point> FirstArrival() const
    {
        for (const SilentPeer::Connection& connection : m_peer.Connections())
            if (connection.arrived >= m_begun)
                return connection.arrived;
        return std::nullopt;
    }
    bool StillHeld(Clock::time_point arrived) const
    {
        for (const SilentPeer::Connection& connection : m_peer.Connections())
            if (connection.arrived == arrived)
                return connection.open;
        return false;
    }

    const SilentPeer& m_peer;
    const Clock::time_point m_begun;
    QTimer m_ticker;
    std::vector<Clock::time_point> m_ticks;
};
