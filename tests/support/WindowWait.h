#pragma once

#include "support/CaseWait.h"

#include <QWidget>
#include <QWindow>

#include <source_location>

// Whether the window is shown on the screen, within the wait's time and the case's bound.
inline bool WaitForExposed(QWindow* window, int timeoutMs = CaseBound::UntilBound,
                           std::source_location where = std::source_location::current())
{
    return window && WaitFor([window] { return window->isExposed(); }, timeoutMs, where);
}

// The window of the widget, which has a window of the system only once it is shown.
inline bool WaitForExposed(QWidget* widget, int timeoutMs = CaseBound::UntilBound,
                           std::source_location where = std::source_location::current())
{
    return widget && WaitForExposed(widget->window()->windowHandle(), timeoutMs, where);
}

// Whether the widget's window is the active one, which takes the keys, within the wait's time and
// the case's bound.
inline bool WaitForActive(QWidget* widget, int timeoutMs = CaseBound::UntilBound,
                          std::source_location where = std::source_location::current())
{
    return widget &&
           WaitFor([window = widget->window()] { return window->isActiveWindow(); }, timeoutMs, where);
}
