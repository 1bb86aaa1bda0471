#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

// Names the controls of a dialog for assistive technology by what a person reads beside them,
// handed over in the order of the template. A static text names the control after it, whose key
// its "&" marks; an empty static that the template hides holds the place of a control the dialog
// makes later (TakeOverPlaceholder), which takes over the static text before it. A field with no
// static text before it goes on with the field or the choice (a radio button, a check box) just
// before it, where it lies beside it, and is named by its label or text; else it is named by the caption of
// the group box just before it, or, as the first control, by the page's or dialog's caption. A check box
// without a text of its own says whether the field before it applies and is named by that
// field's label; a radio button without a text chooses the field on its line to its right and is
// named as that field is. A group box is named by its caption. The template's label of a control names it
// before all these.
class CDialogLabels
{
public:
    explicit CDialogLabels(const QString& caption) : m_frame(caption) {}

    void Add(QWidget* control, const QString& text, const QString& label = QString());

private:
    // Names the control that is no static text and returns its name, if it got one.
    QString NameControl(QWidget* control, const QString& text, bool placeholder);

    QLabel* m_label = nullptr;
    QString m_labelText;
    QString m_fieldLabel;
    // Where the field or choice lies whose label m_fieldLabel is.
    QRect m_fieldPlace;
    void NameRadiosBefore(const QRect& place, const QString& name);

    QString m_frame;
    std::vector<QAbstractButton*> m_radiosWithoutText;
};

// The control made in the place of a dialog's hidden placeholder takes over the placeholder's
// label, whose "&" then moves the focus to it, and its place in the Tab order.
void TakeOverPlaceholder(QWidget* placeholder, QWidget* control);
