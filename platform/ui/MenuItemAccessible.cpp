/*
 * Gives assistive technology an interface for each action shown in a QMenu or QMenuBar. Describe
 * works as a factory and returns null for any other object. Name, shortcut, geometry and state are
 * read live from the action and from the menu or bar that shows it. An action's submenu is its
 * only child, and the action interface offers a single press or show-menu action.
 */
#include "platform/ui/MenuItemAccessible.h"

#include "platform/ui/KeyMarks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace
{
// The menu or menu bar that shows the action.
QWidget* MenuShowing(QAction* action)
{
    // An action shown in several menus uses the first menu or bar found. An action shown only
    // elsewhere gives null.
    for (QObject* shown : action->associatedObjects())
    {
        if (qobject_cast<QMenu*>(shown) || qobject_cast<QMenuBar*>(shown))
            return static_cast<QWidget*>(shown);
    }
    return nullptr;
}

QRect ActionGeometry(QWidget* owner, QAction* action)
{
    if (auto* menu = qobject_cast<QMenu*>(owner))
        return menu->actionGeometry(action);
    if (auto* bar = qobject_cast<QMenuBar*>(owner))
        return bar->actionGeometry(action);
    // Other owners give an empty rectangle.
    return {};
}

QAction* ActiveAction(QWidget* owner)
{
    if (auto* menu = qobject_cast<QMenu*>(owner))
        return menu->activeAction();
    if (auto* bar = qobject_cast<QMenuBar*>(owner))
        return bar->activeAction();
    return nullptr;
}
} // namespace

// The class name is ignored; only the object decides.
QAccessibleInterface* CMenuItemAccessible::Describe(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    QWidget* owner = action ? MenuShowing(action) : nullptr;
    return owner ? new CMenuItemAccessible(owner, action) : nullptr;
}

CMenuItemAccessible::CMenuItemAccessible(QWidget* owner, QAction* action) : m_owner(owner), m_action(action)
{
}

bool CMenuItemAccessible::isValid() const
{
    return m_owner && m_action;
}

QObject* CMenuItemAccessible::object() const
{
    return m_action;
}

QWindow* CMenuItemAccessible::window() const
{
    // The window of the owner's top-level widget, which is null when that widget has no native
    // window.
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CMenuItemAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_owner);
}

QAccessibleInterface* CMenuItemAccessible::child(int index) const
{
    // Only index 0 can exist, and only when the action has a submenu.
    QMenu* menu = m_action ? m_action->menu<QMenu*>() : nullptr;
    return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
}

int CMenuItemAccessible::childCount() const
{
    return m_action && m_action->menu<QMenu*>() ? 1 : 0;
}

int CMenuItemAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Pointer comparison relies on queryAccessibleInterface returning the same cached interface
    // for the submenu each time.
    return child && child == this->child(0) ? 0 : -1;
}

QAccessibleInterface* CMenuItemAccessible::childAt(int x, int y) const
{
    QAccessibleInterface* menu = child(0);
    // Both the point and the submenu rectangle are in screen coordinates.
    return menu && menu->rect().contains(x, y) ? menu : nullptr;
}

QAccessibleInterface* CMenuItemAccessible::focusChild() const
{
    return nullptr;
}

QString CMenuItemAccessible::text(QAccessible::Text kind) const
{
    if (!m_action)
        return {};
    switch (kind)
    {
    case QAccessible::Name:
        // Menu text can carry its shortcut after a tab. Only the part before the tab is kept, with
        // key marks removed and whitespace trimmed, so "&Open...\tCtrl+O" becomes "Open...".
        return WithoutKeyMarks(m_action->text().section(u'\t', 0, 0)).trimmed();
    case QAccessible::Accelerator:
        return Shortcut();
    default:
        return {};
    }
}

QRect CMenuItemAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect area = ActionGeometry(m_owner, m_action);
    // The action's geometry is relative to its owner and is mapped to screen coordinates.
    return QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::Role CMenuItemAccessible::role() const
{
    return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
}

QAccessible::State CMenuItemAccessible::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    state.disabled = !m_action->isEnabled();
    // Items of a hidden menu read as invisible even when the action itself is visible.
    state.invisible = !m_action->isVisible() || !m_owner->isVisible();
    state.focusable = !m_action->isSeparator();
    // The owner's active action, the highlighted entry, counts as both focused and hot-tracked.
    state.focused = ActiveAction(m_owner) == m_action;
    state.hotTracked = state.focused;
    state.checkable = m_action->isCheckable();
    state.checked = m_action->isChecked();
    state.hasPopup = m_action->menu<QMenu*>() != nullptr;
    return state;
}

void* CMenuItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList CMenuItemAccessible::actionNames() const
{
    // Separators and disabled entries offer no action. Others offer one: show menu when they have
    // a submenu, press otherwise.
    if (!m_action || m_action->isSeparator() || !m_action->isEnabled())
        return {};
    return {m_action->menu<QMenu*>() ? showMenuAction() : pressAction()};
}

void CMenuItemAccessible::doAction(const QString& actionName)
{
    if (!isValid() || !m_action->isEnabled())
        return;
    if (actionName == pressAction())
        m_action->trigger();
    else if (actionName == showMenuAction())
    {
        QMenu* menu = m_action->menu<QMenu*>();
        // Show menu toggles. A visible submenu is hidden; otherwise the action becomes the active
        // one of its bar or menu.
        if (menu && menu->isVisible())
            menu->hide();
        else if (auto* bar = qobject_cast<QMenuBar*>(m_owner))
            bar->setActiveAction(m_action);
        else if (auto* owner = qobject_cast<QMenu*>(m_owner))
            owner->setActiveAction(m_action);
    }
}

QStringList CMenuItemAccessible::keyBindingsForAction(const QString& actionName) const
{
    const QString shortcut = Shortcut();
    // Bindings are given only for press, and only when a shortcut exists.
    return actionName == pressAction() && !shortcut.isEmpty() ? QStringList{shortcut} : QStringList();
}

QString CMenuItemAccessible::Shortcut() const
{
    if (!m_action)
        return {};
    // The action's own shortcut is used first, in native text.
    if (!m_action->shortcut().isEmpty())
        return m_action->shortcut().toString(QKeySequence::NativeText);
    // Otherwise the text after the first tab is used, for example "Ctrl+O" from
    // "&Open...\tCtrl+O". Text without a tab gives an empty string.
    return m_action->text().section(u'\t', 1).trimmed();
}
