#pragma once

#include "platform/ui/Rect.h"
#include "platform/ui/ScreenArea.h"

#include <QSize>
#include <QString>

#include <optional>

// Where the main window appears at start: at most 1024 x 768, centred on the screen, unless the
// settings "WindowNormalRect" ("left,top,right,bottom") and "WindowShowCmd" hold the placement
// the window had when it was last closed and Shift is not held down. The saved rectangle is in
// the screen's device pixels, so that the window covers the same part of the screen when the
// desktop's scale changed since; either way the window lies within the screen's available area.
struct MainWindowPlacement
{
    static constexpr int DefaultWidth = 1024;
    static constexpr int DefaultHeight = 768;

    // In the screen's logical pixels.
    CRect rect;
    // The saved show command, or none.
    std::optional<int> showCommand;

    static MainWindowPlacement Compute(const ScreenArea& screen, bool shiftHeld,
                                       const std::optional<QString>& normalRect,
                                       const std::optional<quint32>& showCommand);
    // The same from the user's settings, on the screen the saved placement lies on.
    static MainWindowPlacement Read(bool shiftHeld);
    // Writes the placement of a closing window (in logical pixels) to the user's settings.
    static void Write(int showCommand, const CRect& normalRect);
    // The window's rectangle to keep for the next start: where the window's least size made it
    // larger than it was placed, and the person did not make it larger still, the placed size,
    // which another scale may leave room for.
    static CRect Unforced(const CRect& normalRect, const CRect& placedRect, const QSize& leastSize);

    // A saved minimised window comes back normal.
    int ShowCommandToApply() const;
};
