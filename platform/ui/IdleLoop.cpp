#include "platform/ui/IdleLoop.h"

#include "platform/ui/NestedWait.h"
#include "platform/ui/Wnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

CIdleLoop::CIdleLoop(Handler handler) : m_handler(std::move(handler))
{
    s_instance = this;
    QCoreApplication::instance()->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CIdleLoop::OnAboutToBlock);
}

CIdleLoop::~CIdleLoop()
{
    if (s_instance == this)
        s_instance = nullptr;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CIdleLoop::SendIdleToWindows(long count)
{
    CWnd* mainWnd = AfxGetMainWnd();
    QList<QPointer<QWidget>> windows;
    if (mainWnd && mainWnd->GetSafeHwnd())
        windows.append(mainWnd->GetSafeHwnd());
    // The program's other windows of their own, such as the help beside the main window, show
    // the state of their commands too. A dialog keeps its controls' state itself.
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        if (window->isVisible() && !qobject_cast<QDialog*>(window) && !windows.contains(window))
            windows.append(window);
    }
    // A handler may create or destroy windows: skip what went away.
    for (const QPointer<QWidget>& window : windows)
    {
        if (CWnd* wnd = window ? CWnd::FromHandle(window) : nullptr)
            wnd->SendMessageToDescendants(UM_IDLE, 0, LPARAM(count));
    }
    return count < 1;
}

bool CIdleLoop::eventFilter(QObject* watched, QEvent* event)
{
    bool input = false;
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        input = true;
        break;
    case QEvent::MouseMove:
    {
        // Qt hands one move to every widget on the way up; only a new position is new input.
        const QPointF position = static_cast<QMouseEvent*>(event)->globalPosition();
        input = position != m_lastPointer;
        m_lastPointer = position;
        break;
    }
    default:
        break;
    }
    if (input)
    {
        m_count = 0;
        m_due = true;
    }
    return QObject::eventFilter(watched, event);
}

void CIdleLoop::OnAboutToBlock()
{
    // The pass runs as an event of its own, not inside the dispatcher's wait, and never inside a
    // nested wait: the loop that waits runs it once the wait is over.
    if (!m_due || m_scheduled || CNestedWait::IsActive())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &CIdleLoop::RunPass, Qt::QueuedConnection);
}

void CIdleLoop::RunPass()
{
    m_scheduled = false;
    if (!m_due || CNestedWait::IsActive())
        return;
    ++s_nesting;
    s_deepestNesting = std::max(s_deepestNesting, s_nesting);
    m_due = m_handler ? m_handler(m_count++) : false;
    --s_nesting;
}

void CIdleLoop::Wake()
{
    if (!s_instance)
        return;
    s_instance->m_count = 0;
    s_instance->m_due = true;
}

int CIdleLoop::DeepestNesting()
{
    return s_deepestNesting;
}

void CIdleLoop::ResetDeepestNesting()
{
    s_deepestNesting = s_nesting;
}
