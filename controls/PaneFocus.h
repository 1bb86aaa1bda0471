#pragma once

#include <vector>

class CWnd;
struct MSG;

// F6 and Shift+F6 of a window: the focus goes from the part of the window that holds it (a pane:
// the navigation pane, a tab strip, a toolbar, a page, a list) to the next or previous one that
// shows, round from the last to the first. It lands where it was when it last left that pane, else
// on the pane's first control that Tab reaches. This is how the keys reach the toolbars and tabs,
// which a click leaves the focus out of, and leave a page that keeps Tab for itself.
namespace PaneFocus
{
// Moves the focus when the key of the message is F6 (Shift+F6 backwards); true when it was that
// key. The panes are given in the order they stand; those that do not show are passed over.
bool MoveOnF6(const MSG& msg, const std::vector<CWnd*>& panes);
// Puts the focus into the first of the panes that shows and has a control to take it; false when
// none has.
bool MoveToFirst(const std::vector<CWnd*>& panes);
} // namespace PaneFocus
