#include "controls/ToolbarFieldKeys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{
bool IsArrowAlong(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool EndsTyping(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
}
} // namespace

void CToolbarFieldKeys::Watch(QWidget* control)
{
    QLineEdit* field = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        field = combo->lineEdit();
    if (!field)
        return;
    // An editable combo box holds the focus for its field and hands it the keys.
    control->installEventFilter(this);
    // Only what the person types counts, not a text the program puts into the field.
    connect(field, &QLineEdit::textEdited, this, [this, control] { m_typing.insert(control); });
    connect(control, &QObject::destroyed, this, [this, control] { m_typing.remove(control); });
}

bool CToolbarFieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_typing.remove(watched);
        break;
    case QEvent::ShortcutOverride:
    {
        // Qt asks the field about every key before delivering it, whoever then handles it.
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (EndsTyping(key))
            m_typing.remove(watched);
        else if (IsArrowAlong(key) && !m_typing.contains(watched))
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}
