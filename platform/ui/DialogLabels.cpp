#include "platform/ui/DialogLabels.h"

#include "platform/ui/WndAccessible.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <utility>

void CDialogLabels::Add(QWidget* control, const QString& text)
{
    const QString fieldLabel = std::exchange(m_fieldLabel, QString());
    const QString frame = std::exchange(m_frame, QString());
    auto* staticText = qobject_cast<QLabel*>(control);
    const bool placeholder = staticText && text.isEmpty() && staticText->isHidden();
    if (staticText && !placeholder)
    {
        m_label = text.isEmpty() ? nullptr : staticText;
        m_labelText = WndAccessible::WithoutKeyMark(text);
        return;
    }
    if (QLabel* label = std::exchange(m_label, nullptr))
    {
        label->setBuddy(control);
        WndAccessible::NameParts(control, m_labelText);
        m_fieldLabel = m_labelText;
        return;
    }
    if (placeholder)
        return;
    if (qobject_cast<QGroupBox*>(control))
    {
        m_frame = WndAccessible::WithoutKeyMark(text);
        return;
    }
    if (!text.isEmpty())
        return;
    if (qobject_cast<QCheckBox*>(control))
        WndAccessible::SetName(control, fieldLabel);
    else if (!qobject_cast<QAbstractButton*>(control))
        WndAccessible::SetName(control, frame);
}

void TakeOverPlaceholder(QWidget* placeholder, QWidget* control)
{
    for (QLabel* label : placeholder->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    {
        if (label->buddy() == placeholder)
            label->setBuddy(control);
    }
    // Qt orders only widgets that take the focus: the control goes after the last one before the
    // placeholder.
    QWidget* before = placeholder->previousInFocusChain();
    while (before != placeholder && before != control && before->focusPolicy() == Qt::NoFocus)
        before = before->previousInFocusChain();
    if (before != placeholder && before != control)
        QWidget::setTabOrder(before, control);
}
