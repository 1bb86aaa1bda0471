#include "platform/ui/DialogLabels.h"

#include "platform/ui/WndAccessible.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <utility>

namespace
{
// A combo box's list has a name of its own, heard when the list opens.
void NameList(QWidget* control, const QString& name)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->view()->setAccessibleName(name);
}

void Name(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
    NameList(control, name);
}
} // namespace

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
        NameList(control, m_labelText);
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
        Name(control, fieldLabel);
    else if (!qobject_cast<QAbstractButton*>(control))
        Name(control, frame);
}
