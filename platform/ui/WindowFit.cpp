#include "platform/ui/WindowFit.h"

#include "platform/ui/ScreenArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <xcb/xcb.h>

namespace
{
// Windows with a frame of the window manager's; popups and tool windows place themselves.
bool IsFitted(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

quint32 InternAtom(const char* name)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return 0;
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// The frame as Qt knows it. Qt reads the frame anew only when the window is configured: a
// manager that frames a new window without moving it leaves it without its frame there.
QMargins QtFrameOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}
} // namespace

void CWindowFit::Install()
{
    static CWindowFit* fit = nullptr;
    if (fit || !QCoreApplication::instance())
        return;
    fit = new CWindowFit;
    fit->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(fit);
    // _NET_FRAME_EXTENTS: where a window manager tells a window the size of its frame.
    s_frameExtentsAtom = InternAtom("_NET_FRAME_EXTENTS");
    if (s_frameExtentsAtom)
        QCoreApplication::instance()->installNativeEventFilter(fit);
}

QMargins CWindowFit::FrameOf(const QWidget* window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const WId id = window->internalWinId();
    if (!connection || !s_frameExtentsAtom || !id)
        return QtFrameOf(window);
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, xcb_window_t(id), s_frameExtentsAtom, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QMargins frame = QtFrameOf(window);
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 4 * int(sizeof(quint32)))
    {
        // Left, right, top, bottom, in the screen's pixels.
        const auto* extents = static_cast<const quint32*>(xcb_get_property_value(reply));
        const qreal ratio = window->devicePixelRatioF();
        frame = QMargins(qRound(extents[0] / ratio), qRound(extents[2] / ratio), qRound(extents[1] / ratio),
                         qRound(extents[3] / ratio));
    }
    std::free(reply);
    return frame;
}

QSize CWindowFit::RoomAt(const QPoint& point)
{
    const QSize available = ScreenArea::At(point).available.size();
    return available.shrunkBy(s_lastFrame).expandedTo(QSize(1, 1));
}

bool CWindowFit::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && !event->spontaneous() && IsFitted(widget))
    {
        // Once the window has placed itself: a dialog centres itself over its owner as it shows.
        // A bare popup gets no frame from the window manager.
        const QMargins frame = widget->testAttribute(Qt::WA_DontShowOnScreen) ||
                                       widget->windowFlags().testFlag(Qt::FramelessWindowHint)
                                   ? QMargins()
                                   : s_lastFrame;
        QMetaObject::invokeMethod(
            this,
            [window = QPointer<QWidget>(widget), frame]
            {
                if (window && window->isVisible())
                    Fit(window, frame);
            },
            Qt::QueuedConnection);
        std::erase_if(m_waiting, [](const QPointer<QWidget>& window) { return window.isNull(); });
        if (std::find(m_waiting.begin(), m_waiting.end(), widget) == m_waiting.end())
            m_waiting.emplace_back(widget);
    }
    else if (event->type() == QEvent::Hide && !event->spontaneous())
    {
        std::erase(m_waiting, widget);
    }
    return false;
}

bool CWindowFit::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->atom != s_frameExtentsAtom)
        return false;
    QWidget* window = QWidget::find(WId(property->window));
    if (!window || std::find(m_waiting.begin(), m_waiting.end(), window) == m_waiting.end())
        return false;
    QMetaObject::invokeMethod(
        this, [this, window = QPointer<QWidget>(window)] { FitWithItsFrame(window); }, Qt::QueuedConnection);
    return false;
}

void CWindowFit::FitWithItsFrame(QWidget* window)
{
    // The window manager may tell the frame more than once while it decorates a new window (a
    // border first, then the title bar): every telling is fitted, until the window hides.
    if (!window || std::find(m_waiting.begin(), m_waiting.end(), window) == m_waiting.end())
        return;
    const QMargins frame = FrameOf(window);
    if (!frame.isNull())
        s_lastFrame = frame;
    if (window->isVisible() && IsFitted(window))
        Fit(window, frame);
}

void CWindowFit::Fit(QWidget* window, const QMargins& frame)
{
    const QRect client = window->geometry();
    const QRect outer = client.marginsAdded(frame);
    const QRect fitted = FitInto(outer, ScreenArea::At(outer.center()).available).marginsRemoved(frame);
    if (fitted == client)
        return;
    window->setMinimumSize(window->minimumSize().boundedTo(fitted.size()));
    window->setGeometry(fitted);
}
