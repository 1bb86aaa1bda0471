#include "controls/PaneFocus.h"

#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace
{
bool Holds(const QWidget* pane, const QWidget* focus)
{
    return focus && (pane == focus || pane->isAncestorOf(focus));
}

bool TakesKeys(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled();
}

// Where the focus lands in the pane: the control that had it last, else the pane itself when it
// takes the focus (a page, a list, a tab strip), else its first control that Tab reaches.
QWidget* LandingIn(QWidget* pane)
{
    QWidget* last = pane->focusWidget();
    if (last && last != pane && Holds(pane, last) && TakesKeys(last))
        return last;
    if (pane->focusPolicy() != Qt::NoFocus)
        return pane;
    const QList<QWidget*> children = pane->findChildren<QWidget*>();
    const auto first = std::find_if(children.begin(), children.end(),
                                    [](const QWidget* child)
                                    { return TakesKeys(child) && (child->focusPolicy() & Qt::TabFocus); });
    return first == children.end() ? nullptr : *first;
}
} // namespace

bool PaneFocus::MoveToFirst(const std::vector<CWnd*>& panes)
{
    for (CWnd* pane : panes)
    {
        QWidget* widget = pane && pane->IsWindow() ? pane->GetSafeHwnd() : nullptr;
        QWidget* landing = widget && TakesKeys(widget) ? LandingIn(widget) : nullptr;
        if (landing)
        {
            landing->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

bool PaneFocus::MoveOnF6(const MSG& msg, const std::vector<CWnd*>& panes)
{
    const auto* event = static_cast<const QKeyEvent*>(msg.event);
    if (msg.message != WM_KEYDOWN || !event || event->key() != Qt::Key_F6 ||
        (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
        return false;
    const bool forward = !(event->modifiers() & Qt::ShiftModifier);
    std::vector<QWidget*> shown;
    for (CWnd* pane : panes)
    {
        QWidget* widget = pane && pane->IsWindow() ? pane->GetSafeHwnd() : nullptr;
        if (widget && TakesKeys(widget))
            shown.push_back(widget);
    }
    const auto count = std::ptrdiff_t(shown.size());
    if (count == 0)
        return true;
    QWidget* focus = QApplication::focusWidget();
    const auto holder =
        std::find_if(shown.begin(), shown.end(), [focus](const QWidget* pane) { return Holds(pane, focus); });
    std::ptrdiff_t index = holder - shown.begin();
    if (holder == shown.end())
        index = forward ? -1 : count;
    // A pane with nothing to take the focus is passed over.
    for (std::ptrdiff_t step = 1; step <= count; ++step)
    {
        const std::ptrdiff_t next = ((index + (forward ? step : -step)) % count + count) % count;
        if (QWidget* landing = LandingIn(shown[std::size_t(next)]))
        {
            // A focus moved by a key shows its marks, as after Tab.
            landing->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return true;
}
