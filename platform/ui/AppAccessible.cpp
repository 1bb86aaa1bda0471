#include "platform/ui/AppAccessible.h"

#include <QGuiApplication>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QWindow>

namespace
{
QAccessibleInterface* DescribeProgram(const QString&, QObject* object)
{
    return object == qApp ? new CAppAccessible : nullptr;
}

// A window that only lends its content to a widget, which shows it in a window of its own: it
// draws into that window, or, while that window is not on the screen yet, into nothing, for the
// platform never makes it a window of its own.
bool DrawsIntoAnotherWindow(QWindow* window)
{
    auto* quick = qobject_cast<QQuickWindow*>(window);
    return quick && (QQuickRenderControl::renderWindowFor(quick) || !quick->handle());
}
} // namespace

void CAppAccessible::Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&DescribeProgram);
    // A reader that asked before has Qt's own description of the program: it goes, so that the
    // next question gets this one.
    QAccessibleInterface* asked = QAccessible::queryAccessibleInterface(qApp);
    if (asked && !dynamic_cast<CAppAccessible*>(asked))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(asked));
}

// Qt's own choice of windows (neither pop-ups nor the desktop) less the windows that draw into others.
QObjectList CAppAccessible::Windows()
{
    QObjectList windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
    {
        if (window->type() == Qt::Popup || window->type() == Qt::Desktop || DrawsIntoAnotherWindow(window))
            continue;
        if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object())
            windows.append(root->object());
    }
    return windows;
}

int CAppAccessible::childCount() const
{
    return int(Windows().size());
}

QAccessibleInterface* CAppAccessible::child(int index) const
{
    const QObjectList windows = Windows();
    return index >= 0 && index < windows.size() ? QAccessible::queryAccessibleInterface(windows.at(index))
                                                : nullptr;
}

int CAppAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child ? int(Windows().indexOf(child->object())) : -1;
}
