/*
 * Presents a combo box to assistive technology. Its value is the edit field's text when the box is
 * editable, and otherwise the current entry's text. The child count, the lookup by index and the
 * index lookup all read the same part list, so their indices always agree.
 */
#include "platform/ui/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

CComboBoxAccessible::CComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

QString CComboBoxAccessible::text(QAccessible::Text kind) const
{
    if (kind != QAccessible::Value)
        return QAccessibleWidget::text(kind);
    // An editable box reports what was typed, which may match no entry at all.
    return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText();
}

int CComboBoxAccessible::childCount() const
{
    return int(Parts().size());
}

QAccessibleInterface* CComboBoxAccessible::child(int index) const
{
    const QList<QWidget*> parts = Parts();
    return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts[index]) : nullptr;
}

int CComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child ? int(Parts().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
}

QStringList CComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void CComboBoxAccessible::doAction(const QString& actionName)
{
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    // Both actions toggle the list: an open list closes and a closed one opens.
    if (Combo()->view()->isVisible())
        Combo()->hidePopup();
    else
        Combo()->showPopup();
}

QComboBox* CComboBoxAccessible::Combo() const
{
    return static_cast<QComboBox*>(widget());
}

QList<QWidget*> CComboBoxAccessible::Parts() const
{
    // The list comes first, so it is child 0, and the edit field, when there is one, is child 1.
    QList<QWidget*> parts{Combo()->view()};
    if (QLineEdit* field = Combo()->lineEdit())
        parts << field;
    return parts;
}
