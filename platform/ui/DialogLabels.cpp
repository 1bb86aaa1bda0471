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
    // A hidden static is read by nobody, whatever text it holds.
    const bool placeholder = staticText && staticText->isHidden();
    if (staticText && !placeholder)
    {
        m_fieldLabel.clear();
        m_frame.clear();
        m_label = text.isEmpty() ? nullptr : staticText;
        m_labelText = WndAccessible::WithoutKeyMark(text);
        // A text drawn rather than read, such as an arrow, is heard as the words given.
        if (!label.isEmpty())
            WndAccessible::SetName(control, label);
        return;
    }
    QString name = NameControl(control, text, placeholder);
    if (!label.isEmpty())
    {
        WndAccessible::SetName(control, label);
        name = label;
    }
    if (qobject_cast<QGroupBox*>(control))
        m_radiosWithoutText.clear();
    if (!name.isEmpty())
        NameRadiosBefore(control->geometry(), name);
    if (text.isEmpty() && label.isEmpty() && qobject_cast<QRadioButton*>(control))
        m_radiosWithoutText.push_back(static_cast<QAbstractButton*>(control));
}

void CDialogLabels::NameRadiosBefore(const QRect& place, const QString& name)
{
    // A radio button without a text stands for the field on its line to its right, which a
    // choice of its own text in between (the next radio of a column) does not take from it.
    std::erase_if(m_radiosWithoutText,
                  [&](QAbstractButton* radio)
                  {
                      const QRect at = radio->geometry();
                      const bool onItsLine = place.top() < at.bottom() && at.top() < place.bottom();
                      if (!onItsLine || place.left() < at.right())
                          return false;
                      WndAccessible::SetName(radio, name);
                      return true;
                  });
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
    if (qobject_cast<QGroupBox*>(control))
    {
        // A group box is read by its caption: a static text before it labels nothing in it.
        m_label = nullptr;
        m_frame = WndAccessible::WithoutKeyMark(text);
        WndAccessible::SetName(control, m_frame);
        return m_frame;
    }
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
