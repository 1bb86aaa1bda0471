#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class QAction;
class QWidget;

// An item of a menu or of the menu bar as assistive technology hears it. The program's menu
// texts carry their shortcut after a tab, which the menu draws in its own column: the item is
// named by the text before the tab, and the shortcut is its key binding, as a person reads the
// two. A pop-up item's child is its menu.
class CMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // For an action shown in a menu or the menu bar; none for any other.
    static QAccessibleInterface* Describe(const QString& className, QObject* object);

    CMenuItemAccessible(QWidget* owner, QAction* action);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QString Shortcut() const;

    QPointer<QWidget> m_owner;
    QPointer<QAction> m_action;
};
