/*
 * Installs a Qt message handler that passes each message on, then checks the X connection and
 * reacts once when it has broken; one process-wide pointer holds the single active watch.
 */
#include "platform/ui/DisplayLoss.h"

#include <QGuiApplication>
#include <QThread>

#include <atomic>

#include <xcb/xcb.h>

namespace
{
std::atomic<CDisplayLoss*> s_watch{nullptr};
QtMessageHandler s_previousHandler = nullptr;

void ForwardAndWatch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (s_previousHandler)
        s_previousHandler(type, context, text);
    if (CDisplayLoss* watch = s_watch.load())
        watch->OnMessage();
}

xcb_connection_t* XConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
} // namespace

CDisplayLoss::CDisplayLoss(std::function<void()> onLost) : m_onLost(std::move(onLost))
{
    CDisplayLoss* none = nullptr;
    // Stays inactive off X or when another watch already holds the slot, and its destructor then
    // leaves the handler alone.
    if (!XConnection() || !s_watch.compare_exchange_strong(none, this))
        return;
    m_watching = true;
    s_previousHandler = qInstallMessageHandler(&ForwardAndWatch);
}

CDisplayLoss::~CDisplayLoss()
{
    if (!m_watching)
        return;
    s_watch = nullptr;
    qInstallMessageHandler(s_previousHandler);
}

bool CDisplayLoss::IsDisplayLost()
{
    xcb_connection_t* connection = XConnection();
    return connection && xcb_connection_has_error(connection) != 0;
}

void CDisplayLoss::OnMessage()
{
    if (!IsDisplayLost())
        return;
    std::unique_lock lock(m_mutex);
    if (QThread::currentThread() != qGuiApp->thread())
    {
        m_handled.wait_for(lock, WindowThreadWait, [this] { return m_done; });
        return;
    }
    if (m_lost)
        return;
    m_lost = true;
    // The lock is released while onLost runs, so a message it causes on this thread returns at
    // m_lost instead of deadlocking.
    lock.unlock();
    m_onLost();
    lock.lock();
    m_done = true;
    m_handled.notify_all();
}
