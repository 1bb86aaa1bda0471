#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <source_location>
#include <utility>
#include <vector>

// The one bound of the running case, which every wait of the case takes its share of. It ends
// before ctest's time-out of the case (KV_CASE_TIMEOUT, seconds), leaving a margin for the case to
// end, so that a step that never comes fails at that step with its own message instead of the
// case being killed; a wait nested in another (a state that reads the page) ends with it. The
// first case of a program counts from the start of its process tree, as ctest's clock does.
namespace CaseBound
{
// ctest's time-out of the case; a program run by hand gets the one every test program gets.
inline std::chrono::seconds CaseTimeout()
{
    const char* timeout = std::getenv("KV_CASE_TIMEOUT");
    const int seconds = timeout ? std::atoi(timeout) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 120);
}

// The case's share of its time-out: a quarter is left to end the case, report and stop its peers.
inline std::chrono::milliseconds Bound()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(CaseTimeout()) * 3 / 4;
}

// When the case's process tree started: tests/case-clock notes the time before the X server, the
// session bus and this program start, which all take their time of ctest's clock. A program
// started without it counts from the first call.
inline std::chrono::steady_clock::time_point TreeStart()
{
    static const std::chrono::steady_clock::time_point start = []
    {
        const auto now = std::chrono::steady_clock::now();
        const char* noted = std::getenv("KV_CASE_STARTED");
        if (!noted)
            return now;
        const auto since = std::chrono::system_clock::now().time_since_epoch() -
                           std::chrono::milliseconds(std::atoll(noted));
        return now - std::max(std::chrono::duration_cast<std::chrono::steady_clock::duration>(since),
                              std::chrono::steady_clock::duration::zero());
    }();
    return start;
}

// Where the running case's clock started: the tree's start for the first case, its own start for
// each case after it (cases run one to a program under ctest, several when run by hand).
inline std::atomic<std::chrono::steady_clock::time_point>& ClockStart()
{
    static std::atomic<std::chrono::steady_clock::time_point> start{TreeStart()};
    return start;
}

// What the program does before the case's body, for the message of a case that never reaches it.
inline std::atomic<const char*>& StartupStep()
{
    static std::atomic<const char*> step{"the test program's start"};
    return step;
}

inline QDeadlineTimer& Deadline()
{
    static QDeadlineTimer deadline(QDeadlineTimer::Forever);
    return deadline;
}

// The last answer a page gave, or the script it never answered, for the message of a wait that
// failed: the state awaited is often read from the page.
inline QString& LastPageAnswer()
{
    static QString answer;
    return answer;
}

// Whether a wait already failed the case at its bound: the waits after it end without a message.
inline std::atomic<bool>& BoundReported()
{
    static std::atomic<bool> reported{false};
    return reported;
}

// Whether a page gave no answer past the bound and the case was told: the reads of the wait around
// it, each of which would find no answer too, say nothing more before the wait names its step.
inline std::atomic<bool>& PageSilenceReported()
{
    static std::atomic<bool> reported{false};
    return reported;
}

// Where the case waits, or last waited, for the message of a case that never comes back from a
// step: the thread that watches the case's clock reads it while the case's own thread is stuck.
inline std::atomic<std::source_location>& WaitPlace()
{
    static std::atomic<std::source_location> place{};
    return place;
}

// How many waits of the case run inside each other now.
inline std::atomic<int>& WaitDepth()
{
    static std::atomic<int> depth{0};
    return depth;
}

// The places of the waits under way, the outermost first, for the case's own thread: a wait that
// ends at the bound names the step of the case it ran in, not only a helper's line.
inline std::vector<std::source_location>& WaitPlaces()
{
    static std::vector<std::source_location> places;
    return places;
}

// Notes the place of a wait for as long as the wait runs; the outermost leaves its place noted as
// the last wait of the case.
class WaitNote
{
public:
    explicit WaitNote(std::source_location where) : m_outer(WaitPlace().load())
    {
        WaitPlace() = where;
        ++WaitDepth();
        WaitPlaces().push_back(where);
    }
    ~WaitNote()
    {
        WaitPlaces().pop_back();
        if (--WaitDepth() > 0)
            WaitPlace() = m_outer;
    }
    WaitNote(const WaitNote&) = delete;
    WaitNote& operator=(const WaitNote&) = delete;

private:
    const std::source_location m_outer;
};

// Called as each case starts.
inline void Start()
{
    static bool first = true;
    if (!std::exchange(first, false))
        ClockStart() = std::chrono::steady_clock::now();
    const auto left = ClockStart().load() + Bound() - std::chrono::steady_clock::now();
    // A negative time would never expire.
    Deadline() = QDeadlineTimer(
        std::max<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count(), 0));
    StartupStep() = nullptr;
    LastPageAnswer().clear();
    BoundReported() = false;
    PageSilenceReported() = false;
    WaitPlace() = std::source_location();
}

// What is left of the bound in milliseconds, 0 once it passed.
inline int RemainingMs()
{
    const qint64 left = Deadline().remainingTime();
    return left < 0 ? std::numeric_limits<int>::max()
                    : int(std::min<qint64>(left, std::numeric_limits<int>::max()));
}

// The time of a wait for a state that must come: whatever is left of the case's bound. A wait
// with a time of its own fails early on a busy machine while the case still has time.
inline constexpr int UntilBound = std::numeric_limits<int>::max();

// A wait's own time cut to what is left of the case's bound.
inline int Share(int timeoutMs)
{
    return std::min(timeoutMs, RemainingMs());
}

// What runs when a wait's time is up: in a program with windows it fails the case on a modal
// window still open, naming it, and closes it. Such a window runs a loop of its own above the
// wait's, which could not return before the window closes.
inline std::function<void()>& TimeUpCheck()
{
    static std::function<void()> check;
    return check;
}

inline void TimeUp()
{
    if (TimeUpCheck())
        TimeUpCheck()();
}
} // namespace CaseBound
