#include "platform/ui/DialogLabels.h"

#include "platform/ui/WndAccessible.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <utility>

void CDialogLabels::Add(QWidget* control, const QString& text, const QString& label)
{
    auto* staticText = qobject_cast<QLabel*>(control);
    const bool placeholder = staticText && text.isEmpty() && staticText->isHidden();
    if (staticText && !placeholder)
    {
        m_fieldLabel.clear();
        m_frame.clear();
        m_label = text.isEmpty() ? nullptr : staticText;
        m_labelText = WndAccessible::WithoutKeyMark(text);
        return;
    }
    QString name = NameControl(control, text, placeholder);
    if (!label.isEmpty())
    {
        WndAccessible::SetName(control, label);
        name = label;
    }
    if (QAbstractButton* radio = std::exchange(m_radioWithoutText, nullptr); radio && !name.isEmpty())
        WndAccessible::SetName(radio, name);
    if (text.isEmpty() && label.isEmpty() && qobject_cast<QRadioButton*>(control))
        m_radioWithoutText = static_cast<QAbstractButton*>(control);
}

namespace
{
// Whether the field lies beside the control before it, on its line to the right or on the line
// under it: only there does a person read the two as one.
bool LiesBeside(const QRect& field, const QRect& before)
{
    const bool sameLine = field.top() < before.bottom() && before.top() < field.bottom();
    const bool lineUnder = field.top() >= before.bottom() && field.top() - before.bottom() <= before.height();
    return field.left() >= before.left() && (sameLine || lineUnder);
}
} // namespace

QString CDialogLabels::NameControl(QWidget* control, const QString& text, bool placeholder)
{
    QString fieldLabel = std::exchange(m_fieldLabel, QString());
    // A choice or field further away is another's: the field then opens its group or page.
    if (!LiesBeside(control->geometry(), m_fieldPlace))
        fieldLabel.clear();
    m_fieldPlace = control->geometry();
    const QString frame = std::exchange(m_frame, QString());
    if (QLabel* label = std::exchange(m_label, nullptr))
    {
        label->setBuddy(control);
        // Qt names a list or a tree by nothing but the name it is given.
        if (qobject_cast<QAbstractItemView*>(control))
            WndAccessible::SetName(control, m_labelText);
        else
            WndAccessible::NameParts(control, m_labelText);
        m_fieldLabel = m_labelText;
        return m_labelText;
    }
    if (placeholder)
        return {};
    if (qobject_cast<QGroupBox*>(control))
    {
        m_frame = WndAccessible::WithoutKeyMark(text);
        return {};
    }
    const bool choice = qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
    if (!text.isEmpty())
    {
        if (choice)
            m_fieldLabel = WndAccessible::WithoutKeyMark(text);
        return WndAccessible::WithoutKeyMark(text);
    }
    if (qobject_cast<QCheckBox*>(control))
    {
        WndAccessible::SetName(control, fieldLabel);
        return fieldLabel;
    }
    if (qobject_cast<QAbstractButton*>(control))
    {
        if (choice)
            m_fieldLabel = fieldLabel;
        return {};
    }
    // A field without a label of its own goes on with the field or choice before it, such as the
    // unit beside a size, or opens its group or page.
    const bool takesFocus = control->focusPolicy() != Qt::NoFocus;
    const QString name = fieldLabel.isEmpty() || !takesFocus ? frame : fieldLabel;
    WndAccessible::SetName(control, name);
    if (takesFocus)
        m_fieldLabel = fieldLabel;
    return name;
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
