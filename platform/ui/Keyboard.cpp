/*
 * Maps Qt keyboard input onto the virtual-key terms the window layer uses. It translates Qt key
 * codes to virtual-key codes, answers modifier-key state queries and sorts key events into
 * tab-switching and context-menu requests. GetKeyState merges the application's modifiers with
 * those recorded by SetDispatchedKeyModifiers, so the window layer must record the modifiers of
 * each key event before dispatching it. GetAsyncKeyState asks the keyboard directly and ignores
 * the recorded modifiers.
 */
#include "platform/ui/Keyboard.h"

#include "platform/ui/Wnd.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <utility>

namespace
{
// Modifiers of the key event being dispatched. Only SetDispatchedKeyModifiers writes them, they
// start empty, and they stay until the next call.
Qt::KeyboardModifiers g_dispatched;

// Only Shift, Control and Alt are recognised, so any other virtual key reads as up even while it
// is held.
std::int16_t StateIn(Qt::KeyboardModifiers modifiers, WPARAM virtualKey)
{
    Qt::KeyboardModifier wanted = Qt::NoModifier;
    if (virtualKey == VK_SHIFT)
        wanted = Qt::ShiftModifier;
    else if (virtualKey == VK_CONTROL)
        wanted = Qt::ControlModifier;
    else if (virtualKey == VK_MENU)
        wanted = Qt::AltModifier;
    // For example, VK_MENU with Alt held gives 0x8000, the high bit the header describes as
    // "down"; VK_MENU without Alt gives 0.
    return (wanted != Qt::NoModifier && (modifiers & wanted)) ? std::int16_t(0x8000) : std::int16_t(0);
}
} // namespace

void SetDispatchedKeyModifiers(Qt::KeyboardModifiers modifiers)
{
    g_dispatched = modifiers;
}

WPARAM VirtualKeyFromQt(int qtKey)
{
    // Letters and digits share their codes with the virtual keys.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return WPARAM(qtKey);
    // Both code ranges are contiguous, so the offset carries over: Qt::Key_F5 gives VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + WPARAM(qtKey - Qt::Key_F1);
    // Return and Enter both map to VK_RETURN, so the two cannot be told apart afterwards.
    static const std::pair<int, WPARAM> keys[] = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Delete, VK_DELETE},
    };
    for (const auto& [key, virtualKey] : keys)
    {
        if (key == qtKey)
            return virtualKey;
    }
    // Keys outside the table, such as Page Up or Insert, give 0.
    return 0;
}

std::int16_t GetKeyState(WPARAM virtualKey)
{
    // A key event delivered straight to a widget does not update the application's modifiers.
    return StateIn(QGuiApplication::keyboardModifiers() | g_dispatched, virtualKey);
}

std::int16_t GetAsyncKeyState(WPARAM virtualKey)
{
    return StateIn(QGuiApplication::queryKeyboardModifiers(), virtualKey);
}

// The keypad modifier is stripped so keypad keys count the same as the main keys. Ctrl must be
// held and Alt must not be.
int TabSwitchStep(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    if (!(held & Qt::ControlModifier) || (held & Qt::AltModifier))
        return 0;
    const bool shift = held & Qt::ShiftModifier;
    // Qt reports Shift+Tab as Key_Backtab, so either form steps backwards.
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        return shift || key.key() == Qt::Key_Backtab ? -1 : 1;
    // Page Down and Page Up count only without Shift, so Ctrl+Shift+Page Down gives 0.
    if (!shift && key.key() == Qt::Key_PageDown)
        return 1;
    if (!shift && key.key() == Qt::Key_PageUp)
        return -1;
    return 0;
}

bool IsContextMenuKey(const QKeyEvent& key)
{
    // The modifiers must match exactly, so Ctrl+Shift+F10 and Ctrl+Menu do not count.
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && held == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && held == Qt::ShiftModifier);
}

bool IsContextMenuKeyIn(const MSG& msg, const CWnd* window)
{
    // The event type is checked before the static_cast, because that cast is valid only for key
    // events.
    return msg.message == WM_KEYDOWN && msg.hwnd == window && msg.event &&
           msg.event->type() == QEvent::KeyPress &&
           IsContextMenuKey(*static_cast<const QKeyEvent*>(msg.event));
}
