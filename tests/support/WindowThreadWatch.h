#pragma once

#include "support/CaseWait.h"
#include "support/SilentPeer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// Whether the window's thread keeps answering while a request waits on a peer that does not
// answer yet. A timer of the thread notes every turn of its event loop from the watch's start;
// the check looks at the time from the request's arrival at the peer until it has waited there a
// second. A free thread, however busy the machine, turns many times in that second and never a
// whole second without; a thread that waits on the network, or on anything else, for a second
// does not. The request must have waited the whole second: once the peer answered or the other
// side gave up, the silence was over.
class WindowThreadWatch
{
public:
    using Clock = SilentPeer::Clock;
    // How long the request must have waited on the peer, and how long the thread may never wait.
    static constexpr std::chrono::seconds Watched{1};

    // What the request waits on, seen from the peer's side.
    struct Wait
    {
        // When the request reached the peer; nothing while it has not.
        std::function<std::optional<Clock::time_point>()> arrival;
        // Whether the peer held the request it took then unanswered for the watched second.
        std::function<bool(Clock::time_point arrived)> held;
    };

    // A request made after the watch began, to a peer that never says a word.
    explicit WindowThreadWatch(const SilentPeer& peer)
        : WindowThreadWatch(Wait{[this, &peer] { return FirstArrival(peer); },
                                 [&peer](Clock::time_point arrived)
                                 { return HeldThroughTheSecond(peer, arrived); }})
    {
    }
    explicit WindowThreadWatch(Wait wait) : m_wait(std::move(wait))
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { m_ticks.push_back(Clock::now()); });
        m_ticker.start(TickMs);
    }

    // Turns the event loop until the peer has held a request made since the watch began for a
    // second (for at most a minute while none comes), then judges that second and what came
    // before it since the request arrived.
    testing::AssertionResult AnsweredWhileThePeerKeptSilent()
    {
        std::optional<Clock::time_point> arrived;
        WaitFor(
            [&]
            {
                arrived = m_wait.arrival();
                return arrived && Clock::now() >= *arrived + Watched;
            });
        if (!arrived)
            return testing::AssertionFailure() << "no request reached the peer";
        const Clock::time_point end = Clock::now();
        if (!m_wait.held(*arrived))
            return testing::AssertionFailure()
                   << "the request did not wait on the silence: it was answered or "
                      "let go of before the window was watched";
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
        return testing::AssertionSuccess()
               << "the window's thread served its timer " << served << " times in the " << watchedMs
               << " ms the peer kept silent; its longest wait was " << waitedMs << " ms";
    }

    // When the watch began: the requests watched are those made since.
    Clock::time_point Begun() const { return m_begun; }

private:
    static constexpr int TickMs = 20;
    static constexpr int LeastServed = 3;

    std::optional<Clock::time_point> FirstArrival(const SilentPeer& peer) const
    {
        for (const SilentPeer::Connection& connection : peer.Connections())
            if (connection.arrived >= m_begun)
                return connection.arrived;
        return std::nullopt;
    }
    // Held through the watched second: a call that waits in a loop of its own may have given the
    // request up by the time the watch looks.
    static bool HeldThroughTheSecond(const SilentPeer& peer, Clock::time_point arrived)
    {
        for (const SilentPeer::Connection& connection : peer.Connections())
            if (connection.arrived == arrived)
                return connection.open || connection.closed >= arrived + Watched;
        return false;
    }

    const Clock::time_point m_begun{Clock::now()};
    const Wait m_wait;
    QTimer m_ticker;
    std::vector<Clock::time_point> m_ticks;
};
