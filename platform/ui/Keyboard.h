#pragma once

#include "platform/ui/WinConstants.h"

#include <Qt>
#include <QtGlobal>
#include <cstdint>

class CWnd;
class QKeyEvent;
struct MSG;

// The state of a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU): the high bit is set while it is down.
std::int16_t GetKeyState(WPARAM virtualKey);
// The same asked of the keyboard itself, for a moment when no key event is being dispatched
// (the program's start).
std::int16_t GetAsyncKeyState(WPARAM virtualKey);

// The virtual-key code of a Qt key: letters, digits, function keys and the editing and moving
// keys; 0 for keys without one here.
WPARAM VirtualKeyFromQt(int qtKey);

// Whether the key asks for the context menu of where the keys act: the menu key alone, or
// Shift+F10.
bool IsContextMenuKey(const QKeyEvent& key);
// Whether the message is that key pressed in the window itself.
bool IsContextMenuKeyIn(const MSG& msg, const CWnd* window);

// Where the key moves along a row of tabs, as tabs of other programs go: 1 for Ctrl+Tab and
// Ctrl+Page Down, -1 for Ctrl+Shift+Tab and Ctrl+Page Up, 0 for any other key.
int TabSwitchStep(const QKeyEvent& key);

// The window layer notes the modifiers of the key event it is dispatching.
void SetDispatchedKeyModifiers(Qt::KeyboardModifiers modifiers);
