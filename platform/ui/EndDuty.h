#pragma once

#include <functional>

// Work that must be finished however the program ends, also when its windows can no longer be
// used because the display went away: a running send stops as Abort does and writes its
// results. A duty is registered for as long as its object lives. Duties run on the window thread,
// each at most once, and touch no window.
class CEndDuty
{
public:
    explicit CEndDuty(std::function<void()> duty);
    ~CEndDuty();
    CEndDuty(const CEndDuty&) = delete;
    CEndDuty& operator=(const CEndDuty&) = delete;

    // Runs every registered duty, the latest first; true when there was one.
    static bool RunAll();

private:
    std::function<void()> m_duty;
    bool m_done{false};
};
