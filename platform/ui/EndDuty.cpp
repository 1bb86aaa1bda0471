/*
 * Keeps a registry of live duties and runs each of them once at the end.
 */
#include "platform/ui/EndDuty.h"

#include <algorithm>
#include <vector>

namespace
{
// Only the window thread registers and runs duties.
std::vector<CEndDuty*>& Registered()
{
    static std::vector<CEndDuty*> duties;
    return duties;
}
} // namespace

CEndDuty::CEndDuty(std::function<void()> duty) : m_duty(std::move(duty))
{
    Registered().push_back(this);
}

CEndDuty::~CEndDuty()
{
    std::erase(Registered(), this);
}

bool CEndDuty::RunAll()
{
    // Iterates a copy, so registrations made while duties run do not change the loop; marking a
    // duty done before running it lets a nested RunAll skip it.
    const std::vector<CEndDuty*> duties = Registered();
    for (auto duty = duties.rbegin(); duty != duties.rend(); ++duty)
    {
        if ((*duty)->m_done)
            continue;
        (*duty)->m_done = true;
        (*duty)->m_duty();
    }
    return !duties.empty();
}
