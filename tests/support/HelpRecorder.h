#pragma once

#include "controls/CommandIds.h"
#include "platform/ui/Wnd.h"

#include <vector>

// Stands in for the main window, where every Help button sends its request: keeps the topics.
class CHelpRecorder : public CWnd
{
public:
    std::vector<WPARAM> topics;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_SHOW_HELP)
            topics.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
