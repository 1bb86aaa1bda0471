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
    if (auto* label = qobject_cast<QLabel*>(control))
    {
        m_label = text.isEmpty() ? nullptr : label;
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
