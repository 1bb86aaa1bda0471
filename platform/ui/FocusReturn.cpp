#include "platform/ui/FocusReturn.h"

#include <QApplication>

#include <cstdlib>
#include <xcb/xcb.h>

namespace
{
// Whether the X server's keyboard focus lies on the window or on a window inside it. Qt's active
// window follows the server's focus events, which may still be on their way.
bool HoldsXFocus(const QWidget* window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_NONE);
    std::free(focus);
    const auto own = xcb_window_t(window->winId());
    // The chain of parents ends at the root, whose parent is none.
    while (focused != XCB_NONE && focused != XCB_INPUT_FOCUS_POINTER_ROOT && focused != own)
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, focused), nullptr);
        focused = tree ? tree->parent : xcb_window_t(XCB_NONE);
        std::free(tree);
    }
    return focused == own;
}
} // namespace

CFocusReturn::CFocusReturn(QWidget* fallback) : m_control(QApplication::focusWidget())
{
    if (!m_control && fallback)
    {
        QWidget* window = fallback->window();
        m_control = window->focusWidget() ? window->focusWidget() : window;
    }
}

void CFocusReturn::Return() const
{
    QWidget* control = m_control.data();
    if (!control || !control->isVisible())
        return;
    QWidget* window = control->window();
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return;
    // The window manager handles a request for the window that holds the keys by moving them
    // again, and a key typed meanwhile is lost: it is asked only for a window without them.
    if (!window->isActiveWindow() || !HoldsXFocus(window))
        window->activateWindow();
    control->setFocus(Qt::ActiveWindowFocusReason);
}
