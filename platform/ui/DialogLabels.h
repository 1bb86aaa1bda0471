#pragma once

#include <QString>

class QLabel;
class QWidget;

// Names the controls of a dialog for assistive technology by what a person reads beside them,
// handed over in the order of the template. A static text names the control after it, whose key
// its "&" marks; an empty static that the template hides holds the place of a control the dialog
// makes later (TakeOverPlaceholder), which takes over the static text before it. A field with no
// static text before it is named by the caption of the group box just before it, or, as the first
// control of a page, by the page's caption. A check box without a text of its own says whether
// the field before it applies and is named by that field's label.
class CDialogLabels
{
public:
    explicit CDialogLabels(const QString& pageCaption) : m_frame(pageCaption) {}

    void Add(QWidget* control, const QString& text);

private:
    QLabel* m_label = nullptr;
    QString m_labelText;
    QString m_fieldLabel;
    QString m_frame;
};

// The control made in the place of a dialog's hidden placeholder takes over the placeholder's
// label, whose "&" then moves the focus to it, and its place in the Tab order.
void TakeOverPlaceholder(QWidget* placeholder, QWidget* control);
